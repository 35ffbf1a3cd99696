#pragma once
// TFrameCheckBox: a check box's behaviour without its look: a two- or three-state value that a
// click or Space advances, and a caption its styled descendant makes and places.
#include <cstdint>

#include "controls/StdControl.h"

class TFrameCaption;

// Values of State.
enum : uint8_t { cbsUnchecked = 0, cbsGrayed = 1, cbsChecked = 2 };

class TFrameCheckBox : public TStdControl {
 public:
  // AutoToggle and AutoSize on, a tab stop.
  explicit TFrameCheckBox(TDrawFrame* Frame);

  uint8_t State = cbsUnchecked;
  uint8_t AutoToggle = 1;   // a click advances State
  uint8_t AllowGrayed = 0;  // the cycle includes the grayed state
  uint8_t GrayedFirst = 0;  // unchecked, grayed, checked (else unchecked, checked, grayed)
  uint8_t AutoSize = 1;     // the width follows the caption

  // ---- added operations ----
  // The caption control, made on first request.
  virtual TFrameCaption* GetCaption() = 0;
  // Places the caption (nothing here).
  virtual void LayoutCaption() {}
  // State changed: Changed(nil) here.
  virtual void StateChanged();

  // ---- overrides ----
  // While enabled, a key-down of Space is taken and toggles; then notification 14.
  void KeyInput(TKeyboardData* Key) override;
  // Notification, the children, then a repaint.
  void EnabledChanged() override;
  void FocusChanged() override;
  // LayoutCaption, then the inherited handling.
  void Resized() override;
  // Disabled text in the styles' "3DShadow" colour.
  void GetFont(TFontParams& Font) override;

  // Stores a different state, then StateChanged.
  void SetState(uint8_t Value);
  void SetChecked(bool Value) { SetState(Value ? cbsChecked : cbsUnchecked); }
  bool IsChecked() const { return State == cbsChecked; }
  // The next state of the click cycle (kept while AutoToggle is off), then Click.
  void Toggle();
};
