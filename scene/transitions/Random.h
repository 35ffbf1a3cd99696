#pragma once
// The linear congruential generator State x 1664525 + 1013904223 (mod 2^32): one
// process-wide sequence for the mosaic transition (used by the drawing thread only) and a
// small generator class hierarchy with the same recurrence.
#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

void SetGlobalSeed(int32_t Seed);
// Advances the global seed and returns it.
uint32_t NextGlobal();
// A value in [0, 1) built from 23 bits of NextGlobal.
float NextGlobalFloat();

// A generator of pseudo-random numbers.
class TRandomGenerator : public TRefObject {
 public:
  // 0 when Range <= 0 (the state does not move), else Next modulo Range.
  virtual int32_t NextInt(int32_t Range);
  // NextFloat x 2^32 rounded to the nearest; descendants override it.
  virtual uint32_t Next();
  // A value in [0, 1) with 23 random mantissa bits of Next.
  virtual float NextFloat();
  // Seeds from the process-wide standard generator, itself seeded once from the clock.
  virtual void Randomize();
  virtual void SetSeed(int32_t Seed) = 0;
};

// The linear congruential generator over its own state.
class TKhnutLewisRandom : public TRandomGenerator {
 public:
  uint32_t Next() override;
  void SetSeed(int32_t Seed) override;

  uint32_t State = 0;
};

// A TKhnutLewisRandom at state 0, randomized when asked.
TRef<TRandomGenerator> CreateRandomGenerator(bool DoRandomize);

// The generator factory; nil until InitializeRandom installs CreateRandomGenerator.
using TRandomGeneratorFactory = TRef<TRandomGenerator> (*)(bool DoRandomize);
extern TRandomGeneratorFactory RandomGeneratorFactory;
void InitializeRandom();
