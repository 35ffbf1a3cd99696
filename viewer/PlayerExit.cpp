#include "viewer/PlayerExit.h"

#include <atomic>

#include "appframe/PlatformApplication.h"

namespace {
// Atomic: the terminate handler may read it on whichever thread ended the program.
std::atomic<int> GPlayerExitStatusValue{pesOk};
}  // namespace

void SetPlayerExitStatus(TPlayerExitStatus Status) {
  GPlayerExitStatusValue.store(Status);
  // An application whose shutdown overruns ends the process itself, with this status too.
  ProcessExitCode.store(Status);
}

TPlayerExitStatus PlayerExitStatus() { return static_cast<TPlayerExitStatus>(GPlayerExitStatusValue.load()); }
