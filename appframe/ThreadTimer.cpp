#include "appframe/ThreadTimer.h"

#include "foundation/Assert.h"
#include "foundation/Log.h"

TTimeMonitor::TTimeMonitor(TPostEventListEx* App, int32_t EventId) : App(App), EventId(EventId) {}

void TTimeMonitor::Run() {
  uint32_t Timeout = InfiniteWait;
  bool WasActive = false;
  while (!Terminated()) {
    // Woken by a change: the wait starts again, even when the change ended where it began
    // (disabled and enabled again before this thread looked).
    const bool Changed = Wake->WaitFor(Timeout);
    Enter();
    Wake->ResetEvent();
    if (!Changed && WasActive && Active && Timeout == static_cast<uint32_t>(ActiveInterval)) PostTickLocked();
    WasActive = Active;
    Timeout = Active ? static_cast<uint32_t>(ActiveInterval) : InfiniteWait;
    Leave();
  }
}

void TTimeMonitor::PostTickLocked() {
  const uint32_t Now = TimerTick();
  if (TickDiff(PostTick, Now) > TThreadTimer::StaleTickMs) Posted = false;
  if (Posted || !App) return;
  // The queue item holds the worker; this thread's own reference keeps it meanwhile.
  RefAddRef(this);
  if (App->Post(EventId, this)) {
    Posted = true;
    PostTick = Now;
  }
}

TThreadTimer::TThreadTimer(TPostEventListEx* App, int32_t StopEventId, int32_t EventId)
    : TCustomTimer(1000), FApp(App), FEventId(EventId), FStopEventId(StopEventId) {
  VYK_ASSERT(App != nullptr, "TThreadTimer: no application");
  if (FEventId == -1) {
    FEventId = App->AllocEventId();
    FOwnsEventId = true;
  }
  const TEventMethod M = MakeMethod<&TThreadTimer::TickHandler>(this);
  App->AddHandler(FEventId, M);
  if (FStopEventId != -1) App->AddHandler(FStopEventId, M);
}

void TThreadTimer::Dispose() {
  Detach();
  TCustomTimer::Dispose();
}

void TThreadTimer::Changed() {
  if (!FApp) return;
  const bool Active = Enabled() && Interval() != 0;
  if (!Active && !FWorker) return;
  TRef<TTimeMonitor> Created;
  if (!FWorker) Created = MakeRef<TTimeMonitor>(FApp, FEventId);
  TTimeMonitor* W = Created ? Created.Get() : FWorker.Get();
  {
    TMonitorGuard G(*W);
    if (Active != W->Active || (Active && Interval() != W->ActiveInterval)) W->Wake->SetEvent();
    W->Active = Active;
    W->ActiveInterval = Interval();
  }
  if (!Created) return;
  if (Created->Start([W] { W->Run(); })) FWorker = std::move(Created);
  else GetLog()->Log(u"TThreadTimer: the worker thread could not start");
}

void TThreadTimer::TickHandler(TCustomEventList* Sender, int32_t Id, TRefObject* Param) {
  if (!FApp || Sender != FApp) return;
  if (Id == FEventId && FWorker && Param == FWorker.Get()) {
    // OnTimer may let go of the timer; the tick completes on what it holds here.
    TRef<TThreadTimer> Self = ShareRef(this);
    struct TTickDone {
      TRef<TTimeMonitor> W;
      // Also when OnTimer raises: a tick left marked as waiting would hold back the next
      // ones until it counts as lost.
      ~TTickDone() {
        TMonitorGuard G(*W);
        W->Posted = false;
      }
    } Done{FWorker};
    DoTimer();
    return;
  }
  if (FStopEventId != -1 && Id == FStopEventId) Detach();
}

void TThreadTimer::Detach() {
  if (TRef<TTimeMonitor> W = std::move(FWorker)) {
    {
      TMonitorGuard G(*W);
      W->Terminate();
      W->App = nullptr;
      W->Active = false;
      W->Wake->SetEvent();
    }
    W->WaitFor(InfiniteWait);
  }
  if (TPostEventListEx* App = FApp) {
    FApp = nullptr;
    const TEventMethod M = MakeMethod<&TThreadTimer::TickHandler>(this);
    if (FStopEventId != -1) App->RemoveHandler(FStopEventId, M);
    App->RemoveHandler(FEventId, M);
    if (FOwnsEventId) App->FreeEventId(FEventId);
  }
}
