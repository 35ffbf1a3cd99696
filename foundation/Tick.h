#pragma once
// The millisecond clock: a 64-bit count that carries the wraps of a 32-bit millisecond timer,
// starting at 0 when first used; sleeping and the local time of day.
#include <cstdint>

// A 32-bit millisecond timer that wraps to 0 after 2^32 ms.
using TTickSource32 = uint32_t (*)();

// Milliseconds since the clock started. A forward step of the 32-bit source of less than 2^31
// ms is time passing (a wrap adds 2^32 once, however many threads read the clock at that
// moment); a backward step is an older reading and never counts as a wrap.
int64_t TickCount64();
inline int64_t ReadTickCount64() { return TickCount64(); }
// Replaces the 32-bit source (the monotonic system clock by default) and restarts the clock
// at 0. Returns the previous source. Meant for tests; not safe while other threads read.
TTickSource32 SetTickSource(TTickSource32 Source);
// The default source: the monotonic system clock in milliseconds, cut to 32 bits.
uint32_t SystemTick32();

// Suspends the calling thread for Ms milliseconds; 0 gives up the rest of the time slice.
void SleepMs(uint32_t Ms);
// Timer resolution requests: the system timer here already has millisecond resolution, so
// both do nothing.
inline void BeginTimerPeriod(uint32_t) {}
inline void EndTimerPeriod(uint32_t) {}
