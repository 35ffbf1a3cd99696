/*
 * Draws random integers from one shared 64-bit Mersenne Twister, unless a hook is installed to
 * answer instead. Drawing and seeding take the same lock; the hook is an atomic pointer read
 * before it.
 */
#include "foundation/Random.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace {
namespace random_impl {

std::mutex GeneratorLock;
// The fixed starting seed gives the same sequence in each run until RandomizeFromClock or
// RandomSeed is called.
std::mt19937_64 Generator{0x5DEECE66DULL};
std::atomic<TRandomIntHook> Hook{nullptr};

}  // namespace random_impl
}  // namespace

int32_t RandomInt(int32_t N) {
  using namespace random_impl;
  if (N <= 1) return 0;
  if (TRandomIntHook H = Hook.load(std::memory_order_acquire)) {
    // The hook runs without GeneratorLock held, so it may itself seed the generator.
    const int32_t V = H(N);
    return V < 0 ? 0 : (V >= N ? N - 1 : V);
  }
  uint64_t Bits;
  {
    std::lock_guard<std::mutex> Guard(GeneratorLock);
    // With N = 6, high bits of 0x80000000 (half the range) give 3.
    Bits = Generator();
  }
  // The high 32 bits scaled to 0 .. N - 1 (multiply and shift: no modulo bias worth noting
  // for N below 2^31, and no division).
  return static_cast<int32_t>(((Bits >> 32) * static_cast<uint64_t>(N)) >> 32);
}

void RandomizeFromClock() {
  using namespace random_impl;
  const uint64_t Now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                       (static_cast<uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())) << 17);
  std::lock_guard<std::mutex> Guard(GeneratorLock);
  Generator.seed(Now);
}

void RandomSeed(uint64_t Seed) {
  using namespace random_impl;
  std::lock_guard<std::mutex> Guard(GeneratorLock);
  Generator.seed(Seed);
}

TRandomIntHook SetRandomIntHook(TRandomIntHook H) {
  // The old hook is returned so that a caller can put it back.
  return random_impl::Hook.exchange(H, std::memory_order_acq_rel);
}
