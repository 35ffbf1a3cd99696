#include "foundation/Monitor.h"

#include "foundation/Assert.h"
#include "foundation/Tick.h"

namespace {

std::atomic<int32_t> ActiveThreads{0};
std::atomic<int32_t> EndingThreads{0};
std::atomic<TWaitClock> FiniteWaitClock{nullptr};

uint32_t FiniteWaitNow() {
  const TWaitClock Clock = FiniteWaitClock.load(std::memory_order_acquire);
  return Clock ? Clock() : MillisSinceStart();
}

}  // namespace

void TMonitor::Enter() {
  FStateLock.lock();
  // The lock itself stays entered once, however deep the monitor is entered.
  if (++FLockCount > 1) FStateLock.unlock();
  else FOwner.store(std::this_thread::get_id(), std::memory_order_release);
  FEvent.Set();
}

bool TMonitor::EnteredByCaller() const {
  return FOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void TMonitor::CheckEntered(const char* Where) const {
  // Another thread's lock or depth is never touched: the monitor stays usable.
  if (!EnteredByCaller()) AssertFail(std::string(Where) + ": the calling thread has not entered the monitor", __FILE__, __LINE__);
}

void TMonitor::Leave() {
  CheckEntered("TMonitor.Leave");
  if (--FLockCount == 0) {
    FOwner.store(std::thread::id(), std::memory_order_release);
    FStateLock.unlock();
  }
}

void TMonitor::Wait() {
  CheckEntered("TMonitor.Wait");
  FWaitLock.lock();
  FEvent.Reset();
  const int32_t Depth = FLockCount;
  FLockCount = 0;
  FOwner.store(std::thread::id(), std::memory_order_release);
  FStateLock.unlock();
  SleepMs(0);
  FEvent.Wait(InfiniteWait);
  FWaitLock.unlock();
  FStateLock.lock();
  FLockCount = Depth;
  FOwner.store(std::this_thread::get_id(), std::memory_order_release);
  // The waiter's own return counts as an entry for any later waiter.
  FEvent.Set();
}

void TMonitor::SleepUnlocked(uint32_t Ms) {
  CheckEntered("TMonitor.SleepUnlocked");
  const int32_t Depth = FLockCount;
  FLockCount = 0;
  FOwner.store(std::thread::id(), std::memory_order_release);
  FStateLock.unlock();
  SleepMs(Ms);
  FStateLock.lock();
  FLockCount = Depth;
  FOwner.store(std::this_thread::get_id(), std::memory_order_release);
  FEvent.Set();
}

bool TActiveMonitor::Start(TProc Proc) {
  VYK_ASSERT(static_cast<bool>(Proc), "");
  TMonitorGuard G(*this);
  if (FThread) return false;
  const uint8_t Before = FState.load(std::memory_order_relaxed);
  FState.store(asRunning, std::memory_order_release);
  auto* Thread = new TActiveThread(u"ActiveThread:" + ClassName(), std::move(Proc));
  if (TActiveThread::Attach(Thread, this)) {
    ActiveThreads.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }
  Thread->Free();
  // No worker will ever run: waits for it must not wait.
  FState.store(Before, std::memory_order_release);
  return false;
}

void TActiveMonitor::Terminate() {
  TMonitorGuard G(*this);
  FTerminated.store(true, std::memory_order_release);
  if (FThread && !FThread->FEnding.exchange(true, std::memory_order_acq_rel))
    EndingThreads.fetch_add(1, std::memory_order_acq_rel);
}

void TActiveMonitor::WaitWhileRunning() {
  TMonitorGuard G(*this);
  while (State() == asRunning) Wait();
}

bool TActiveMonitor::WaitFor(uint32_t Timeout) {
  if (Timeout > MaxTimedWait) {
    WaitWhileRunning();
    return true;
  }
  TMonitorGuard G(*this);
  const uint32_t Started = FiniteWaitNow();
  for (;;) {
    const uint32_t Elapsed = FiniteWaitNow() - Started;
    if (Elapsed >= Timeout || State() != asRunning) break;
    SleepUnlocked(Timeout - Elapsed);
  }
  return State() != asRunning;
}

void TActiveMonitor::Dispose() {
  if (TActiveThread* Thread = FThread) {
    VYK_ASSERT(Thread->FMonitor == nullptr, "");
    FThread = nullptr;
    // Waits for the thread's end; on the worker itself (it let go of the last reference) the
    // thread object goes when its thread has ended.
    Thread->Free();
    ActiveThreads.fetch_sub(1, std::memory_order_acq_rel);
  }
  TMonitor::Dispose();
}

TThread* TActiveMonitor::WorkerThread() {
  TMonitorGuard G(*this);
  return FThread;
}

TActiveThread::TActiveThread(std::u16string Name, TActiveMonitor::TProc Proc)
    : TThread(std::move(Name)), FProc(std::move(Proc)) {}

TActiveThread::~TActiveThread() {
  // Gone after its monitor: the monitor's teardown frees this object, or this object's thread
  // does once it has ended. What the procedure holds goes before it counts as ended.
  FProc = nullptr;
  if (FEnding.load(std::memory_order_acquire)) EndingThreads.fetch_sub(1, std::memory_order_acq_rel);
}

bool TActiveThread::Attach(TActiveThread* Thread, TActiveMonitor* Monitor) {
  VYK_ASSERT(Thread != nullptr, "");
  VYK_ASSERT(Monitor != nullptr, "");
  VYK_ASSERT(Monitor->RefCount() >= 1, "");
  if (!Thread->FProc) return false;
  Thread->FMonitor = Monitor;
  RefAddRef(Monitor);
  Monitor->FThread = Thread;
  if (Thread->Start()) return true;
  Monitor->FThread = nullptr;
  Thread->FMonitor = nullptr;
  RefRelease(Monitor);
  return false;
}

void TActiveThread::Execute() {
  TActiveMonitor* Monitor = FMonitor;
  if (!Monitor) return;
  // The monitor learns of the end also when the procedure raised; the exception then goes
  // on to the thread's own report.
  struct TFinish {
    TActiveThread* Self;
    TActiveMonitor* Monitor;
    ~TFinish() {
      Monitor->Enter();
      Monitor->FState.store(asFinished, std::memory_order_release);
      Self->FMonitor = nullptr;
      Monitor->Leave();
      ReleaseSwallowing(Monitor, "Active monitor teardown");
    }
  } Finish{this, Monitor};
  FProc();
}

bool TPostBox::Post(int32_t Msg, TRefObject* Data) {
  bool Accepted = false;
  try {
    TMonitorGuard G(*this);
    Accepted = !FClosed && Accept(Msg, Data);
  } catch (...) {
    if (Data) RefRelease(Data);
    throw;
  }
  if (!Accepted && Data) RefRelease(Data);
  return Accepted;
}

void TPostBox::Close() {
  TMonitorGuard G(*this);
  if (FClosed) return;
  FClosed = true;
  DoClose();
}

bool TPostBox::Closed() {
  TMonitorGuard G(*this);
  return FClosed;
}

int32_t ActiveThreadCount() { return ActiveThreads.load(std::memory_order_acquire); }

int32_t EndingActiveThreadCount() { return EndingThreads.load(std::memory_order_acquire); }

TWaitClock SetFiniteWaitClock(TWaitClock Clock) { return FiniteWaitClock.exchange(Clock, std::memory_order_acq_rel); }

int32_t WaitActiveThreads(uint32_t Timeout) {
  const uint32_t Started = MillisSinceStart();
  while (ActiveThreadCount() > 0) {
    SleepMs(10);
    if (MillisSinceStart() - Started >= Timeout) break;
  }
  return ActiveThreadCount();
}
