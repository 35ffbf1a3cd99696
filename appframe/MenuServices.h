#pragma once
// TMenuServices: a form's menu service object. It shows popup menus asynchronously (Popup
// posts a request to the application; the popup runs on a later turn of the loop) and keeps
// the model of the form's main-menu items. MenuServicesFactory makes the services of a form
// window; ShellMenuFactory makes shell context-menu descriptions (none on this platform).
#include <cstdint>
#include <string>
#include <vector>

#include "appframe/Application.h"
#include "appframe/Events.h"
#include "appframe/MenuDesc.h"
#include "appframe/wnd/WndAPI.h"

class TMenuServices;
class TCustomEventList;

// A popup request in flight.
class TPopupData : public TRefObject {
 public:
  // Takes over one reference to Menu.
  TPopupData(TMenuServices* Services, int32_t X, int32_t Y, TMenuDesc* Menu);
  // Clears the services' PendingPopup when it is this request. A menu still held (the request
  // never reached ShowPopup) is released.
  void Dispose() override;
  // Hands the menu reference over (the request was shown).
  TMenuDesc* TakeMenu();

  TMenuServices* Services;  // not counted; cleared when the services go
  int32_t X;
  int32_t Y;
  TMenuDesc* Menu;  // counted
};

// One item of a form's main menu.
class TMainMenuItem : public TRefObject {
 public:
  // Leaves the owner's list ("Invalid TMainMenuItem.Index" when Index does not address this
  // item there), then releases Menu.
  void Dispose() override;
  virtual void Update() = 0;
  virtual void UpdateSubMenu() = 0;

  TMenuServices* Owner = nullptr;
  int32_t Index = -1;
  std::u16string Caption;
  TMenuDesc* Menu = nullptr;  // owned
  bool Disabled = false;
  bool Hidden = false;
};

class TMenuServices : public TEventHandler {
 public:
  // Removes the popup handler, releases the main-menu items, detaches a pending request.
  void Dispose() override;

  virtual TMainMenuItem* AddMainMenuItem(const std::u16string& Caption) = 0;
  // Runs the popup of Menu at the screen point; a chosen item fires its click event meanwhile.
  virtual void ShowPopup(int32_t X, int32_t Y, TMenuDesc* Menu) = 0;
  virtual void SetOption(bool Value) { Option = Value; }
  virtual void UpdateMainMenu() {}
  virtual bool IsPopupPending() { return PendingPopup != nullptr; }

  // Shows Menu at (X, Y) on a later turn of the loop; nil or empty: nothing. With HandOver
  // the caller's reference goes to the request, else one is added.
  void Popup(int32_t X, int32_t Y, TMenuDesc* Menu, bool HandOver);
  // Index in range: later items move down, then MainMenuChanged.
  void RemoveMainMenuItem(int32_t Index);
  // UpdateMainMenu, or UpdatePending while UpdateLock > 0.
  void MainMenuChanged();
  // Appends Item (taking over the caller's reference) to MainMenuItems as its owner.
  void InsertMainMenuItem(TMainMenuItem* Item);

  std::vector<TMainMenuItem*> MainMenuItems;
  int32_t PopupEventId = 0;
  TPopupData* PendingPopup = nullptr;
  int32_t UpdateLock = 0;
  bool UpdatePending = false;
  bool MainMenuHidden = false;
  bool Option = false;
  TNotifyMethod OnMainMenuHeightChanged;

 private:
  void PopupHandler(TCustomEventList* Sender, int32_t Id, TRefObject* Param);
  // Posts the second event, which carries (and finally releases) Menu.
  void PostMenuBack(TMenuDesc* Menu);
  friend class TPopupData;
  // Every request in flight (PendingPopup is the newest): each is detached when the services go.
  std::vector<TPopupData*> FRequests;
  TApplication* FRegisteredWith = nullptr;
};

// Makes the menu services of a form window (StyleControl: the control whose style the menus
// take; may be nil); nil when it cannot.
using TMenuServicesFactoryProc = TMenuServices* (*)(TWindowHandle FormWindow, TRefObject* StyleControl);
extern TMenuServicesFactoryProc MenuServicesFactory;
// Makes a shell context-menu description of Names in FolderPath; nil here (no shell menus).
using TShellMenuFactoryProc = TMenuDesc* (*)(const std::u16string& FolderPath,
                                             const std::vector<std::u16string>& Names, int32_t MaxCount);
extern TShellMenuFactoryProc ShellMenuFactory;
