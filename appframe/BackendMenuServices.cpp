/*
 * Builds native menus from menu descriptions and carries their events back to the model. For a
 * popup, ShowPopup has BuildNativeMenu copy the description into a TXqMenu, and a click on a built
 * item returns through NativeItemClick, which finds the description by the menu's Source and the
 * entry by its position. Main-menu items wrap one native item each and pass clicks and openings on
 * to their own handlers. InitializeBackendMenuServices puts the factory in place, and the factory
 * decides from the control's style whether the services get a dark theme.
 */
#include "appframe/BackendMenuServices.h"

#include <utility>

#include "appframe/FormController.h"
#include "appframe/PopupMenuForm.h"
#include "appframe/XqForm.h"
#include "appframe/wnd/SystemColors.h"

TMenuStyleHook MenuStyleHook = nullptr;

namespace {
// The factory that was in place before installation, kept so that FinalizeBackendMenuServices can
// put it back.
TMenuServicesFactoryProc BackendMenuSavedFactory = nullptr;
bool BackendMenuInstalled = false;

// The three low bytes are passed on from the highest to the lowest: 0x00112233 becomes
// TFColor{0x11, 0x22, 0x33}. The top byte is dropped.
TFColor BackendMenuColorOf(uint32_t BGR) {
  return TFColor{static_cast<uint8_t>(BGR >> 16), static_cast<uint8_t>(BGR >> 8), static_cast<uint8_t>(BGR)};
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TBackendMenuServices

TBackendMenuServices::TBackendMenuServices(TFormController* FormController, TMenuTheme* Theme)
    : FormController(FormController), Theme(Theme), MainMenu(new TXqMenu) {}

void TBackendMenuServices::Dispose() {
  TMenuServices::Dispose();
  FreeAndNil(LastPopup);
  FreeAndNil(MainMenu);
  FreeAndNil(Theme);
}

TMainMenuItem* TBackendMenuServices::AddMainMenuItem(const std::u16string& Caption) {
  TXqMenuItem* Native = MainMenu->Add();
  auto* Item = new TBackendMainMenuItem(this, Native);
  Item->Caption = Caption;
  Native->SetCaption(Caption);
  Native->OnClick = MakeMethod<&TBackendMainMenuItem::NativeClick>(Item);
  return Item;
}

void TBackendMenuServices::ShowPopup(int32_t X, int32_t Y, TMenuDesc* Menu) {
  if (!Menu) return;
  // The previous popup's menu is freed here or in Dispose, not when its PopupMenu call returns.
  FreeAndNil(LastPopup);
  LastPopup = new TXqMenu;
  // A second reference, local to this call. It keeps the menu alive until PopupMenu returns, even
  // if a handler opens another popup and so frees LastPopup.
  TRef<TXqMenu> Native(LastPopup);
  RefAddRef(LastPopup);
  BuildNativeMenu(this, LastPopup, Menu);
  // DrawnPopupTheme is shared by all popups, so the earlier value comes back on both ways out.
  // After a nested popup the outer one finds its own theme again.
  const TMenuTheme* SavedTheme = DrawnPopupTheme;
  DrawnPopupTheme = Theme;
  try {
    PopupMenu(LastPopup, X, Y, false);
  } catch (...) {
    DrawnPopupTheme = SavedTheme;
    throw;
  }
  DrawnPopupTheme = SavedTheme;
}

void TBackendMenuServices::NativeItemClick(TRefObject* Sender) {
  auto* Item = dynamic_cast<TXqMenuItem*>(Sender);
  // An item with a sub-menu only opens it, and an item without an owner has no position to look
  // up.
  if (!Item || Item->SubMenu() || !Item->Owner()) return;
  auto* Desc = dynamic_cast<TMenuDesc*>(Item->Owner()->Source);
  if (!Desc) return;
  // The native index can serve as the description index because BuildNativeMenu keeps exactly one
  // native item per entry, separators included.
  Desc->SelectAndFire(Item->Owner()->IndexOf(Item));
}

// ---------------------------------------------------------------------------------------------
// BuildNativeMenu

void BuildNativeMenu(TBackendMenuServices* Services, TXqMenu* Native, TMenuDesc* Desc) {
  // NativeItemClick reads this link to get from the clicked item to its description.
  Native->Source = Desc;
  const int32_t N = Desc->Count();
  for (int32_t I = 0; I < N; ++I) {
    // With 5 native items and 3 entries, the first 3 items are rewritten and the last 2 deleted;
    // with 3 items and 5 entries, 2 are added.
    TXqMenuItem* Item = I < Native->Count() ? Native->GetItem(I) : nullptr;
    if (!Item) {
      Item = Native->Add();
      // Bound only when the item is made. A reused item keeps its first binding, so a native menu
      // has to be refilled with the same Services.
      Item->OnClick = MakeMethod<&TBackendMenuServices::NativeItemClick>(Services);
    }
    const TMenuItemDesc& D = Desc->Item(I);
    // Flags and ShortCut start empty for each entry, so whatever a reused item carried from its
    // former entry is overwritten.
    uint8_t Flags = 0;
    TShortCut ShortCut;
    const bool Separator = D.Caption == u"-";
    // An entry whose sub-description is empty counts as a plain item and stays clickable.
    const bool HasSub = D.SubMenu && D.SubMenu->Count() > 0;
    if (Separator) {
      if (Item->SubMenu()) Item->SetSubMenu(nullptr);
    } else if (HasSub) {
      if (D.Disabled) Flags |= mifDisabled;
      if (!Item->SubMenu()) Item->SetSubMenu(new TXqMenu);
      BuildNativeMenu(Services, Item->SubMenu(), D.SubMenu);
    } else {
      if (D.Disabled) Flags |= mifDisabled;
      if (Item->SubMenu()) Item->SetSubMenu(nullptr);
      if (D.Options & mioRadio) Flags |= mifRadio;
      if (D.Options & mioChecked) Flags |= mifChecked;
      ShortCut = D.ShortCut;
    }
    if (!Separator && I == Desc->DefaultIndex) Flags |= mifDefault;
    if (Item->Caption() != D.Caption) Item->SetCaption(D.Caption);
    if (Item->Flags() != Flags) Item->SetFlags(Flags);
    if (Item->ShortCut.Key != ShortCut.Key || Item->ShortCut.Modifiers != ShortCut.Modifiers ||
        Item->ShortCut.Mask != ShortCut.Mask)
      Item->ShortCut = ShortCut;
  }
  while (Native->Count() > N) Native->Delete(Native->Count() - 1);
}

// ---------------------------------------------------------------------------------------------
// TBackendMainMenuItem

TBackendMainMenuItem::TBackendMainMenuItem(TBackendMenuServices* Services, TXqMenuItem* NativeItem)
    : Services(Services), NativeItem(NativeItem) {
  // Our own count keeps the native item valid even when MainMenu is freed first; Dispose gives it
  // back.
  RefAddRef(NativeItem);
}

void TBackendMainMenuItem::Dispose() {
  if (NativeItem) {
    // Unbound first, because the native item may outlive this object through another reference.
    NativeItem->OnClick = nullptr;
    // Removal comes before FreeAndNil, while our own reference still keeps the item alive.
    if (NativeItem->Owner()) NativeItem->Owner()->Remove(NativeItem);
    FreeAndNil(NativeItem);
  }
  TMainMenuItem::Dispose();
}

void TBackendMainMenuItem::Update() {
  if (!NativeItem) return;
  NativeItem->SetCaption(Caption);
  NativeItem->SetFlags(static_cast<uint8_t>((Disabled ? mifDisabled : 0) | (Hidden ? mifHidden : 0)));
}

void TBackendMainMenuItem::UpdateSubMenu() {
  if (!NativeItem) return;
  if (Menu && Menu->Count() > 0) {
    if (!NativeItem->SubMenu()) {
      auto* Sub = new TXqMenu;
      Sub->OnPopup = MakeMethod<&TBackendMainMenuItem::NativePopup>(this);
      NativeItem->SetSubMenu(Sub);
      SubMenuPending = false;
      BuildNativeMenu(Services, Sub, Menu);
    } else {
      // Several updates before the next opening end in a single rebuild, done by NativePopup.
      SubMenuPending = true;
    }
  } else {
    if (NativeItem->SubMenu()) NativeItem->SetSubMenu(nullptr);
    SubMenuPending = false;
  }
}

void TBackendMainMenuItem::NativeClick(TRefObject*) {
  if (OnClick) OnClick(this);
}

void TBackendMainMenuItem::NativePopup(TRefObject*) {
  // The handler runs first, so it can change Menu and call UpdateSubMenu; the mark set there is
  // served in this same opening. It may also remove the sub-menu, hence the checks after it.
  if (OnPopup) OnPopup(this);
  if (SubMenuPending && Menu && NativeItem && NativeItem->SubMenu()) {
    SubMenuPending = false;
    BuildNativeMenu(Services, NativeItem->SubMenu(), Menu);
  }
}

// ---------------------------------------------------------------------------------------------
// Factory

TMenuServices* CreateBackendMenuServices(TWindowHandle FormWindow, TRefObject* StyleControl) {
  TXqForm* Form = FindFormByHandle(FormWindow);
  if (!FormWindow || !Form) return nullptr;
  TMenuTheme* Theme = nullptr;
  TMenuStyleInfo Info;
  // Info is read only after the hook has returned true. Without a hook, a control, a style or a
  // dark palette, Theme stays null.
  if (MenuStyleHook && StyleControl && MenuStyleHook(StyleControl, Info) && Info.DarkPalette) {
    Theme = new TMenuTheme;
    Theme->Font = Info.Font;
    Theme->BarColor = Info.Font.BkColor;
    Theme->SelectedTextColor = BackendMenuColorOf(SystemColor(TSystemColor::HighlightText));
    Theme->SelectedBackColor = BackendMenuColorOf(SystemColor(TSystemColor::MenuHighlight));
    Theme->DisabledTextColor = Info.MidColor;
  }
  return new TBackendMenuServices(Form->Controller(), Theme);
}

void InitializeBackendMenuServices() {
  InitializeXqMenus();
  // A second installation would save our own factory as the earlier one, and Finalize could then
  // no longer restore the real one.
  if (BackendMenuInstalled) return;
  BackendMenuSavedFactory = MenuServicesFactory;
  MenuServicesFactory = CreateBackendMenuServices;
  InitializeDrawnPopupMenu();
  BackendMenuInstalled = true;
}

void FinalizeBackendMenuServices() {
  if (!BackendMenuInstalled) return;
  FinalizeDrawnPopupMenu();
  MenuServicesFactory = BackendMenuSavedFactory;
  BackendMenuSavedFactory = nullptr;
  BackendMenuInstalled = false;
  FinalizeXqMenus();
}
