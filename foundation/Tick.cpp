#include "foundation/Tick.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct TTickClock {
  std::atomic<TTickSource32> Source{SystemTick32};
  // The carried 64-bit value of the newest reading so far: wraps in the high half.
  std::atomic<uint64_t> Last{0};
  uint64_t Origin = 0;

  TTickClock() { Restart(); }
  void Restart() {
    const uint64_t T = Source.load()();
    Origin = T;
    Last.store(T);
  }
};

TTickClock& Clock() {
  static TTickClock C;
  return C;
}

}  // namespace

uint32_t SystemTick32() {
  const auto Now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Now).count());
}

int64_t TickCount64() {
  TTickClock& C = Clock();
  const uint32_t T = C.Source.load(std::memory_order_relaxed)();
  uint64_t Last = C.Last.load(std::memory_order_acquire);
  for (;;) {
    // The step from the newest reading, taken modulo 2^32: below 2^31 forward, else backward.
    const int32_t Step = static_cast<int32_t>(T - static_cast<uint32_t>(Last));
    const uint64_t Value = Last + static_cast<int64_t>(Step);
    // Only forward steps move the stored reading, so a late reading from before a wrap can
    // never undo the carry (nor add it a second time).
    if (Step <= 0 || C.Last.compare_exchange_weak(Last, Value, std::memory_order_acq_rel))
      return static_cast<int64_t>(Value - C.Origin);
  }
}

TTickSource32 SetTickSource(TTickSource32 Source) {
  TTickClock& C = Clock();
  const TTickSource32 Old = C.Source.exchange(Source ? Source : SystemTick32);
  C.Restart();
  return Old;
}

void SleepMs(uint32_t Ms) {
  if (Ms == 0) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}
