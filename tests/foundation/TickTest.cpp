#include "foundation/Tick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// A 32-bit source the test steps by hand.
std::atomic<uint32_t> FakeNow{0};
uint32_t FakeSource() { return FakeNow.load(); }

// Restores the system clock when a test ends.
struct TFakeClock {
  explicit TFakeClock(uint32_t Start) {
    FakeNow = Start;
    SetTickSource(FakeSource);
  }
  ~TFakeClock() { SetTickSource(SystemTick32); }
};

}  // namespace

TEST(Tick, WrapOfTheSourceIsCarriedOnce) {
  TFakeClock Clock(0xFFFFFF00u);
  EXPECT_EQ(TickCount64(), 0);
  struct TCase {
    uint32_t Source;
    int64_t Tick;
    const char* What;
  };
  const TCase Cases[] = {
      {0xFFFFFFF0u, 0xF0, "forward before the wrap"},
      {0x00000010u, 0x110, "the wrap adds 2^32"},
      {0xFFFFFFF8u, 0xF8, "a late reading from before the wrap carries nothing"},
      {0x00000020u, 0x120, "after the late reading the wrap is still counted once"},
      {0x00000020u, 0x120, "no step"},
      {0x8000001Fu, 0x120 + 0x7FFFFFFFll, "a forward step just below 2^31"},
      {0x00000010u, 0x100000110ll, "a backward step above 2^31 is the next wrap"},
  };
  for (const TCase& C : Cases) {
    FakeNow = C.Source;
    EXPECT_EQ(TickCount64(), C.Tick) << C.What;
  }
}

TEST(Tick, ConcurrentReadersCarryTheWrapExactlyOnce) {
  // Every read of the source advances it by one step, so each reading k must come back as
  // exactly k steps, whichever thread made it and however late it arrives.
  static constexpr uint32_t Step = 1u << 15;
  static constexpr int Threads = 4, ReadsPerThread = 10000;
  static std::atomic<uint64_t> Reads{0};
  static thread_local uint64_t LastRead = 0;
  static const uint32_t Base = 0u - Threads * ReadsPerThread / 2 * Step;  // wraps halfway
  struct TSteppingClock {
    static uint32_t Read() {
      LastRead = Reads.fetch_add(1);
      return Base + static_cast<uint32_t>(LastRead) * Step;
    }
  };
  SetTickSource(TSteppingClock::Read);  // reading 0 starts the clock
  std::atomic<int> Wrong{0};
  std::vector<std::thread> Pool;
  for (int T = 0; T < Threads; ++T)
    Pool.emplace_back([&] {
      for (int I = 0; I < ReadsPerThread; ++I)
        if (TickCount64() != static_cast<int64_t>(LastRead * Step)) ++Wrong;
    });
  for (auto& T : Pool) T.join();
  EXPECT_EQ(Wrong.load(), 0);
  const int64_t Final = TickCount64();
  EXPECT_EQ(Final, static_cast<int64_t>(uint64_t{Threads} * ReadsPerThread + 1) * Step);
  EXPECT_GT(Base + static_cast<uint64_t>(Final), uint64_t{1} << 32) << "the readings crossed a wrap";
  SetTickSource(SystemTick32);
}

// The system clock is read in 64 bits: a player that rests for weeks reads no tick meanwhile,
// and a 32-bit reading after 2^31 ms or more would count as an older one (the clock standing
// back by up to 24.8 days) or lose a wrap (2^32 ms).
TEST(Tick, A64BitSourceIsReadAsItIsHoweverLongNobodyReadIt) {
  static std::atomic<uint64_t> Now64{0};
  struct TSource {
    static uint64_t Read() { return Now64.load(); }
  };
  Now64 = (uint64_t{1} << 32) - 100;  // the low 32 bits just before a wrap
  EXPECT_EQ(SetTickSource64(TSource::Read), &SystemTick64) << "the system clock is a 64-bit source";
  const struct {
    uint64_t Gap;
    const char* What;
  } Cases[] = {
      {1, "a step"},
      {(uint64_t{1} << 31) - 1, "just below 2^31 ms"},
      {uint64_t{1} << 31, "2^31 ms: a 32-bit count takes it for an older reading"},
      {(uint64_t{1} << 31) + 7, "just past 2^31 ms"},
      {uint64_t{1} << 32, "2^32 ms: a 32-bit count sees no step at all"},
      {(uint64_t{5} << 32) + 3, "five wraps of a 32-bit count and more"},
  };
  int64_t Expected = 0;
  EXPECT_EQ(TickCount64(), 0);
  for (const auto& C : Cases) {
    Now64 += C.Gap;
    Expected += static_cast<int64_t>(C.Gap);
    EXPECT_EQ(TickCount64(), Expected) << C.What;
  }
  // A 32-bit source in between; putting back the system clock reads it in 64 bits again.
  EXPECT_EQ(SetTickSource(FakeSource), &SystemTick32);
  EXPECT_EQ(SetTickSource64(TSource::Read), nullptr) << "a 32-bit source was in use";
  EXPECT_EQ(SetTickSource(SystemTick32), &SystemTick32);
  EXPECT_EQ(SetTickSource64(SystemTick64), &SystemTick64);
}

TEST(Tick, SystemClockStartsNearZeroAndAdvances) {
  SetTickSource(SystemTick32);
  const int64_t A = TickCount64();
  EXPECT_GE(A, 0);
  EXPECT_LT(A, 1000);
  SleepMs(20);
  const int64_t B = TickCount64();
  EXPECT_GE(B - A, 19);  // whole milliseconds: the first one may have been nearly over
  SleepMs(0);
  EXPECT_GE(TickCount64(), B);
}
