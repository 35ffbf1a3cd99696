/*
 * Builds a menu from a pop-up form and a scrolling list, and turns a click on an entry into the
 * menu's result. CreateContent makes the list once; text items added later are watched through
 * event handlers, so their clicks and disposal arrive in HandleEvent. A click is kept in Clicked
 * and starts the close, and AfterClose reads Clicked to tell a choice from a cancellation.
 * SetMenuWidth measures the content, so it belongs after the items have been added.
 */
#include "controls/PopupMenu.h"

#include <algorithm>

#include "appframe/Screen.h"

TPopupMenu::TPopupMenu(TFrameControl* AOwner, bool AFollowOwner) : TPopupForm(AOwner, AFollowOwner) {
  TRect WorkArea;
  GetScreen()->PrimaryWorkArea(WorkArea);
  // The 2 pixels are the border SetMenuWidth adds above and below: a work area 1040 high allows a
  // list of 1038 in a form of 1040.
  MaxHeight = WorkArea.Bottom - WorkArea.Top - 2;
}

TPopupMenu* TPopupMenu::CreateMenu(TPopupCloseMethod AOnClose) {
  TPopupMenu* M = CreatePopup<TPopupMenu>(ppcDefault);
  M->OnClose = AOnClose;
  return M;
}

void TPopupMenu::CreateContent() {
  if (ListBox) return;
  ListBox = CreateFrameListBox(CreateChildFrame(), u"MenuListBox");
  ListBox->SetPosition(1, 1);
  ListBox->ScrollFlags |= lbsFixedWheelStep;
  ListBox->SetBars(sbbVertical);
  ListBox->SetAutoBars(true);
  if (ListBox->Viewport) ListBox->Viewport->SetColor(TFColorA{0, 0, 0, 0});
  ListBox->ListFollowsContent = 1;
  if (TFrameList* L = ListBox->List) {
    L->SetName(u"MenuList");
    L->HotTrack = 1;
    L->SetBackColor(0);
    L->SetFocus();
  }
}

void TPopupMenu::WatchItem(TFrameListItem* Item) {
  if (!Item) return;
  Item->GetEvents()->AddHandler(fcnClick, this);
  Item->GetEvents()->AddHandler(fcnDestroying, this);
}

TFrameListItem* TPopupMenu::AddItem(std::u16string_view Text) {
  TFrameList* L = List();
  if (!L) return nullptr;
  TFrameListItem* Item = L->AddTextItem(Text);
  WatchItem(Item);
  return Item;
}

TFrameListItem* TPopupMenu::AddDivider() {
  TFrameList* L = List();
  return L ? L->AddDivider() : nullptr;
}

int32_t TPopupMenu::SelectedIndex() const {
  TFrameList* L = List();
  TFrameListItem* A = L ? L->ActiveItem() : nullptr;
  if (!A || dynamic_cast<TDivItem*>(A)) return -1;
  return A->ItemIndex;
}

void TPopupMenu::SetMenuWidth(int32_t Minimum) {
  TFrameList* L = List();
  if (!ListBox || !L) return;
  // Minimum counts the form's border: 200 with a preferred width of 150 gives a list 198 wide and
  // a form of 200.
  const int32_t W = std::max(ListBox->GetPreferredWidth(), Minimum - 2);
  // The box's frame (a bar) around the list's width.
  const int32_t Frame = ListBox->Viewport ? ListBox->Width - ListBox->Viewport->Width : 0;
  const int32_t H = std::max(0, std::min(L->GetPreferredHeight(std::max(0, W - Frame)), MaxHeight));
  ListBox->SetBounds({1, 1, 1 + W, 1 + H});
  SetSize(W + 2, H + 2);
}

void TPopupMenu::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TPopupForm::HandleEvent(Sender, Code, Data);
  auto* Item = dynamic_cast<TFrameListItem*>(Sender);
  if (!Item) return;
  if (Code == fcnDestroying) {
    // AfterClose would otherwise activate an item that no longer exists.
    if (Item == Clicked) Clicked = nullptr;
  } else if (Code == fcnClick && Item->List && Item->List == List()) {
    // Set before Close, because AfterClose takes an empty Clicked for a cancelled menu.
    Clicked = Item;
    TFrameControl::SetActiveChild(Item->List, Item);
    Close();
  }
}

void TPopupMenu::AfterClose() {
  if (Clicked) {
    if (TFrameList* L = List()) TFrameControl::SetActiveChild(L, Clicked);
  } else {
    Cancelled = 1;
  }
  Clicked = nullptr;
  TPopupForm::AfterClose();
}

void TPopupMenu::ChildRemoved(TFrameControl* Child) {
  if (Child == ListBox) ListBox = nullptr;
  TPopupForm::ChildRemoved(Child);
}
