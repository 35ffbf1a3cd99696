#include "foundation/BitUtils.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/Ref.h"

namespace {

// Size bits; the marked ones hold Value, the others its opposite.
TRef<TBitSet> SetWith(int32_t Size, const std::vector<int32_t>& Marked, bool Value = true) {
  auto S = MakeRef<TBitSet>(Size);
  if (!Value)
    for (int32_t I = 0; I < Size; ++I) S->SetBit(I, true);
  for (int32_t I : Marked) S->SetBit(I, Value);
  return S;
}

}  // namespace

TEST(BitSet, FindAcrossByteBoundaries) {
  struct TCase {
    int32_t Size;
    std::vector<int32_t> Marked;  // bits that differ from the rest
    bool Value;                   // the value looked for (the marked bits hold it)
    int32_t Start, Count;
    int32_t Found;
  };
  const TCase Cases[] = {
      {20, {}, true, 0, 20, 20},           // nothing set: the end of the range
      {20, {17}, true, 0, 20, 17},
      {20, {17}, true, 0, 17, 17},         // the end when the bit lies just outside
      {20, {17}, true, 18, 5, 20},         // the range is cut at the set's size
      {100, {3, 70}, true, 4, 100, 70},    // whole zero bytes skipped
      {100, {70}, false, 0, 100, 70},      // whole 0xFF bytes skipped
      {100, {7, 8}, false, 8, 92, 8},      // starts on a byte boundary
      {100, {99}, true, -10, 200, 99},     // a negative start counts from 0
      {100, {5}, true, -10, 12, 2},        // ...and shortens the range: [0, 2)
      {100, {5}, true, 60, 0, 60},         // empty range: Start
      {100, {5}, true, 150, 10, 150},      // beyond the set: Start
      {16, {15}, true, 8, 8, 15},          // last bit of the last byte
  };
  for (const TCase& C : Cases) {
    auto S = SetWith(C.Size, C.Marked, C.Value);
    EXPECT_EQ(S->Find(C.Value, C.Start, C.Count), C.Found) << "size " << C.Size << " start " << C.Start;
  }
}

TEST(BitSet, FindLast) {
  EXPECT_EQ(SetWith(20, {})->FindLast(false), 19);
  EXPECT_EQ(SetWith(20, {})->FindLast(true), 20);
  EXPECT_EQ(SetWith(20, {3, 9})->FindLast(true), 9);
  EXPECT_EQ(SetWith(20, {19, 18}, false)->FindLast(false), 19);
  EXPECT_EQ(SetWith(20, {}, false)->FindLast(false), 20);
  EXPECT_EQ(MakeRef<TBitSet>(0)->FindLast(false), 0);
}

TEST(BitSet, OutsideIndexesAreIgnored) {
  auto S = SetWith(10, {});
  S->SetBit(10, true);
  S->SetBit(-1, true);
  EXPECT_FALSE(S->GetBit(10));
  EXPECT_FALSE(S->GetBit(-1));
  EXPECT_EQ(S->Find(true, 0, 10), 10);
  S->SetSize(16);
  EXPECT_EQ(S->Find(true, 0, 16), 16);  // the refused write left no bit behind
}

TEST(BitSet, ShrinkAndGrowClearTheDroppedBits) {
  auto S = SetWith(20, {}, false);  // all 20 bits set
  S->SetSize(10);
  EXPECT_EQ(S->Size(), 10);
  EXPECT_EQ(S->FindLast(true), 9);
  S->SetSize(20);
  for (int32_t I = 0; I < 20; ++I) EXPECT_EQ(S->GetBit(I), I < 10) << I;
  S->SetSize(3);  // inside the first byte
  S->SetSize(64);
  EXPECT_EQ(S->Find(true, 3, 61), 64);
  EXPECT_EQ(S->FindLast(true), 2);
  S->SetSize(-5);
  EXPECT_EQ(S->Size(), 0);
  EXPECT_FALSE(S->GetBit(0));
  S->SetSize(9);
  EXPECT_EQ(S->Find(true, 0, 9), 9);
}

TEST(BitUtils, BitCountAndNextPow2) {
  EXPECT_EQ(BitCount(0), 0);
  EXPECT_EQ(BitCount(0x0F0F0F0Fu), 16);
  EXPECT_EQ(BitCount(0xF000000Fu), 8);
  EXPECT_EQ(BitCount(0xFFFFFFFFu), 32);
  EXPECT_EQ(BitCount(0x80u), 1);
  const std::pair<uint32_t, uint32_t> Pow2[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16},
                                               {1000, 1024}, {0x40000001u, 0x80000000u}, {0x80000000u, 0x80000000u},
                                               {0x80000001u, 0}};
  for (const auto& [X, Want] : Pow2) EXPECT_EQ(NextPow2(X), Want) << X;
}
