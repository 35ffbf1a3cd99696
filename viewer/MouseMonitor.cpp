#include "viewer/MouseMonitor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "appframe/MultiTimer.h"
#include "appframe/Screen.h"
#include "appframe/XqForm.h"
#include "foundation/Assert.h"
#include "foundation/Tick.h"

namespace {
// Keeps a monitor alive while its callbacks run, since one of them may let it go; a monitor
// already being disposed (no reference left) is not held again.
class TMonitorKeep {
 public:
  explicit TMonitorKeep(TRefObject* Obj) : FObj(RefAddRefIfAlive(Obj) > 0 ? Obj : nullptr) {}
  ~TMonitorKeep() {
    if (FObj) RefRelease(FObj);
  }
  TMonitorKeep(const TMonitorKeep&) = delete;
  TMonitorKeep& operator=(const TMonitorKeep&) = delete;

 private:
  TRefObject* FObj;
};
}  // namespace

TMouseMonitor::TMouseMonitor(TXqForm* AForm, bool AFreeWithForm) : FForm(AForm), FFreeWithForm(AFreeWithForm) {
  VYK_ASSERT(AForm != nullptr, "TMouseMonitor without a form");
  static constexpr int32_t Codes[] = {feDestroying, feCapture, feMouse, feVisible, feActivated, feDeactivated};
  FForm->Events()->AddHandlers(Codes, this);
}

void TMouseMonitor::Dispose() {
  FFreeWithForm = false;
  Detach();
  // Detach's update has stopped the poll; this one only guards a monitor already detached.
  StopPoll();
  TEventHandler::Dispose();
}

void TMouseMonitor::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TEventHandler::HandleEvent(Sender, Code, Data);
  const TMonitorKeep Keep(this);
  switch (Code) {
    case feDestroying:
      Detach();
      break;
    case feActivated:
    case feDeactivated:
      if (FOnShownChanged) FOnShownChanged(this, Code == feActivated);
      break;
    case feCapture:
      if (FForm && !FForm->HasMouseCapture() && FOnFormEvent4) FOnFormEvent4(this);
      break;
    case feVisible:
      Update();
      break;
    case feMouse:
      if (FIgnoreMoves) break;
      Update();
      CheckMove();
      // The pointer moves: it may leave soon, so the poll looks again at its short period.
      SetPollPeriod(PollInterval);
      break;
    default:
      VYK_FAIL("TMouseMonitor: unexpected form event " + std::to_string(Code));
  }
}

bool TMouseMonitor::IsMouseInside() {
  if (!FForm || !FForm->Visible()) return false;
  // Asked of the form, which also asks the window system whether its window is the one under
  // the pointer: a window system that knows no position for a pointer off the program's windows
  // (Wayland, and XWayland over a Wayland window) keeps answering the last one it had, inside.
  const TPoint P = GetScreen()->CursorPos();
  return FForm->IsPointOver(P.X, P.Y);
}

void TMouseMonitor::SetOnMouseLeave(const TMouseMonitorMethod& Method) {
  FOnMouseLeave = Method;
  // Already inside: taken as the state without an entry, so that OnMouseEnter is not called
  // for a pointer that never crossed the border.
  if (IsMouseInside()) {
    FInside = true;
    Update();
  }
}

void TMouseMonitor::Update() {
  const TMonitorKeep Keep(this);
  if (FOnUpdate) FOnUpdate(this);
  const bool NowInside = (FOnMouseEnter || FOnMouseLeave) && IsMouseInside();
  if (NowInside != FInside) {
    FInside = NowInside;
    const TMouseMonitorMethod Crossed = NowInside ? FOnMouseEnter : FOnMouseLeave;
    if (Crossed) Crossed(this);
  }
  // The form reports no exit of the pointer: while it is inside, the poll looks for it.
  // Inside, not NowInside: a callback that detached the monitor (or freed the form) has
  // updated it again, and the poll must not outlive the form.
  if (!FInside)
    StopPoll();
  else if (!FPollTimer) {
    FPollPos = {NoPosition, NoPosition};
    FPollTimer = MultiTimerAdd(MakeMethod<&TMouseMonitor::PollTick>(this), PollInterval, 0);
  }
  // The elapsed time on the 64-bit tick: a pointer resting outside the form for longer than a
  // 32-bit count of milliseconds (49.7 days) still turns idle. Once idle, the position where
  // the pointer came to rest stays the one a move is measured from: restarting the timing
  // there would take a move that arrives with this update for the resting place, and the
  // pointer would never wake.
  if (!FIdle && FIdleInterval > 0 && TickCount64() - FLastMoveTick > FIdleInterval)
    SetIdle(true);
}

void TMouseMonitor::SetIdle(bool Value) {
  FLastMoveTick = TickCount64();
  FLastPos = GetScreen()->CursorPos();
  if (Value == FIdle) return;
  FIdle = Value;
  if (FOnIdleChanged) FOnIdleChanged(this);
}

void TMouseMonitor::CheckMove() {
  if (FIdleInterval == 0) return;
  const TPoint P = GetScreen()->CursorPos();
  // In 64 bits: LastPos starts far outside any screen.
  const int64_t Dx = std::llabs(static_cast<int64_t>(P.X) - FLastPos.X);
  const int64_t Dy = std::llabs(static_cast<int64_t>(P.Y) - FLastPos.Y);
  if (Dx > JitterPixels || Dy > JitterPixels) SetIdle(false);
}

void TMouseMonitor::SetIdleInterval(int32_t Milliseconds) {
  if (Milliseconds < 0) Milliseconds = 0;
  if (Milliseconds == FIdleInterval) return;
  FIdleInterval = Milliseconds;
  SetIdle(FIdle);
}

void TMouseMonitor::Detach() {
  if (!FForm) return;
  // The update's OnMouseLeave may let the monitor go before FreeWithForm is read.
  const TMonitorKeep Keep(this);
  FForm->Events()->RemoveAllOf(this);
  FForm = nullptr;
  Update();
  // A monitor made to go with its form gives up its one reference here.
  if (FFreeWithForm) Free();
}

void TMouseMonitor::PollTick(TTimerEvent*) {
  const TMonitorKeep Keep(this);
  const TPoint P = GetScreen()->CursorPos();
  const bool Rests = P.X == FPollPos.X && P.Y == FPollPos.Y;
  FPollPos = P;
  Update();
  if (!FPollTimer) return;
  if (!Rests) {
    SetPollPeriod(PollInterval);
    return;
  }
  // A resting pointer leaves the form only by moving, and a move over the form is reported:
  // the poll can wait longer, but not past the moment the pointer turns idle.
  int64_t Period = std::min(int64_t{FPollTimer->Interval} * 2, int64_t{RestingPollInterval});
  if (FIdleInterval > 0 && !FIdle) {
    const int64_t Left = int64_t{FIdleInterval} + 1 - (TickCount64() - FLastMoveTick);
    Period = std::min(Period, std::max(Left, int64_t{PollInterval}));
  }
  SetPollPeriod(static_cast<int32_t>(Period));
}

void TMouseMonitor::SetPollPeriod(int32_t Ms) {
  if (!FPollTimer || FPollTimer->Interval == Ms) return;
  StopPoll();
  FPollTimer = MultiTimerAdd(MakeMethod<&TMouseMonitor::PollTick>(this), Ms, 0);
}

void TMouseMonitor::StopPoll() {
  if (!FPollTimer) return;
  VYK_ASSERT(GlobalMultiTimer() != nullptr, "TMouseMonitor: no multi-timer");
  GlobalMultiTimer()->Remove(FPollTimer);
}
