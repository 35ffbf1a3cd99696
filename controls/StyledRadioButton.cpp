#include "controls/StyledRadioButton.h"

TStyledRadioButton::TStyledRadioButton(TDrawFrame* Frame) : TFrameRadioButton(Frame) {}
void TStyledRadioButton::Dispose() { TFrameRadioButton::Dispose(); }
TFrameCaption* TStyledRadioButton::GetCaption() { return Caption; }
void TStyledRadioButton::LayoutCaption() {}
void TStyledRadioButton::StateChanged() { TFrameRadioButton::StateChanged(); }
void TStyledRadioButton::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameRadioButton::HandleEvent(Sender, Code, Data);
}
void TStyledRadioButton::ConstrainSize(int32_t& W, int32_t& H) { TFrameRadioButton::ConstrainSize(W, H); }
void TStyledRadioButton::UpdateStyle() {}
void TStyledRadioButton::EnabledChanged() { TFrameRadioButton::EnabledChanged(); }
bool TStyledRadioButton::ContainsPoint(int32_t X, int32_t Y) { return TFrameRadioButton::ContainsPoint(X, Y); }
void TStyledRadioButton::MouseInput(TMouseData* Mouse) { (void)Mouse; }

TFrameRadioButton* CreateStyledRadioButton(TDrawFrame* Frame, std::u16string_view Name) {
  auto* C = new TStyledRadioButton(Frame);
  C->SetName(Name);
  return C;
}
