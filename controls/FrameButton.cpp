/*
 * Gives a button its caption, size modes, down look and default or cancel role. The roles are not
 * stored in the button but in a helper object that records the default, cancel and focused button,
 * so taking a role goes through that helper. Focus changes are reported to it too, and
 * HasDefaultLook reads the result back.
 */
#include "controls/FrameButton.h"

#include <utility>

#include "controls/FrameCaption.h"

uint8_t DefaultButtonSizeMode = 3;

TFrameButton::TFrameButton(TDrawFrame* Frame) : TStdControl(Frame) {
  WidthMode = DefaultButtonSizeMode;
  HeightMode = DefaultButtonSizeMode;
  SetTabStop(true);
  try {
    Helper = ButtonHelperOf(this);
    // Held: a button someone else keeps outlives its tree, whose tags release the helper.
    if (Helper) RefAddRef(Helper);
  } catch (...) {
    AbandonCreation();
    throw;
  }
}

TFrameButton::~TFrameButton() {
  // Dispose empties Helper, so this releases the reference only when Dispose has not done so.
  if (Helper) Helper->Free();
}

void TFrameButton::Dispose() {
  // Helper is emptied first, so methods reached during the rest of the teardown find none and
  // cannot register this button again.
  if (TButtonHelper* H = std::exchange(Helper, nullptr)) {
    if (H->CancelButton == this) H->CancelButton = nullptr;
    if (H->DefaultButton == this) H->DefaultButton = nullptr;
    if (H->FocusedButton == this) {
      H->FocusedButton = nullptr;
      // With no button focused the default one takes the default look again.
      if (H->DefaultButton) H->DefaultButton->DefaultChanged();
    }
    H->Free();
  }
  TStdControl::Dispose();
}

void TFrameButton::CaptionChanged() { Changed(nullptr); }
void TFrameButton::DefaultChanged() { Invalidate(); }
void TFrameButton::DownChanged() { Invalidate(); }

void TFrameButton::SetWidthMode(uint8_t Mode) {
  if (Mode == WidthMode) return;
  WidthMode = Mode;
  Changed(nullptr);
}

void TFrameButton::SetHeightMode(uint8_t Mode) {
  if (Mode == HeightMode) return;
  HeightMode = Mode;
  Changed(nullptr);
}

void TFrameButton::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  // A change in the caption control counts as a change of the button itself.
  if (Code == fcnChanged && Caption && Sender == Caption) CaptionChanged();
  TStdControl::HandleEvent(Sender, Code, Data);
}

void TFrameButton::FocusChanged() {
  if (Helper) {
    // The loss of focus clears the record only if it still names this button, so another button
    // already recorded there is kept.
    if (Focused) Helper->SetFocusedButton(this);
    else if (Helper->FocusedButton == this) Helper->SetFocusedButton(nullptr);
  }
  TStdControl::FocusChanged();
}

void TFrameButton::ChildRemoved(TFrameControl* Child) {
  // Forgetting a removed caption lets GetCaption create a new one on the next call.
  if (Child && Child == Caption) Caption = nullptr;
  TStdControl::ChildRemoved(Child);
}

TFrameCaption* TFrameButton::GetCaption() {
  if (Caption) return Caption;
  Caption = CreateStdCaption(this);
  return Caption;
}

void TFrameButton::SetDefault(bool Value) {
  if (!Helper) return;
  // Passing false withdraws only this button's own role and leaves another default button alone.
  if (Value) Helper->SetDefaultButton(this);
  else if (Helper->DefaultButton == this) Helper->SetDefaultButton(nullptr);
}

void TFrameButton::SetCancel(bool Value) {
  if (!Helper) return;
  if (Value) Helper->SetCancelButton(this);
  else if (Helper->CancelButton == this) Helper->SetCancelButton(nullptr);
}

bool TFrameButton::HasDefaultLook() const {
  if (!Helper) return false;
  if (!DefaultFollowsFocus) return IsDefault();
  // If A is the default and B gets the focus, B alone has the look; once no button is focused, A
  // has it again.
  return Helper->FocusedButton == this || (!Helper->FocusedButton && Helper->DefaultButton == this);
}

void TFrameButton::SetDownLook(bool Value) {
  // Setting the same state again causes no repaint.
  if ((DownLook != 0) == Value) return;
  DownLook = Value ? 1 : 0;
  DownChanged();
}
