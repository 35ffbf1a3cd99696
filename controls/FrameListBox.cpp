#include "controls/FrameListBox.h"

TFrameListBox::TFrameListBox(TDrawFrame* Frame) : TFrameScrollBox(Frame) {}
void TFrameListBox::UpdateListLayout() {}
void TFrameListBox::ScrollIntoView(const TRect& R) { (void)R; }
void TFrameListBox::ScrollItemIntoView(TFrameListItem* AItem) { (void)AItem; }
void TFrameListBox::ScrollActiveIntoView() {}
void TFrameListBox::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) { TFrameScrollBox::HandleEvent(Sender, Code, Data); }
void TFrameListBox::Resized() { TFrameScrollBox::Resized(); }
void TFrameListBox::MouseInput(TMouseData* Mouse) { TFrameScrollBox::MouseInput(Mouse); }
bool TFrameListBox::ContainsPoint(int32_t X, int32_t Y) { return TFrameScrollBox::ContainsPoint(X, Y); }
int32_t TFrameListBox::GetPreferredWidth() { return Width; }
TFrameList* TFrameListBox::CreateList(TDrawFrame* AFrame) { return CreateFrameList(AFrame, u"list"); }
bool TFrameListBox::PageKey(bool Down) { (void)Down; return false; }

TFrameListBox* CreateFrameListBox(TDrawFrame* Frame, std::u16string_view Name) {
  auto* B = new TFrameListBox(Frame);
  B->SetName(Name);
  return B;
}
