/*
 * Builds menu trees, hands out command ids for their items and runs the trees as popups. One
 * shared bit set records the ids in use, so InitializeXqMenus has to run before the first item is
 * created. Changes travel from an item to its owning menu and on to that menu's helper, if it has
 * one. PopupMenu attaches a helper to the tree, lets the chooser hook or MenuPopupRunner pick an
 * item, detaches the helper and then clicks whatever the tree holds under the chosen id. Menus own
 * their items and items own their sub-menus; owner, row and helper pointers are uncounted.
 */
#include "appframe/XqMenu.h"

#include <utility>

#include "foundation/Assert.h"
#include "imaging/PixelFormat.h"

namespace {
TBitSet* XqMenuCommandIdSet = nullptr;
TMenuChooser XqMenuChooserHook;
}  // namespace

TMenuPopupRunner MenuPopupRunner = nullptr;

TBitSet* MenuCommandIds() { return XqMenuCommandIdSet; }

void InitializeXqMenus() {
  if (XqMenuCommandIdSet) return;
  XqMenuCommandIdSet = new TBitSet(256);
  // Id 0 is kept out of circulation because Dispose and PopupMenu take 0 to mean no id.
  XqMenuCommandIdSet->SetBit(0, true);
}

void FinalizeXqMenus() { FreeAndNil(XqMenuCommandIdSet); }

uint16_t AllocMenuCommandId() {
  VYK_ASSERT(XqMenuCommandIdSet != nullptr, "Menu command ids not initialized");
  TBitSet& Set = *XqMenuCommandIdSet;
  const int32_t Id = Set.Find(false, 0, Set.Size());
  // With every bit taken, Find answers Size, which becomes the first new bit after doubling: a
  // full set of 256 grows to 512 and gives id 256.
  if (Id == Set.Size()) Set.SetSize(Set.Size() * 2);
  Set.SetBit(Id, true);
  return static_cast<uint16_t>(Id);
}

void ReserveMenuCommandIds(int32_t First, int32_t Last) {
  VYK_ASSERT(XqMenuCommandIdSet != nullptr, "Menu command ids not initialized");
  TBitSet& Set = *XqMenuCommandIdSet;
  if (First < 0 || Last < First) return;
  // The final size is worked out first so that the set is resized once: from 256, Last = 1000 goes
  // through 512 to 1024.
  int32_t Size = Set.Size();
  while (Last >= Size) Size *= 2;
  if (Size != Set.Size()) Set.SetSize(Size);
  for (int32_t I = First; I <= Last; ++I) Set.SetBit(I, true);
}

void SetMenuChooser(TMenuChooser Chooser) { XqMenuChooserHook = std::move(Chooser); }

// ---------------------------------------------------------------------------------------------
// TXqMenuItem

TXqMenuItem::TXqMenuItem() : FCommandId(AllocMenuCommandId()) {}

void TXqMenuItem::Dispose() {
  if (XqMenuCommandIdSet && FCommandId) XqMenuCommandIdSet->SetBit(FCommandId, false);
  FCommandId = 0;
  if (FOwner) {
    TXqMenu* O = FOwner;
    FOwner = nullptr;
    // Leaves the list without a second release (the list's reference is the one going).
    const int32_t I = O->IndexOf(this);
    if (I >= 0) {
      // The helper is told while the item is still in the list, so IndexOf can still give its
      // position.
      O->ItemChanged(this, mikRemoved);
      O->FItems.erase(O->FItems.begin() + I);
    }
  }
  FreeAndNil(FSubMenu);
  FreeAndNil(FImage);
  FreeAndNil(FItemBitmap);
  TRefObject::Dispose();
}

void TXqMenuItem::Changed() {
  if (FOwner) FOwner->ItemChanged(this, mikChanged);
}

void TXqMenuItem::Click() {
  if (OnClick) OnClick(this);
}

void TXqMenuItem::SetCaption(const std::u16string& Value) {
  FCaption = Value;
  Changed();
}

void TXqMenuItem::SetFlags(uint8_t Value) {
  FFlags = Value;
  Changed();
}

void TXqMenuItem::SetSubMenu(TXqMenu* Value) {
  // The new sub-menu is in place before the old one is released, so code run by that release
  // already sees the new one.
  TXqMenu* Old = std::exchange(FSubMenu, Value);
  if (Old && Old != Value) Old->Free();
  Changed();
}

void TXqMenuItem::SetImage(TImage* Value) {
  TImage* Old = std::exchange(FImage, Value);
  if (Old && Old != Value) Old->Free();
  // The prepared bitmap was made from the previous image; without this GetItemBitmap would go on
  // returning it.
  FreeAndNil(FItemBitmap);
  Changed();
}

std::u16string TXqMenuItem::Text() const {
  if (ShortCut.Key == 0) return FCaption;
  return FCaption + u'\t' + ShortCutToText(ShortCut);
}

bool TXqMenuItem::PrepareItemInfo(TMenuRowInfo& Row) {
  if (FFlags & mifHidden) return false;
  Row = TMenuRowInfo();
  Row.Text = Text();
  Row.Separator = IsSeparator();
  Row.Radio = (FFlags & mifRadio) != 0;
  Row.Checked = (FFlags & mifChecked) != 0;
  Row.Default = (FFlags & mifDefault) != 0;
  Row.Disabled = (FFlags & mifDisabled) != 0;
  Row.SubMenu = FSubMenu;
  Row.Image = GetItemBitmap();
  Row.CommandId = FCommandId;
  Row.Item = this;
  Info = Row;
  return true;
}

TSysBitmap* TXqMenuItem::GetItemBitmap() {
  // Only a finished bitmap is kept. The nil returns below store nothing, so the next call tries
  // the conversion again.
  if (FItemBitmap || !FImage) return FItemBitmap;
  TBitmap* Src = FImage->GetBitmap();
  if (!Src || Src->Width() <= 0 || Src->Height() <= 0) return nullptr;
  TRef<TSysBitmap> B = CreateSysBitmap(Src->Width(), Src->Height(), PixelFormatA8R8G8B8);
  if (!B) return nullptr;
  B->CopyFrom({0, 0, Src->Width(), Src->Height()}, *Src, {0, 0}, 0);
  for (int32_t Y = 0; Y < B->Height(); ++Y) {
    uint8_t* P = B->ScanLine(Y);
    for (int32_t X = 0; X < B->Width(); ++X, P += 4) {
      const uint32_t A = P[3];
      if (A == 0) {
        P[0] = P[1] = P[2] = 0;
        continue;
      }
      // The shift by 8 scales a colour by its alpha: 200 at alpha 128 becomes 200 * 128 >> 8 =
      // 100. The alpha byte itself stays as it is.
      for (int C = 0; C < 3; ++C) P[C] = static_cast<uint8_t>((P[C] * A) >> 8);
    }
  }
  FItemBitmap = B.Detach();
  return FItemBitmap;
}

// ---------------------------------------------------------------------------------------------
// TXqMenu

void TXqMenu::Dispose() {
  while (!FItems.empty()) Delete(Count() - 1);
  FRows.clear();
  TRefObject::Dispose();
}

// The reference made by new stays with the list until Delete gives it up, so the returned pointer
// is only borrowed. The owner is set before the helper hears of the item.
TXqMenuItem* TXqMenu::Insert(int32_t Index) {
  VYK_ASSERT(Index >= 0 && Index <= Count(), "Menu item index out of range");
  auto* Item = new TXqMenuItem;
  Item->FOwner = this;
  FItems.insert(FItems.begin() + Index, Item);
  ItemChanged(Item, mikInserted);
  return Item;
}

void TXqMenu::Delete(int32_t Index) {
  VYK_ASSERT(Index >= 0 && Index < Count(), "Menu item index out of range");
  TXqMenuItem* Item = FItems[static_cast<size_t>(Index)];
  ItemChanged(Item, mikRemoved);
  FItems.erase(FItems.begin() + Index);
  // Without an owner, the item's Dispose skips its own removal from the list, which has already
  // happened here.
  Item->FOwner = nullptr;
  // Prepared rows point at the item without counting it. Its row is blanked rather than erased, so
  // the indices of the other rows do not shift.
  for (auto& R : FRows)
    if (R.Item == Item) R = TMenuRowInfo();
  Item->Free();
}

void TXqMenu::Remove(TXqMenuItem* Item) {
  const int32_t I = IndexOf(Item);
  if (I >= 0) Delete(I);
}

int32_t TXqMenu::IndexOf(const TXqMenuItem* Item) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I] == Item) return static_cast<int32_t>(I);
  return -1;
}

void TXqMenu::Rebuild() {
  FRows.clear();
  for (TXqMenuItem* Item : FItems) {
    TMenuRowInfo Row;
    // Hidden items get no row, so a row index is not an item index: with the second of three items
    // hidden, row 1 is item 2.
    if (!Item->PrepareItemInfo(Row)) continue;
    // A sub-menu attached after SetHelperOfTree ran, for example by OnPopup, gets its helper here.
    if (Row.SubMenu && FHelper) Row.SubMenu->FHelper = FHelper;
    FRows.push_back(std::move(Row));
  }
}

bool TXqMenu::FindItemByCommand(uint16_t Id, TXqMenuItem*& Item) {
  for (TXqMenuItem* I : FItems) {
    if (I->CommandId() == Id) {
      Item = I;
      return true;
    }
    // A sub-menu without the id sets Item to nil, which does no harm because a later hit
    // overwrites it.
    if (I->SubMenu() && I->SubMenu()->FindItemByCommand(Id, Item)) return true;
  }
  Item = nullptr;
  return false;
}

void TXqMenu::DoPopup() {
  if (OnPopup) OnPopup(this);
}

void TXqMenu::ItemChanged(TXqMenuItem* Item, int32_t Kind) {
  if (FHelper) FHelper->ItemChanged(this, Item, Kind);
}

void TXqMenu::Changed() {
  // Changes made under the lock fold into one mark; the first call with the lock back at 0 clears
  // it and tells the helper once.
  if (UpdateLock > 0) {
    ChangePending = true;
    return;
  }
  ChangePending = false;
  if (FHelper) FHelper->MenuChanged(this);
}

void TXqMenu::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TXqMenu::SetHelperOfTree(TXqMenuHelper* Value, bool Force) {
  // The walk goes on below a menu that keeps its own helper, so deeper menus without one still
  // receive Value.
  if (Force || !FHelper) FHelper = Value;
  for (TXqMenuItem* I : FItems)
    if (I->SubMenu()) I->SubMenu()->SetHelperOfTree(Value, Force);
}

void TXqMenu::ClearHelperOfTree() {
  FHelper = nullptr;
  FRows.clear();
  for (TXqMenuItem* I : FItems)
    if (I->SubMenu()) I->SubMenu()->ClearHelperOfTree();
}

// ---------------------------------------------------------------------------------------------
// PopupMenu

namespace {
// Drives the chooser: opens each level (OnPopup, then the rebuild), asks for a row, and
// follows sub-menus; the item chosen or nil.
TXqMenuItem* XqMenuRunChooser(TXqMenu* Menu, TXqPopupMenuHelper* Helper) {
  TXqMenu* Level = Menu;
  for (int32_t Depth = 0; Level; ++Depth) {
    // OnPopup runs before the rows are built, so its handler can still fill or change the level
    // being opened.
    Level->DoPopup();
    Helper->UpdateMenu(Level);
    // The rows are copied so that a chooser which changes the menu cannot alter the list its
    // answer is checked against.
    const std::vector<TMenuRowInfo> Rows = Level->Rows();
    const int32_t Pick = XqMenuChooserHook(Depth, Rows);
    if (Pick < 0 || Pick >= static_cast<int32_t>(Rows.size())) return nullptr;
    const TMenuRowInfo& Row = Rows[static_cast<size_t>(Pick)];
    if (Row.Separator || Row.Disabled) return nullptr;
    if (!Row.SubMenu) return Row.Item;
    Level = Row.SubMenu;
  }
  return nullptr;
}
}  // namespace

TXqMenuItem* PopupMenu(TXqMenu* Menu, int32_t X, int32_t Y, bool SelectFirst) {
  if (!Menu) return nullptr;
  TRef<TXqMenu> Hold(Menu);
  // Hold takes over a reference without adding one, so this adds the one it will release. The menu
  // then outlives handlers that let go of it.
  RefAddRef(Menu);
  TRef<TXqPopupMenuHelper> Helper(new TXqPopupMenuHelper(Menu, SelectFirst));
  Menu->SetHelperOfTree(Helper.Get(), false);
  TXqMenuItem* Chosen = nullptr;
  uint16_t ChosenId = 0;
  ++NativeModalCount;
  try {
    if (XqMenuChooserHook)
      Chosen = XqMenuRunChooser(Menu, Helper.Get());
    else if (MenuPopupRunner)
      Chosen = MenuPopupRunner(Menu, Helper.Get(), X, Y);
  } catch (...) {
    // A handler or chooser that throws must not leave the modal count raised or the menus pointing
    // at a helper about to be released.
    --NativeModalCount;
    Menu->ClearHelperOfTree();
    throw;
  }
  if (Chosen) ChosenId = Chosen->CommandId();
  --NativeModalCount;
  // The menus hold the helper uncounted, so they have to forget it before Reset drops this
  // function's reference.
  Menu->ClearHelperOfTree();
  Helper.Reset();
  // The item is looked up again by its id: what ran meanwhile may have changed the tree.
  Chosen = nullptr;
  // The click comes last, with the modal count lowered and the helper gone, so OnClick can open
  // another popup. An item removed meanwhile is not found, and nil is returned.
  if (ChosenId && Menu->FindItemByCommand(ChosenId, Chosen)) Chosen->Click();
  return Chosen;
}
