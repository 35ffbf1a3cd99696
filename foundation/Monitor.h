#pragma once
// The worker pattern. TMonitor: a recursive lock whose Wait returns once another thread has
// entered it. TActiveMonitor: a monitor that runs one procedure on a worker thread of its
// own. TPostBox: a monitor-guarded mailbox whose delivery descendants give.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "foundation/Locks.h"
#include "foundation/RefObject.h"
#include "foundation/Thread.h"

// A recursive lock with a wait for another thread's entry.
class TMonitor : public TRefObject {
 public:
  virtual void Enter();
  // Called by a thread that has not entered the monitor: the assertion "TMonitor.Leave: the
  // calling thread has not entered the monitor", and the monitor stays as it was.
  void Leave();
  // Inside the monitor: lets go of it completely, returns after another thread entered it,
  // and holds it again at the same depth. Callers re-test their condition in a loop. Outside
  // it: the assertion "TMonitor.Wait: the calling thread has not entered the monitor".
  void Wait();
  // Inside the monitor: lets go of it completely for Ms milliseconds (outside it: the
  // assertion "TMonitor.SleepUnlocked: ...").
  void SleepUnlocked(uint32_t Ms);
  // The calling thread has entered the monitor.
  bool EnteredByCaller() const;

 private:
  // Asserts that the calling thread holds the monitor; Where names the call.
  void CheckEntered(const char* Where) const;

  TSignal FEvent{false};  // set by every entry
  std::recursive_mutex FStateLock;
  std::mutex FWaitLock;   // one waiter at a time waits on FEvent
  int32_t FLockCount = 0;
  std::atomic<std::thread::id> FOwner{};  // the thread holding the monitor, none: id()
};

// Holds a monitor for the enclosing scope.
using TMonitorGuard = TEnterGuard<TMonitor>;

class TActiveThread;

// Worker states of an active monitor.
enum : uint8_t { asIdle = 0, asRunning = 2, asFinished = 3 };

// A monitor that owns one worker thread, named "ActiveThread:<class>", running a procedure
// of its choosing. The worker holds a reference to the monitor while it runs, so the monitor
// is torn down only after its procedure returned.
class TActiveMonitor : public TMonitor {
 public:
  using TProc = std::function<void()>;

  // Starts the worker running Proc; false when a worker exists or cannot be started.
  bool Start(TProc Proc);
  // Asks the procedure to return: sets Terminated inside the monitor. A started worker counts
  // as ending from then until its thread object is gone (EndingActiveThreadCount).
  virtual void Terminate();
  // The stop request the procedure polls.
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  uint8_t State() const { return FState.load(std::memory_order_acquire); }
  // Waits while the procedure runs.
  void WaitWhileRunning();
  // True when the procedure is not running within Timeout (InfiniteWait: waits for it). A
  // finite wait sleeps its remaining time in one go, releasing the monitor meanwhile; it
  // takes the time from the finite waits' clock (SetFiniteWaitClock).
  bool WaitFor(uint32_t Timeout);
  void Dispose() override;
  // The worker's thread while the monitor has one (from Start until Dispose), else nil: its
  // owner may change the thread's priority through it.
  TThread* WorkerThread();

 private:
  friend class TActiveThread;
  TActiveThread* FThread = nullptr;
  std::atomic<uint8_t> FState{asIdle};
  std::atomic<bool> FTerminated{false};
};

// The millisecond clock finite waits (TActiveMonitor::WaitFor) measure their time by:
// MillisSinceStart, unless a test installs another (nil puts it back); returns the one it
// replaces. A test aid: a clock the test moves lets a wait's time be up only once what the
// test waits for has happened. Install it while no finite wait runs.
using TWaitClock = uint32_t (*)();
TWaitClock SetFiniteWaitClock(TWaitClock Clock);

// The worker thread of an active monitor.
class TActiveThread : public TThread {
 public:
  TActiveThread(std::u16string Name, TActiveMonitor::TProc Proc);
  // Binds Thread to Monitor (taking a reference to it) and starts it; false, unbound, when
  // Thread has no procedure or does not start.
  static bool Attach(TActiveThread* Thread, TActiveMonitor* Monitor);

 protected:
  ~TActiveThread() override;
  void Execute() override;

 private:
  friend class TActiveMonitor;
  TActiveMonitor* FMonitor = nullptr;
  TActiveMonitor::TProc FProc;
  // Its monitor was asked to terminate: counted among the ending workers.
  std::atomic<bool> FEnding{false};
};

// A mailbox guarded by its monitor. Posted data passes to the box: data that is refused is
// released at once.
class TPostBox : public TMonitor {
 public:
  // True when the box is open and Accept took the message; otherwise Data (may be null) is
  // released.
  bool Post(int32_t Msg, TRefObject* Data);
  // Closes the box once: later posts are refused; DoClose runs on the first call.
  void Close();
  bool Closed();
  // Synchronous delivery.
  virtual bool Send(int32_t Msg, TRefObject* Data) = 0;

 protected:
  // Takes a posted message and, when it returns true, Data's reference.
  virtual bool Accept(int32_t Msg, TRefObject* Data) = 0;
  virtual void DoClose() {}

 private:
  bool FClosed = false;
};

// Active monitors that started a worker and are not yet torn down.
int32_t ActiveThreadCount();
// Waits up to Timeout ms, in 10 ms steps, for every such monitor to go; returns how many
// remain.
int32_t WaitActiveThreads(uint32_t Timeout);
// Workers whose monitor was asked to terminate and whose thread object is not yet gone. Such a
// worker ends on its own time, and what its procedure and its monitor hold (a decoder, its
// file) goes with it: at 0 nothing of a stopped worker is alive any more.
int32_t EndingActiveThreadCount();
