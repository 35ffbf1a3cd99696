/*
 * Provides a global sequence and generator objects that share one recurrence. In the base class
 * Next and NextFloat are each built on the other, so a descendant must override at least one of
 * them or the calls never end.
 */
#include "scene/transitions/Random.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

namespace {
namespace random_impl {

uint32_t GlobalSeed = 0;

uint32_t Step(uint32_t State) { return State * 1664525u + 1013904223u; }

// The low 23 bits become the mantissa of a float in [1, 2), and subtracting 1 moves it to [0, 1).
// Bits 0x00400000 give 1.5 - 1 = 0.5.
float FloatOfBits(uint32_t Bits) { return std::bit_cast<float>((Bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f; }

// The process-wide standard generator behind Randomize, seeded once from the clock.
struct TSystemRandom {
  std::mutex Lock;
  bool Seeded = false;
  std::mt19937 Engine;
};

TSystemRandom& SystemRandom() {
  static TSystemRandom Instance;
  return Instance;
}

}  // namespace random_impl
}  // namespace

TRandomGeneratorFactory RandomGeneratorFactory = nullptr;

void SetGlobalSeed(int32_t Seed) { random_impl::GlobalSeed = static_cast<uint32_t>(Seed); }

uint32_t NextGlobal() {
  random_impl::GlobalSeed = random_impl::Step(random_impl::GlobalSeed);
  return random_impl::GlobalSeed;
}

float NextGlobalFloat() { return random_impl::FloatOfBits(NextGlobal()); }

int32_t TRandomGenerator::NextInt(int32_t Range) {
  if (Range <= 0) return 0;
  return static_cast<int32_t>(Next() % static_cast<uint32_t>(Range));
}

uint32_t TRandomGenerator::Next() {
  // 0.5 gives 2147483648. Exactly 1 gives 2^32, which no longer fits and takes the fallback below.
  const double Rounded = std::nearbyint(NextFloat() * 4294967296.0f);
  // A descendant's NextFloat outside [0, 1] (or NaN) gives the bits of the Int32 minimum, as
  // every conversion that does not fit.
  if (!(Rounded >= 0 && Rounded <= 4294967295.0)) return 0x80000000u;
  return static_cast<uint32_t>(Rounded);
}

float TRandomGenerator::NextFloat() { return random_impl::FloatOfBits(Next()); }

void TRandomGenerator::Randomize() {
  int32_t R1, R2;
  {
    random_impl::TSystemRandom& Sys = random_impl::SystemRandom();
    // The lock covers the seeding and both draws, since the engine is shared by all generators.
    std::lock_guard<std::mutex> Guard(Sys.Lock);
    if (!Sys.Seeded) {
      Sys.Engine.seed(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
      Sys.Seeded = true;
    }
    std::uniform_int_distribution<int32_t> Below(0, 2147483646);
    R1 = Below(Sys.Engine);
    R2 = Below(Sys.Engine);
  }
  // Both draws stay below 2^31, so R1 is shifted to reach the top bit, as unsigned to avoid signed
  // overflow.
  SetSeed(static_cast<int32_t>((static_cast<uint32_t>(R1) << 1) ^ static_cast<uint32_t>(R2)));
}

uint32_t TKhnutLewisRandom::Next() {
  State = random_impl::Step(State);
  return State;
}

void TKhnutLewisRandom::SetSeed(int32_t Seed) { State = static_cast<uint32_t>(Seed); }

TRef<TRandomGenerator> CreateRandomGenerator(bool DoRandomize) {
  TRef<TRandomGenerator> G = MakeRef<TKhnutLewisRandom>();
  if (DoRandomize) G->Randomize();
  return G;
}

void InitializeRandom() { RandomGeneratorFactory = &CreateRandomGenerator; }
