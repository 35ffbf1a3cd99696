#pragma once
// TKillThread: deferred destruction. Objects whose teardown could block the GUI thread
// (worker monitors that must stop first, owners of such) are handed to it; its worker frees
// them on its own thread, in order. A worker monitor is waited for up to Timeout ms; one
// that has not stopped by then is parked on a wait list and freed by a later sweep, once it
// has stopped (sweeps run whenever a new object arrives). Freeing an object raising does not
// stop the worker. An owner stops the kill thread with Terminate before letting go of it:
// the worker holds its own reference until it has freed everything queued.
#include <cstdint>
#include <deque>
#include <vector>

#include "foundation/Monitor.h"

class TKillThread final : public TActiveMonitor {
 public:
  // Starts the worker. The engine waits 1000 ms for each monitor.
  explicit TKillThread(uint32_t Timeout);
  // Writes "????????????? Kill Thread Free <n>" to the debugger output when monitors are
  // still parked, and lets go of them (each goes once its own worker has ended).
  void Dispose() override;

  // Any thread; the kill thread takes over the caller's reference. Obj is normally a worker
  // monitor already told to terminate: the kill thread only waits for it.
  void KillMonitor(TRefObject* Obj);
  // Any thread; the kill thread takes over the caller's reference and frees it.
  void KillObject(TRefObject* Obj);

  // Monitors handed over and not yet taken by the worker.
  int32_t PendingMonitors();
  uint32_t Timeout() const { return FTimeout; }

 private:
  struct TEntry {
    TRefObject* Obj;
    bool IsMonitor;
  };
  // The worker procedure.
  void Run();
  // Frees the parked monitors that have stopped.
  void SweepWaitList();
  // Waits for a monitor, then frees it or parks it; frees anything else.
  void Dispatch(const TEntry& Entry);

  std::deque<TEntry> FQueue;       // guarded by the monitor
  int32_t FPendingMonitors = 0;    // guarded by the monitor
  std::vector<TRefObject*> FWaitList;  // the worker's, and Dispose's once it ended
  const uint32_t FTimeout;
};
