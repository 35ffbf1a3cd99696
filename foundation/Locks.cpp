/*
 * Builds the locks and events on pthread mutexes and condition variables. The registry locks,
 * TSafeCriticalSection and TMutex all go through TOSMutex, whose Wait turns pthread results into a
 * TWaitResult, and they differ in how they treat abandonment: the first two keep the hold, while
 * TMutex gives it back and refuses later waits. Events rest on TSignal, a flag guarded by a mutex
 * and announced through a condition variable. The registry only records its locks and grows under
 * a mutex of its own.
 */
#include "foundation/Locks.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

#include "foundation/Assert.h"

namespace {
pid_t ThisThreadId() {
  // Cached per thread, which spares a system call on each wait and release.
  thread_local const pid_t Id = gettid();
  return Id;
}
}  // namespace

// A robust recursive pthread mutex: when its owner thread ends holding it, the kernel hands
// it to the next waiter with EOWNERDEAD, which is the abandonment the callers rely on. The
// owner is kept as well, so that a release by any other thread fails without touching it.
class TOSMutex {
 public:
  TOSMutex() {
    pthread_mutexattr_t A;
    pthread_mutexattr_init(&A);
    pthread_mutexattr_settype(&A, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&A, PTHREAD_MUTEX_ROBUST);
    const int Rc = pthread_mutex_init(&FMutex, &A);
    pthread_mutexattr_destroy(&A);
    if (Rc != 0) RaiseOSError(Rc);
  }
  ~TOSMutex() { pthread_mutex_destroy(&FMutex); }
  TOSMutex(const TOSMutex&) = delete;
  TOSMutex& operator=(const TOSMutex&) = delete;

  // A thread that already holds the mutex gets it again at once, whatever the time-out; each
  // success needs its own Release.
  TWaitResult Wait(uint32_t Timeout) {
    int Rc;
    if (Timeout == 0) {
      Rc = pthread_mutex_trylock(&FMutex);
    } else if (Timeout > MaxTimedWait) {
      Rc = pthread_mutex_lock(&FMutex);
    } else {
      // Mutex waits take a wall-clock deadline.
      timespec Deadline{};
      clock_gettime(CLOCK_REALTIME, &Deadline);
      Deadline.tv_sec += Timeout / 1000;
      Deadline.tv_nsec += static_cast<long>(Timeout % 1000) * 1000000L;
      // Carries into the seconds, as a timespec needs nanoseconds below one billion: 1500 ms added
      // at .7 s gives 1,200,000,000 ns, which becomes one more second and 200,000,000 ns.
      if (Deadline.tv_nsec >= 1000000000L) {
        Deadline.tv_nsec -= 1000000000L;
        ++Deadline.tv_sec;
      }
      Rc = pthread_mutex_timedlock(&FMutex, &Deadline);
    }
    switch (Rc) {
      case 0:
        // A different owner means this is a first hold and not a nested one, so counting restarts.
        if (FOwner.load(std::memory_order_relaxed) != ThisThreadId()) {
          FOwner.store(ThisThreadId(), std::memory_order_relaxed);
          FDepth = 0;
        }
        ++FDepth;
        return TWaitResult::Acquired;
      case EOWNERDEAD:
        // Without this call the next unlock would make the mutex permanently unusable. The ended
        // owner's depth is discarded too, since the new holder has exactly one hold.
        pthread_mutex_consistent(&FMutex);
        FOwner.store(ThisThreadId(), std::memory_order_relaxed);
        FDepth = 1;
        return TWaitResult::Abandoned;
      case EBUSY:
      case ETIMEDOUT:
        return TWaitResult::TimedOut;
      default:
        return TWaitResult::Failed;
    }
  }

  // False when the calling thread does not hold the mutex.
  bool Release() {
    // A relaxed read is enough: only the calling thread ever stores its own id, so a stale value
    // of another thread cannot match it.
    if (FOwner.load(std::memory_order_relaxed) != ThisThreadId()) return false;
    // The owner is cleared before the unlock, because afterwards another thread may already have
    // entered its own id.
    if (--FDepth == 0) FOwner.store(0, std::memory_order_relaxed);
    return pthread_mutex_unlock(&FMutex) == 0;
  }

 private:
  pthread_mutex_t FMutex;
  std::atomic<pid_t> FOwner{0};  // written only by the holder
  int FDepth = 0;                // holds of the owner
};

namespace {

struct TLockRegistry {
  std::mutex Lock;
  std::vector<TOSMutex*> Slots;  // its size is the capacity
  int Count = 0;
};

TLockRegistry& Registry() {
  // Never destroyed: registered locks live as long as the process.
  static TLockRegistry* R = new TLockRegistry;
  return *R;
}

struct TStartTime {
  std::chrono::steady_clock::time_point At = std::chrono::steady_clock::now();
};

}  // namespace

void LockCreate(TLockHandle& Lock) {
  TLockRegistry& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  if (R.Count >= static_cast<int>(R.Slots.size())) {
    // Room is made before the lock is created, so a failed resize leaves Lock and the count as
    // they were.
    R.Slots.resize(R.Slots.empty() ? 16 : R.Slots.size() * 2, nullptr);
    VYK_ASSERT(static_cast<int>(R.Slots.size()) > R.Count, "");
  }
  Lock = new TOSMutex;
  R.Slots[R.Count++] = Lock;
}

void LockEnter(TLockHandle Lock) {
  // An abandoned lock counts as entered, so the caller still owes a LockLeave.
  const TWaitResult W = Lock->Wait(InfiniteWait);
  VYK_ASSERT(W == TWaitResult::Acquired || W == TWaitResult::Abandoned, "");
}

void LockLeave(TLockHandle Lock) { Lock->Release(); }

int LockRegistryCount() {
  TLockRegistry& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  return R.Count;
}

int LockRegistryCapacity() {
  TLockRegistry& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  return static_cast<int>(R.Slots.size());
}

uint32_t MillisSinceStart() {
  static const TStartTime Start;
  const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start.At);
  // The cut to 32 bits makes the value wrap to 0 after about 49.7 days; compare times by unsigned
  // difference.
  return static_cast<uint32_t>(Ms.count());
}

int ProcessorCount() {
  static const int Count = [] {
    cpu_set_t Set;
    CPU_ZERO(&Set);
    int N = 0;
    // The affinity mask counts just the processors allowed to this process; the number online
    // serves when the mask cannot be read.
    if (sched_getaffinity(0, sizeof Set, &Set) == 0) N = CPU_COUNT(&Set);
    if (N < 1) N = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    return N < 1 ? 1 : N;
  }();
  return Count;
}

// On Linux the main thread's id equals the process id.
bool IsMainThread() { return gettid() == getpid(); }

void* AtomicCmpXchgPtr(void*& Target, void* NewValue, void* Comparand) {
  std::atomic_ref<void*> T(Target);
  // On failure the exchange writes the value it found into Comparand; on success Comparand already
  // equals the old value. Either way it holds the previous one.
  T.compare_exchange_strong(Comparand, NewValue, std::memory_order_acq_rel);
  return Comparand;
}

TSafeCriticalSection::TSafeCriticalSection() : FMutex(new TOSMutex) {}

void TSafeCriticalSection::Dispose() {
  delete FMutex;
  FMutex = nullptr;
  TRefObject::Dispose();
}

void TSafeCriticalSection::Enter() {
  const TWaitResult W = FMutex->Wait(InfiniteWait);
  if (W == TWaitResult::Abandoned) FAbandoned.store(true, std::memory_order_relaxed);
  else if (W != TWaitResult::Acquired) VYK_FAIL("Error: TSafeCriticalSection.Enter");
}

void TSafeCriticalSection::Leave() { FMutex->Release(); }

TMutex::TMutex() : FMutex(new TOSMutex) {}

void TMutex::Dispose() {
  delete FMutex;
  FMutex = nullptr;
  TRefObject::Dispose();
}

bool TMutex::WaitFor(uint32_t Timeout, bool& Abandoned) {
  Abandoned = FAbandoned.load(std::memory_order_acquire);
  if (Abandoned) return false;
  const TWaitResult W = FMutex->Wait(Timeout);
  if (W == TWaitResult::Abandoned) {
    FAbandoned.store(true, std::memory_order_release);
    Abandoned = true;
    // False tells the caller it holds nothing, so the hold just obtained is given back.
    FMutex->Release();
    return false;
  }
  return W == TWaitResult::Acquired;
}

bool TMutex::Enter() {
  bool Abandoned;
  return WaitFor(InfiniteWait, Abandoned);
}

bool TMutex::Release() { return FMutex->Release(); }

void TSignal::Set() {
  {
    // Changing the flag under the lock keeps a waiter from missing it between its test and its
    // sleep.
    std::lock_guard<std::mutex> G(FLock);
    FSet = true;
  }
  if (FManualReset) FChanged.notify_all();
  else FChanged.notify_one();
}

void TSignal::Reset() {
  std::lock_guard<std::mutex> G(FLock);
  FSet = false;
}

bool TSignal::Wait(uint32_t Timeout) {
  std::unique_lock<std::mutex> L(FLock);
  const auto IsSet = [this] { return FSet; };
  // The predicate covers spurious wake-ups and a flag set before the wait began; a time-out of 0
  // merely tests it.
  if (Timeout > MaxTimedWait) FChanged.wait(L, IsSet);
  else if (!FChanged.wait_for(L, std::chrono::milliseconds(Timeout), IsSet)) return false;
  // Still under the lock, so one Set of an auto-reset signal lets a single waiter through.
  if (!FManualReset) FSet = false;
  return true;
}

bool TEvent::SetEvent() {
  FSignal.Set();
  return true;
}

bool TEvent::ResetEvent() {
  FSignal.Reset();
  return true;
}

bool TEvent::WaitFor(uint32_t Timeout) { return FSignal.Wait(Timeout); }
