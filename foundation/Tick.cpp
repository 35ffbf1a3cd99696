#include "foundation/Tick.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct TTickClock {
  // A 64-bit source, or nil while a 32-bit one is in use.
  std::atomic<TTickSource64> Source64{SystemTick64};
  std::atomic<TTickSource32> Source{SystemTick32};
  // The carried 64-bit value of the newest reading of the 32-bit source so far: wraps in the
  // high half.
  std::atomic<uint64_t> Last{0};
  uint64_t Origin = 0;

  TTickClock() { Restart(); }
  void Restart() {
    if (const TTickSource64 S = Source64.load()) {
      Origin = S();
      return;
    }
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

uint64_t SystemTick64() {
  const auto Now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Now).count());
}

uint32_t SystemTick32() { return static_cast<uint32_t>(SystemTick64()); }

int64_t TickCount64() {
  TTickClock& C = Clock();
  // The steady clock never wraps: read as it is, a gap of any length between two readings is
  // the time that passed, which no 32-bit count can tell past 2^31 ms.
  if (const TTickSource64 S = C.Source64.load(std::memory_order_relaxed))
    return static_cast<int64_t>(S() - C.Origin);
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
  if (!Source || Source == SystemTick32) {
    const TTickSource32 Old = Clock().Source64.load() ? SystemTick32 : Clock().Source.load();
    SetTickSource64(SystemTick64);
    return Old;
  }
  TTickClock& C = Clock();
  const TTickSource32 Old = C.Source64.exchange(nullptr) ? SystemTick32 : C.Source.load();
  C.Source.store(Source);
  C.Restart();
  return Old;
}

TTickSource64 SetTickSource64(TTickSource64 Source) {
  TTickClock& C = Clock();
  const TTickSource64 Old = C.Source64.exchange(Source ? Source : SystemTick64);
  C.Source.store(SystemTick32);
  C.Restart();
  return Old;
}

void SleepMs(uint32_t Ms) {
  if (Ms == 0) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}
