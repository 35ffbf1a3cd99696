/*
 * Pins down the random numbers behind the mosaic transition, then the transition itself. Known
 * seeds fix the global sequence, the generator object is compared with it step by step, and two
 * small subclasses exercise what the base class derives by itself. The filter tests build a
 * mosaic, set its progress, draw it into a recording controller and count or measure the
 * triangles. The global seed is shared by the whole process, so a test sets it before it compares
 * numbers from the sequence.
 */
#include "scene/transitions/Random.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "scene/transitions/RandomFilter.h"
#include "support/scene/RecordingController.h"

namespace {
namespace random_test {

// A generator over a fixed list, to check the base class's operations.
class TListRandom : public TRandomGenerator {
 public:
  // Repeats the list endlessly. Values must hold at least one entry, as its size is the divisor.
  uint32_t Next() override { return Values[Pos++ % Values.size()]; }
  // Only records the seed, so that a test can see what Randomize passes on.
  void SetSeed(int32_t Seed) override { Seeds.push_back(Seed); }
  std::vector<uint32_t> Values{0};
  size_t Pos = 0;
  std::vector<int32_t> Seeds;
};

// A generator whose Next comes from the base, built on its own NextFloat.
class TFloatRandom : public TRandomGenerator {
 public:
  // Overriding NextFloat alone is enough, just as TListRandom overrides Next alone: the base
  // derives the missing one from the other.
  float NextFloat() override { return Value; }
  void SetSeed(int32_t) override {}
  float Value = 0;
};

// The seed and counts go in through the constructor, Init may cut the counts to fit R and fills
// Values, and OutRect is where Draw lays the blocks. Progress is left to the caller.
TRef<TRandomFilter> Mosaic(int32_t Cols, int32_t Rows, int32_t Seed, float Spread, TRect R) {
  TRef<TRandomFilter> F = MakeRef<TRandomFilter>(Cols, Rows, Seed);
  F->Spread = Spread;
  F->Init(R, 1, 0);
  F->OutRect = R;
  return F;
}

// One tile covers all of R, so no block is cut at a tile border and each gives exactly two
// triangles.
TRef<TRecordingController> MosaicController(const TRect& R) {
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(std::vector<float>{float(R.Left), float(R.Right)}, std::vector<float>{float(R.Top), float(R.Bottom)});
  return C;
}

}  // namespace random_test
}  // namespace

using namespace random_test;

TEST(RandomGenerator, GlobalSequence) {
  SetGlobalSeed(1);
  // The recurrence is state * 1664525 + 1013904223 modulo 2^32. Seed 1 gives the sum of the two
  // constants, seed 0 the increment alone.
  EXPECT_EQ(NextGlobal(), 1015568748u);
  SetGlobalSeed(0);
  EXPECT_EQ(NextGlobal(), 1013904223u);
  SetGlobalSeed(0);
  // A float takes the low 23 bits over 2^23: 1013904223 is 0x3C6EF35F, whose low 23 bits are
  // 0x6EF35F.
  EXPECT_EQ(NextGlobalFloat(), float(0x6EF35F) / 8388608.0f);
  EXPECT_NEAR(float(0x6EF35F) / 8388608.0f, 0.86680, 1e-5);
  SetGlobalSeed(-1);
  EXPECT_EQ(NextGlobal(), 0xFFFFFFFFu * 1664525u + 1013904223u);
}

TEST(RandomGenerator, GeneratorFollowsTheGlobalRecurrence) {
  TRef<TRandomGenerator> G = CreateRandomGenerator(false);
  auto* K = dynamic_cast<TKhnutLewisRandom*>(G.Get());
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->State, 0u);
  G->SetSeed(-12345);
  SetGlobalSeed(-12345);
  for (int I = 0; I < 1000; ++I) ASSERT_EQ(G->Next(), NextGlobal()) << I;
  G->SetSeed(7);
  SetGlobalSeed(7);
  EXPECT_EQ(G->NextFloat(), NextGlobalFloat());
  const uint32_t Before = K->State;
  // A limit of zero or less returns 0 without drawing a number, so the state must stay as it was.
  EXPECT_EQ(G->NextInt(0), 0);
  EXPECT_EQ(G->NextInt(-5), 0);
  EXPECT_EQ(K->State, Before);
  SetGlobalSeed(int32_t(Before));
  EXPECT_EQ(uint32_t(G->NextInt(1000)), NextGlobal() % 1000u);
  // The remainder is taken unsigned; with signed arithmetic a draw of 0x80000000 or more would
  // come out negative.
  const int32_t Big = G->NextInt(2147483647);
  EXPECT_GE(Big, 0);
}

TEST(RandomGenerator, BaseOperations) {
  TRef<TListRandom> L = MakeRef<TListRandom>();
  // NextFloat puts the low 23 bits under the exponent of 1.0 and subtracts 1. So 0x3F800000 has no
  // low bits and gives 0, and 0x00400000 gives 1.5 - 1 = 0.5. The last entry, 2147483653, leaves 3
  // modulo 10.
  L->Values = {0xFFFFFFFFu, 0x3F800000u, 0x00400000u, 0x80000005u};
  EXPECT_EQ(L->NextFloat(), std::bit_cast<float>(0x3FFFFFFFu) - 1.0f);
  EXPECT_EQ(L->NextFloat(), 0.0f);
  EXPECT_EQ(L->NextFloat(), 0.5f);
  EXPECT_EQ(L->NextInt(10), int32_t(0x80000005u % 10u));
  TRef<TFloatRandom> F = MakeRef<TFloatRandom>();
  F->Value = 0.25f;
  // Next is the float times 2^32: 0.25 gives 2^30, and the largest float below 1 gives 2^32 - 256.
  EXPECT_EQ(F->Next(), 1073741824u);
  F->Value = 0.99999994f;
  EXPECT_EQ(F->Next(), 4294967040u);
  // Results outside 0 ... 1, with 1 itself excluded, do not fit a uint32_t, so they all map to one
  // fixed value.
  for (const float Wild : {-0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    F->Value = Wild;
    EXPECT_EQ(F->Next(), 0x80000000u) << Wild;
  }
}

TEST(RandomGenerator, RandomizeSeedsFromTheProcessGenerator) {
  std::set<int32_t> Seeds;
  TRef<TListRandom> L = MakeRef<TListRandom>();
  for (int I = 0; I < 8; ++I) L->Randomize();
  ASSERT_EQ(L->Seeds.size(), 8u);
  Seeds.insert(L->Seeds.begin(), L->Seeds.end());
  // Random seeds may repeat, so the test asks only that the eight are not all the same.
  EXPECT_GT(Seeds.size(), 1u);
  TRef<TRandomGenerator> G = CreateRandomGenerator(true);
  EXPECT_NE(G->Next(), 1013904223u);  // not left at state 0 (one chance in 2^32 of a false alarm)
  InitializeRandom();
  ASSERT_NE(RandomGeneratorFactory, nullptr);
  EXPECT_NE(dynamic_cast<TKhnutLewisRandom*>(RandomGeneratorFactory(false).Get()), nullptr);
}

TEST(RandomFilter, ValuesComeRowByRowFromTheSeed) {
  const TRect R{0, 0, 300, 200};
  TRef<TRandomFilter> F = Mosaic(3, 2, 42, 10, R);
  ASSERT_EQ(F->Values.size(), 3u);
  ASSERT_EQ(F->Values[0].size(), 2u);
  SetGlobalSeed(42);
  // Numbers are drawn along each row, but stored by column first; swapping the loops would give
  // another pattern for the same seed. Each value lies in 0 ... 999.
  for (int IY = 0; IY < 2; ++IY)
    for (int IX = 0; IX < 3; ++IX) EXPECT_EQ(F->Values[IX][IY], int32_t(NextGlobalFloat() * 1000.0f)) << IX << "," << IY;
  const auto First = F->Values;
  // Moving the global seed to 99 shows that Init starts again from the filter's own seed 42.
  SetGlobalSeed(99);
  F->Init(R, 1, 0);
  EXPECT_EQ(F->Values, First);
}

TEST(RandomFilter, BlocksByProgress) {
  const TRect R{10, 20, 310, 220};
  struct TCase {
    const char* Name;
    float Spread;
    float Time;
    size_t Blocks;
    float Alpha;  // of every block drawn, or -1 when they differ
  };
  // With spread 0 all blocks fade together: halfway is 127.5, truncated to 127. At time 0 nothing
  // is drawn at all.
  const TCase Cases[] = {
      {"start", 10, 0, 0, -1},
      {"spread 0 halfway", 0, 0.5f, 6, 127},
      {"spread 0 at the end", 0, 1, 6, 255},
      {"end", 10, 1, 6, 255},
      {"spread 1000 at the end", 1000, 1, 6, 255},
  };
  for (const TCase& K : Cases) {
    TRef<TRandomFilter> F = Mosaic(3, 2, 5, K.Spread, R);
    F->SetTime(K.Time);
    TRef<TRecordingController> C = MosaicController(R);
    F->Draw(C.Get());
    const auto Tris = AllTriangles(C->Ops);
    ASSERT_EQ(Tris.size(), K.Blocks * 2) << K.Name;
    for (const auto& T : Tris) {
      for (const TPointInfo& P : T) {
        if (K.Alpha >= 0) {
          EXPECT_EQ(P.Alpha, K.Alpha) << K.Name;
        }
      }
    }
  }
  // The blocks tile OutRect: 100 x 100 cells from its corner.
  TRef<TRandomFilter> F = Mosaic(3, 2, 5, 0, R);
  F->SetTime(1);
  TRef<TRecordingController> C = MosaicController(R);
  F->Draw(C.Get());
  const auto Tris = AllTriangles(C->Ops);
  ASSERT_EQ(Tris.size(), 12u);
  std::set<std::vector<float>> Corners;
  double Area = 0;
  for (const auto& T : Tris) {
    // Half the cross product is a triangle's area. A sum equal to the rectangle, with the 4 x 3 =
    // 12 distinct corners below, shows that the blocks fill it.
    Area += std::abs((T[1].X - T[0].X) * (T[2].Y - T[0].Y) - (T[2].X - T[0].X) * (T[1].Y - T[0].Y)) / 2;
    for (const TPointInfo& P : T) {
      Corners.insert({P.X, P.Y});
      EXPECT_TRUE(P.X == 10 || P.X == 110 || P.X == 210 || P.X == 310) << P.X;
      EXPECT_TRUE(P.Y == 20 || P.Y == 120 || P.Y == 220) << P.Y;
    }
  }
  EXPECT_EQ(Corners.size(), 12u);
  EXPECT_DOUBLE_EQ(Area, 300.0 * 200);
}

TEST(RandomFilter, CountsFromADamagedShow) {
  const TRect R{0, 0, 40, 30};
  struct TCase {
    int32_t Cols, Rows;
    int32_t WantCols, WantRows;
    size_t Blocks;
  };
  // Negative counts become 0 and draw nothing, and a count larger than the area is cut to one
  // block per pixel, hence 40 columns. The smallest int is written as a subtraction because
  // 2147483648 alone does not fit an int.
  const TCase Cases[] = {
      {0, 5, 0, 5, 0},
      {5, 0, 5, 0, 0},
      {-3, 5, 0, 5, 0},
      {2000000000, 2, 40, 2, 80},
      {3, -2147483647 - 1, 3, 0, 0},
      {40, 30, 40, 30, 1200},
  };
  for (const TCase& K : Cases) {
    TRef<TRandomFilter> F = Mosaic(K.Cols, K.Rows, 1, 0, R);
    EXPECT_EQ(F->Cols, K.WantCols);
    EXPECT_EQ(F->Rows, K.WantRows);
    EXPECT_EQ(F->Values.size(), size_t(K.WantCols));
    F->SetTime(1);
    TRef<TRecordingController> C = MosaicController(R);
    F->Draw(C.Get());
    EXPECT_EQ(AllTriangles(C->Ops).size(), K.Blocks * 2) << K.Cols << " x " << K.Rows;
  }
  // A grid of more than 65,536 blocks is cut to blocks of at least 4 pixels, then in
  // proportion (logged); below the cap a grid stays as asked.
  struct TCapCase {
    int32_t Cols, Rows;
    TRect Area;
    // First row: blocks of 4 pixels make 480 x 270 = 129600, still too many; the factor sqrt(65536
    // / 129600) = 0.711 gives 341 x 192. In the 40-row case 480 x 40 already fits, so no second
    // cut follows. In the last row the single row cannot shrink, so the columns take the whole
    // cut.
    int32_t WantCols, WantRows;
  } Caps[] = {
      {2000000000, 2000000000, {0, 0, 1920, 1080}, 341, 192},
      {2000000000, 2, {0, 0, 1920, 1080}, 1920, 2},
      {2000000000, 40, {0, 0, 1920, 1080}, 480, 40},
      {300, 300, {0, 0, 1920, 1080}, 269, 242},
      {256, 256, {0, 0, 1920, 1080}, 256, 256},
      {2000000000, 2000000000, {0, 0, 1000000, 3}, 65536, 1},
  };
  for (const TCapCase& K : Caps) {
    TRef<TRandomFilter> M = Mosaic(K.Cols, K.Rows, 1, 0, K.Area);
    EXPECT_EQ(M->Cols, K.WantCols) << K.Cols << " x " << K.Rows;
    EXPECT_EQ(M->Rows, K.WantRows) << K.Cols << " x " << K.Rows;
    // The product is taken in 64 bits so that counts which escaped the cap could not overflow and
    // seem small.
    EXPECT_LE(int64_t{M->Cols} * M->Rows, MaxMosaicBlocks);
  }
  // An empty area still gets at least one block each way.
  TRef<TRandomFilter> F = Mosaic(7, 7, 1, 0, TRect{5, 5, 5, 5});
  EXPECT_EQ(F->Cols, 1);
  EXPECT_EQ(F->Rows, 1);
  // The controller is null, so Draw has to return before using it.
  F->Draw(nullptr);
}
