#pragma once
// TDrawFrameForm: a self-drawn window that hosts a frame tree (controls/DrawFrames.h). It owns
// the tree's root frame and its TFormDevice, turns the window's paint, mouse, wheel and key
// events into frame-tree operations and batches every change inside an update bracket: the
// outermost EndUpdate runs the deferred updates and one paint pass. Deferred updates are paced
// by a repaint timer (about twice per display refresh); a 50 ms mouse timer watches the cursor
// while it is over the window or captured, as the window stops reporting moves once it left.
// GUI thread only.
#include <cstdint>

#include "appframe/AppPostman.h"
#include "appframe/DrawForm.h"
#include "appframe/Timer.h"
#include "appframe/TimerLink.h"
#include "controls/DrawFrames.h"

class TDrawFrameForm;

// The frame device of a TDrawFrameForm: repaint requests go to the form's draw surface, text
// to the text services.
class TFormDevice : public TFrameDevice {
 public:
  TFormDevice(float ADpiX, float ADpiY) : TFrameDevice(ADpiX, ADpiY) {}

  TDrawFrameForm* Form = nullptr;
  uint8_t UpdateNeeded = 0;    // an update pass is due
  uint8_t PaintNeeded = 0;     // something was invalidated
  int32_t PaintNesting = 0;    // a paint pass is running
  uint8_t RecheckPending = 0;  // a modifier key changed under a still mouse

  // Enables or disables the form's repaint timer.
  void SetUpdatePending(bool Pending) override;
  // The inherited re-route; the cursor it answers is set on the window.
  int32_t RecheckMouse(TDrawFrame* Root) override;
  // The client origin of the window on the screen; (0, 0) without a form.
  TPoint GetOrigin(TDrawFrame* Frame) override;
  // Ignored while painting; the zero rectangle asks for an update pass, any other rectangle
  // is invalidated on the form's surface.
  void InvalidateRect(const TRect& R) override;
  // The text services' element and metrics, the font sized for the device's DPI (the text
  // layer lays out at 96 DPI).
  TRef<TImageTextElement> CreateTextElement(const TTextElementParams& Params) override;
  void GetFontMetrics(const TFontParams& Font, TSurfaceFontMetrics& Metrics) override;
};

// Called before a paint pass with the clip (device coordinates); true when it changed it.
using TPaintHookProc = bool (*)(void* Data, TRect& Clip);

// One link of a form's pre-paint hook chain; owned by whoever links it.
struct TPaintHook {
  TPaintHook* Next = nullptr;
  TPaintHookProc Callback = nullptr;
  void* Data = nullptr;
};

// The key handler of a window: (keyboard record).
using TFormKeyMethod = TMethod<void(TKeyboardData* Key)>;
// Called with the new client size.
using TFormResizedMethod = TMethod<void(int32_t Width, int32_t Height)>;
using TFormMovedMethod = TMethod<void()>;

class TDrawFrameForm : public TDrawForm {
 public:
  // A draw form with a drawer of DrawerKind; make it with CreateForm.
  explicit TDrawFrameForm(uint8_t DrawerKind = dkSoftware);
  void Dispose() override;

  // Opens N levels of the update bracket (and the frame lock).
  void BeginUpdate(int32_t N = 1);
  // Closes one level; the outermost runs the deferred updates and one paint pass.
  void EndUpdate();
  // Closes every open level at once; answers how many were open.
  int32_t ForceUnlock();

  // Links Hook at the head of the pre-paint chain; UnlinkPaintHook takes it out again.
  void LinkPaintHook(TPaintHook* Hook);
  void UnlinkPaintHook(TPaintHook* Hook);

  // The frame tree's mouse entry: capture, hover and the mouse timer, then the form's own
  // mouse event.
  virtual void MouseInput(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Kind);

  void Paint(TDevDrawSurface* Surface) override;
  using TDrawForm::Resized;
  void Resized(bool Repaint) override;
  void Moved() override;
  void MouseEvent(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action) override;
  bool MouseWheelEvent(TShiftState Shift, int32_t X, int32_t Y, TWheelRecord& Wheel) override;
  uint16_t KeyEvent(uint8_t Kind, uint16_t& Key, TShiftState Shift) override;
  // Over a TDrawFrameForm owner: its bracket is released and its mouse and keys held off
  // while this form shows (until it is hidden, even though the modal loop runs on a moment).
  void ShowModal(TXqForm* Owner) override;
  // Hidden: an owner held off by ShowModal is let go.
  void Changed(int32_t Kind) override;

  // The repaint timer's interval at a refresh rate: 1000 / the rate clamped to 60..1000,
  // truncated.
  static int32_t RepaintInterval(int32_t RefreshRate);
  // The mouse timer's interval.
  static constexpr int32_t MouseInterval = 50;
  // Its longest interval while the pointer rests inside without a button: each tick that finds
  // the pointer where the last one did doubles the interval up to this; mouse input or a move
  // the tick finds brings MouseInterval back.
  static constexpr int32_t RestingMouseInterval = 400;

  // The timers' and the postman notifier's handlers.
  void RepaintTick(TRefObject* Sender);
  void MouseTick(TTimerEvent* Sender);
  void NotifierEvent(int32_t Kind, int32_t Code, TRefObject* Param);

  TFormDevice* Device = nullptr;  // owned
  TDrawFrame* RootFrame = nullptr;  // owned
  int32_t UpdateLock = 0;
  uint8_t RepaintDue = 0;
  // The 64-bit tick (TickCount64) of the last processing: a form may rest for longer than a
  // signed 32-bit count of milliseconds holds (24.8 days) before it is asked for an update.
  int64_t LastProcessed = 0;
  TRef<TCustomTimer> RepaintTimer;
  TTimerLink MouseTimer;
  TPoint MouseTickPos{INT32_MIN, INT32_MIN};  // where the mouse timer's last tick found the pointer
  uint8_t MouseCaptured = 0;
  int32_t CapturedButton = 0;
  TKeyboardData* Keyboard = nullptr;  // owned
  int32_t MouseBusy = 0;
  TPostmanEventNotifier* Notifier = nullptr;  // nil without a postman
  TPaintHook* PaintHooks = nullptr;
  uint8_t InputBlocked = 0;
  TFormMovedMethod OnMoved;
  TFormResizedMethod OnResized;
  TFormKeyMethod OnKey;
  // The cursor handed to a captured target (the form's own Cursor() is what the window shows).
  int32_t DefaultCursor = 0;

 private:
  // Pos has no negative coordinate, lies in the client area and the window is the one under
  // ScreenPos.
  bool MouseInside(TPoint Pos, TPoint ScreenPos);
  // Lowers the held owner's MouseBusy and takes its bracket again; nothing when none is held.
  void ReleaseHeldOwner();
  TDrawFrameForm* FHeldOwner = nullptr;  // the owner ShowModal holds off
  int32_t FHeldOwnerLock = 0;            // the levels of its bracket ShowModal released
  // The chain from Hook on, the hooks linked behind first; true when one changed Clip.
  static bool RunPaintHooks(TPaintHook* Hook, TRect& Clip);
};
