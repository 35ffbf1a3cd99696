#pragma once
// TXqForm: the platform-neutral top-level window of the program. It keeps the window's state
// (bounds, caption, cursor, visibility, window state, border style and icons, z-order mode,
// activity), owns the controller (appframe/FormController.h) that holds the native window and
// announces every change and every input through its TEvents. State flows one way: a setter
// asks the controller; what the window then reports comes back as TFormUpdate batches
// (ApplyUpdate); when the controller cannot act, the setter applies the same update itself.
#include <cstdint>
#include <string>

#include "appframe/Events.h"
#include "appframe/InputTypes.h"
#include "appframe/wnd/WndAPI.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"

class TFormController;
class TList;
class TXqForm;

// Update kinds (TFormUpdate::Kind); kind 3 is never an update, it only numbers the
// capture-changed notification, and kind 13 only the non-client press.
enum : uint8_t {
  fuActivated = 0,
  fuDeactivated = 1,
  fuCaption = 2,
  fuCaptureChanged = 3,
  fuCursor = 4,
  fuVisible = 5,
  fuPosition = 6,
  fuSize = 7,
  fuFlag8 = 8,
  fuZOrder = 9,
  fuWindowState = 10,
  fuBorderStyle = 11,
  fuBorderIcons = 12,
  fuNonClientDown = 13,
};

// Form events (codes on the form's TEvents). Changed(kind k) fires event k + 1.
enum : int32_t {
  feDestroying = 0,
  feActivated = 1,
  feDeactivated = 2,
  feCaption = 3,
  feCapture = 4,
  feCursor = 5,
  feVisible = 6,
  feMoved = 7,
  feResized = 8,
  feFlag8 = 9,
  feZOrder = 10,
  feWindowState = 11,
  feBorderStyle = 12,
  feBorderIcons = 13,
  feNonClientDown = 14,
  feKey = 20,          // data: TKeybordData
  feMouse = 21,        // data: TFormMouseData
  feWheel = 22,        // data: TMouseWheelData
  feAdjustBounds = 23  // data: TAdjustBoundsData
};

// Window state bits.
enum : uint8_t { wsbMinimized = 1, wsbMaximized = 2 };
// Border icons.
enum : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

// One state change reported to a form; only the fields of its kind are meaningful.
struct TFormUpdate {
  uint8_t Kind = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::u16string Caption;
  int32_t Cursor = 0;
  bool Visible = false;
  bool Flag8 = false;
  uint8_t ZOrder = 0;
  uint8_t WindowState = 0;
  uint8_t BorderStyle = 0;
  uint8_t BorderIcons = 0;
};

// The record of key events (event 20): kind 0 up, 1 down, 2 character; a handler consumes the
// key by setting Key to 0.
class TKeybordData : public TRefObject {
 public:
  uint8_t Kind = 0;
  uint16_t Key = 0;
  TShiftState Shift = 0;
};

// The record of mouse events (event 21), client coordinates.
class TFormMouseData : public TRefObject {
 public:
  TShiftState Shift = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Button = 0;  // 0 none, 1 left, 4 right, 5 middle
  uint8_t Action = 0;  // 0 move, 1 down, 2 up, 3 double click
};

// The record of wheel events (event 22); a handler claims the movement in Wheel.Owner.
class TMouseWheelData : public TRefObject {
 public:
  TShiftState Shift = 0;
  int32_t X = 0;
  int32_t Y = 0;
  TWheelRecord Wheel;
};

// The record of bounds proposals (event 23): handlers may change Rect.
class TAdjustBoundsData : public TRefObject {
 public:
  TRect Rect{};
};

// Makes the controller of a new form.
using TFormControllerCreator = TFormController* (*)(TXqForm* Form);

class TXqForm : public TRefObject {
 public:
  // Makes a form with its controller from Creator, else from the installed factory
  // (asserted). Use Create (or CreateForm) so that AfterConstruction runs.
  explicit TXqForm(TFormControllerCreator Creator = nullptr);
  static TXqForm* Create(TFormControllerCreator Creator = nullptr);
  // Runs once the form is fully constructed; empty here.
  virtual void AfterConstruction() {}
  // Leaves the form list, fires event 0, releases the owned list's items, frees the controller.
  void Dispose() override;

  // Setters: the controller first; when it did not act, the update is applied here.
  void SetBoundsRect(const TRect& Rect);
  // Places the window so that its client area is Client (screen coordinates): the frame the
  // window system adds goes around it. Without a window the bounds become Client.
  void SetClientBounds(const TRect& Client);
  void SetCaption(const std::u16string& Text);
  void SetCursor(int32_t Cursor);
  void SetVisible(bool Visible);
  void SetFlag8(bool Value);
  void SetWindowState(uint8_t State);
  void SetBorderStyle(uint8_t Style);
  void SetBorderIcons(uint8_t Icons);

  // Passed to the controller.
  bool HasMouseCapture();
  TRect GetClientRect();
  TPoint ClientToScreen(TPoint Point);
  TPoint ScreenToClient(TPoint Point);
  bool IsPointOver(int32_t X, int32_t Y);
  bool IsFullScreen();
  void SetFullScreen(bool On);
  bool IsActive();
  TPoint ClientSize();
  // The frame around the client area now, or the one a hidden window will get (the widths of
  // its edges, TFormController).
  TRect FrameExtents();
  // Asks the controller to close, unless a modal child is open; with a modal child hidden
  // whose loop has not ended yet, once that loop has ended.
  void Close();

  // Stores a batch (last record first), then announces what changed (first record first).
  // Count below 1, kind 3 or a kind above 12 fail a check; nothing of the batch is announced.
  void ApplyUpdate(const TFormUpdate* Updates, int32_t Count);

  // Overridable operations.
  virtual void Invalidate(const TRect& Rect);
  // Fires event Kind + 1 (kinds 0..13); kind 7 then calls Resized.
  virtual void Changed(int32_t Kind);
  // Fires event 23 with a copy of Rect; takes back what handlers made of it.
  virtual void AdjustBounds(TRect& Rect);
  // The close action: 0 nothing, 1 hide, 2 hide and free, 3 minimize. 1 here.
  virtual void CloseQuery(int32_t& Action);
  virtual void Resized() {}
  // Fires event 20; the key as handlers left it (0: consumed).
  virtual uint16_t KeyEvent(uint8_t Kind, uint16_t& Key, TShiftState Shift);
  virtual void MouseEvent(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action);
  // Fires event 22 with a copy of Wheel; then claims Wheel for the owner a handler set.
  virtual bool MouseWheelEvent(TShiftState Shift, int32_t X, int32_t Y, TWheelRecord& Wheel);
  // Nothing when visible; else shows modally over Owner (nil: none) and returns once hidden.
  virtual void ShowModal(TXqForm* Owner);
  // Nothing when visible; else shows without activation (popup-shown).
  virtual void Show(TXqForm* Owner);

  // Stored state.
  TFormController* Controller() const { return FController; }
  TEvents* Events() const { return FEvents; }
  TList* OwnedList() const { return FOwned; }
  const TRect& BoundsRect() const { return FBounds; }
  int32_t Width() const { return FBounds.Right - FBounds.Left; }
  int32_t Height() const { return FBounds.Bottom - FBounds.Top; }
  const std::u16string& Caption() const { return FCaption; }
  int32_t Cursor() const { return FCursor; }
  bool Visible() const { return FVisible; }
  uint8_t ZOrder() const { return FZOrder; }
  uint8_t WindowState() const { return FWindowState; }
  uint8_t BorderStyle() const { return FBorderStyle; }
  bool Active() const { return FActive; }
  bool Flag8() const { return FFlag8; }
  uint8_t BorderIcons() const { return FBorderIcons; }
  uint32_t Color() const { return FColor; }
  bool PopupShown() const { return FPopupShown; }
  TKeybordData* KeyData() const { return FKeyData; }
  TFormMouseData* MouseData() const { return FMouseData; }
  TMouseWheelData* WheelData() const { return FWheelData; }
  TAdjustBoundsData* AdjustData() const { return FAdjustData; }

 private:
  friend class TFormController;
  friend TXqForm* NextForm(TXqForm* Form);
  // Stores one update; true when it changed something.
  bool StoreUpdate(const TFormUpdate& Update);
  void ApplyOne(const TFormUpdate& Update) { ApplyUpdate(&Update, 1); }

  TXqForm* FNext = nullptr;
  TFormController* FController = nullptr;
  TList* FOwned = nullptr;
  TEvents* FEvents = nullptr;
  TRect FBounds{};
  std::u16string FCaption;
  int32_t FCursor = 0;
  bool FVisible = false;
  uint8_t FZOrder = 0;
  uint8_t FWindowState = 0;
  uint8_t FBorderStyle = 1;
  bool FActive = false;
  bool FFlag8 = false;
  TKeybordData* FKeyData = nullptr;
  TFormMouseData* FMouseData = nullptr;
  TMouseWheelData* FWheelData = nullptr;
  TAdjustBoundsData* FAdjustData = nullptr;
  uint8_t FBorderIcons = 7;
  uint32_t FColor = 0;
  bool FPopupShown = false;
  bool FListed = false;
};

// Makes a T (a TXqForm) and runs its AfterConstruction.
template <class T, class... A>
T* CreateForm(A&&... Args) {
  T* Form = new T(static_cast<A&&>(Args)...);
  Form->AfterConstruction();
  return Form;
}

// The global form list, newest first.
int32_t FormCount();
TXqForm* FirstForm();
TXqForm* NextForm(TXqForm* Form);
// The first form whose controller's window is Handle (0: none), nil when none.
TXqForm* FindFormByHandle(TWindowHandle Handle);

// Installs the hook Create uses when no creator is given; a second one fails a check.
void SetFormControllerFactory(TFormControllerCreator Factory);
// Removes the factory (shutdown and tests).
void ClearFormControllerFactory();

// The default form colour, a blue-green-red value (0x00BBGGRR). GetDefaultFormColor answers
// it with true, or white with false when none was set.
void SetDefaultFormColor(uint32_t Color);
bool GetDefaultFormColor(uint32_t& Color);
// Forgets the default form colour (shutdown and tests).
void ClearDefaultFormColor();
