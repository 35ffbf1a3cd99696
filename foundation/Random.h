#pragma once
// The program's one pseudo-random generator: transitions picked from a random pool, music in
// random order and the expression function "Rnd" all draw from it. Safe to call from any
// thread. Tests make it repeatable with RandomSeed or replace it with SetRandomIntHook.
#include <cstdint>

// A uniformly distributed integer 0 .. N - 1; 0 when N is 1 or less.
int32_t RandomInt(int32_t N);
// Seeds the generator from the clock (callers that want a fresh order ask for this).
void RandomizeFromClock();
// Seeds the generator with a fixed value: the same seed gives the same sequence.
void RandomSeed(uint64_t Seed);

// A replacement of RandomInt's generator, called with N > 1 and trusted to answer
// 0 .. N - 1 (answers outside are clamped). Null restores the generator.
using TRandomIntHook = int32_t (*)(int32_t N);
// Installs Hook and gives the one it replaces.
TRandomIntHook SetRandomIntHook(TRandomIntHook Hook);
