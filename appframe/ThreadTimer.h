#pragma once
// TThreadTimer: the timer the factory makes. A small worker thread (TTimeMonitor) waits out
// the interval and posts one tick at a time into the application's queue, so OnTimer runs on
// the GUI thread and a slow handler never lets ticks pile up: a new tick is posted only
// after the last one was handled, or when it has waited more than 1000 ms (it was lost).
// A queued tick holds the worker, not the timer: a timer let go while a tick waits stops at
// once and the tick then finds nobody. Create, change and release thread timers on the GUI
// thread.
#include <cstdint>

#include "appframe/PostEventList.h"
#include "appframe/Timer.h"
#include "foundation/Monitor.h"

// The worker of a thread timer. Its fields are read and written under its monitor.
class TTimeMonitor : public TActiveMonitor {
 public:
  TTimeMonitor(TPostEventListEx* App, int32_t EventId);
  // The worker procedure: waits on Wake up to the interval; a full interval without a
  // change posts a tick, a change restarts the wait.
  void Run();

  TRef<TEvent> Wake = MakeRef<TEvent>();
  TPostEventListEx* App;  // the queue ticks go to; nil once stopped
  const int32_t EventId;
  bool Posted = false;    // a tick waits in the queue
  uint32_t PostTick = 0;  // when it was posted
  bool Active = false;
  int32_t ActiveInterval = 0;

 private:
  // Posts a tick unless one waits (under the monitor).
  void PostTickLocked();
};

class TThreadTimer : public TCustomTimer {
 public:
  // How long a posted tick may wait before it counts as lost.
  static constexpr int32_t StaleTickMs = 1000;

  // Ticks are event EventId on App (-1: an id allocated here); event StopEventId (-1: none)
  // detaches the timer. The factory passes (Application(), 0, -1): event 0, which the
  // application dispatches when its loop has ended, stops every factory-made timer. App
  // must not be nil, and must outlive the timer's attachment.
  TThreadTimer(TPostEventListEx* App, int32_t StopEventId, int32_t EventId);
  // Detaches, then disables.
  void Dispose() override;

  // Stops the worker (waiting until its procedure ended) and removes the handlers; the
  // timer then ignores every change. Later calls do nothing.
  void Detach();
  bool Attached() const { return FApp != nullptr; }
  bool HasWorker() const { return static_cast<bool>(FWorker); }
  int32_t EventId() const { return FEventId; }

 protected:
  // Starts, re-times or parks the worker.
  void Changed() override;

 private:
  void TickHandler(TCustomEventList* Sender, int32_t Id, TRefObject* Param);

  TPostEventListEx* FApp;
  TRef<TTimeMonitor> FWorker;
  int32_t FEventId;
  const int32_t FStopEventId;
  bool FOwnsEventId = false;
};
