/*
 * Runs popups through the application's event queue and keeps the main-menu list in step with its
 * items. Popup posts a TPopupData; PopupHandler takes the menu out of it, shows it, and posts the
 * menu itself under the same event id so that it is released later. Requests and services point at
 * each other without counting, so whichever goes first clears the other's pointer. Main-menu items
 * likewise leave their owner's list when disposed.
 */
#include "appframe/MenuServices.h"

#include <utility>

#include "foundation/Assert.h"

TMenuServicesFactoryProc MenuServicesFactory = nullptr;

namespace {
TMenuDesc* MenuServicesNoShellMenu(const std::u16string&, const std::vector<std::u16string>&, int32_t) {
  return nullptr;
}
}  // namespace

// Starts with a stub, so it can be called without a null test, unlike MenuServicesFactory, which
// starts null.
TShellMenuFactoryProc ShellMenuFactory = MenuServicesNoShellMenu;

// ---------------------------------------------------------------------------------------------
// TPopupData

TPopupData::TPopupData(TMenuServices* Services, int32_t X, int32_t Y, TMenuDesc* Menu)
    : Services(Services), X(X), Y(Y), Menu(Menu) {}

void TPopupData::Dispose() {
  if (Services) {
    // PendingPopup tracks the newest request only: with A and then B posted, disposing A leaves it
    // at B and IsPopupPending stays true.
    if (Services->PendingPopup == this) Services->PendingPopup = nullptr;
    auto& L = Services->FRequests;
    for (size_t I = 0; I < L.size(); ++I)
      if (L[I] == this) {
        L.erase(L.begin() + static_cast<std::ptrdiff_t>(I));
        break;
      }
  }
  Services = nullptr;
  // A request that never reached ShowPopup still holds its menu reference.
  FreeAndNil(Menu);
  TRefObject::Dispose();
}

// Leaves null behind, so Dispose does not release the reference the caller now holds.
TMenuDesc* TPopupData::TakeMenu() { return std::exchange(Menu, nullptr); }

// ---------------------------------------------------------------------------------------------
// TMainMenuItem

void TMainMenuItem::Dispose() {
  if (Owner) {
    const auto& L = Owner->MainMenuItems;
    VYK_ASSERT(Index >= 0 && Index < static_cast<int32_t>(L.size()) && L[static_cast<size_t>(Index)] == this,
               "Invalid TMainMenuItem.Index");
    TMenuServices* O = std::exchange(Owner, nullptr);
    O->RemoveMainMenuItem(Index);
  }
  FreeAndNil(Menu);
  TRefObject::Dispose();
}

// ---------------------------------------------------------------------------------------------
// TMenuServices

void TMenuServices::Dispose() {
  // The stored application is only compared until it proves to be the current one; a replaced
  // application is not called.
  if (PopupEventId != 0 && FRegisteredWith && Application() == FRegisteredWith)
    FRegisteredWith->RemoveHandler(PopupEventId, MakeMethod<&TMenuServices::PopupHandler>(this));
  FRegisteredWith = nullptr;
  std::vector<TMainMenuItem*> Items;
  // The list is emptied and each Owner cleared first, so an item's Dispose skips
  // RemoveMainMenuItem, which would change the list during the walk and update the menu for each
  // item.
  Items.swap(MainMenuItems);
  for (TMainMenuItem* I : Items) {
    I->Owner = nullptr;
    I->Free();
  }
  for (TPopupData* D : FRequests) D->Services = nullptr;
  FRequests.clear();
  PendingPopup = nullptr;
  TEventHandler::Dispose();
}

void TMenuServices::Popup(int32_t X, int32_t Y, TMenuDesc* Menu, bool HandOver) {
  if (!Menu || Menu->Count() == 0) {
    // The caller gave its reference away; the request is dropped with it.
    if (Menu && HandOver) Menu->Free();
    return;
  }
  TApplication* App = Application();
  if (!App) {
    if (HandOver) Menu->Free();
    return;
  }
  // An event id belongs to the application that issued it, so a changed application needs a new
  // registration.
  if (PopupEventId == 0 || FRegisteredWith != App) {
    PopupEventId = App->RegisterHandler(MakeMethod<&TMenuServices::PopupHandler>(this));
    FRegisteredWith = App;
  }
  if (!HandOver) RefAddRef(Menu);
  auto* Data = new TPopupData(this, X, Y, Menu);
  // Recorded before posting, because a refused post disposes Data at once and that must find these
  // entries to remove them.
  PendingPopup = Data;
  FRequests.push_back(Data);
  // The queue owns Data from here; a refused post frees it at once (and with it the menu).
  App->Post(PopupEventId, Data);
}

void TMenuServices::PopupHandler(TCustomEventList*, int32_t Id, TRefObject* Param) {
  if (Id != PopupEventId) return;
  // The second event has the same id but carries a TMenuDesc, so the cast gives null and it is
  // ignored here.
  auto* Data = dynamic_cast<TPopupData*>(Param);
  if (!Data || Data->Services != this) return;
  TMenuDesc* Menu = Data->TakeMenu();
  if (!Menu) return;
  // The second event carries the menu: the queue releases it after every handler that ran
  // during the popup has returned.
  try {
    ShowPopup(Data->X, Data->Y, Menu);
  } catch (...) {
    PostMenuBack(Menu);
    throw;
  }
  PostMenuBack(Menu);
}

void TMenuServices::PostMenuBack(TMenuDesc* Menu) {
  if (TApplication* App = Application())
    App->Post(PopupEventId, Menu);
  else
    Menu->Free();
}

void TMenuServices::RemoveMainMenuItem(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(MainMenuItems.size())) return;
  MainMenuItems.erase(MainMenuItems.begin() + Index);
  // Dispose asserts that Index matches the position: after removing item 1 of four, the former
  // items 2 and 3 become 1 and 2.
  for (size_t I = static_cast<size_t>(Index); I < MainMenuItems.size(); ++I)
    MainMenuItems[I]->Index = static_cast<int32_t>(I);
  MainMenuChanged();
}

void TMenuServices::MainMenuChanged() {
  if (UpdateLock > 0) {
    UpdatePending = true;
    return;
  }
  UpdateMainMenu();
}

// Item must be non-null and in no list yet. Its index is the size before the append, so the first
// item gets 0.
void TMenuServices::InsertMainMenuItem(TMainMenuItem* Item) {
  Item->Owner = this;
  Item->Index = static_cast<int32_t>(MainMenuItems.size());
  MainMenuItems.push_back(Item);
  MainMenuChanged();
}
