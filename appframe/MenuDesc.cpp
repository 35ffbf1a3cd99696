/*
 * Builds a tree of menu items and reports the choice made in it. The adders fill slots obtained
 * from Append; sub-menus hang off items as owned descriptions, which AddHandler and Assign walk
 * recursively. A choice goes through SelectAndFire, during which handlers can read SelectedIndex
 * or SelectedCommand.
 */
#include "appframe/MenuDesc.h"

#include "foundation/Ref.h"

TMenuDesc::TMenuDesc(const std::u16string& Name) : TEvents(this, 16), Name(Name) {}

void TMenuDesc::Dispose() {
  Fire(mdeDestroying, nullptr);
  Clear();
  TEvents::Dispose();
}

// The size of FItems is the capacity and FCount the slots in use: the 17th item grows 16 slots to
// 32. Growth relocates the items, so a reference from an earlier call must not be kept.
TMenuItemDesc& TMenuDesc::Append() {
  if (FCount == Capacity()) FItems.resize(FItems.empty() ? 16 : FItems.size() * 2);
  return FItems[static_cast<size_t>(FCount++)];
}

TMenuDesc* TMenuDesc::AddItem(const std::u16string& Caption, const std::u16string& IdentifierText, bool Enabled) {
  TMenuItemDesc& I = Append();
  I.Caption = Caption;
  I.Identifier = TByteString::FromUnicode(IdentifierText);
  I.Disabled = !Enabled;
  return this;
}

TMenuDesc* TMenuDesc::AddCommand(const std::u16string& Caption, int32_t CommandId, bool Enabled) {
  TMenuItemDesc& I = Append();
  I.Caption = Caption;
  I.CommandId = CommandId;
  I.Disabled = !Enabled;
  return this;
}

TMenuDesc* TMenuDesc::AddSeparator() {
  Append().Caption = u"-";
  return this;
}

TMenuDesc* TMenuDesc::AddHandler(TEventHandler* Handler, bool Recursive, int32_t HandlerCode) {
  if (!Handler) return this;
  AddHandlerAs(mdeClick, HandlerCode, Handler);
  // Reaches only the sub-menus attached by now; one added later needs its own call.
  if (Recursive)
    for (int32_t I = 0; I < FCount; ++I)
      if (TMenuDesc* Sub = FItems[static_cast<size_t>(I)].SubMenu) Sub->AddHandler(Handler, true, HandlerCode);
  return this;
}

void TMenuDesc::Assign(const TMenuDesc& Source) {
  // Clear would otherwise empty the source before it is copied.
  if (&Source == this) return;
  Clear();
  for (int32_t I = 0; I < Source.FCount; ++I) {
    const TMenuItemDesc& S = Source.Item(I);
    TMenuItemDesc& D = Append();
    D.Caption = S.Caption;
    D.Identifier = S.Identifier;
    D.CommandId = S.CommandId;
    D.Disabled = S.Disabled;
    D.ShortCut = S.ShortCut;
    D.Options = S.Options;
    if (S.SubMenu) {
      D.SubMenu = new TMenuDesc(S.SubMenu->Name);
      D.SubMenu->Assign(*S.SubMenu);
    }
  }
}

int32_t TMenuDesc::SelectedCommand() const {
  if (SelectedIndex < 0 || SelectedIndex >= FCount) return -1;
  return Item(SelectedIndex).CommandId;
}

void TMenuDesc::Clear() {
  for (auto& I : FItems) {
    TMenuDesc* Sub = I.SubMenu;
    // The slot is emptied before Sub is released: its teardown fires mdeDestroying, and a handler
    // must not find the dying sub-menu here.
    I = TMenuItemDesc();
    if (Sub) Sub->Free();
  }
  FItems.clear();
  FCount = 0;
}

void TMenuDesc::SelectAndFire(int32_t Index) {
  RefAddRef(this);
  TRef<TMenuDesc> Hold(this);
  // Declared after Hold, so it is destroyed first and writes SelectedIndex while the description
  // is still referenced.
  struct TRestore {
    TMenuDesc* Desc;
    int32_t Saved;
    ~TRestore() { Desc->SelectedIndex = Saved; }
  } Restore{this, SelectedIndex};
  SelectedIndex = Index;
  Fire(mdeClick, this);
}
