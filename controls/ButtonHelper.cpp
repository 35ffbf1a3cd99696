#include "controls/ButtonHelper.h"

#include "controls/FrameButton.h"

bool DefaultFollowsFocus = true;

namespace {

// Virtual keys the helper answers.
enum : uint16_t { bhKeyEnter = 13, bhKeyEscape = 27 };

}  // namespace

void TButtonHelper::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  (void)Sender;
  if (Code != fcnKeyInputUnhandled || !Data) return;
  auto* Key = static_cast<TKeyboardData*>(Data);
  if (Key->Action != 1) return;
  if (Key->Key == bhKeyEnter) {
    TFrameButton* Target = DefaultFollowsFocus && FocusedButton ? FocusedButton : DefaultButton;
    if (!Target || !Target->IsEnabled()) return;
    Target->Click();
    Key->Handled = 1;
  } else if (Key->Key == bhKeyEscape) {
    if (CancelButton && CancelButton->IsEnabled()) CancelButton->Click();
  }
}

void TButtonHelper::SetDefaultButton(TFrameButton* Button) {
  if (Button == DefaultButton) return;
  TFrameButton* Old = DefaultButton;
  DefaultButton = Button;
  if (Old) Old->DefaultChanged();
  if (Button) Button->DefaultChanged();
}

void TButtonHelper::SetFocusedButton(TFrameButton* Button) {
  if (Button == FocusedButton) return;
  TFrameButton* Old = FocusedButton;
  FocusedButton = Button;
  if (Old) Old->Invalidate();
  if (Button) Button->DefaultChanged();
  if (DefaultButton) DefaultButton->DefaultChanged();
}

TButtonHelper* ButtonHelperOf(TFrameControl* Control) {
  if (!Control) return nullptr;
  TFrameControl* Root = Control->RootControl();
  if (TButtonHelper* Found = Root->FindTag<TButtonHelper>()) return Found;
  auto Helper = MakeRef<TButtonHelper>();
  Root->GetEvents()->AddHandler(fcnKeyInputUnhandled, Helper.Get());
  Root->GetTagList()->Add(Helper.Get());
  return Helper.Detach();
}
