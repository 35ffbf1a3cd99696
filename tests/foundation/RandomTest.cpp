// The program's pseudo-random generator: range, repeatable seeds, the replacement hook, and
// calls from several threads.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "foundation/Random.h"

TEST(Random, RangeAndSeeds) {
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(RandomInt(1), 0);
  EXPECT_EQ(RandomInt(-5), 0);
  // The draws kept in First are replayed further down after the same seed, and each of the 2000
  // must come back at its own position.
  RandomSeed(42);
  std::vector<int32_t> First;
  std::set<int32_t> Seen;
  for (int I = 0; I < 2000; ++I) {
    const int32_t V = RandomInt(10);
    ASSERT_GE(V, 0);
    ASSERT_LT(V, 10);
    First.push_back(V);
    Seen.insert(V);
  }
  EXPECT_EQ(Seen.size(), 10u);
  RandomSeed(42);
  for (int I = 0; I < 2000; ++I) ASSERT_EQ(RandomInt(10), First[static_cast<size_t>(I)]);
  for (int I = 0; I < 100; ++I) {
    const int32_t V = RandomInt(INT32_MAX);
    ASSERT_GE(V, 0);
    ASSERT_LT(V, INT32_MAX);
  }
  RandomizeFromClock();
}

TEST(Random, HookReplacesTheGenerator) {
  // The hook outlives the test, so the previous one is kept and put back at the end for the tests
  // that follow.
  const TRandomIntHook Saved = SetRandomIntHook([](int32_t N) { return N + 5; });
  // The hook answers 7 + 5 = 12, and 6 is the largest value the range allows.
  EXPECT_EQ(RandomInt(7), 6);  // clamped into the range
  SetRandomIntHook([](int32_t) { return -3; });
  EXPECT_EQ(RandomInt(7), 0);
  EXPECT_EQ(RandomInt(1), 0);  // not asked below 2
  SetRandomIntHook(Saved);
  EXPECT_LT(RandomInt(7), 7);
}

TEST(Random, SeveralThreads) {
  std::vector<std::thread> Threads;
  // Sized before the threads start; each thread counts in its own element, so no lock is needed.
  std::vector<int> Bad(4, 0);
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([&Bad, T] {
      for (int I = 0; I < 10000; ++I) {
        const int32_t V = RandomInt(1000);
        if (V < 0 || V >= 1000) ++Bad[static_cast<size_t>(T)];
        if (I % 1000 == 0) RandomizeFromClock();
      }
    });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Bad, std::vector<int>(4, 0));
}
