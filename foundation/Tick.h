#pragma once
// The millisecond clock: a 64-bit count starting at 0 when first used (of the system clock, or
// of a timer a test installs, whose 32-bit wraps it carries); sleeping.
#include <cstdint>

// A 32-bit millisecond timer that wraps to 0 after 2^32 ms.
using TTickSource32 = uint32_t (*)();
// A millisecond timer that does not wrap.
using TTickSource64 = uint64_t (*)();

// Milliseconds since the clock started. A 64-bit source (the system clock's, the default) is
// read as it is, however long nobody read the clock (a player resting for weeks). Of a 32-bit
// source, a forward step of less than 2^31 ms is time passing (a wrap adds 2^32 once, however
// many threads read the clock at that moment); a backward step is an older reading and never
// counts as a wrap.
int64_t TickCount64();
inline int64_t ReadTickCount64() { return TickCount64(); }
// Replaces the source and restarts the clock at 0; SystemTick32 (or nil) puts back the
// system clock, read in 64 bits. Returns the previous 32-bit source (SystemTick32 for the
// system clock or a 64-bit source). Meant for tests; not safe while other threads read.
TTickSource32 SetTickSource(TTickSource32 Source);
// The same with a 64-bit source (nil: the system clock); returns the previous 64-bit source
// (nil while a 32-bit one was in use).
TTickSource64 SetTickSource64(TTickSource64 Source);
// The monotonic system clock in milliseconds, and the same cut to 32 bits.
uint64_t SystemTick64();
uint32_t SystemTick32();

// Suspends the calling thread for Ms milliseconds; 0 gives up the rest of the time slice.
void SleepMs(uint32_t Ms);
// Timer resolution requests: the system timer here already has millisecond resolution, so
// both do nothing.
inline void BeginTimerPeriod(uint32_t) {}
inline void EndTimerPeriod(uint32_t) {}
