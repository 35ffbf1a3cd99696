#include "appframe/MultiTimer.h"

#include <algorithm>
#include <climits>

#include "appframe/DisposeFailure.h"
#include "foundation/Assert.h"
#include "foundation/Swallowed.h"

namespace {
TMultiTimer* Global = nullptr;
}

TMultiTimer::TMultiTimer() {
  VYK_ASSERT(CreateTimerHook != nullptr, "TMultiTimer: no timer factory installed");
  FTimer = CreateTimer();
  FTimer->SetOnTimer(MakeMethod<&TMultiTimer::Tick>(this));
}

void TMultiTimer::Dispose() {
  const size_t Left = FEvents.size();
  for (TMultiTimerEvent* E : FEvents) E->Free();
  FEvents.clear();
  if (FTimer) {
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(nullptr);
    FTimer = nullptr;
  }
  TRefObject::Dispose();
  if (Left) VYK_DISPOSE_FAIL(u"TMultiTimer: events are left");
}

TMultiTimerEvent* TMultiTimer::Add(const TTimerEventMethod& Method, int32_t Interval, int32_t Param) {
  if (Interval <= 0 || !Method) return nullptr;
  auto* E = new TMultiTimerEvent;
  E->Method = Method;
  E->Interval = Interval;
  E->Param = Param;
  E->StartTick = TimerTick();
  E->NextDue = E->StartTick + static_cast<uint32_t>(Interval);
  E->UseCount = 1;
  FEvents.push_back(E);
  if (FTimer->Enabled() && TickDiff(E->NextDue, FScheduledDue) <= 0) return E;
  FTimer->SetInterval(Interval);
  FScheduledDue = E->NextDue;
  FTimer->SetEnabled(true);
  return E;
}

void TMultiTimer::Remove(TMultiTimerEvent*& Event) {
  TMultiTimerEvent* E = Event;
  if (!E) return;
  Event = nullptr;
  const auto It = std::find(FEvents.begin(), FEvents.end(), E);
  VYK_ASSERT(It != FEvents.end(), "TMultiTimer.Remove: not an event of this timer");
  DropUse(E, static_cast<size_t>(It - FEvents.begin()));
}

void TMultiTimer::DropUse(TMultiTimerEvent* Event, size_t Index) {
  if (--Event->UseCount > 0) return;
  FEvents.erase(FEvents.begin() + static_cast<std::ptrdiff_t>(Index));
  Event->Free();
  if (FEvents.empty()) FTimer->SetEnabled(false);
}

void TMultiTimer::Tick(TRefObject*) {
  const uint32_t Now = TimerTick();
  int32_t Wait = INT32_MAX;
  size_t I = 0;
  while (I < FEvents.size()) {
    TMultiTimerEvent* E = FEvents[I];
    ++E->UseCount;
    int32_t D = TickDiff(Now, E->NextDue);
    if (D < 1) {
      // The first step on the grid that lies in the future.
      const int64_t Steps = (int64_t{1} - D + E->Interval - 1) / E->Interval;
      E->NextDue += static_cast<uint32_t>(Steps * E->Interval);
      D = TickDiff(Now, E->NextDue);
      E->Missed = static_cast<uint32_t>(Steps - 1);
      E->TickCount += static_cast<uint32_t>(Steps);
      // One event that raises neither stops the others nor keeps its call's use.
      try {
        if (E->Method) E->Method(E);
      } catch (...) {
        ReportSwallowedException("Multi-timer event");
      }
    }
    Wait = std::min(Wait, D);
    // The call may have added or removed events before this one.
    const size_t At = static_cast<size_t>(std::find(FEvents.begin(), FEvents.end(), E) - FEvents.begin());
    const bool Last = E->UseCount == 1;
    DropUse(E, At);
    I = Last ? At : At + 1;
  }
  // The next tick comes when the first event is due, no sooner: a timer left at a short wait
  // it once had would wake the program for nothing hundreds of times a second.
  if (Wait != INT32_MAX && FTimer->Interval() != Wait) FTimer->SetInterval(Wait);
  // The next tick, for Add to tell whether a new event is due before it.
  FScheduledDue = Now + static_cast<uint32_t>(FTimer->Interval());
}

TMultiTimerEvent* MultiTimerAdd(const TTimerEventMethod& Method, int32_t Interval, int32_t Param) {
  if (!Global) Global = new TMultiTimer;
  return Global->Add(Method, Interval, Param);
}

TMultiTimer* GlobalMultiTimer() { return Global; }

void FinalizeMultiTimer() { FreeAndNil(Global); }
