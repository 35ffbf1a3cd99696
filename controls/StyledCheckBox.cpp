#include "controls/StyledCheckBox.h"

TStyledCheckBox::TStyledCheckBox(TDrawFrame* Frame) : TFrameCheckBox(Frame) {}
void TStyledCheckBox::Dispose() { TFrameCheckBox::Dispose(); }
int32_t TStyledCheckBox::HitPart(int32_t X, int32_t Y) { (void)X, (void)Y;
  return cbhNone; }
TFrameCaption* TStyledCheckBox::GetCaption() { return Caption; }
void TStyledCheckBox::LayoutCaption() {}
void TStyledCheckBox::StateChanged() { TFrameCheckBox::StateChanged(); }
void TStyledCheckBox::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameCheckBox::HandleEvent(Sender, Code, Data);
}
void TStyledCheckBox::ConstrainSize(int32_t& W, int32_t& H) { TFrameCheckBox::ConstrainSize(W, H); }
void TStyledCheckBox::UpdateStyle() {}
int32_t TStyledCheckBox::HitTest(TMouseData* Mouse) { return TFrameCheckBox::HitTest(Mouse); }
bool TStyledCheckBox::ContainsPoint(int32_t X, int32_t Y) { return HitPart(X, Y) != cbhNone; }
void TStyledCheckBox::MouseInput(TMouseData* Mouse) { TFrameCheckBox::MouseInput(Mouse); }
void TStyledCheckBox::MouseLeave() { TFrameCheckBox::MouseLeave(); }
void TStyledCheckBox::GetPaintExtent(TRect& Extent) { TFrameCheckBox::GetPaintExtent(Extent); }
void TStyledCheckBox::Paint(TDrawSurface* Surface) { (void)Surface; }

TFrameCheckBox* CreateStyledCheckBox(TDrawFrame* Frame, std::u16string_view Name) {
  auto* C = new TStyledCheckBox(Frame);
  C->SetName(Name);
  return C;
}
