/*
 * Pins the exact text, numbers and bit patterns that the number, byte, range and GUID helpers give
 * at their edges. Most checks compare a call on literal input with a literal result; NewGuid is
 * random, so its output is checked by shape and uniqueness instead. Ranges and byte buffers are
 * changed in place, so within a test a later check can depend on the step before it.
 */
#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/Assert.h"
#include "foundation/Guid.h"
#include "foundation/IntMath.h"
#include "foundation/Range.h"
#include "foundation/TextConv.h"
#include "foundation/Unaligned.h"

// Decimals is an upper bound: trailing zeros go, but zeros before the point stay, so 10 with 2
// decimals is "10" and not "1". A count of -1 is accepted and gives a whole number.
TEST(NumberText, FloatToStrTrim) {
  struct {
    double V;
    int Decimals;
    const char16_t* Text;
  } const Cases[] = {
      {1.5, 16, u"1.5"},   {2, 16, u"2"},       {-0.25, 4, u"-0.25"}, {3.14159, 2, u"3.14"},
      {7, 0, u"7"},        {10, 2, u"10"},      {100.5, 3, u"100.5"}, {0, 3, u"0"},
      {-3, -1, u"-3"},     {0.1, 1, u"0.1"},    {1e20, 1, u"100000000000000000000"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FloatToStrTrim(C.V, C.Decimals), C.Text) << C.V << " " << C.Decimals;
}

TEST(NumberText, IntegerTexts) {
  EXPECT_EQ(IntToHexStr(255, 4), u"00FF");
  // The width is a minimum: 291 is 0x123 and keeps its third digit.
  EXPECT_EQ(IntToHexStr(291, 2), u"123");
  EXPECT_EQ(IntToHexStr(0, 0), u"0");
  EXPECT_EQ(IntToHexStr(0xFFFFFFFFFFFFFFFFull, 1), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToStrPad(7, 2, u'0'), u"07");
  EXPECT_EQ(IntToStrPad(123, 2, u'0'), u"123");
  EXPECT_EQ(IntToStrPad(-5, 4, u' '), u"  -5");
  EXPECT_EQ(IntToStr(-2147483648LL), u"-2147483648");
  const char16_t Buf[] = u"abcdef";
  EXPECT_EQ(WideBufToStr(Buf, 2, 3), u"cde");
  EXPECT_EQ(WideBufToStr(Buf, 2, 0), u"");
}

TEST(NumberText, ClampAndScale) {
  EXPECT_EQ(ClampInt(5, 0, 3), 3);
  EXPECT_EQ(ClampInt(-5, 0, 3), 0);
  EXPECT_EQ(ClampInt(2, 0, 3), 2);
  EXPECT_EQ(MulDivTrunc(2000000000, 3, 4), 1500000000);  // the product needs 64 bits
  EXPECT_EQ(MulDivTrunc(-7, 1, 2), -3);                   // toward zero
  EXPECT_EQ(MulDivTrunc(7, -1, 2), -3);
  EXPECT_THROW(MulDivTrunc(7, 1, 0), EAssertionFailed);
}

TEST(NumberText, UnalignedAccess) {
  const uint8_t B[] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  EXPECT_EQ(PeekUInt32BE(B, 1), 0x12345678u);
  EXPECT_EQ(static_cast<uint32_t>(PeekInt32(B, 1)), 0x78563412u);
  EXPECT_EQ(static_cast<uint64_t>(PeekInt64(B, 1)), 0xF0DEBC9A78563412ull);
  EXPECT_EQ(PeekWordBE(B, 1), 0x1234);
  uint8_t W[9] = {};
  PokeInt32(W, 1, -2);
  EXPECT_EQ(PeekInt32(W, 1), -2);
  EXPECT_EQ(W[1], 0xFE);
  // Overwrites bytes 3 to 6, two of which belong to the integer poked into bytes 1 to 4, so that
  // integer has to be checked before this.
  PokeSingle(W, 3, 1.5f);
  EXPECT_EQ(PeekSingle(W, 3), 1.5f);
  EXPECT_EQ(PeekUInt32(W, 3), 0x3FC00000u);
}

TEST(NumberText, Ranges) {
  TRange R = MakeRangeFromTo(0, 9);
  RangeIntersect(R, MakeRangeFromTo(5, 14));
  EXPECT_EQ(R.Start, 5);
  EXPECT_EQ(R.Count, 5);
  R = MakeRangeFromTo(0, 3);
  RangeIntersect(R, MakeRangeFromTo(10, 12));
  // The overlap would start at 10 and end at 3, so the count is 3 - 10 + 1 = -6. Code that tests
  // for "no overlap" must accept negative counts, not just zero.
  EXPECT_EQ(R.Count, -6);
  R = MakeRange(0, 0);
  // An empty range takes the new position as its sole member and is not stretched from its old
  // start 0.
  RangeInclude(R, 4);
  EXPECT_EQ(R.Start, 4);
  EXPECT_EQ(R.Count, 1);
  R = MakeRangeFromTo(2, 5);
  RangeInclude(R, 9);
  EXPECT_EQ(R.Start, 2);
  EXPECT_EQ(RangeLast(R), 9);
  RangeInclude(R, -1);
  EXPECT_EQ(R.Start, -1);
  EXPECT_EQ(RangeLast(R), 9);
}

TEST(Guids, TextForm) {
  const TGuid G{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  EXPECT_EQ(GuidToStr(G), u"{00000000-0000-0000-C000-000000000046}");
  const TGuid H{0x1A2B3C4D, 0xABCD, 0x0123, {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04}};
  EXPECT_EQ(GuidToStr(H), u"{1A2B3C4D-ABCD-0123-DEAD-BEEF01020304}");
}

TEST(Guids, NewGuidsAreRandomVersion4) {
  std::set<std::u16string> Seen;
  for (int I = 0; I < 200; ++I) {
    TGuid G;
    NewGuid(G);
    const std::u16string S = GuidToStr(G);
    EXPECT_EQ(S.size(), 38u);
    // Index 15 follows the brace, eight digits, a dash, four digits and a dash: it is the version
    // digit. Index 20 opens the fourth group, whose top two bits are 10, hence 8, 9, A or B.
    EXPECT_EQ(S[15], u'4');
    EXPECT_TRUE(S[20] == u'8' || S[20] == u'9' || S[20] == u'A' || S[20] == u'B') << ToUtf8(S);
    Seen.insert(S);
  }
  EXPECT_EQ(Seen.size(), 200u);
  TGuid A, B;
  NewGuid(A);
  B = A;
  EXPECT_TRUE(SameGuid(A, B));
  B.D4[7] ^= 1;
  EXPECT_FALSE(SameGuid(A, B));
}
