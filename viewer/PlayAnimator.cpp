#include "viewer/PlayAnimator.h"

#include <algorithm>
#include <cmath>

#include "appframe/Application.h"
#include "appframe/DisposeFailure.h"
#include "appframe/ModalLoop.h"
#include "appframe/NotifyItem.h"
#include "appframe/Screen.h"
#include "controls/FormServices.h"
#include "device3d/Screen3D.h"
#include "foundation/Assert.h"
#include "foundation/Tick.h"

namespace {
double PlayAnimatorTickClock(void*) { return static_cast<double>(ReadTickCount64()); }
}  // namespace

TPlayAnimator::TPlayAnimator(TFormServices* Services, const TAnimatorClock& AClock) : FormServices(Services) {
  if (FormServices && FormServices->Events) FormServices->Events->AddHandler(fseDestroying, this);
  Clock = AClock ? AClock : TAnimatorClock(&PlayAnimatorTickClock, nullptr);
  if (TApplication* App = Application())
    EventId = App->RegisterHandler(MakeMethod<&TPlayAnimator::LoopEvent>(this));
  Interval = FrameIntervalFor(ScreenRefreshRate());
  Paused = true;
}

TRef<TPlayAnimator> TPlayAnimator::Create(TFormServices* Services, const TAnimatorClock& AClock) {
  return TRef<TPlayAnimator>(new TPlayAnimator(Services, AClock));
}

void TPlayAnimator::Dispose() {
  // A paused animator may go while its loop event still waits in the queue (its owner paused
  // it and let it go before the application got to the event): the event then finds no
  // handler and is dropped. Its id stays taken, so that it cannot reach a later handler.
  if (TApplication* App = Application(); App && EventId != 0) {
    App->RemoveHandler(EventId, MakeMethod<&TPlayAnimator::LoopEvent>(this));
    if (!Running) App->FreeEventId(EventId);
  }
  const bool Looping = FInLoop || (Running && !Paused), WasPaused = Paused;
  FormServices = nullptr;
  TEventHandler::Dispose();
  if (Looping) VYK_DISPOSE_FAIL(u"xqFrame3DPanel: TPlayAnimator disposed while its loop runs");
  if (!WasPaused) VYK_DISPOSE_FAIL(u"xqFrame3DPanel: TPlayAnimator disposed while not paused");
}

void TPlayAnimator::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  if (Code == fseDestroying && FormServices && Sender == FormServices) {
    FormServices = nullptr;
    Stopped = true;
    return;
  }
  TEventHandler::HandleEvent(Sender, Code, Data);
}

void TPlayAnimator::SetPaused(bool Value) {
  if (Value == Paused) return;
  Paused = Value;
  if (!Paused && !Running) {
    TApplication* App = Application();
    // The marker keeps the event notifiers from reporting a loop that runs for minutes.
    if (App && App->Post(EventId, new TSilentData)) Running = true;
  }
  if (OnStateChange) OnStateChange(this);
}

void TPlayAnimator::LoopEvent(TCustomEventList* Sender, int32_t Id, TRefObject* Param) {
  (void)Sender, (void)Param;
  VYK_ASSERT(Id == EventId, u"xqFrame3DPanel: TPlayAnimator got a foreign event");
  VYK_ASSERT(Running, u"xqFrame3DPanel: TPlayAnimator loop event while not running");
  // A handler inside the loop may let the animator go; it stays alive until the loop returns.
  const TRef<TPlayAnimator> Hold = ShareRef(this);
  struct TRunningEnd {
    TPlayAnimator* A;
    ~TRunningEnd() { A->Running = A->FInLoop = false; }
  } End{this};
  FInLoop = true;
  if (FormServices && FormServices->IsBusy())
    SetPaused(true);
  else
    RunLoop();
}

void TPlayAnimator::YieldSlice() { SleepMs(0); }

void TPlayAnimator::RestFor(int32_t Ms) { SleepMs(Ms); }

void TPlayAnimator::RunLoop() {
  Resync = true;
  if (Paused) return;
  TApplication* App = Application();
  // A box opened from the messages below runs a modal loop of its own: its turns play on
  // through ModalTurn until it closes.
  const TModalTurn Modal = MakeMethod<&TPlayAnimator::ModalTurn>(this);
  AddModalTurn(Modal);
  struct TModalEnd {
    const TModalTurn& Turn;
    ~TModalEnd() { RemoveModalTurn(Turn); }
  } ModalEnd{Modal};
  do {
    const double Now = Turn();
    const bool Rests = Rest;
    if (App) App->ProcessMessages();
    if (Stopped || Paused) break;
    Pace(Now, Rests);
  } while (!(App && App->Terminated()));
}

void TPlayAnimator::ModalTurn() {
  // Never inside the loop's own tick: a box opened from there leaves the step to finish first.
  if (FInTick || Stopped || Paused) return;
  if (TApplication* App = Application(); App && App->Terminated()) return;
  const double Now = Turn();
  if (Stopped || Paused) return;
  Pace(Now, Rest);
}

double TPlayAnimator::Turn() {
  const double Now = Clock();
  if (Resync) {
    FOffset = LastTime - Now;
    Resync = false;
  } else {
    LastTime = Now + FOffset;
  }
  Rest = false;
  FInTick = true;
  struct TTickEnd {
    bool& InTick;
    ~TTickEnd() { InTick = false; }
  } TickEnd{FInTick};
  if (OnTick) OnTick(LastTime, Paused);
  return Now;
}

void TPlayAnimator::Pace(double Now, bool Rests) {
  if (Resync) return;
  const int64_t Long = std::max<int64_t>(3 * static_cast<int64_t>(Interval), 50);
  // A negative difference, compared unsigned, counts as long.
  const double Diff = std::nearbyint(Clock() - Now);
  if (Diff >= 0 && Diff < static_cast<double>(Interval)) {
    // Nothing presented: no present paced the turn, so it waits out the interval itself.
    if (Rests)
      RestFor(Interval - static_cast<int32_t>(Diff));
    else
      YieldSlice();
  } else if (Diff < 0 || Diff >= static_cast<double>(Long)) {
    Resync = true;
  }
}
