#include "controls/FrameList.h"

#include "foundation/Assert.h"

TFrameList::TFrameList(TDrawFrame* Frame) : TFrameControl(Frame) {}
void TFrameList::Dispose() { TFrameControl::Dispose(); }
void TFrameList::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) { TFrameControl::HandleEvent(Sender, Code, Data); }
void TFrameList::Paint(TDrawSurface* Surface) { (void)Surface; }
void TFrameList::Resized() { TFrameControl::Resized(); }
void TFrameList::FocusChanged() { TFrameControl::FocusChanged(); }
void TFrameList::BeforeActiveChildChange() { TFrameControl::BeforeActiveChildChange(); }
void TFrameList::ActiveChildChanged() { TFrameControl::ActiveChildChanged(); }
void TFrameList::Changed(void* Param) { TFrameControl::Changed(Param); }
bool TFrameList::GetTabStop() { return TFrameControl::GetTabStop(); }
void TFrameList::SetTabStop(bool Value) { TFrameControl::SetTabStop(Value); }
void TFrameList::KeyInput(TKeyboardData* Key) { TFrameControl::KeyInput(Key); }
bool TFrameList::ContainsPoint(int32_t X, int32_t Y) { (void)X, (void)Y; return false; }
int32_t TFrameList::GetPreferredWidth() { return 0; }
int32_t TFrameList::GetPreferredHeight(int32_t W) { (void)W; return 0; }
void TFrameList::SelectAll() {}
void TFrameList::SelectNone() {}
void TFrameList::BeginUpdate() {}
void TFrameList::EndUpdate() {}
TFrameListItem* TFrameList::Item(int32_t I) const { return I >= 0 && I < Count() ? Items[I] : nullptr; }
TFrameListItem* TFrameList::ActiveItem() const { return dynamic_cast<TFrameListItem*>(ActiveChild); }
TFrameListItem* TFrameList::AddTextItem(std::u16string_view Text) { return InsertTextItem(Count(), Text); }
TFrameListItem* TFrameList::InsertTextItem(int32_t I, std::u16string_view Text) { (void)I, (void)Text; return nullptr; }
TFrameListItem* TFrameList::InsertDivider(int32_t I, int32_t Height) { (void)I, (void)Height; return nullptr; }
void TFrameList::Clear() {}
void TFrameList::SetBackColor(uint32_t C) { BackColor = C; }
TFrameListItem* TFrameList::NextItem(TFrameListItem* From, bool SelectableOnly) { (void)From, (void)SelectableOnly; return nullptr; }
TFrameListItem* TFrameList::PrevItem(TFrameListItem* From, bool SelectableOnly) { (void)From, (void)SelectableOnly; return nullptr; }
void TFrameList::LayoutItems() {}
void TFrameList::SetItemIndex(TFrameListItem* AItem, int32_t I) { (void)AItem, (void)I; }
void TFrameList::RemoveItem(TFrameListItem* AItem) { (void)AItem; }
int32_t TFrameList::ItemState(int32_t I) const { (void)I; return 0; }
void TFrameList::SelectByMouse(TFrameListItem* Target, uint8_t Shift, bool Hover) { (void)Target, (void)Shift, (void)Hover; }
TFrameListItem* TFrameList::ItemAtPoint(int32_t X, int32_t Y) const { (void)X, (void)Y; return nullptr; }
void TFrameList::ApplySelection() {}

namespace {
// The frame of a new item of List: before the frame of item Index, appended when Index is out
// of range.
TDrawFrame* NewListItemFrame(TFrameList* List, int32_t Index) {
  VYK_ASSERT(List != nullptr, "The item needs a list");
  TFrameListItem* Before = List->Item(Index);
  if (Before && Before->Frame && Before->Frame->Parent == List->Frame)
    return TDrawFrame::InsertBefore(List->Frame, Before->Frame);
  return List->CreateChildFrame();
}
}  // namespace

TFrameListItem::TFrameListItem(TFrameList* AList, int32_t AIndex) : TFrameControl(NewListItemFrame(AList, AIndex)) { (void)AIndex; }
void TFrameListItem::Dispose() { TFrameControl::Dispose(); }
TRect TFrameListItem::GetChildrenBounds() { return TRect{0, 0, 0, 0}; }
void TFrameListItem::SetSelectable(bool V) { Selectable = V ? 1 : 0; }
void TFrameListItem::SetSelected(bool V) { Selected = V ? 1 : 0; }
bool TFrameListItem::GetSelectable() { return Selectable != 0; }
TListMargins TFrameListItem::GetMargins() { return TListMargins{}; }
TFrameCaption* TFrameListItem::GetCaption(bool Create) { (void)Create; return nullptr; }
void TFrameListItem::LayoutCaption() {}
void TFrameListItem::ClearCaches() {}
void TFrameListItem::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) { TFrameControl::HandleEvent(Sender, Code, Data); }
void TFrameListItem::Paint(TDrawSurface* Surface) { (void)Surface; }
void TFrameListItem::GetPaintExtent(TRect& Extent) { TFrameControl::GetPaintExtent(Extent); }
void TFrameListItem::Resized() { TFrameControl::Resized(); }
void TFrameListItem::ChildAdded(TFrameControl* Child) { TFrameControl::ChildAdded(Child); }
void TFrameListItem::ChildRemoved(TFrameControl* Child) { TFrameControl::ChildRemoved(Child); }
void TFrameListItem::Changed(void* Param) { TFrameControl::Changed(Param); }
void TFrameListItem::VisibleChanged() { TFrameControl::VisibleChanged(); }
void TFrameListItem::EnabledChanged() { TFrameControl::EnabledChanged(); }
void TFrameListItem::FocusChanged() { TFrameControl::FocusChanged(); }
void TFrameListItem::KeyInput(TKeyboardData* Key) { TFrameControl::KeyInput(Key); }
void TFrameListItem::GetFont(TFontParams& Font) { TFrameControl::GetFont(Font); }
void TFrameListItem::MouseInput(TMouseData* Mouse) { TFrameControl::MouseInput(Mouse); }
void TFrameListItem::MouseLeave() { TFrameControl::MouseLeave(); }
int32_t TFrameListItem::GetPreferredWidth() { return 0; }
int32_t TFrameListItem::GetPreferredHeight(int32_t W) { (void)W; return 0; }

TDivItem::TDivItem(TFrameList* AList, int32_t AIndex, int32_t AHeight) : TFrameListItem(AList, AIndex), FixedHeight(AHeight) {}
void TDivItem::SetSelectable(bool V) { (void)V; }
void TDivItem::SetSelected(bool V) { (void)V; }
int32_t TDivItem::GetPreferredHeight(int32_t W) { (void)W; return 2; }
void TDivItem::Paint(TDrawSurface* Surface) { (void)Surface; }

TFrameList* CreateFrameList(TDrawFrame* Frame, std::u16string_view Name) {
  auto* L = new TFrameList(Frame);
  L->SetName(Name);
  return L;
}
