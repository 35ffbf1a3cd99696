#include "appframe/LoadThrottle.h"

#include <atomic>

#include "foundation/Assert.h"
#include "foundation/Tick.h"

namespace {

constexpr int64_t YieldInterval = 6;  // ms of work between two yields

std::atomic<uint8_t> CurrentMode{0};
// Only the yielding callbacks touch it; a yield a few ms early or late is harmless.
std::atomic<int64_t> LastYield{0};

// Gives up the processor for SleepFor ms (0: the rest of the time slice) once the interval passed.
template <uint32_t SleepFor>
bool YieldingCallBack(void*, void*) {
  const int64_t Now = TickCount64();
  if (Now - LastYield.load(std::memory_order_relaxed) >= YieldInterval) {
    SleepMs(SleepFor);
    LastYield.store(TickCount64(), std::memory_order_relaxed);
  }
  return true;
}

bool StopCallBack(void*, void*) { return false; }

TLoadCallBack ModeCallBack(uint8_t Mode) {
  switch (Mode) {
    case 1: return TLoadCallBack(YieldingCallBack<0>, nullptr);
    case 2: return TLoadCallBack(YieldingCallBack<1>, nullptr);
    case 3: return TLoadCallBack(StopCallBack, nullptr);
    default: return TLoadCallBack();  // mode 0: nothing to call, loading goes on
  }
}

}  // namespace

void SetLoadThrottleMode(uint8_t Mode) {
  VYK_ASSERT(Mode <= 3, "Invalid load throttle mode");
  if (Mode == CurrentMode.load()) return;
  CurrentMode.store(Mode);
  LastYield.store(TickCount64(), std::memory_order_relaxed);
  SetLoadCallBack(ModeCallBack(Mode));
}

uint8_t LoadThrottleMode() { return CurrentMode.load(); }
