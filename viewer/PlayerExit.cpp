#include "viewer/PlayerExit.h"

#include <atomic>

namespace {
// Atomic: the terminate handler may set it from whichever thread ended the program.
std::atomic<int> GPlayerExitStatusValue{pesOk};
}  // namespace

void SetPlayerExitStatus(TPlayerExitStatus Status) { GPlayerExitStatusValue.store(Status); }

TPlayerExitStatus PlayerExitStatus() { return static_cast<TPlayerExitStatus>(GPlayerExitStatusValue.load()); }
