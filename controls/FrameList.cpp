/*
 * A vertical list whose items are child controls, with selection by keyboard and mouse. Items
 * holds them in display order and each stores its own index, so insertions, moves and removals
 * renumber the affected stretch. Input picks a SelectionMode and changes the active child;
 * ActiveChildChanged then lets ApplySelection derive the selected items from the mode, the active
 * item and Anchor. An item's change travels up to the list's Changed, which stacks the items
 * again, or only marks the work while an update is open. BeginUpdate and EndUpdate calls must
 * therefore balance.
 */
#include "controls/FrameList.h"

#include <algorithm>

#include "appframe/wnd/VirtualKeys.h"
#include "controls/StylesStore.h"
#include "foundation/Assert.h"

namespace {

// Runs Body inside one update of List: deferred relayouts and changes run once at the end.
template <class F>
void WithinListUpdate(TFrameList* List, F&& Body) {
  List->BeginUpdate();
  try {
    // A return inside Body leaves only Body, so the update is still closed below.
    Body();
  } catch (...) {
    // Without this call an exception would leave UpdateCount raised and the list would go on
    // deferring its layouts.
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

// The frame of a new item of List: before the frame of item Index, appended when Index is out
// of range.
TDrawFrame* NewListItemFrame(TFrameList* List, int32_t Index) {
  VYK_ASSERT(List != nullptr, "The item needs a list");
  // The new frame goes in front of the frame of the item now at Index, so frame order follows item
  // order. An Index equal to the count finds no item and appends.
  TFrameListItem* Before = List->Item(Index);
  if (Before && Before->Frame && List->Frame && Before->Frame->Parent == List->Frame)
    return TDrawFrame::InsertBefore(List->Frame, Before->Frame);
  return List->CreateChildFrame();
}

// The items look focused when the list is or when it shows its selection regardless.
bool ListLooksFocused(const TFrameList* List) { return List->Focused || List->ShowSelectionUnfocused; }

}  // namespace

// ---- TFrameList ----

TFrameList::TFrameList(TDrawFrame* Frame) : TFrameControl(Frame) {
  TControlStyles* S = GetControlStyles();
  Theme = ShareRef(GetListTheme(S));
  if (S) BackColor = S->TextBack;
  CheckSelection = 1;
  SetTabStop(true);
}

void TFrameList::Dispose() {
  ActiveChild = nullptr;
  // Items are detached first, so that an item disposed later finds no List and does not call
  // RemoveItem on a list being torn down.
  for (TFrameListItem* It : Items) {
    It->List = nullptr;
    It->ItemIndex = -1;
  }
  Items.clear();
  Anchor = nullptr;
  Theme = nullptr;
  TFrameControl::Dispose();
}

void TFrameList::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameControl::HandleEvent(Sender, Code, Data);
}

void TFrameList::Paint(TDrawSurface* Surface) {
  // The top byte is the alpha; a fully transparent background is not filled at all.
  if ((BackColor >> 24) != 0) Surface->FillRect(TRect{0, 0, Width, Height}, BackColor);
}

void TFrameList::Resized() {
  // During an update the new size is only noted, and EndUpdate does the layout once.
  if (UpdateCount > 0)
    NeedsSizeCheck = 1;
  else
    LayoutItems();
  TFrameControl::Resized();
}

void TFrameList::FocusChanged() {
  Invalidate();
  // The items' fonts and backgrounds follow the list's focus.
  for (TFrameListItem* It : Items)
    if (It->Selected || It == ActiveChild) It->UpdateLook();
  TFrameControl::FocusChanged();
}

void TFrameList::BeforeActiveChildChange() {
  TFrameControl::BeforeActiveChildChange();
  // Opens an update that ActiveChildChanged closes, so the selection changes of one switch of the
  // active item end in a single layout.
  BeginUpdate();
  if (TFrameListItem* A = ActiveItem()) A->SetTabStop(false);
}

void TFrameList::ApplySelection() {
  TFrameListItem* A = ActiveItem();
  // A list without MultiSelect is treated as plain whatever mode the input chose, so it keeps one
  // selected item at most here.
  const int32_t Mode = MultiSelect ? SelectionMode : lsmPlain;
  switch (Mode) {
    case lsmPlain:
      if (CheckSelection)
        for (TFrameListItem* It : Items) It->SetSelected(It == A);
      Anchor = A;
      break;
    case lsmRange:
      if (CheckSelection) {
        // The anchor is the fixed end of the range and stays put while the active item moves. With
        // the anchor at 2 and the active item at 5, items 2 to 5 are selected and the rest
        // deselected; moving on to 1 gives 1 to 2. Without an active item nothing stays selected.
        if (!Anchor) Anchor = A;
        const int32_t From = Anchor ? Anchor->ItemIndex : -1;
        const int32_t To = A ? A->ItemIndex : -1;
        const int32_t Lo = std::min(From, To), Hi = std::max(From, To);
        for (TFrameListItem* It : Items) It->SetSelected(A && It->ItemIndex >= Lo && It->ItemIndex <= Hi);
      }
      break;
    // Moving the active item leaves the selection alone in this mode; KeyInput and SelectByMouse
    // flip the single item themselves.
    case lsmToggle:
      break;
    case lsmRangeAdd:
      if (CheckSelection && Anchor && A) {
        const int32_t Lo = std::min(Anchor->ItemIndex, A->ItemIndex);
        const int32_t Hi = std::max(Anchor->ItemIndex, A->ItemIndex);
        // The range copies the anchor's own state and items outside it keep theirs. If the anchor
        // at 3 is deselected and the active item is 6, items 3 to 6 become deselected.
        const bool V = Anchor->Selected != 0;
        for (int32_t I = std::max(Lo, 0); I <= Hi && I < Count(); ++I) Items[I]->SetSelected(V);
      }
      break;
    default:
      VYK_FAIL("Invalid list selection mode");
  }
}

void TFrameList::ActiveChildChanged() {
  try {
    TFrameListItem* A = ActiveItem();
    // The list and its active item share one tab stop: the list offers it only while no item is
    // active, otherwise the item carries it.
    TabStop = ListTabStop && !A ? 1 : 0;
    if (A) A->SetTabStop(ListTabStop != 0);
    ApplySelection();
    TFrameControl::ActiveChildChanged();
  } catch (...) {
    EndUpdate();
    throw;
  }
  // Closes the update opened in BeforeActiveChildChange; the catch above does the same when a step
  // throws.
  EndUpdate();
}

void TFrameList::Changed(void* Param) {
  // Only a mark is left during an update; the layout and the inherited notification follow when
  // EndUpdate calls this again with the count at 0.
  if (UpdateCount > 0) {
    NeedsRelayout = 1;
    return;
  }
  LayoutItems();
  TFrameControl::Changed(Param);
}

bool TFrameList::GetTabStop() { return TabStop != 0; }

void TFrameList::SetTabStop(bool Value) {
  // ListTabStop remembers what was asked for, while TabStop says whether the list itself is the
  // stop now. ActiveChildChanged needs the first to pass the stop on to the next active item.
  ListTabStop = Value ? 1 : 0;
  TFrameListItem* A = ActiveItem();
  TabStop = Value && !A ? 1 : 0;
  if (A) A->SetTabStop(Value);
}

void TFrameList::KeyInput(TKeyboardData* Key) {
  WithinListUpdate(this, [&] {
    TFrameControl::KeyInput(Key);
    if (Key->Action == 1) {
      const uint8_t Mods = Key->Shift & (ssShift | ssAlt | ssCtrl);
      // The mode must be set before SetActiveChild below, since ApplySelection reads it during
      // that call. With MultiSelect, Shift extends a range, Ctrl and Shift together apply the
      // anchor's state to the range, and Ctrl moves without selecting.
      SelectionMode = lsmPlain;
      if (MultiSelect) {
        if (Mods & ssShift)
          SelectionMode = (Mods & ssCtrl) ? lsmRangeAdd : lsmRange;
        else if (Mods & ssCtrl)
          SelectionMode = lsmToggle;
      }
      TFrameListItem* A = ActiveItem();
      TFrameListItem* Target = nullptr;
      switch (Key->Key) {
        case vkSpace:
          // Flips the active item in place and makes it the anchor for a later range. Space in
          // other combinations changes nothing here, and Handled is left as it was in both cases.
          if (Mods == ssCtrl && A && A->GetSelectable()) {
            A->SetSelected(!A->Selected);
            Anchor = A;
          }
          return;
        case vkEnd:
          if (Count() > 0) Target = PrevItem(nullptr, true);
          break;
        case vkHome:
          if (Count() > 0) Target = NextItem(nullptr, true);
          break;
        case vkUp:
          // Without an active item PrevItem starts at the end, so Up goes to the last item that
          // qualifies, and Down below goes to the first.
          Target = PrevItem(A, true);
          if (!Target && WrapAround) Target = PrevItem(nullptr, true);
          break;
        case vkDown:
          Target = NextItem(A, true);
          if (!Target && WrapAround) Target = NextItem(nullptr, true);
          break;
        // These keys move nothing but are still marked handled after the switch.
        case vkLeft:
        case vkRight:
          break;
        default:
          return;
      }
      if (Target) SetActiveChild(this, Target);
      Key->Handled = 1;
    } else if (Key->Action == 2 && Key->Key == vkReturn) {
      if (TFrameListItem* A = ActiveItem()) A->Click();
      Key->Handled = 1;
    }
  });
}

bool TFrameList::ContainsPoint(int32_t X, int32_t Y) {
  (void)X, (void)Y;
  return false;
}

int32_t TFrameList::GetPreferredWidth() {
  int32_t W = 0;
  for (TFrameListItem* It : Items) W = std::max(W, It->GetPreferredWidth());
  return W;
}

int32_t TFrameList::GetPreferredHeight(int32_t W) {
  int32_t H = 0;
  for (TFrameListItem* It : Items)
    if (It->IsVisible()) H += It->GetPreferredHeight(W);
  return H;
}

void TFrameList::SelectAll() {
  WithinListUpdate(this, [&] {
    for (TFrameListItem* It : Items)
      if (It->GetSelectable()) It->SetSelected(true);
  });
}

void TFrameList::SelectNone() {
  WithinListUpdate(this, [&] {
    for (TFrameListItem* It : Items)
      if (It->GetSelectable()) It->SetSelected(false);
  });
}

void TFrameList::BeginUpdate() { ++UpdateCount; }

void TFrameList::EndUpdate() {
  VYK_ASSERT(UpdateCount >= 1, "EndUpdate without BeginUpdate");
  // Only the outermost call goes on to do the deferred work.
  if (--UpdateCount > 0) return;
  // A full change includes the layout, so it also settles a pending size check. The flags are
  // cleared before the work, so a mark set while it runs is not wiped out afterwards.
  if (NeedsRelayout) {
    NeedsRelayout = 0;
    NeedsSizeCheck = 0;
    Changed(nullptr);
  } else if (NeedsSizeCheck) {
    NeedsSizeCheck = 0;
    // After a mere resize the change is passed on only if the items' total height differs, for
    // example when a narrower width wraps a caption onto another line.
    const int32_t Old = ContentHeight;
    LayoutItems();
    if (ContentHeight != Old) Changed(nullptr);
  }
}

TFrameListItem* TFrameList::Item(int32_t I) const { return I >= 0 && I < Count() ? Items[I] : nullptr; }

TFrameListItem* TFrameList::ActiveItem() const { return dynamic_cast<TFrameListItem*>(ActiveChild); }

TFrameListItem* TFrameList::AddTextItem(std::u16string_view Text) { return InsertTextItem(Count(), Text); }

TFrameListItem* TFrameList::InsertTextItem(int32_t I, std::u16string_view Text) {
  // Count() itself is valid and appends; indexes beyond it give nil and create nothing.
  if (I < 0 || I > Count()) return nullptr;
  TFrameListItem* It = nullptr;
  WithinListUpdate(this, [&] {
    It = new TFrameListItem(this, I);
    if (TFrameCaption* C = It->GetCaption(true)) C->SetText(Text);
  });
  return It;
}

TFrameListItem* TFrameList::InsertDivider(int32_t I, int32_t Height) {
  if (I < 0 || I > Count()) return nullptr;
  TFrameListItem* It = nullptr;
  WithinListUpdate(this, [&] { It = new TDivItem(this, I, Height); });
  return It;
}

void TFrameList::Clear() {
  // Each item's removal asks for a layout; the update merges these into one at the end.
  WithinListUpdate(this, [&] { DestroyChildren(); });
}

void TFrameList::SetBackColor(uint32_t C) {
  if (BackColor == C) return;
  BackColor = C;
  Invalidate();
}

TFrameListItem* TFrameList::NextItem(TFrameListItem* From, bool SelectableOnly) {
  // The search starts after From, or at 0 when From is nil. An item of another list starts it at
  // Count(), so nothing is found.
  const int32_t Start = From && From->List == this ? From->ItemIndex + 1 : (From ? Count() : 0);
  for (int32_t I = std::max(Start, 0); I < Count(); ++I) {
    TFrameListItem* It = Items[I];
    if (It->IsEnabled() && (!SelectableOnly || It->GetSelectable())) return It;
  }
  return nullptr;
}

TFrameListItem* TFrameList::PrevItem(TFrameListItem* From, bool SelectableOnly) {
  // Mirrors NextItem: nil starts at the last item, and an item of another list gives -1, which
  // ends the search at once.
  const int32_t Start = From && From->List == this ? From->ItemIndex - 1 : (From ? -1 : Count() - 1);
  for (int32_t I = std::min(Start, Count() - 1); I >= 0; --I) {
    TFrameListItem* It = Items[I];
    if (It->IsEnabled() && (!SelectableOnly || It->GetSelectable())) return It;
  }
  return nullptr;
}

void TFrameList::LayoutItems() {
  int32_t Y = 0;
  for (TFrameListItem* It : Items) {
    if (!It->IsVisible()) continue;
    const int32_t H = It->GetPreferredHeight(Width);
    It->SetPosition(0, Y);
    It->SetSize(Width, H);
    // Adds the height the item really has after SetSize, so the next item follows without gap or
    // overlap. Hidden items take no room: visible heights of 20 and 30 give positions 0 and 20 and
    // a ContentHeight of 50.
    Y += It->Height;
  }
  ContentHeight = Y;
}

void TFrameList::SetItemIndex(TFrameListItem* AItem, int32_t I) {
  VYK_ASSERT(AItem && AItem->List == this, "The item belongs to another list");
  const int32_t N = Count();
  // A negative index marks an item not yet in Items. After the insertion there are N + 1 entries,
  // so the renumbering runs up to and including N.
  if (AItem->ItemIndex < 0) {
    I = std::clamp(I, 0, N);
    Items.insert(Items.begin() + I, AItem);
    for (int32_t K = I; K <= N; ++K) Items[K]->ItemIndex = K;
  } else {
    const int32_t Old = AItem->ItemIndex;
    VYK_ASSERT(Old < N && Items[Old] == AItem, "The item's index is wrong");
    I = std::clamp(I, 0, N - 1);
    if (I == Old) return;
    Items.erase(Items.begin() + Old);
    Items.insert(Items.begin() + I, AItem);
    // Only the stretch between the old and new places shifts. Moving item 1 to place 3 renumbers
    // 1, 2 and 3.
    for (int32_t K = std::min(I, Old); K <= std::max(I, Old); ++K) Items[K]->ItemIndex = K;
  }
  Changed(nullptr);
}

void TFrameList::RemoveItem(TFrameListItem* AItem) {
  VYK_ASSERT(AItem && AItem->List == this, "The item belongs to another list");
  const int32_t At = AItem->ItemIndex;
  VYK_ASSERT(At >= 0 && At < Count() && Items[At] == AItem, "The item's index is wrong");
  if (Anchor == AItem) Anchor = nullptr;
  // The successor is chosen while the item is still in Items with a valid List and ItemIndex,
  // because NextItem and PrevItem start from them. The next selectable item is preferred, then the
  // previous one, else none becomes active.
  if (ActiveChild == AItem) {
    TFrameListItem* Next = NextItem(AItem, true);
    if (!Next) Next = PrevItem(AItem, true);
    SetActiveChild(this, Next);
  }
  AItem->List = nullptr;
  Items.erase(Items.begin() + At);
  for (int32_t K = At; K < Count(); ++K) Items[K]->ItemIndex = K;
  AItem->ItemIndex = -1;
  Changed(nullptr);
}

int32_t TFrameList::ItemState(int32_t I) const {
  TFrameListItem* It = Item(I);
  // An index past either end counts as state 0, so an item can ask for its neighbours without
  // checking whether they exist.
  if (!It) return 0;
  return (It->Selected ? lisSelected : 0) | (It == ActiveChild ? lisActive : 0);
}

void TFrameList::SelectByMouse(TFrameListItem* Target, uint8_t Shift, bool Hover) {
  const int32_t SavedMode = SelectionMode;
  const uint8_t Mods = Shift & (ssShift | ssAlt | ssCtrl);
  bool Toggle = false;
  if (Mods == 0) {
    SelectionMode = lsmPlain;
  } else if (Mods == ssShift) {
    SelectionMode = lsmRange;
  } else if (Mods == ssCtrl) {
    SelectionMode = lsmToggle;
    Toggle = true;
  }
  MouseSelecting = Hover ? 1 : 0;
  try {
    if (Target != ActiveChild) {
      SetActiveChild(this, Target);
    } else if (Target) {
      // ApplySelection runs only when the active child changes, so a click on the item that is
      // already active would not reduce a multiple selection by itself.
      int32_t SelectedCount = 0;
      for (TFrameListItem* It : Items) SelectedCount += It->Selected ? 1 : 0;
      // Set again, so a plain click on one item of a multiple selection keeps it alone.
      if (SelectedCount > 1) {
        SetActiveChild(this, nullptr);
        SetActiveChild(this, Target);
      }
    }
    // With Ctrl the switch above left the selection untouched, so this flips the clicked item
    // alone.
    if (Toggle && MultiSelect && Target) Target->SetSelected(!Target->Selected);
  } catch (...) {
    // The mode belongs to this one mouse action, so the former one is put back on both ways out.
    SelectionMode = SavedMode;
    MouseSelecting = 0;
    throw;
  }
  SelectionMode = SavedMode;
  MouseSelecting = 0;
}

TFrameListItem* TFrameList::ItemAtPoint(int32_t X, int32_t Y) const {
  for (TFrameListItem* It : Items)
    if (It->IsVisible() && PointInRect(It->GetBoundsRect(), TPoint{X, Y})) return It;
  return nullptr;
}

// ---- TFrameListItem ----

TFrameListItem::TFrameListItem(TFrameList* AList, int32_t AIndex) : TFrameControl(NewListItemFrame(AList, AIndex)) {
  // List has to be set before SetItemIndex, which asserts that the item belongs to the list.
  List = AList;
  if (AIndex >= 0) AList->SetItemIndex(this, AIndex);
  SetSelectable(true);
}

void TFrameListItem::Dispose() {
  if (List) {
    // A failing removal is reported and the item's own teardown still goes on.
    try {
      List->RemoveItem(this);
    } catch (...) {
      ReportSwallowedException("TFrameListItem.Dispose");
    }
    List = nullptr;
  }
  TFrameControl::Dispose();
}

TRect TFrameListItem::GetChildrenBounds() {
  TRect R{0, 0, 0, 0};
  // Captions are left out; the result is the union of the other children's bounds, or an empty
  // rectangle.
  for (int32_t I = 0; I < ChildCount; ++I)
    if (!dynamic_cast<TFrameCaption*>(Children[I])) R = RectUnion(R, Children[I]->GetBoundsRect());
  return R;
}

void TFrameListItem::SetSelectable(bool V) { Selectable = V ? 1 : 0; }

void TFrameListItem::SetSelected(bool V) {
  if ((Selected != 0) == V) return;
  Selected = V ? 1 : 0;
  UpdateLook();
  Changed(nullptr);
}

bool TFrameListItem::GetSelectable() { return Selectable != 0; }

TListMargins TFrameListItem::GetMargins() {
  if (!List || !List->Theme) return TListMargins{0, 0, 0, 0};
  TControlStyles* S = GetControlStyles();
  return List->Theme->ScaledMargins(S ? S->ScaleX : 1.0, S ? S->ScaleY : 1.0);
}

TFrameCaption* TFrameListItem::GetCaption(bool Create) {
  for (int32_t I = 0; I < ChildCount; ++I)
    if (auto* C = dynamic_cast<TFrameCaption*>(Children[I])) return C;
  // A caption is created once at most; later calls find it among the children.
  if (!Create || !Frame) return nullptr;
  TFrameCaption* C = CreateFrameCaption(CreateChildFrame(), u"Caption");
  ClearCaches();
  LayoutCaption();
  Invalidate();
  return C;
}

void TFrameListItem::LayoutCaption() {
  TFrameCaption* C = GetCaption(false);
  if (!C) return;
  const TListMargins M = GetMargins();
  // With an item of 200 by 30 and margins of 4 at the sides and 2 above and below, the caption
  // gets left 4, top 2, right 196 and bottom 28.
  C->SetBounds(TRect{M.Left, M.Top, Width - M.Right, Height - M.Bottom});
}

void TFrameListItem::ClearCaches() {
  CachedWidth = -1;
  HeightCacheCount = 0;
}

void TFrameListItem::CheckCacheVersion() {
  // The list's LayoutVersion stamps the cached sizes. A different number, or losing the list (-1),
  // discards them before they are used.
  const int32_t V = List ? List->LayoutVersion : -1;
  if (CachedVersion == V) return;
  CachedVersion = V;
  ClearCaches();
}

void TFrameListItem::UpdateLook() {
  for (int32_t I = 0; I < ChildCount; ++I) NotifyStyleChanged(Children[I]);
  Invalidate();
  // The neighbours draw their shared edge by this item's state.
  if (List) {
    if (TFrameListItem* P = List->Item(ItemIndex - 1)) P->Invalidate();
    if (TFrameListItem* N = List->Item(ItemIndex + 1)) N->Invalidate();
  }
}

void TFrameListItem::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  if (Code == fcnChanged && C && C->Parent == this) {
    // The cached sizes depend on the caption, so they are dropped before Changed makes the list
    // measure this item again.
    ClearCaches();
    Changed(nullptr);
    return;
  }
  TFrameControl::HandleEvent(Sender, Code, Data);
}

void TFrameListItem::Paint(TDrawSurface* Surface) {
  if (!List || List->NoHighlight || !List->Theme) return;
  const int32_t I = ItemIndex;
  List->Theme->PaintItem(ListLooksFocused(List), IsEnabled(), List->ItemState(I), List->ItemState(I - 1),
                         List->ItemState(I + 1), Surface, TRect{0, 0, Width, Height});
}

void TFrameListItem::GetPaintExtent(TRect& Extent) { TFrameControl::GetPaintExtent(Extent); }

void TFrameListItem::Resized() {
  TFrameControl::Resized();
  LayoutCaption();
}

void TFrameListItem::ChildAdded(TFrameControl* Child) {
  TFrameControl::ChildAdded(Child);
  ClearCaches();
  Child->GetEvents()->AddHandler(fcnChanged, this);
}

void TFrameListItem::ChildRemoved(TFrameControl* Child) {
  TFrameControl::ChildRemoved(Child);
  // Undoes the subscription of ChildAdded; a child without an event source is skipped.
  if (Child->Events) Child->Events->RemoveHandler(fcnChanged, this);
  ClearCaches();
}

void TFrameListItem::Changed(void* Param) {
  TFrameControl::Changed(Param);
  if (List) List->Changed(nullptr);
}

void TFrameListItem::VisibleChanged() {
  TFrameControl::VisibleChanged();
  // LayoutItems skips hidden items, so showing or hiding one moves those below it.
  if (List) List->Changed(nullptr);
}

void TFrameListItem::EnabledChanged() {
  TFrameControl::EnabledChanged();
  UpdateLook();
}

void TFrameListItem::FocusChanged() {
  TFrameControl::FocusChanged();
  Invalidate();
}

void TFrameListItem::ActiveChanged(bool Active) {
  TFrameControl::ActiveChanged(Active);
  UpdateLook();
}

void TFrameListItem::KeyInput(TKeyboardData* Key) {
  TFrameControl::KeyInput(Key);
  if (List) List->KeyInput(Key);
}

void TFrameListItem::GetFont(TFontParams& Font) {
  if (List && List->Theme) {
    List->Theme->GetItemFont(ListLooksFocused(List), IsEnabled(), List->ItemState(ItemIndex), Font);
    return;
  }
  TFrameControl::GetFont(Font);
}

void TFrameListItem::MouseInput(TMouseData* Mouse) {
  if (Mouse->Kind == mkWheel) {
    if (List) List->MouseInput(Mouse);
    return;
  }
  if (!GetSelectable() || !IsEnabled()) return;
  if (TFrameList* L = List) {
    const bool Left = Mouse->Button == mbLeft;
    // The item under the point: this one, or the one a captured mouse has moved onto.
    auto Target = [&]() -> TFrameListItem* {
      // The mouse position is relative to this item. Outside it, the item's position is added to
      // get list coordinates: with the item at (0, 40), the point (5, 25) becomes (5, 65). The
      // result is nil where no item lies.
      if (ContainsPoint(Mouse->Pos.X, Mouse->Pos.Y)) return this;
      const TPoint P = GetPosition();
      return L->ItemAtPoint(Mouse->Pos.X + P.X, Mouse->Pos.Y + P.Y);
    };
    if (Mouse->Kind == mkDown && Left) {
      // Read before SetFocus, which may change it.
      const bool WasFocused = Focused != 0;
      L->SetFocus();
      if (List != L) return;  // the focus change took the item out
      // Pressing on a selected item that lacked the focus leaves the selection as it is until the
      // button is released; other presses select at once.
      FPressPending = Selected && !WasFocused ? 1 : 0;
      if (!FPressPending) L->SelectByMouse(Target(), Mouse->Shift, false);
    } else if (Mouse->Kind == mkMove && L->HotTrack) {
      L->SelectByMouse(Target(), Mouse->Shift, true);
    } else if (Mouse->Kind == mkUp && Left && FPressPending) {
      FPressPending = 0;
      L->SelectByMouse(Target(), Mouse->Shift, false);
    }
  }
  TFrameControl::MouseInput(Mouse);
  if (Mouse->Button != mbLeft) return;
  if (Mouse->Kind == mkUp)
    Click();
  else if (Mouse->Kind == mkDouble && List)
    List->Click();
}

void TFrameListItem::MouseLeave() {
  TFrameControl::MouseLeave();
  // In hot tracking the active item follows the mouse, so leaving it clears the active child
  // unless another item has already taken over.
  if (List && List->HotTrack && List->ActiveChild == this) SetActiveChild(List, nullptr);
}

int32_t TFrameListItem::GetPreferredWidth() {
  if (!List) return TFrameControl::GetPreferredWidth();
  CheckCacheVersion();
  if (CachedWidth >= 0) return CachedWidth;
  const TListMargins M = GetMargins();
  TFrameCaption* C = GetCaption(false);
  CachedWidth = M.Left + (C ? C->GetPreferredWidth() : 0) + M.Right;
  return CachedWidth;
}

int32_t TFrameListItem::GetPreferredHeight(int32_t W) {
  CheckCacheVersion();
  for (int32_t K = 0; K < HeightCacheCount; ++K)
    if (HeightCacheW[K] == W) return HeightCacheH[K];
  const TListMargins M = GetMargins();
  TFrameCaption* C = GetCaption(false);
  // The caption is measured at the width left between the margins. For a width of 100 and side
  // margins of 4 it gets 92; a caption height of 16 with 2 above and below makes 20. Without a
  // caption the present height stands.
  const int32_t H = C ? C->GetPreferredHeight(std::max(W - M.Left - M.Right, 0)) + M.Top + M.Bottom : Height;
  // Two widths are remembered and the older gives way: after 100 and 200, asking for 300 leaves
  // 200 and 300.
  if (HeightCacheCount == 2) {
    HeightCacheW[0] = HeightCacheW[1];
    HeightCacheH[0] = HeightCacheH[1];
    HeightCacheCount = 1;
  }
  HeightCacheW[HeightCacheCount] = W;
  HeightCacheH[HeightCacheCount] = H;
  ++HeightCacheCount;
  return H;
}

// ---- TDivItem ----

TDivItem::TDivItem(TFrameList* AList, int32_t AIndex, int32_t AHeight) : TFrameListItem(AList, AIndex) {
  FixedHeight = AHeight;
  // The base constructor has just made the item selectable, and this class's SetSelectable ignores
  // its argument, so the field is cleared directly.
  Selectable = 0;
  ClearCaches();
  // While the base constructor ran, virtual calls still reached TFrameListItem, so a layout made
  // then did not use this class's height. This asks for another.
  if (List) List->Changed(nullptr);
}

void TDivItem::SetSelectable(bool V) { (void)V; }
void TDivItem::SetSelected(bool V) { (void)V; }

int32_t TDivItem::GetPreferredHeight(int32_t W) {
  (void)W;
  // A height of 0 or more gives a blank gap of that size; a negative one gives the drawn divider,
  // two line rows plus the margins.
  if (FixedHeight >= 0) return FixedHeight;
  if (!List) return 2;
  const TListMargins M = GetMargins();
  return M.Top + M.Bottom + 2;
}

void TDivItem::Paint(TDrawSurface* Surface) {
  if (FixedHeight >= 0 || !List) return;
  TControlStyles* S = GetControlStyles();
  if (!S) return;
  const TListMargins M = GetMargins();
  const bool Dark = S->IsDark();
  const uint32_t First = S->Store->PaletteColor(Dark ? -0.2f : 0.4f) | 0xFF000000u;
  const uint32_t Second = S->Store->PaletteColor(Dark ? 0.5f : -0.1f) | 0xFF000000u;
  // Two one-pixel rows form the line. With a top margin of 3 they are rows 3 and 4, matching the 2
  // added in GetPreferredHeight.
  Surface->FillRect(TRect{M.Left, M.Top, Width - M.Right, M.Top + 1}, First);
  Surface->FillRect(TRect{M.Left, M.Top + 1, Width - M.Right, M.Top + 2}, Second);
}

TFrameList* CreateFrameList(TDrawFrame* Frame, std::u16string_view Name) {
  auto* L = new TFrameList(Frame);
  L->SetName(Name);
  return L;
}
