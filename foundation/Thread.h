#pragma once
// TThread: a thread run by the program. Descendants put the work in Execute and poll
// Terminated. An exception that escapes Execute is reported to the log and ends the thread
// with exit code 1; it never ends the process. A descendant whose Dispose releases what
// Execute uses stops the thread first (Terminate, then WaitFor), since the base class only
// waits for it after the descendants' Dispose ran.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/Exceptions.h"
#include "foundation/Locks.h"
#include "foundation/RefObject.h"

// Failures of the program's threads; created without a message each carries
// "Ostrel Exception: \"<class name>\"".
class EThreadError : public TCommonException {
 public:
  using TCommonException::TCommonException;
};
// A thread could not take the ownership that tells other threads it runs.
class EMutexTakeOwnershipError : public EThreadError {
 public:
  using EThreadError::EThreadError;
};

// Thread priorities, from idle to time-critical.
enum : int {
  tpIdle = -15,
  tpLowest = -2,
  tpBelowNormal = -1,
  tpNormal = 0,
  tpAboveNormal = 1,
  tpHighest = 2,
  tpTimeCritical = 15,
};

// Drops one reference to Obj (not nil) where no exception may travel further, as at a
// thread's end: a failing teardown is reported as swallowed, under Where.
void ReleaseSwallowing(TRefObject* Obj, const char* Where) noexcept;

class TThread : public TRefObject {
 public:
  // How long teardown waits for the thread to end on its own.
  static constexpr uint32_t StopTimeout = 3000;

  explicit TThread(std::u16string Name = {});
  // Terminates and waits up to StopTimeout for the thread. A thread still running then is
  // reported to the log and left to end on its own: the object stays alive until it has.
  void Dispose() override;

  // Starts the thread (again, once it ended); false while it runs or when it cannot start.
  bool Start();
  // True from Start until Execute has returned.
  bool IsRunning();
  // True when the thread has ended (or was never started) within Timeout.
  bool WaitFor(uint32_t Timeout = InfiniteWait);
  // Asks Execute to return: sets Terminated.
  virtual void Terminate();
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  // 0 when Execute returned, 1 when an exception ended it.
  int32_t ExitCode();
  const std::u16string& Name() const { return FName; }

  // The thread's scheduling priority (tpIdle .. tpTimeCritical). Setting it before the
  // thread runs applies it when it starts; false when the system refuses.
  int GetPriority();
  bool SetPriority(int Priority);

 protected:
  virtual void Execute() = 0;

 private:
  enum class TState { Idle, Starting, Running, Ended };
  static void ThreadProc(TThread* Self);
  bool Active() const { return FState == TState::Starting || FState == TState::Running; }
  bool ApplyPriority();

  const std::u16string FName;
  std::atomic<bool> FTerminated{false};
  std::mutex FStateLock;
  std::condition_variable FStateChanged;
  TState FState = TState::Idle;
  bool FOrphaned = false;  // teardown gave up waiting; the thread ends the object
  int32_t FExitCode = 0;
  int FPriority = tpNormal;
  pid_t FTid = 0;
  std::thread::id FRunner;  // the running thread, set by the thread itself
  std::thread FHandle;
};
