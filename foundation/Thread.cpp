/*
 * Runs Execute on a std::thread and tracks its life in FState, which moves from Starting to
 * Running to Ended under FStateLock. WaitFor sleeps on FStateChanged until ThreadProc has stored
 * the exit code and notified. Terminate only raises an atomic flag, so stopping depends on Execute
 * polling it. When Dispose cannot wait the thread out, FOrphaned hands the end of the object to
 * ThreadProc.
 */
#include "foundation/Thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "foundation/ExitGuard.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Swallowed.h"
#include "foundation/TextConv.h"

namespace {

// Priorities as nice values of the thread.
struct TPriorityNice {
  int Priority;
  int Nice;
};
const TPriorityNice PriorityNice[] = {
    {tpIdle, 19},     {tpLowest, 10}, {tpBelowNormal, 5},    {tpNormal, 0},
    {tpAboveNormal, -5}, {tpHighest, -10}, {tpTimeCritical, -20},
};

// Picks the table entry nearest to Priority; the strict comparison keeps the earlier entry on a
// tie. Priority 8 is 6 away from tpHighest and 7 from tpTimeCritical, so it gives nice -10.
int NiceOf(int Priority) {
  const TPriorityNice* Best = &PriorityNice[0];
  for (const TPriorityNice& P : PriorityNice)
    if (std::abs(P.Priority - Priority) < std::abs(Best->Priority - Priority)) Best = &P;
  return Best->Nice;
}

int PriorityOf(int Nice) {
  const TPriorityNice* Best = &PriorityNice[0];
  for (const TPriorityNice& P : PriorityNice)
    if (std::abs(P.Nice - Nice) < std::abs(Best->Nice - Nice)) Best = &P;
  return Best->Priority;
}

}  // namespace

void ReleaseSwallowing(TRefObject* Obj, const char* Where) noexcept {
  try {
    RefRelease(Obj);
  } catch (...) {
    ReportSwallowedException(Where);
  }
}

TThread::TThread(std::u16string Name) : FName(std::move(Name)) {}

void TThread::Dispose() {
  Terminate();
  // A thread that lets go of its own object cannot wait for itself.
  bool OwnThread;
  {
    std::lock_guard<std::mutex> G(FStateLock);
    OwnThread = Active() && FRunner == std::this_thread::get_id();
  }
  if (OwnThread || !WaitFor(StopTimeout)) {
    std::lock_guard<std::mutex> G(FStateLock);
    // Checked again because the thread may have ended since the wait timed out. ThreadProc sets
    // Ended and reads FOrphaned in one locked section, so either it sees the flag or this test
    // sees it ended.
    if (Active()) {
      FOrphaned = true;
      DeferTeardown();
      // Destroying a std::thread that is still joinable calls std::terminate, so the handle is let
      // go here; the join below then skips it.
      FHandle.detach();
    }
  }
  if (FOrphaned && !OwnThread)
    GetLog()->Log(u"Thread \"" + FName + u"\" did not stop within " + IntToStr(StopTimeout) +
                  u" ms; it is left to end on its own");
  if (FHandle.joinable()) FHandle.join();
  TRefObject::Dispose();
}

bool TThread::Start() {
  std::thread Previous;
  {
    std::lock_guard<std::mutex> G(FStateLock);
    if (Active()) return false;
    Previous = std::move(FHandle);
  }
  // The previous run has ended; only the tail of its thread procedure may still be running.
  if (Previous.joinable()) Previous.join();
  std::lock_guard<std::mutex> G(FStateLock);
  // The lock was free during the join, so another Start may have won meanwhile.
  if (Active()) return false;
  const TState Before = FState;
  FTerminated.store(false, std::memory_order_release);
  FState = TState::Starting;
  try {
    // The new thread first blocks on FStateLock, held here, so it turns Running only after FHandle
    // is set.
    FHandle = std::thread(&TThread::ThreadProc, this);
  } catch (const std::system_error&) {
    FState = Before;
    return false;
  }
  return true;
}

void TThread::ThreadProc(TThread* Self) {
  // A library's exit() on this thread ends the process at once instead of freeing what the
  // other threads use.
  ArmExitGuard();
  {
    std::lock_guard<std::mutex> G(Self->FStateLock);
    Self->FTid = gettid();
    Self->FRunner = std::this_thread::get_id();
    Self->FState = TState::Running;
    if (Self->FPriority != tpNormal) Self->ApplyPriority();
  }
  // The system keeps 15 bytes of a thread's name.
  std::string OsName = ToUtf8(Self->FName).substr(0, 15);
  if (!OsName.empty()) pthread_setname_np(pthread_self(), OsName.c_str());

  int32_t Code = 0;
  try {
    Self->Execute();
  } catch (...) {
    const std::string Where = "Thread \"" + ToUtf8(Self->FName) + "\"";
    ReportSwallowedException(Where.c_str());
    Code = 1;
  }

  bool Orphaned;
  {
    std::lock_guard<std::mutex> G(Self->FStateLock);
    Self->FExitCode = Code;
    // Cleared while the thread still exists, so no priority call can reach an id the system has
    // given to another thread.
    Self->FTid = 0;
    Self->FRunner = {};
    Self->FState = TState::Ended;
    Orphaned = Self->FOrphaned;
    Self->FStateChanged.notify_all();
  }
  // This may destroy Self, which is why the flag was copied and nothing below touches the object.
  if (Orphaned) ReleaseSwallowing(Self, "Thread teardown");
  DisarmExitGuard();
}

bool TThread::IsRunning() {
  std::lock_guard<std::mutex> G(FStateLock);
  return Active();
}

bool TThread::WaitFor(uint32_t Timeout) {
  std::unique_lock<std::mutex> L(FStateLock);
  const auto Done = [this] { return !Active(); };
  if (Timeout > MaxTimedWait) {
    FStateChanged.wait(L, Done);
    return true;
  }
  return FStateChanged.wait_for(L, std::chrono::milliseconds(Timeout), Done);
}

void TThread::Terminate() { FTerminated.store(true, std::memory_order_release); }

int32_t TThread::ExitCode() {
  std::lock_guard<std::mutex> G(FStateLock);
  return FExitCode;
}

bool TThread::ApplyPriority() {
  return FTid != 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(FTid), NiceOf(FPriority)) == 0;
}

int TThread::GetPriority() {
  std::lock_guard<std::mutex> G(FStateLock);
  if (FTid == 0) return FPriority;
  // -1 is a valid nice value, so only errno tells a failure from a result.
  errno = 0;
  const int Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(FTid));
  return errno == 0 ? PriorityOf(Nice) : FPriority;
}

bool TThread::SetPriority(int Priority) {
  std::lock_guard<std::mutex> G(FStateLock);
  FPriority = Priority;
  return FTid == 0 || ApplyPriority();
}
