#pragma once
// The synchronisation primitives: recursive locks, mutexes that report when their owner ended
// without releasing them, manual-reset events, an atomic counter, the process-wide registry of
// mutex locks that live until the process ends, and the milliseconds since start-up.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/RefObject.h"
#include "foundation/Tick.h"

// Time-outs are in milliseconds; a time-out above MaxTimedWait (InfiniteWait, -1) never ends.
constexpr uint32_t InfiniteWait = 0xFFFFFFFF;
constexpr uint32_t MaxTimedWait = 0x7FFFFFFE;

// A recursive mutex owned by one thread. When its owner thread ends while holding it, the
// next thread that takes it learns that it was abandoned (and holds it).
class TOSMutex;
enum class TWaitResult { Acquired, Abandoned, TimedOut, Failed };

// Mutex locks of the registry: created once, never closed while the process runs.
using TLockHandle = TOSMutex*;
struct TLockRec {
  TLockHandle Handle = nullptr;
};
// Registers a new lock and stores it in Lock. Meant for start-up.
void LockCreate(TLockHandle& Lock);
// Waits without limit; a lock whose owner ended is held as well. Any other failure is an
// assertion failure.
void LockEnter(TLockHandle Lock);
void LockLeave(TLockHandle Lock);
inline void LockRecInit(TLockRec& Rec) { LockCreate(Rec.Handle); }
inline void LockRecEnter(TLockRec& Rec) { LockEnter(Rec.Handle); }
inline void LockRecLeave(TLockRec& Rec) { LockLeave(Rec.Handle); }
// The registry's size: locks registered and slots (0, then 16, doubling).
int LockRegistryCount();
int LockRegistryCapacity();

// Milliseconds since start-up (the first use of the clock), in 32-bit arithmetic.
uint32_t MillisSinceStart();
// Processors this process may run on; at least 1. Read once.
int ProcessorCount();
// True on the process's main thread.
bool IsMainThread();
inline void SysSleep(uint32_t Ms) { SleepMs(Ms); }
// Interlocked compare-exchange of a pointer; returns the previous value of Target.
void* AtomicCmpXchgPtr(void*& Target, void* NewValue, void* Comparand);

// A recursive lock of one process; every Enter needs one Leave.
class TCriticalSection : public TRefObject {
 public:
  void Enter() { FLock.lock(); }
  // True when the caller now holds the lock (it may already have held it); never waits.
  bool TryEnter() { return FLock.try_lock(); }
  void Leave() { FLock.unlock(); }

 private:
  std::recursive_mutex FLock;
};

// Holds a lock with Enter and Leave (a critical section, a monitor) for a scope.
template <class TLock>
class TEnterGuard {
 public:
  explicit TEnterGuard(TLock& Lock) : FLock(Lock) { FLock.Enter(); }
  ~TEnterGuard() { FLock.Leave(); }
  TEnterGuard(const TEnterGuard&) = delete;
  TEnterGuard& operator=(const TEnterGuard&) = delete;

 private:
  TLock& FLock;
};

// A recursive lock on a mutex; a lock left by an ended owner is taken and remembered.
class TSafeCriticalSection : public TRefObject {
 public:
  TSafeCriticalSection();
  void Dispose() override;
  void Enter();
  void Leave();
  bool Abandoned() const { return FAbandoned.load(std::memory_order_relaxed); }

 private:
  TOSMutex* FMutex;
  std::atomic<bool> FAbandoned{false};
};

// A mutex that remembers abandonment: once its owner ended while holding it, every wait
// fails and reports it.
class TMutex : public TRefObject {
 public:
  TMutex();
  void Dispose() override;
  // True when the mutex is now held by the caller. Abandoned reports (also on later calls)
  // that an owner ended while holding it; such a wait leaves the mutex free and fails.
  bool WaitFor(uint32_t Timeout, bool& Abandoned);
  bool Enter();
  // Releases one hold; false when the caller does not hold the mutex.
  bool Release();

 private:
  TOSMutex* FMutex;
  std::atomic<bool> FAbandoned{false};
};

// The waitable flag behind events and monitors: manual reset stays set until reset, auto
// reset lets one waiter through and clears itself.
class TSignal {
 public:
  explicit TSignal(bool ManualReset) : FManualReset(ManualReset) {}
  void Set();
  void Reset();
  // True when the flag was set within Timeout.
  bool Wait(uint32_t Timeout);

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FSet = false;
  const bool FManualReset;
};

// A manual-reset event, not signalled at creation.
class TEvent : public TRefObject {
 public:
  bool SetEvent();
  bool ResetEvent();
  // True when the event is signalled within Timeout.
  bool WaitFor(uint32_t Timeout);

 private:
  TSignal FSignal{true};
};

// A counter with atomic increment.
class TInterlockedCounter : public TRefObject {
 public:
  explicit TInterlockedCounter(int32_t Initial = 0) : FValue(Initial) {}
  int32_t Increment() { return FValue.fetch_add(1, std::memory_order_acq_rel) + 1; }
  int32_t Value() const { return FValue.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> FValue;
};
