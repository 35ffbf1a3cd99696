#pragma once
// The random choice of transitions and the per-slide transition of a show. A show's source
// holds one pool over its effect model: the effects enabled for random use, their order
// (reshuffled at the start of every round), and the state that steers the draws (the
// synchronised flag and seed, the parity flag, the draw counter). Slides whose effect is
// "default" or "defowntime" draw from it.
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "show/VykEffect.h"

class TEffectProp;
class TVYKEffectManager;

// The random pool of one show and the reader of its slides' transitions. Used from one thread
// at a time (the slide loader): draws change its state without a lock.
class TTransitionPool {
 public:
  // Manager must outlive the pool; SlideCount is the show's slide count (negative counts 0).
  // Builds the pool.
  TTransitionPool(TVYKEffectManager* Manager, int32_t SlideCount);
  TTransitionPool(const TTransitionPool&) = delete;
  TTransitionPool& operator=(const TTransitionPool&) = delete;

  // The transition into slide I (I at or above the slide count wraps; no slides: an
  // assertion). Time gets its length in milliseconds and SmoothLine its edge softness. Nil
  // for a cut, an effect that enables nothing, an empty pool, or a length of exactly 0
  // (Time then 0). The caller owns the result.
  TRef<TVykEffect> GetTransition(int32_t I, double& Time, double& SmoothLine);
  // The descriptor of a catalogue entry by its standard index: random for 0 and 1 (nil when I
  // is negative), nil for 3 ("quick"), the family's reader for 2 and 4 .. 13, else custom.
  TRef<TVykEffect> ReadStandardTransition(TEffectProp* Entry, int32_t I);
  // Empties the pool, reads the default transition time, adds every enabled catalogue entry
  // (a descriptor for a standard one; for a custom one an (entry, combination) pair per
  // enabled combination, whose section is copied only when a draw picks it) and shuffles the
  // order.
  void BuildRandomPool();
  // A copy of the next pool effect with one variant left set; nil for an empty pool.
  // Synchronised: the same answer for the same I every time; otherwise the pool is walked in
  // its order, reshuffled when a round starts, alternating even and odd variants.
  TRef<TVykEffect> NextRandomTransition(int32_t I);

  bool Synchronised() const { return FSynchronised; }
  void SetSynchronised(bool Value) { FSynchronised = Value; }
  int32_t Seed() const { return FSeed; }
  void SetSeed(int32_t Value) { FSeed = Value; }
  // "Main" / "TheEffect" / "time" as read by BuildRandomPool (ms).
  double DefaultTime() const { return FDefaultTime; }
  // The number of pool members, and a new descriptor of member K (0 .. PoolSize() - 1;
  // a custom combination's section copied now).
  int32_t PoolSize() const { return static_cast<int32_t>(FPool.size()); }
  TRef<TVykEffect> PoolEffect(int32_t K) const;
  const std::vector<int32_t>& Order() const { return FOrder; }

 private:
  TVYKEffectManager* FManager;
  int32_t FSlideCount;
  bool FSynchronised = false;
  int32_t FSeed = 0;
  bool FParity = false;
  int32_t FCounter = 0;
  double FDefaultTime = 0;
  // A member of the pool: a standard transition's descriptor, or a custom entry and one of
  // its combinations (a custom entry may enable tens of thousands, each naming a section).
  struct TMember {
    TRef<TVykEffect> Effect;
    TRef<TEffectProp> Entry;
    int32_t Combo = -1;
  };
  std::vector<TMember> FPool;
  std::vector<int32_t> FOrder;
};

// Re-seeds the random generator from the clock, then for i from 0 to N - 2 exchanges entry i
// with entry j, j drawn from 0 to N - i - 1.
void ShufflePermutation(int32_t* Order, int32_t N);
// Random(4096) * 4096 + Random(4096): a pattern seed below 4096 * 4096.
int32_t RandomSeed24();
// Leaves set only the variant V of an actions-by-directions or a plain flag descriptor (see
// NextRandomTransition).
void SelectTransitionVariant(TVykEffect* R, int32_t V);
