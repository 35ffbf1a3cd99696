#pragma once
// THyperlinkHelper: drives the font of one caption so that it can look like a link (the link
// colour, underlined while the mouse is over the text) and takes the styles' disabled text
// colour while the caption is disabled. The options list gives every label one in plain mode,
// where only the enabled/disabled colouring is active. GUI thread only.
#include <cstdint>

#include "appframe/Events.h"
#include "imaging/FontParams.h"

class TFrameCaption;

// The link look of one caption; the caption's tag list holds it.
class THyperlinkHelper : public TEventHandler {
 public:
  // Attaches to ACaption (not nil): the caption answers the mouse, the helper hears its
  // events 0, 11, 12 and 6, copies its font and the styles' link colour, and applies the font.
  explicit THyperlinkHelper(TFrameCaption* ACaption);
  // Leaves the caption's events and tag list, then the inherited disposal.
  void Dispose() override;

  TFrameCaption* Caption = nullptr;  // nil once the caption is disposed; not owned
  uint8_t Link = 0;     // the link colour even without the mouse over the text
  uint8_t Plain = 0;    // the mouse is ignored
  uint8_t Passive = 0;  // while plain, the caption is also transparent to the mouse
  uint8_t Hover = 0;    // the mouse is over the text
  TFontParams BaseFont;        // the caption's font when attached
  TFColor LinkColor{0, 0, 0};  // the styles' "selfone" colour (SelBack)

  // On: the caption turns mouse-transparent when passive and drops its pending mouse state;
  // off: the caption answers the mouse again and the font is applied again.
  void SetPlain(bool Flag);
  // Stored; turning it on while plain applies the plain mode again.
  void SetPassive(bool Flag);
  // Link colour without hover.
  void SetLink(bool Flag);
  // The base font; disabled: the styles' Shadow3D; else hovering or link: the link colour,
  // underlined while hovering. Given to the caption.
  void ApplyFont();

  // 0 forgets the caption, 6 applies the font, 11 and 12 (when not plain) follow the hover.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
};

// The helper already in Caption's tag list, else a new one; nil for a nil caption.
THyperlinkHelper* GetHyperlinkHelper(TFrameCaption* Caption);
