#pragma once
// TBackendFormController: the form controller over the window backend (appframe/wnd/WndAPI.h),
// used with the SDL backend and, in tests, with the headless one. It makes the native window
// on demand, carries the form's setters out on it and reads the window back, and its window
// procedure turns the backend's window and input events into form updates and input events.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appframe/Application.h"
#include "appframe/FormController.h"
#include "appframe/HookManager.h"
#include "appframe/InputTranslation.h"

class TBackendFormController;

// How a form window shows its pixels: copied in by the software drawer, or drawn with GL.
enum class TPresentation : uint8_t { Software, GL };

// Takes over wmPaint: (controller, window, message, handled).
using TFormPaintHandler = TMethod<void(TBackendFormController* Controller, TWindowHandle Window, TMessage& Message,
                                       bool& Handled)>;

class TBackendFormController : public TFormController {
 public:
  explicit TBackendFormController(TXqForm* Form);
  // Cancels a pending free, detaches the input client, destroys the window.
  void Dispose() override;

  void GetDefaultBounds(TRect& Rect) override;
  bool HasMouseCapture() override;
  TPoint ClientToScreen(TPoint Point) override;
  TPoint ScreenToClient(TPoint Point) override;
  bool IsPointOver(TPoint ScreenPoint) override;
  // In full screen, a rectangle that holds the full-screen monitor and more makes the window
  // cover it (TWndAPI::SpanWindowFullScreen: the monitors of the desktop together); any
  // other the form only stores. One that is the whole desktop (TScreen::DesktopRect, be it one
  // monitor) keeps the full screen over the whole desktop as monitors come and go, until it ends.
  bool SetBoundsRect(const TRect& Rect) override;
  // Sets the client area through the backend (SetWindowClientBounds), so that a window
  // manager's frame, known or not yet, never takes from it; false without a window or in
  // full screen.
  bool SetClientBounds(const TRect& Client) override;
  // Read from the window now (its outer bounds less its client area; the window is made
  // when there is none yet), not from the form's stored bounds: a window manager frames a
  // window when it maps it, without a window event. Of a hidden window with a border that has
  // no frame yet, the frame the window manager will give it (TWndAPI::AskFrameExtents).
  TRect FrameExtents() override;
  bool SetCaption(const std::u16string& Text) override;
  bool SetCursor(int32_t Cursor) override;
  bool SetVisible(bool Visible) override;
  bool SetFlag8(bool Value) override;
  bool SetZOrder(uint8_t Mode) override;
  bool SetWindowState(uint8_t State) override;
  bool SetBorderStyle(uint8_t Style) override;
  bool SetBorderIcons(uint8_t Icons) override;
  // On: the window covers the monitor under most of it, as the monitors are now. Off: it comes
  // back where it was, when that lies wholly on the monitors now and mostly on the one the full
  // screen is on; else a window of the size it had is fitted with its frame into that
  // monitor's work area and centred there (with a full screen spread over the monitors, kept
  // on them: KeepRectOnMonitors).
  void SetFullScreen(bool On) override;
  void Flash() override;
  void Activate() override;
  void Close() override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void Invalidate() override;
  void InvalidateRect(const TRect& Rect) override;
  TRect GetClientRect() override;
  TPoint ClientOrigin() override;
  TWindowHandle Handle() override;
  TWindowHandle ExistingHandle() override { return FWindow; }
  // The window has the keyboard focus.
  bool IsActive() override;
  bool IsFullScreen() override { return FFullScreen; }
  uint32_t GetDefaultColor() override;
  void ShowModal(TFormController* Owner) override;
  void Show(TFormController* Owner) override;
  bool InputClientEvent(TTextInputClient* Client, uint8_t Event, intptr_t Param) override;
  void SetImeParams(const TImeParams& Params) override;
  int32_t IsKeyDown(int32_t VirtualKey) override;
  // States 0..3 store the progress flag 0, 2, 4, 8; there is no taskbar list: false.
  bool SetTaskbarProgress(int32_t State, float Value) override;
  bool UpdateLayered(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Alpha) override;
  // A GL window always can; a software one when the backend takes its pixels (CanPresentPixels).
  bool CanPresent() override;

  bool HandleAllocated() const { return FWindow != 0; }
  void CreateHandle();
  void RecreateHandle();
  // Window pixels per logical pixel of a GL window on a scaled output (its drawable a whole
  // multiple of its size), else 1. The form's client area and its input positions are in
  // window pixels, so a show draws at the output's pixels; its bounds, on the desktop, stay in
  // logical pixels. A client point and the screen point ClientToScreen gives are the client
  // area's origin apart, as everywhere, so that the forms' own sums of the two hold (a scaled
  // window is a Wayland one, whose place on the desktop the program never knows).
  int32_t PixelScale();
  // The window presents one way for its whole life (SDL cannot hand a window from its
  // window surface to GL): the presentation is fixed when the window is made, and a change
  // re-creates an existing window (RecreateHandle keeps the form's state).
  void SetPresentation(TPresentation Kind);
  TPresentation Presentation() const { return FPresentation; }

  // The window procedure given to the backend.
  intptr_t WindowProc(TWindowHandle Window, uint32_t Msg, intptr_t WParam, intptr_t LParam);

  TFormPaintHandler PaintHandler;
  bool CaptureOnButton = true;
  bool DarkTitleBar() const { return FDarkTitle; }
  uint8_t ProgressFlag() const { return FProgressFlag; }
  TBackendFormController* OwnerController() const { return FOwnerController; }

 private:
  TWndAPI* Api() const { return WndAPI(); }
  // Makes the window (Popup: for Show), re-making one of the other kind.
  void EnsureWindow(bool Popup);
  void CreateWindowOf(bool Popup);
  bool Owned() const;
  uint32_t StylesNow() const;
  // Shows the window as the form's state asks (Popup: without activation).
  void ShowNative(bool Popup);
  // The window state from the backend, 3 while minimized from maximized.
  uint8_t StateFromWindow();
  // The batch of four: position, size, z-order mode, window state, read from the window. A
  // client area that changed while the outer size did not (the frame changed with it) is
  // announced as a resize too: the form's handlers follow the client size.
  void ReadBack();
  // The client size GetClientRect gives.
  TPoint ClientSizeNow();
  void ReadVisible();
  void Restyle(uint8_t Kind);
  void CaptureChanged();
  // Text input on (beside the focused field's caret line) or off, as SetImeParams last said.
  void ApplyIme();
  void FreeFormCall(TRefObject* Sender, int32_t Value, TRefObject* Data);
  void FormWindowMessage(TWindowHandle Window, TMessage& Message, bool& Handled);
  void FormWindowMessageAfter(TWindowHandle Window, TMessage& Message);
  void FormMouseCallback(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, int32_t Action);
  void WheelForwarder(TShiftState Shift, int32_t X, int32_t Y, int32_t Steps);
  void FormKeyCallback(TShiftState Shift, uint16_t& Key, int32_t Kind);
  void UserSized();
  bool SpanFullScreen(const TRect& Rect);
  // wmDisplayChange: the screen's monitors read again; a full-screen window covers its monitor
  // as it is now (the primary where it lies on none any more; over the whole desktop, the
  // monitors together);
  // a window shown in its normal state that lies partly or wholly off the monitors is moved
  // the least that puts it wholly on them, or fitted into the monitor under most of it.
  void FollowDisplayChange();
  // Where the window goes when it leaves full screen (its client area), On: the monitor the
  // full screen is on now among Monitors.
  TRect PlaceLeavingFullScreen(const std::vector<TRect>& Monitors, size_t On);

  TWindowHandle FWindow = 0;
  uint32_t FStyle = 0;  // the style flags the window has
  bool FPopupWindow = false;
  TKeyTranslationState FKeyState;
  // Where the focused text field's caret line starts and how high it is; NoImePoint while no
  // text field has the keyboard.
  static constexpr int32_t NoImePoint = static_cast<int32_t>(0x80000001);
  bool HasImePoint() const { return FImePoint.X != NoImePoint; }
  TPoint FImePoint{NoImePoint, NoImePoint};
  int32_t FImeHeight = 0;
  TFontParams FImeFont;
  bool FDarkTitle = false;
  bool FCharToClient = false;
  bool FFullScreen = false;
  uint8_t FSavedStyle = 0;
  bool FSavedMaximized = false;
  TRect FSavedBounds{};
  // The client area before full screen, restored on the way back (with a window).
  bool FHasSavedClient = false;
  TRect FSavedClient{};
  TRect FSavedFrame{};  // the frame around it then (left, top, right, bottom)
  TPoint FReadClient{};  // the client size ReadBack last saw
  TRect FFullBounds{};
  bool FFullSpan = false;  // FFullBounds reach beyond the monitor full screen began on
  bool FFullDesktop = false;  // the full screen is to cover the whole desktop
  TBackendFormController* FOwnerController = nullptr;
  bool FMinFromMax = false;
  bool FHasAsked = false;
  TRect FAskedBounds{};  // the bounds the controller last set: their events are no user size
  bool FPaintPending = false;
  TPresentation FPresentation = TPresentation::Software;
  uint8_t FProgressFlag = 0;
  float FProgressValue = 0;
  TCallHandle* FFreeCall = nullptr;
};

// Installs the factory that gives every new form a TBackendFormController and sets the
// default form colour (the system button face) when none is set. FinalizeForms removes it.
void InitializeForms();
void FinalizeForms();
