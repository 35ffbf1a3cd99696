#pragma once
// TDrawFormServices: the form services (controls/FormServices.h) of the toolkit's own windows.
// Each makes a TServiceForm of its kind with a TRootControl at the top of its tree, routes the
// window's keys to that tree (or to its newest pop-up's), and carries out the services'
// operations on the window. It also keeps the pop-ups shown as children of a window, closed
// when the window is pressed, moved, deactivated or hidden, and gives them a soft shadow where
// the window system shows per-pixel alpha. InitializeControls installs CreateDrawFormServices
// as the allocation hook of form services.
#include <cstdint>
#include <vector>

#include "appframe/BackendMenuServices.h"
#include "appframe/DesktopHook.h"
#include "appframe/MenuServices.h"
#include "appframe/TextInputClient.h"
#include "controls/FormPosHelper.h"
#include "controls/FormServices.h"
#include "controls/RootControl.h"
#include "controls/ServiceForm.h"

// The drawer kinds a service form may ask for, and the entry every new form takes (1: the
// accelerated drawer, which falls back to software where 3D is not available).
extern uint8_t ServiceFormDrawerKinds[2];
extern int32_t ServiceFormDrawerSelection;
// AllocFormServices(Kind, ApplyDefaultBounds) with the software drawer selected while the
// services are made (the selection is put back after, also when the allocation fails): small
// dialogs gain nothing from the accelerated drawer.
TFormServices* AllocSoftwareFormServices(uint8_t Kind, bool ApplyDefaultBounds);
// Pop-ups shown as children get a shadow window.
extern bool ShadowEnabled;
// While pop-ups are open, a press on their parent only closes them.
extern bool BlockClicksWhilePopups;

// The shadow's width around a pop-up and its opacity (of 256).
constexpr int32_t PopupShadowSize = 8;
constexpr int32_t PopupShadowOpacity = 64;

class TDrawFormServices : public TFormServices {
 public:
  // The services of a new window of Kind (1 to 6): the form, its window style, the position
  // helper, the root control with the current palette, the routing of keys, resizes and moves.
  explicit TDrawFormServices(uint8_t AKind);
  void Dispose() override;

  // The window's key entry: the newest pop-up's services take the key, inside their form's
  // update bracket, when they are enabled; else these services when they are. Keys for
  // disabled services are dropped.
  void KeyEntry(TKeyboardData* Key);
  // Takes every pop-up out of the list, newest first, and closes it with its shadow.
  void ClosePopups();
  // Leaves PopupParent's list of pop-ups.
  void LeavePopupParent();

  void SetEnabled(bool B) override;
  void GetCaption(std::u16string& Text) override;
  void SetCaption(const std::u16string& Text) override;
  bool GetOption(int32_t Option) override;
  void SetOption(int32_t Option, bool Value) override;
  void GetBounds(TRect& R) override;
  void SetBounds(const TRect& R) override;
  bool IsActive() override;
  bool CanDraw() override;
  TMenuServices* GetMenuServices() override;
  void SetCursor(int32_t ACursor) override;
  int32_t DoShowModal(TFormServices* Owner) override;
  void SetInputClient(TTextInputClient* Client) override;
  TTextInputClient* GetInputClient() override { return InputClient; }
  void Refresh() override;
  bool ShowAsChildOf(TFormServices* Owner) override;
  void Close(int32_t AModalResult) override;
  void GetRestoredBounds(TRect& R) override;
  bool IsKeyDown(int32_t Key) override;
  bool UpdateLayered(TImage* Image, bool FreeImage, float Opacity) override;
  void SetTaskbarProgress(int32_t State, int32_t Value, int32_t Max) override;

  TServiceForm* Form = nullptr;  // cleared by the form when it goes
  TRef<TFormPosHelper> PosHelper;
  int32_t ModalResult = 0;
  std::vector<TDrawFormServices*> Popups;  // shown as children, oldest first
  TDrawFormServices* PopupParent = nullptr;
  TMenuServices* MenuServices = nullptr;  // owned; made on first use
  TRef<TDesktopChangeHook> DesktopHook;
  void (*KeyDispatch)(TFrameControl* Root, TKeyboardData* Key) = nullptr;
  TTextInputClient* InputClient = nullptr;  // not owned
  TTextInputCallback InputClientHook;       // the installed client's callback before ours
  int32_t InputLocks = 0;                   // update brackets the input client opened

 private:
  // The installed client's callback: event 1 of that client opens an update bracket, event 2
  // closes one; then the callback found before.
  bool InputClientEvent(TTextInputClient* Client, uint8_t Event, intptr_t Param);
  // Closes the brackets the client opened and gives it its callback back.
  void DetachInputClient();
  void DesktopChanged(TRefObject* Sender);
  void MainMenuHeightChanged(TRefObject* Sender);
  // A shadow window for the form's bounds shown over Owner; nil when the window system
  // cannot show its picture.
  TXqForm* MakeShadow(TXqForm* Owner);
};

// The allocation hook of form services: BackgroundColour (ARGB) becomes the default form
// colour, then new services of Kind.
TFormServices* CreateDrawFormServices(uint8_t Kind, uint32_t BackgroundColour);

// The premultiplied ARGB pixels of Bitmap, rows top down; empty for nil.
std::vector<uint32_t> PremultipliedPixels(TBitmap* Bitmap);

// The menu-style hook of the toolkit: a control's styles (dark palette, font, the palette's
// middle colour); anything else goes to Next (nil: no style).
bool ControlMenuStyle(TRefObject* StyleControl, TMenuStyleInfo& Info);
// The dialog-owner hook of the toolkit: the window of Services' form, else of the form whose
// tree holds Control; 0 when neither has one.
TWindowHandle ControlDialogOwnerWindow(TRefObject* Services, TRefObject* Control);
