#pragma once
// The menu services of forms on the window backend. Forms have no menu bar here: the
// main-menu items keep their model and attaching shows nothing. Popups are built from the
// description into a TXqMenu (BuildNativeMenu) and run by PopupMenu (appframe/XqMenu.h).
// A dark theme comes from the style of the control the services are made for, through
// MenuStyleHook, which the control toolkit installs.
#include <cstdint>

#include "appframe/MenuServices.h"
#include "appframe/XqMenu.h"
#include "imaging/Colors.h"
#include "imaging/FontParams.h"

class TFormController;

// Colours of dark menus.
class TMenuTheme : public TRefObject {
 public:
  TFontParams Font;  // its BkColor is the bar colour
  TFColor BarColor{};
  TFColor SelectedTextColor{};
  TFColor SelectedBackColor{};
  TFColor DisabledTextColor{};
};

// What the menus take of a control's style.
struct TMenuStyleInfo {
  bool DarkPalette = false;
  TFontParams Font;      // the style font
  TFColor MidColor{};    // the palette's colour at 0.5
};
// Fills Info for StyleControl; false when it has no style. Nil: no styles, no themes.
using TMenuStyleHook = bool (*)(TRefObject* StyleControl, TMenuStyleInfo& Info);
extern TMenuStyleHook MenuStyleHook;

class TBackendMenuServices : public TMenuServices {
 public:
  // Takes over the caller's reference to Theme (nil: none).
  TBackendMenuServices(TFormController* FormController, TMenuTheme* Theme);
  void Dispose() override;
  // A main-menu item bound to these services (not entered in MainMenuItems); the caller's.
  TMainMenuItem* AddMainMenuItem(const std::u16string& Caption) override;
  // Builds the popup menu from Menu and runs it.
  void ShowPopup(int32_t X, int32_t Y, TMenuDesc* Menu) override;
  // The window has no menu bar: nothing changes its height.
  void UpdateMainMenu() override {}
  // The click of a built item: SelectAndFire on the source description (not for sub-menus).
  void NativeItemClick(TRefObject* Sender);

  TFormController* FormController;  // not counted
  TMenuTheme* Theme = nullptr;      // owned
  TXqMenu* MainMenu = nullptr;      // owned
  TXqMenu* LastPopup = nullptr;     // the menu of the last popup, owned
};

// A main-menu item of the backend services: the model only.
class TBackendMainMenuItem : public TMainMenuItem {
 public:
  TBackendMainMenuItem(TBackendMenuServices* Services, TXqMenuItem* NativeItem);
  void Dispose() override;
  // Caption and flags onto the native item.
  void Update() override;
  // Builds the sub-menu now, or at its next opening when it exists already.
  void UpdateSubMenu() override;
  void NativeClick(TRefObject* Sender);
  void NativePopup(TRefObject* Sender);

  TBackendMenuServices* Services;  // not counted
  TXqMenuItem* NativeItem;         // held by Services->MainMenu
  bool SubMenuPending = false;
  TNotifyMethod OnClick;
  TNotifyMethod OnPopup;
};

// Fills Native from Desc: items reused by position, captions and flags written (each write
// notifying) only when they differ, shortcuts stored quietly, surplus items released from the
// end; sub-descriptions with items become sub-menus.
void BuildNativeMenu(TBackendMenuServices* Services, TXqMenu* Native, TMenuDesc* Desc);

// The factory installed by InitializeBackendMenuServices: nil when no form has FormWindow.
TMenuServices* CreateBackendMenuServices(TWindowHandle FormWindow, TRefObject* StyleControl);

// Installs the command ids, MenuServicesFactory and the drawn popup; Finalize restores.
void InitializeBackendMenuServices();
void FinalizeBackendMenuServices();
