/*
 * Objects handed over are queued under the monitor, and the worker loop in Run takes one entry per
 * turn. Each turn sweeps the wait list, then passes the entry to Dispatch, both outside the lock,
 * so a slow teardown does not hold up callers. Dispatch frees the entry or parks a monitor that
 * outlasted the timeout; later sweeps look only at its state and do not wait again.
 */
#include "appframe/KillThread.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/Swallowed.h"

namespace {

// Drops the reference; false when the teardown raised (the exception is reported).
bool FreeQuietly(TRefObject* Obj) {
  try {
    Obj->Free();
    return true;
  } catch (...) {
    ReportSwallowedException("Kill thread");
    return false;
  }
}

}  // namespace

TKillThread::TKillThread(uint32_t Timeout) : FTimeout(Timeout) {
  if (!Start([this] { Run(); })) GetLog()->Log(u"Kill thread: the worker could not start");
}

void TKillThread::Dispose() {
  if (!FWaitList.empty()) DebugOut(u"????????????? Kill Thread Free ", static_cast<int32_t>(FWaitList.size()));
  // A parked monitor's own worker holds it until its procedure returned, so letting go of it
  // here blocks nothing.
  for (TRefObject* Obj : FWaitList) FreeQuietly(Obj);
  FWaitList.clear();
  // Objects handed over once the worker had ended, or when it never ran.
  for (const TEntry& E : FQueue) FreeQuietly(E.Obj);
  FQueue.clear();
  TActiveMonitor::Dispose();
}

void TKillThread::KillMonitor(TRefObject* Obj) {
  if (!Obj) return;
  TMonitorGuard G(*this);
  FQueue.push_back({Obj, true});
  ++FPendingMonitors;
}

void TKillThread::KillObject(TRefObject* Obj) {
  if (!Obj) return;
  TMonitorGuard G(*this);
  FQueue.push_back({Obj, false});
}

int32_t TKillThread::PendingMonitors() {
  TMonitorGuard G(*this);
  return FPendingMonitors;
}

void TKillThread::Run() {
  for (;;) {
    // Reset on each turn: null is never queued, so a null Obj after the lock means the queue was
    // empty.
    TEntry Entry{nullptr, false};
    Enter();
    while (!Terminated() && FQueue.empty()) Wait();
    if (!FQueue.empty()) {
      Entry = FQueue.front();
      FQueue.pop_front();
      if (Entry.IsMonitor) --FPendingMonitors;
    }
    // After Terminate the loop still takes one entry per turn: three queued entries mean three
    // more dispatches, then a fourth turn that finds the queue empty, sweeps once more and
    // returns.
    const bool Last = !Entry.Obj && Terminated();
    Leave();
    SweepWaitList();
    if (Entry.Obj) Dispatch(Entry);
    if (Last) return;
  }
}

void TKillThread::SweepWaitList() {
  const size_t Before = FWaitList.size();
  auto Stopped = [](TRefObject* Obj) {
    auto* M = dynamic_cast<TActiveMonitor*>(Obj);
    if (M && M->State() == asRunning) return false;
    // The entry leaves the list even when its teardown raised, so it is not freed a second time.
    FreeQuietly(Obj);
    return true;
  };
  FWaitList.erase(std::remove_if(FWaitList.begin(), FWaitList.end(), Stopped), FWaitList.end());
  if (FWaitList.size() != Before) DebugOut(u"WaitList.Count ", static_cast<int32_t>(FWaitList.size()));
}

void TKillThread::Dispatch(const TEntry& Entry) {
  if (Entry.IsMonitor) {
    if (auto* M = dynamic_cast<TActiveMonitor*>(Entry.Obj)) {
      // Stays true when WaitFor raises: the monitor is then released, not parked.
      bool Stopped = true;
      try {
        Stopped = M->WaitFor(FTimeout);
      } catch (...) {
        ReportSwallowedException("Kill thread: waiting for a monitor");
      }
      if (!Stopped) {
        FWaitList.push_back(M);
        return;
      }
    }
    FreeQuietly(Entry.Obj);
    return;
  }
  if (!FreeQuietly(Entry.Obj)) DebugOut(u"Kill Item Exception at xqVykThreads.TKillThread.Thread");
}
