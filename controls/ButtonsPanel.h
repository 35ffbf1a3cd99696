#pragma once
// TButtonsPanel: the row of a dialog's buttons, aligned to the right edge less a margin and
// centred vertically, in the order they were added. Its preferred size is what the buttons
// need with the margins and the gaps between them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "controls/FramePanel.h"
#include "foundation/Method.h"

class TFrameButton;
class TButtonsPanel;

// Called with the panel once it has been resized.
using TButtonsPanelResized = TMethod<void(TButtonsPanel* Panel)>;

// A panel of buttons placed from the right.
class TButtonsPanel : public TFramePanel {
 public:
  // Margins 10, 13, 10, 13 and a gap of 8, scaled by the control's DPI scale.
  explicit TButtonsPanel(TDrawFrame* Frame);

  std::vector<TFrameButton*> Buttons;  // in the order added; children of the panel
  TRect Margins{0, 0, 0, 0};           // left, top, right, bottom
  int32_t Gap = 0;
  TButtonsPanelResized OnResized;

  // A button of the styled-button factory (CreateButtonFunc) inside the panel, named Name,
  // showing Caption; Click (nil: none) is subscribed to its click; then the panel reports a
  // change and arranges the buttons. Raises an assertion failure without a button factory.
  TFrameButton* AddButton(std::u16string_view Caption, std::u16string_view Name, TEventHandler* Click);
  // From the right edge less the right margin, the last button first: each goes left of the
  // previous one with Gap between them, centred vertically.
  void ArrangeButtons();

  // ---- overrides ----
  // Arranges the buttons, calls OnResized, then the panel's own handling.
  void Resized() override;
  // Forgets a button that goes before the panel.
  void ChildRemoved(TFrameControl* Child) override;
  // 0 without buttons; else the margins, the gaps and the buttons' widths.
  int32_t GetPreferredWidth() override;
  // 0 without buttons; else the tallest button and the top and bottom margins.
  int32_t GetPreferredHeight(int32_t W) override;
};
