/*
 * Maps show-state indices to show commands and holds the process's one backend pointer, which is
 * atomic so that threads can read it without a lock.
 */
#include "appframe/wnd/WndAPI.h"

#include <atomic>

namespace {
// Show-state index -> show command.
constexpr int32_t ShowStateCommands[ShowStateCount] = {
    scHide,             // 0
    scMaximize,         // 1
    scMinimize,         // 2
    scRestore,          // 3
    scShow,             // 4
    scShowDefault,      // 5
    scMaximize,         // 6 show maximized
    scShowMinimized,    // 7
    scShowMinNoActive,  // 8
    scShowNA,           // 9
    scShowNoActivate,   // 10
    scShowNormal,       // 11
};

std::atomic<TWndAPI*> CurrentWndAPI{nullptr};
}  // namespace

int32_t ShowCommandOfState(int32_t Index) {
  return Index >= 0 && Index < ShowStateCount ? ShowStateCommands[Index] : -1;
}

TWndAPI* WndAPI() { return CurrentWndAPI.load(std::memory_order_acquire); }

void SetWndAPI(TWndAPI* Backend) {
  // The new backend is in place before the old one is freed. Installing the same one again frees
  // nothing.
  TWndAPI* Old = CurrentWndAPI.exchange(Backend, std::memory_order_acq_rel);
  if (Old && Old != Backend) Old->Free();
}
