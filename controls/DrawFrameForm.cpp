/*
 * Drives a window's frame tree: mouse, wheel, key, resize and timer events become calls on the
 * tree, and the tree is painted to the window's surface. Handlers work inside BeginUpdate and
 * EndUpdate brackets; changes mark the device through PaintNeeded and UpdateNeeded, and the
 * outermost EndUpdate processes and renders them. MouseBusy shuts out mouse, wheel and key input
 * during a mouse event and while a modal form holds this one as its owner. The device points back
 * at the form, so Dispose cuts that pointer before freeing it.
 */
#include "controls/DrawFrameForm.h"

#include <algorithm>

#include "appframe/FormController.h"
#include "appframe/Screen.h"
#include "foundation/Assert.h"
#include "foundation/ScopeGuard.h"
#include "foundation/Swallowed.h"
#include "foundation/Tick.h"

namespace {
namespace drawframeform_impl {

// The shift bit of a modifier key (virtual key): Shift, Control, Alt, the two Windows keys;
// 0 for other keys.
uint8_t ModifierBitOf(uint16_t Key) {
  // The result is a mask, not a bit number: Control (17) gives 8, and both Windows keys share the
  // value 1.
  switch (Key) {
    case 16: return 1 << 1;
    case 17: return 1 << 3;
    case 18: return 1 << 2;
    case 91:
    case 92: return 1 << 0;
    default: return 0;
  }
}

// Font with its size for DpiY (the text layer lays out at 96 DPI).
TFontParams FontAtDpi(const TFontParams& Font, float DpiY) {
  TFontParams F = Font;
  // A size of 12 at 144 DPI becomes 18. A DPI of zero or less leaves the font as it is.
  if (DpiY > 0 && DpiY != 96) F.Size = Font.Size * DpiY / 96;
  return F;
}

// An update bracket with the form's mouse handling marked busy, closed on every path.
class TMouseBusyBracket {
 public:
  explicit TMouseBusyBracket(TDrawFrameForm* Form) : FForm(Form) {
    FForm->BeginUpdate(1);
    ++FForm->MouseBusy;
  }
  ~TMouseBusyBracket() {
    // MouseBusy drops before EndUpdate, so the form takes input again even if the update fails.
    // The exception is caught because one leaving a destructor would end the program.
    --FForm->MouseBusy;
    try {
      FForm->EndUpdate();
    } catch (...) {
      ReportSwallowedException("TDrawFrameForm mouse bracket");
    }
  }
  TMouseBusyBracket(const TMouseBusyBracket&) = delete;
  TMouseBusyBracket& operator=(const TMouseBusyBracket&) = delete;

 private:
  TDrawFrameForm* FForm;
};

}  // namespace drawframeform_impl
}  // namespace

using namespace drawframeform_impl;

// ---- TFormDevice ----

void TFormDevice::SetUpdatePending(bool Pending) {
  // The repaint timer runs only while updates are pending, so an idle form gets no ticks.
  if (Form && Form->RepaintTimer) Form->RepaintTimer->SetEnabled(Pending);
}

int32_t TFormDevice::RecheckMouse(TDrawFrame* Root) {
  RecheckPending = 0;
  const int32_t C = TFrameDevice::RecheckMouse(Root);
  if (Form) Form->SetCursor(C);
  return C;
}

TPoint TFormDevice::GetOrigin(TDrawFrame*) { return Form ? Form->ClientToScreen({0, 0}) : TPoint{0, 0}; }

void TFormDevice::InvalidateRect(const TRect& R) {
  // Requests made while the tree is painting are dropped, so paint code cannot change the clip it
  // is being painted with.
  if (PaintNesting > 0) return;
  if (DrawRectEmpty(R)) {
    // An empty rectangle asks for an update pass alone, with no area to repaint.
    UpdateNeeded = 1;
    return;
  }
  TDevDrawSurface* S = Form ? Form->Surface() : nullptr;
  if (!S) return;
  S->Offset = {0, 0};
  S->InvalidateRect(R);
  PaintNeeded = 1;
}

TRef<TImageTextElement> TFormDevice::CreateTextElement(const TTextElementParams& Params) {
  TFontUtils* U = FontUtils();
  if (!U) return nullptr;
  TTextElementParams P = Params;
  P.Font = FontAtDpi(Params.Font, DpiY);
  return U->CreateImageTextElement(P);
}

void TFormDevice::GetFontMetrics(const TFontParams& Font, TSurfaceFontMetrics& Metrics) {
  Metrics = {};
  if (TFontUtils* U = FontUtils()) U->SurfaceFontMetrics(FontAtDpi(Font, DpiY), Metrics);
}

// ---- TDrawFrameForm ----

int32_t TDrawFrameForm::RepaintInterval(int32_t RefreshRate) {
  // The clamp keeps the interval between 1 and 16 ms: a rate reported as 0 counts as 60 and gives
  // 16, and 144 gives 6.
  return 1000 / std::clamp(RefreshRate, 60, 1000);
}

TDrawFrameForm::TDrawFrameForm(uint8_t DrawerKind) : TDrawForm(DrawerKind) {
  Keyboard = new TKeyboardData();
  RepaintTimer = CreateTimer();
  RepaintTimer->SetInterval(RepaintInterval(ScreenRefreshRate()));
  RepaintTimer->SetOnTimer(MakeMethod<&TDrawFrameForm::RepaintTick>(this));
  MouseTimer.Interval = MouseInterval;
  MouseTimer.Method = MakeMethod<&TDrawFrameForm::MouseTick>(this);
  const TPoint Dpi = GetScreen()->PixelsPerInch();
  Device = new TFormDevice(static_cast<float>(Dpi.X), static_cast<float>(Dpi.Y));
  Device->Form = this;
  // Detach hands the reference to this form, which releases the root frame in Dispose.
  RootFrame = TDrawFrame::CreateRoot(Device).Detach();
  if (TAppPostman* P = AppPostman()) {
    Notifier = new TPostmanEventNotifier(P);
    Notifier->Method = MakeMethod<&TDrawFrameForm::NotifierEvent>(this);
  }
}

void TDrawFrameForm::Dispose() {
  if (Notifier) {
    // The method is cleared first, so the notifier cannot call into a form that is being taken
    // down.
    Notifier->Method = nullptr;
    FreeAndNil(Notifier);
  }
  PaintHooks = nullptr;  // the hooks belong to those who linked them
  if (RepaintTimer) {
    RepaintTimer->SetEnabled(false);
    RepaintTimer = nullptr;
  }
  TimerLinkRelease(MouseTimer);
  // The root frame goes before the device it was created on.
  FreeAndNil(RootFrame);
  if (Device) {
    Device->Form = nullptr;
    FreeAndNil(Device);
  }
  TDrawForm::Dispose();
  FreeAndNil(Keyboard);
}

void TDrawFrameForm::BeginUpdate(int32_t N) {
  // N levels are counted at once but only one frame lock is taken. That matches ForceUnlock, which
  // drops any number of levels with one EndFrameLock: a form at 3 goes to 0, and BeginUpdate(3)
  // restores both counts.
  UpdateLock += N;
  BeginFrameLock();
}

void TDrawFrameForm::EndUpdate() {
  VYK_ASSERT(UpdateLock > 0, "TDrawFrameForm.EndUpdate without BeginUpdate");
  // The work runs while the lock is still 1, so brackets opened by ProcessUpdates or Render go
  // from 1 to 2 and back and do not start another pass.
  if (UpdateLock == 1 && Device && (Device->PaintNeeded || Device->UpdateNeeded || RepaintDue)) {
    try {
      Device->ProcessUpdates();
      LastProcessed = TickCount64();
      RepaintDue = 0;
      // A repaint that is merely due gets ProcessUpdates but renders only if that leaves the
      // device marked.
      if ((Device->PaintNeeded || Device->UpdateNeeded) && Surface() && Visible()) Surface()->Render({0, 0, 0, 0});
    } catch (...) {
      // Errors stop here so that the two unlocks below run on every failed update; otherwise the
      // form would stay locked.
      ReportSwallowedException("TDrawFrameForm.EndUpdate");
    }
  }
  --UpdateLock;
  EndFrameLock();
}

// Runs the pending updates once, as the outermost EndUpdate, and returns the number of levels
// dropped, for BeginUpdate to restore later.
int32_t TDrawFrameForm::ForceUnlock() {
  const int32_t Count = UpdateLock;
  if (Count > 0) {
    UpdateLock = 1;
    EndUpdate();
  }
  return Count;
}

void TDrawFrameForm::LinkPaintHook(TPaintHook* Hook) {
  if (!Hook) return;
  Hook->Next = PaintHooks;
  PaintHooks = Hook;
}

void TDrawFrameForm::UnlinkPaintHook(TPaintHook* Hook) {
  for (TPaintHook** P = &PaintHooks; *P; P = &(*P)->Next)
    if (*P == Hook) {
      *P = Hook->Next;
      Hook->Next = nullptr;
      return;
    }
}

bool TDrawFrameForm::RunPaintHooks(TPaintHook* Hook, TRect& Clip) {
  if (!Hook) return false;
  // The rest of the chain runs first. New hooks are linked at the head, so the oldest hook sees
  // the clip first and the newest last, each with the changes made before it.
  bool Changed = RunPaintHooks(Hook->Next, Clip);
  if (Hook->Callback && Hook->Callback(Hook->Data, Clip)) Changed = true;
  return Changed;
}

void TDrawFrameForm::Paint(TDevDrawSurface* Surface) {
  if (!Device) return;
  TRect ClipBounds;
  // The surface may hold a clip that did not come through InvalidateRect, and that area needs
  // painting too.
  if (Surface->GetClipBounds(ClipBounds)) Device->PaintNeeded = 1;
  TDevDrawer* D = Surface->Drawer();
  const TRect Bounds{0, 0, D ? D->Width() : 0, D ? D->Height() : 0};
  if (Device->UpdateNeeded) TDrawFrame::UpdatePass(RootFrame, {0, 0}, Bounds);
  // The clip is read again because the update pass above may have invalidated more.
  if (Device->PaintNeeded && Surface->GetClipBounds(ClipBounds)) {
    TRect Hooked = ClipBounds;
    if (RunPaintHooks(PaintHooks, Hooked)) {
      // Hooks that changed the rectangle have it added to the surface's invalid area, and the clip
      // is read once more for the tree. This comes before PaintNesting rises, since InvalidateRect
      // ignores requests after that.
      Device->InvalidateRect(Hooked);
      Surface->GetClipBounds(ClipBounds);
    }
    Surface->FillRect(Bounds, Color());
    ++Device->PaintNesting;
    TScopeGuard Unnest([this] { --Device->PaintNesting; }, "TDrawFrameForm.Paint");
    TDrawFrame::PaintTree(Surface, RootFrame, {0, 0}, ClipBounds);
  }
  Device->UpdateNeeded = 0;
  Device->PaintNeeded = 0;
}

void TDrawFrameForm::Resized(bool Repaint) {
  (void)Repaint;
  BeginUpdate(1);
  TScopeGuard End([this] { EndUpdate(); }, "TDrawFrameForm.Resized");
  // The surface is updated first, because the invalidation below goes to it.
  UpdateSurface(false);
  const TPoint Size = ClientSize();
  if (Device) {
    Device->InvalidateRect({0, 0, Size.X, Size.Y});
    // Set separately, since InvalidateRect asks for an update pass only when given an empty
    // rectangle.
    Device->UpdateNeeded = 1;
  }
  if (OnResized) OnResized(Size.X, Size.Y);
}

void TDrawFrameForm::Moved() {
  BeginUpdate(1);
  TScopeGuard End([this] { EndUpdate(); }, "TDrawFrameForm.Moved");
  if (OnMoved) OnMoved();
}

bool TDrawFrameForm::MouseInside(TPoint Pos, TPoint ScreenPos) {
  if (Pos.X < 0 || Pos.Y < 0) return false;
  const TPoint Size = ClientSize();
  // The far edges are outside: a client 300 wide accepts X from 0 to 299. IsPointOver then has to
  // agree for the screen position.
  return Pos.X < Size.X && Pos.Y < Size.Y && IsPointOver(ScreenPos.X, ScreenPos.Y);
}

void TDrawFrameForm::MouseEvent(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action) {
  MouseInput(Shift, X, Y, Button, Action);
}

void TDrawFrameForm::MouseInput(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Kind) {
  if (InputBlocked || MouseBusy > 0) return;
  TMouseBusyBracket Bracket(this);
  const TPoint Pos{X, Y};
  const TPoint Origin = Device->GetOrigin(RootFrame);
  const TPoint ScreenPos{Origin.X + X, Origin.Y + Y};
  // Remembered because a release arrives with no button held and clears the capture just below.
  // The tree still has to receive that release when the pointer is outside.
  const bool WasCaptured = MouseCaptured != 0;
  if (MouseCaptured && !(Shift & (msLeftHeld | msRightHeld | msMiddleHeld))) MouseCaptured = 0;
  if (!MouseCaptured && Kind == mkDown && (Button == mbLeft || Button == mbRight || Button == mbMiddle)) {
    // Only a press inside starts a capture, after which moves outside the form are routed too,
    // until no button is held.
    MouseCaptured = MouseInside(Pos, ScreenPos) ? 1 : 0;
    CapturedButton = Button;
  }
  const bool Inside = MouseInside(Pos, ScreenPos);
  if (MouseCaptured || Inside || WasCaptured) {
    Device->Cursor = DefaultCursor;
    const int32_t C = Device->RouteMouse(RootFrame, Pos, ScreenPos, Shift, Kind, Button, Inside);
    SetCursor(C);
    if (MouseCaptured || Inside) {
      // The pointer moves: the timer looks for its leaving at the short interval again.
      TimerLinkSetInterval(MouseTimer, MouseInterval);
      if (!TimerLinkActive(MouseTimer)) {
        // A position no pointer has, so the first tick cannot take the pointer for resting.
        MouseTickPos = {INT32_MIN, INT32_MIN};
        TimerLinkSetEnabled(MouseTimer, true);
      }
    }
  }
  TDrawForm::MouseEvent(Shift, X, Y, Button, Kind);
}

void TDrawFrameForm::MouseTick(TTimerEvent*) {
  if (InputBlocked || MouseBusy > 0 || !Device) return;
  const TPoint ScreenPos = GetScreen()->CursorPos();
  const TPoint Origin = Device->GetOrigin(RootFrame);
  const TPoint Pos{ScreenPos.X - Origin.X, ScreenPos.Y - Origin.Y};
  const bool Inside = MouseInside(Pos, ScreenPos);
  // The system capture was lost without a release reaching the form, so one is routed for the
  // captured button and the tree does not stay pressed.
  if (MouseCaptured && !HasMouseCapture()) {
    MouseCaptured = 0;
    TMouseBusyBracket Bracket(this);
    SetCursor(Device->RouteMouse(RootFrame, Pos, ScreenPos, 0, mkUp, CapturedButton, Inside));
  }
  if (MouseBusy == 0 && (MouseCaptured || Inside)) {
    // A pointer resting inside leaves only by moving, and its moves over the form are reported:
    // the timer slows down while it rests (not while a button holds the capture).
    const bool Rests = !MouseCaptured && ScreenPos.X == MouseTickPos.X && ScreenPos.Y == MouseTickPos.Y;
    MouseTickPos = ScreenPos;
    // The interval doubles on each resting tick up to RestingMouseInterval, and any movement sets
    // it back to MouseInterval.
    TimerLinkSetInterval(MouseTimer, Rests ? std::min(MouseTimer.Interval * 2, RestingMouseInterval) : MouseInterval);
    return;
  }
  TimerLinkSetEnabled(MouseTimer, false);
  if (!Inside) {
    BeginUpdate(1);
    TScopeGuard End([this] { EndUpdate(); }, "TDrawFrameForm.MouseTick");
    // The pointer has left: one last move marked as outside lets the tree drop its hover state,
    // and the timer stays off until MouseInput starts it again.
    Device->RouteMove(RootFrame, Pos, ScreenPos, false);
  }
}

bool TDrawFrameForm::MouseWheelEvent(TShiftState Shift, int32_t X, int32_t Y, TWheelRecord& Wheel) {
  if (InputBlocked || MouseBusy > 0) return false;
  BeginUpdate(1);
  TScopeGuard End([this] { EndUpdate(); }, "TDrawFrameForm.MouseWheelEvent");
  // The tree gets no position with the wheel; X and Y go only to the base class.
  Device->RouteWheel(RootFrame, Shift, Wheel);
  return TDrawForm::MouseWheelEvent(Shift, X, Y, Wheel);
}

uint16_t TDrawFrameForm::KeyEvent(uint8_t Kind, uint16_t& Key, TShiftState Shift) {
  if (MouseBusy >= 1 || !OnKey) return Key;
  BeginUpdate(1);
  TScopeGuard End([this] { EndUpdate(); }, "TDrawFrameForm.KeyEvent");
  if (Kind == 0 || Kind == 1) {
    // Kind 1 reports the modifier as down and kind 0 as up. The mouse recheck waits until the key
    // has been handled, so it sees the tree as the key left it.
    if (const uint8_t Bit = ModifierBitOf(Key)) Device->RecheckPending = Device->SetModifierState(Bit, Kind == 1) ? 1 : 0;
  }
  Keyboard->Key = Key;
  Keyboard->Shift = Shift;
  Keyboard->Action = Kind;
  Keyboard->Handled = 0;
  OnKey(Keyboard);
  // A zero key tells the caller that the key was used up.
  if (Keyboard->Handled) Key = 0;
  if (Device->RecheckPending) Device->RecheckMouse(RootFrame);
  return Key;
}

void TDrawFrameForm::ShowModal(TXqForm* Owner) {
  auto* FrameOwner = dynamic_cast<TDrawFrameForm*>(Owner);
  if (!FrameOwner || FHeldOwner) {
    TDrawForm::ShowModal(Owner);
    return;
  }
  // The owner's open brackets are closed so that it can go on updating during the modal loop,
  // while MouseBusy keeps input from it. ReleaseHeldOwner undoes both.
  FHeldOwnerLock = FrameOwner->ForceUnlock();
  ++FrameOwner->MouseBusy;
  FHeldOwner = FrameOwner;
  TScopeGuard Restore([this] { ReleaseHeldOwner(); }, "TDrawFrameForm.ShowModal");
  TDrawForm::ShowModal(Owner);
}

void TDrawFrameForm::ReleaseHeldOwner() {
  TDrawFrameForm* O = FHeldOwner;
  if (!O) return;
  // Cleared first, so a second call does nothing: hiding the form releases the owner through
  // Changed, and the guard in ShowModal calls here again.
  FHeldOwner = nullptr;
  --O->MouseBusy;
  // A count of 0 is skipped, because BeginUpdate(0) would still take a frame lock that nothing
  // releases.
  if (FHeldOwnerLock > 0) O->BeginUpdate(FHeldOwnerLock);
}

void TDrawFrameForm::Changed(int32_t Kind) {
  // Keys typed at the owner once this form is gone are the owner's, though the modal loop
  // still runs a moment.
  if (Kind == fuVisible && !Visible()) ReleaseHeldOwner();
  TDrawForm::Changed(Kind);
}

void TDrawFrameForm::RepaintTick(TRefObject*) {
  BeginUpdate(1);
  TScopeGuard End([this] { EndUpdate(); }, "TDrawFrameForm.RepaintTick");
  // A repaint is due once more than half an interval has passed since the last processing: at 16
  // ms, 8 ms is too soon and 9 ms is enough. The guard's EndUpdate then acts on it.
  if (RepaintTimer && 2 * (TickCount64() - LastProcessed) > RepaintTimer->Interval())
    RepaintDue = 1;
}

void TDrawFrameForm::NotifierEvent(int32_t Kind, int32_t, TRefObject*) {
  switch (Kind) {
    // The bracket spans the whole posted event, from one call to the next, so its changes are
    // processed together. An nkAfter with no bracket open fails the assertion in EndUpdate.
    case nkBefore: BeginUpdate(1); break;
    case nkAfter: EndUpdate(); break;
    default: VYK_FAIL("Unknown Notifier event");
  }
}
