#pragma once
// TMultiTimer: any number of periodic events on one timer from the factory. Each event keeps
// its own grid of due times (start + k * interval); a tick calls every event that is due
// once, however many of its intervals passed, counting the skipped ones (Missed) and all of
// them (TickCount). The underlying timer ticks when the first event is due: adding an event
// due sooner brings the tick forward, and each tick waits until the next event is due. GUI
// thread only.
#include <cstdint>
#include <vector>

#include "appframe/Timer.h"

class TTimerEvent;
// Called with (Sender: the event).
using TTimerEventMethod = TMethod<void(TTimerEvent* Sender)>;

// One periodic event.
class TTimerEvent : public TRefObject {
 public:
  int32_t Interval = 0;
  int32_t Param = 0;  // the owner's
  TTimerEventMethod Method;
  uint32_t TickCount = 0;  // intervals passed so far, missed ones included
  uint32_t Missed = 0;     // intervals skipped before the last call
};

// An event of a multi-timer. The multi-timer's list holds one use of it, a call in
// progress another; the event goes when its last use is dropped.
class TMultiTimerEvent : public TTimerEvent {
 public:
  int32_t UseCount = 0;
  uint32_t StartTick = 0;
  uint32_t NextDue = 0;
};

class TMultiTimer : public TRefObject {
 public:
  // The timer factory must be installed (assertion).
  TMultiTimer();
  // Asserts that no event is left.
  void Dispose() override;

  // A new event, first due Interval ms from now; nil when Interval <= 0 or Method is not
  // assigned. The event belongs to the multi-timer: give it back with Remove.
  TMultiTimerEvent* Add(const TTimerEventMethod& Method, int32_t Interval, int32_t Param);
  // Drops the list's use of Event (it goes at once, or after its call in progress) and
  // clears Event.
  void Remove(TMultiTimerEvent*& Event);

  TCustomTimer* Timer() const { return FTimer.Get(); }
  int32_t EventCount() const { return static_cast<int32_t>(FEvents.size()); }

 private:
  // The underlying timer's OnTimer.
  void Tick(TRefObject* Sender);
  // Drops one use; the last takes the event out of the list at Index and frees it.
  void DropUse(TMultiTimerEvent* Event, size_t Index);

  TRef<TCustomTimer> FTimer;
  std::vector<TMultiTimerEvent*> FEvents;
  uint32_t FScheduledDue = 0xFFFFFFFF;  // when the underlying timer ticks next
};

// Adds to the global multi-timer, which is made on first use.
TMultiTimerEvent* MultiTimerAdd(const TTimerEventMethod& Method, int32_t Interval, int32_t Param);
// The global multi-timer, nil before the first MultiTimerAdd.
TMultiTimer* GlobalMultiTimer();
// Frees the global multi-timer (every event must have been removed).
void FinalizeMultiTimer();
