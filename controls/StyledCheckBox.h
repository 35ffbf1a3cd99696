#pragma once
// TStyledCheckBox: the check box drawn from the style section "checkbox": the state glyph in a
// box at the left (at the right when mirrored) and the caption beside it. The box, the caption
// and the band between them answer the mouse; a click there toggles the state.
#include <cstdint>
#include <string_view>

#include "controls/CheckBoxStyle.h"
#include "controls/FocusHelper.h"
#include "controls/FrameCaption.h"
#include "controls/FrameCheckBox.h"

// Hit codes of TStyledCheckBox::HitPart.
enum : int32_t { cbhNone = 0, cbhBand = 1, cbhBox = 2, cbhCaption = 3 };

class TStyledCheckBox : public TFrameCheckBox {
 public:
  // The check box, its style, the root's focus helper (heard for event 1), then the size rules.
  explicit TStyledCheckBox(TDrawFrame* Frame);
  void Dispose() override;

  TCheckBoxStyle* Style = nullptr;      // shared; nil without control styles
  TFrameCaption* Caption = nullptr;     // made by GetCaption; a child
  TFocusHelper* FocusEvents = nullptr;  // the root's; not owned
  uint8_t Hot = 0;                      // the mouse is over a hit part
  uint8_t Pressed = 0;                  // the left button went down here, not yet up

  // The part under (X, Y): cbhBox, cbhCaption, cbhBand or cbhNone.
  int32_t HitPart(int32_t X, int32_t Y);

  // ---- overrides ----
  TFrameCaption* GetCaption() override;
  void LayoutCaption() override;
  void StateChanged() override;
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;
  void ConstrainSize(int32_t& W, int32_t& H) override;
  void UpdateStyle() override;
  void EnabledChanged() override;
  void ChildRemoved(TFrameControl* Child) override;
  // The hit part (0 for a wheel event, which the check box does not take).
  int32_t HitTest(TMouseData* Mouse) override;
  // A hit part other than cbhNone.
  bool ContainsPoint(int32_t X, int32_t Y) override;
  void MouseInput(TMouseData* Mouse) override;
  void MouseLeave() override;
  void GetPaintExtent(TRect& Extent) override;
  void Paint(TDrawSurface* Surface) override;
};

// A styled check box on Frame named Name (the factory of CreateCheckBoxFunc).
TFrameCheckBox* CreateStyledCheckBox(TDrawFrame* Frame, std::u16string_view Name);
