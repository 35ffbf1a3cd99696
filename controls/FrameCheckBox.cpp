/*
 * Turns the Space key or a caller's Toggle into the next check state and then a click event.
 * KeyInput leads to Toggle, which sets the state through SetState and so runs StateChanged before
 * Click; focus and enabled changes repaint, and a new size places the caption again.
 */
#include "controls/FrameCheckBox.h"

namespace {

enum : uint16_t { cbKeySpace = 32 };

// The state one click leads to: with AllowGrayed the three-state cycle in the order GrayedFirst
// picks; else unchecked and checked swap, and grayed goes to checked or unchecked.
uint8_t NextCheckBoxState(uint8_t State, bool AllowGrayed, bool GrayedFirst) {
  if (AllowGrayed) {
    if (GrayedFirst) return State == cbsUnchecked ? cbsGrayed : State == cbsGrayed ? cbsChecked : cbsUnchecked;
    return State == cbsUnchecked ? cbsChecked : State == cbsChecked ? cbsGrayed : cbsUnchecked;
  }
  if (State == cbsUnchecked) return cbsChecked;
  if (State == cbsChecked) return cbsUnchecked;
  // Grayed with AllowGrayed off: code can still set it, and GrayedFirst picks the way out.
  return GrayedFirst ? cbsChecked : cbsUnchecked;
}

}  // namespace

TFrameCheckBox::TFrameCheckBox(TDrawFrame* Frame) : TStdControl(Frame) { SetTabStop(true); }

void TFrameCheckBox::StateChanged() { Changed(nullptr); }

void TFrameCheckBox::KeyInput(TKeyboardData* Key) {
  if (IsEnabled() && Key->Action == 1 && Key->Key == cbKeySpace) {
    Key->Handled = 1;
    Toggle();
  }
  TStdControl::KeyInput(Key);
}

void TFrameCheckBox::EnabledChanged() {
  TStdControl::EnabledChanged();
  Invalidate();
}

void TFrameCheckBox::FocusChanged() {
  TStdControl::FocusChanged();
  Invalidate();
}

void TFrameCheckBox::Resized() {
  LayoutCaption();
  TStdControl::Resized();
}

void TFrameCheckBox::GetFont(TFontParams& Font) {
  TStdControl::GetFont(Font);
  DimDisabledTextFont(this, Font);
}

void TFrameCheckBox::SetState(uint8_t Value) {
  if (Value == State) return;
  State = Value;
  StateChanged();
}

void TFrameCheckBox::Toggle() {
  if (AutoToggle) SetState(NextCheckBoxState(State, AllowGrayed != 0, GrayedFirst != 0));
  // Runs after the state change, so click handlers read the new state; with AutoToggle off this is
  // all that happens.
  Click();
}
