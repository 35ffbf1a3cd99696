#pragma once
// TFormServices: the handle through which controls and the program drive the window that
// hosts a control tree (caption, bounds, visibility, full screen, modal showing, cursor,
// menus, closing), without seeing the form class. The services of a window hang a TRootTag
// on its root control, so any control finds them (GetFormServices). The concrete services
// are made through the hook AllocFormFunc, which the toolkit's draw form services install.
// GUI thread only.
#include <cstdint>
#include <string>

#include "appframe/DrawRect.h"
#include "appframe/Events.h"
#include "appframe/MenuServices.h"
#include "appframe/TextInputClient.h"
#include "foundation/Method.h"
#include "foundation/RefObject.h"
#include "imaging/Image.h"

class TFrameControl;
class TFormServices;

// Options of GetOption and SetOption.
enum : int32_t {
  foVisible = 0,
  foMinimized = 1,
  foMaximized = 2,
  foFullScreen = 3,
  foAccelerated = 4,  // drawn by the GPU drawer
};

// Ties a services object to its root control: it sits in the root control's tag list, which
// holds its reference while it is there.
class TRootTag : public TRefObject {
 public:
  explicit TRootTag(TFormServices* AServices) : Services(AServices) {}
  // Clears the services' RootTag (and RootControl, which is going) when it is this tag.
  void Dispose() override;
  TFormServices* Services;  // not counted
};

// Events the services fire on their Events list: they go (Dispose), their window was hidden
// (closed or hidden by its code or by the window of a pop-up).
enum : int32_t { fseDestroying = 0, fseHidden = 1 };

// Asked before a window closes; false keeps it open.
using TCloseQueryMethod = TMethod<bool(TFormServices* Sender)>;

class TFormServices : public TRefObject {
 public:
  // Enabled, FirstInstance when no other services object lives, the live count up by one,
  // the event list made.
  explicit TFormServices(uint8_t AKind);
  // Event 0, the root tag taken off a root control that still holds it, the event list
  // released, the live count down by one.
  void Dispose() override;

  TFrameControl* RootControl = nullptr;  // not owned
  TRootTag* RootTag = nullptr;           // held by the root control's tag list while it is there
  uint8_t Kind;                          // window kind, 1 to 6
  TFormServices* ModalOwner = nullptr;   // the owner while ShowModal runs
  int32_t ModalCount = 0;                // modal windows running over this one
  int32_t MinWidth = 0;
  int32_t MinHeight = 0;
  int32_t Cursor = 0;           // the window's default cursor
  TEvents* Events = nullptr;    // owned; 16 buckets, the services as owner
  uint8_t Enabled = 1;
  uint8_t FirstInstance = 0;    // the main window's services
  TCloseQueryMethod OnCloseQuery;

  // Moves the root tag to Control (nil: the tag is released).
  virtual void SetRootControl(TFrameControl* Control);
  virtual void SetEnabled(bool B) { Enabled = B ? 1 : 0; }
  virtual void GetCaption(std::u16string& Text) = 0;
  virtual void SetCaption(const std::u16string& Text) = 0;
  // fo... options.
  virtual bool GetOption(int32_t Option) = 0;
  virtual void SetOption(int32_t Option, bool Value) = 0;
  virtual void GetBounds(TRect& R) = 0;
  virtual void SetBounds(const TRect& R) = 0;
  virtual bool IsActive() = 0;
  // Nil here.
  virtual TMenuServices* GetMenuServices() { return nullptr; }
  virtual void SetCursor(int32_t ACursor) { Cursor = ACursor; }
  virtual void SetMinSize(int32_t W, int32_t H) {
    MinWidth = W;
    MinHeight = H;
  }
  // Shows the window modally over Owner; the modal result.
  virtual int32_t DoShowModal(TFormServices* Owner) = 0;
  virtual void SetInputClient(TTextInputClient* Client) { (void)Client; }
  virtual TTextInputClient* GetInputClient() { return nullptr; }
  // Runs pending updates and repaints.
  virtual void Refresh() = 0;
  virtual bool ShowAsChildOf(TFormServices* Owner) = 0;
  virtual void Close(int32_t ModalResult) = 0;
  // The bounds of the window when it is neither maximized nor minimized.
  virtual void GetRestoredBounds(TRect& R) = 0;
  // 15 % of the work area's width off each side, 10 % of its height off top and bottom.
  virtual void SetDefaultBounds();
  virtual void SetPosition(int32_t X, int32_t Y);
  virtual void SetSize(int32_t W, int32_t H);
  // Bounds widened by the difference to the root control's size.
  virtual void SetClientSize(int32_t W, int32_t H);
  // Centred in R (truncating division); an empty R: CenterOnScreen.
  virtual void CenterInRect(const TRect& R);
  // Centred in the work area of the monitor the program plays on (TScreen::HomeWorkArea).
  virtual void CenterOnScreen();
  // Centred on Owner's bounds when Owner is given and visible, else on the screen (as a
  // modal box is placed over its owner).
  void CenterOnOwner(TFormServices* Owner);
  // Brings the window onto the monitor it overlaps most (see FormServices.cpp).
  virtual void FitToMonitor(bool Center);
  virtual bool IsKeyDown(int32_t Key) = 0;
  // Whether the window can show what the form draws (TFormController::CanPresent).
  virtual bool CanDraw() { return true; }
  // Shows Image as the window's content with Opacity (0..1); false here. With FreeImage the
  // call takes over the caller's reference to Image.
  virtual bool UpdateLayered(TImage* Image, bool FreeImage, float Opacity);
  virtual void SetTaskbarProgress(int32_t State, int32_t Value, int32_t Max) {
    (void)State, (void)Value, (void)Max;
  }

  // GetBounds of S; the zero rectangle for nil.
  static void GetFormBounds(TFormServices* S, TRect& R);
  bool GetVisible() { return GetOption(foVisible); }
  void Show() { SetOption(foVisible, true); }
  bool GetFullScreen() { return GetOption(foFullScreen); }
  // Nothing when the state is already B.
  void SetFullScreen(bool B);
  // S modally over Owner: S.ModalOwner = Owner and Owner.ModalCount + 1 while DoShowModal
  // runs, both put back also when it raises. The modal result.
  static int32_t ShowModal(TFormServices* S, TFormServices* Owner);
  // A modal window runs over this one, or a menu popup is pending.
  bool IsBusy();
  // Pops Menu up at (X, Y) through the window's menu services, handing the reference over
  // with FreeMenu; without services, menu or menu services, a handed-over menu is released.
  // True when it went to the menu services.
  static bool PopupMenu(TFormServices* S, TMenuDesc* Menu, int32_t X, int32_t Y, bool FreeMenu);

 private:
  // Takes the tag off the root control (when it holds it) and releases it.
  void ReleaseRootTag();
};

// Services objects alive now.
int32_t FormServicesCount();

// The current palette of new windows: 0 light, 1 dark (the start).
extern uint8_t CurrentPalette;

// Makes the services of a new window of Kind whose background is BackgroundColour (the
// style store's PaletteColor at 0 of the current palette); the caller holds the result.
using TAllocFormFunc = TFormServices* (*)(uint8_t Kind, uint32_t BackgroundColour);
extern TAllocFormFunc AllocFormFunc;

// The services of a new window through AllocFormFunc ("AllocFormFunc not Assigned" without
// it, "FormServices not Allocated" when it answers nil), given the default bounds with
// ApplyDefaultBounds.
TFormServices* AllocFormServices(uint8_t Kind, bool ApplyDefaultBounds);

// The services of Control's window: the root tag of its root control; nil when none.
TFormServices* GetFormServices(TFrameControl* Control);
