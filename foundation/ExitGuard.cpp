#include "foundation/ExitGuard.h"

#include <unistd.h>

#include <atomic>

#include "foundation/Log.h"

namespace {
namespace exitguard_impl {

std::atomic<int> ExitCallStatus{1};

// Destroyed when its thread ends or calls exit(); only the latter finds it armed. Its
// destructor runs before any object of static storage duration is destroyed.
struct TExitGuard {
  bool Armed = false;
  ~TExitGuard() {
    if (!Armed) return;
    try {
      GetLog()->Log(u"exit() was called while the program runs: it ends at once");
    } catch (...) {
    }
    _exit(ExitCallStatus.load());
  }
};

thread_local TExitGuard ThreadExitGuard;

}  // namespace exitguard_impl
}  // namespace

void ArmExitGuard() { exitguard_impl::ThreadExitGuard.Armed = true; }

void DisarmExitGuard() { exitguard_impl::ThreadExitGuard.Armed = false; }

void SetExitCallStatus(int Status) { exitguard_impl::ExitCallStatus.store(Status); }
