/*
 * Checks case-insensitive handling of UTF-16 text, from the folding of single characters through
 * folded comparison to changing the case of strings. Folding maps one character to one character,
 * so lengths are kept and surrogate pairs stay pairs. Tables pin down chosen characters, one loop
 * covers the whole code point range, and two random tests compare CompareTextPart with a simple
 * reference written here. Starts of text parts count from one.
 */
#include "foundation/CaseFolding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "support/HexBytes.h"
#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"

TEST(CaseFolding, FoldCodePoint) {
  struct {
    int32_t From, To;
  } const Cases[] = {
      {'A', 'a'},         {'z', 'z'},          {'@', '@'},          {0x00C0, 0x00E0},
      {0x0130, 0x0130},   // Turkic folding is not applied
      {0x00DF, 0x00DF},   // nor full folding
      {0x1E9E, 0x00DF},   {0x03A3, 0x03C3},    {0x03C2, 0x03C3},    {0x10400, 0x10428},
      {0x13A0, 0x13A0},   // Cherokee folds only from Unicode 8.0 on
      {0x1C90, 0x1C90},   // Georgian Mtavruli came after 6.1
      {0x2C00, 0x2C30},   {0xFF21, 0xFF41},    {0xA7AA, 0x0266},    {-1, -1},
      {0x110000, 0x110000},
  };
  for (const auto& C : Cases) EXPECT_EQ(FoldCodePoint(C.From), C.To) << std::hex << C.From;
}

TEST(CaseFolding, TableHoldsTheUnicode61SimpleFoldingsOnTheirPages) {
  EXPECT_EQ(CaseFoldingMappingCount, 1055);
  int Changed = 0;
  std::set<int32_t> Pages;
  for (int32_t Cp = 0; Cp <= 0x10FFFF; ++Cp) {
    if (FoldCodePoint(Cp) != Cp) {
      ++Changed;
      // The page is the code point without its low eight bits, so 0x10400 falls on page 0x104.
      Pages.insert(Cp >> 8);
    }
  }
  EXPECT_EQ(Changed, 1055);
  const std::set<int32_t> Expected = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1E,
                                      0x1F, 0x21, 0x24, 0x2C, 0xA6, 0xA7, 0xFF, 0x104};
  EXPECT_EQ(Pages, Expected);
}

TEST(CaseFolding, FoldCaseKeepsPairsAndLength) {
  EXPECT_EQ(FoldCase(u"A\U00010400\u00DF\u1E9E\u0130Z"), u"a\U00010428\u00DF\u00DF\u0130z");
  EXPECT_EQ(FoldCase(u"ABCDEF", 2, 3), u"bcd");
  // A start of 0 is moved to 1 and the count stays 2, so "ab" comes back and not just "a".
  EXPECT_EQ(FoldCase(u"ABC", 0, 2), u"ab");
  EXPECT_EQ(FoldCase(u"AB\xD801"), u"ab\xD801");  // a lone high surrogate stays
  std::u16string Long(3000, u'\u0410');           // longer than any internal chunk
  EXPECT_EQ(FoldCase(Long), std::u16string(3000, u'\u0430'));
}

TEST(CaseFolding, SameTextFolded) {
  struct {
    std::u16string A, B;
    bool Same;
  } const Cases[] = {
      {u"Key", u"kEY", true},
      {u"\u00DF", u"SS", false},  // no full folding
      {u"Stra\u00DFe", u"STRASSE", false},
      {u"\u1E9E", u"\u00DF", true},
      {u"\u03A3\u0391\u03A3", u"\u03C3\u03B1\u03C2", true},
      {u"\U00010400x", u"\U00010428X", true},
      {u"\U00010400", u"\U00010401", false},
      {u"abc", u"abcd", false},
      {u"", u"", true},
      {u"i", u"\u0130", false},
  };
  for (const auto& C : Cases) {
    // Checked in both orders because the result must not depend on which text comes first.
    EXPECT_EQ(SameTextFolded(C.A, C.B), C.Same) << UnitsToHex(C.A) << " / " << UnitsToHex(C.B);
    EXPECT_EQ(SameTextFolded(C.B, C.A), C.Same) << UnitsToHex(C.B) << " / " << UnitsToHex(C.A);
  }
}

TEST(CaseFolding, CompareTextPart) {
  auto Sign = [](int V) { return (V > 0) - (V < 0); };
  // Sign is the expected sign after folding and clamping. "apple" sorts before "Banana" because
  // 'a' is compared with 'b'; unfolded, 'B' (0x42) would be below 'a' (0x61). In the row starting
  // at -4 the start becomes 1, and the count of 9 is cut to the two units of "AB".
  struct {
    std::u16string A;
    int32_t StartA, CountA;
    std::u16string B;
    int32_t StartB, CountB;
    int Sign;
  } const Cases[] = {
      {u"abc", 1, 3, u"ABCD", 1, 4, -1},
      {u"ABCD", 1, 4, u"abc", 1, 3, 1},
      {u"xKEYx", 2, 3, u"key", 1, 3, 0},
      {u"abc", -4, 2, u"AB", 1, 9, 0},     // clamped on both sides
      {u"apple", 1, 5, u"Banana", 1, 6, -1},
      {u"x\U00010400", 1, 3, u"X\U00010428", 1, 3, 0},  // differing low surrogates, same folded character
      {u"x\U00010400", 1, 3, u"x\U00010401", 1, 3, -1},
      {u"x\U00010401", 1, 3, u"x\U00010400", 1, 3, 1},
      {u"\u00E9", 1, 1, u"\u00C9", 1, 1, 0},
      {u"\u00DF", 1, 1, u"s", 1, 1, 1},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Sign(CompareTextPart(C.A, C.StartA, C.CountA, C.B, C.StartB, C.CountB)), C.Sign)
        << UnitsToHex(C.A) << " / " << UnitsToHex(C.B);
  }
  EXPECT_EQ(CompareTextPart(u"abc", 1, 3, u"ABCD", 1, 4), -1);
}

TEST(CaseMapping, ChangeCase) {
  // U+00FF shows that an upper-case partner can lie far from its letter, at U+0178.
  EXPECT_EQ(StrUpper(u"abc\u00E9f\u00FF"), u"ABC\u00C9F\u0178");
  EXPECT_EQ(StrLower(u"ABC\u00C9F\u0130"), u"abc\u00E9fi");
  EXPECT_EQ(StrUpperLeft(u"abcdef", 3), u"ABC");
  EXPECT_EQ(StrUpperPart(u"abcdef", 2, 2), u"BC");
  EXPECT_EQ(StrLowerPart(u"ABCDEF", 5, 10), u"ef");
  EXPECT_EQ(StrUpper(u"\U00010428z"), u"\U00010400Z");
  EXPECT_EQ(StrLower(u"\U00010400"), u"\U00010428");
  EXPECT_EQ(StrUpper(u"\u00DF"), u"\u00DF");  // simple mapping only: one character stays one
  EXPECT_EQ(StrUpper(u"\u4E2D1_"), u"\u4E2D1_");
  EXPECT_THROW(ChangeCase(u"a", 1, 1, 2), EAssertionFailed);
}

TEST(CaseMapping, CompareStrings) {
  // Result is the exact value, not just a sign: the difference of the first unequal units, 'A' -
  // 'a' = -32, or the difference of the lengths when one text begins the other, 2 - 3 = -1.
  struct {
    std::u16string A, B;
    bool IgnoreCase;
    int Result;
  } const Cases[] = {
      {u"ab", u"abc", false, -1},  {u"abc", u"ab", false, 1},     {u"abc", u"abd", false, -1},
      {u"b", u"a", false, 1},      {u"", u"", false, 0},          {u"ABC", u"abc", false, 'A' - 'a'},
      {u"ABC", u"abc", true, 0},   {u"abc", u"ABCD", true, -1},   {u"xyz", u"XYZ", true, 0},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(CompareStrings(C.A, C.B, C.IgnoreCase), C.Result) << UnitsToHex(C.A) << " / " << UnitsToHex(C.B);
  }
}

namespace {

// CompareTextPart as it was written unit by unit, the reference for the faster form.
int CompareTextPartUnitByUnit(std::u16string_view A, int32_t StartA, int32_t CountA, std::u16string_view B,
                              int32_t StartB, int32_t CountB) {
  int32_t OffA, NA, OffB, NB;
  // Turns the one-based start and the count into an offset and a length that fit the text.
  ClampTextPart(static_cast<int32_t>(A.size()), StartA, CountA, OffA, NA);
  ClampTextPart(static_cast<int32_t>(B.size()), StartB, CountB, OffB, NB);
  const char16_t* PA = A.data() + OffA;
  const char16_t* PB = B.data() + OffB;
  const int32_t Common = NA < NB ? NA : NB;
  int32_t I = 0;
  while (I < Common && PA[I] == PB[I]) ++I;
  // If the first difference follows a high surrogate, it may sit inside a pair, so step back to
  // compare whole characters. D801 DC00 and D801 DC01 differ at index 1 and are decoded again from
  // 0. At I == Common there is no difference left to decode.
  if (I > 0 && I < Common && IsHighSurrogate(PA[I - 1])) --I;
  // Two indices are needed from here on, since a decoded character may take one unit on one side
  // and two on the other.
  int32_t J = I;
  while (I < Common && J < Common) {
    const char16_t CA = PA[I], CB = PB[J];
    if (CA < 0x80 && CB < 0x80) {
      const int D = FoldCodePoint(CA) - FoldCodePoint(CB);
      if (D != 0) return D;
      ++I;
      ++J;
      continue;
    }
    // The limit is Common and not NA or NB, so neither side reads units beyond the shared length.
    const int32_t FA = FoldCodePoint(NextCodePoint(PA, I, Common));
    const int32_t FB = FoldCodePoint(NextCodePoint(PB, J, Common));
    if (FA != FB) return FA - FB;
  }
  // Reached when no folded difference was found; the shorter part then sorts first.
  return NA - NB;
}

}  // namespace

TEST(CaseFolding, CompareTextPartMatchesTheUnitByUnitForm) {
  // Random texts over an alphabet of letters around 'A' .. 'Z' and 'a' .. 'z' (the edges
  // '@', '[', '`', '{'), non-ASCII letters with foldings, surrogate pairs (folding and not)
  // and lone surrogates; the second text a copy with letter cases, single units or its length
  // changed at random, compared whole and in parts.
  const std::u16string Alphabet = u"@AZ[`az{mM09 \u00C9\u00E9\u0130\u1E9E\u00DF\xD801\xDC00\xD801\xDC28\xD83D\xDE00\xDC00";
  std::mt19937 Rng(5);
  // N must not be zero, as the remainder would be undefined; the edits below therefore check for
  // an empty text before picking a position.
  auto Pick = [&](size_t N) { return static_cast<size_t>(Rng() % N); };
  int Checked = 0;
  for (int Round = 0; Round < 4000; ++Round) {
    std::u16string A;
    const size_t Len = Pick(40);
    // Units are picked one by one, so the halves of a surrogate pair often end up alone or in the
    // wrong order.
    for (size_t I = 0; I < Len; ++I) A += Alphabet[Pick(Alphabet.size())];
    std::u16string B = A;
    for (char16_t& C : B) {
      if (C < 0x80 && Pick(3) == 0) C = static_cast<char16_t>(C >= 'a' && C <= 'z' ? C - 32 : (C >= 'A' && C <= 'Z' ? C + 32 : C));
    }
    switch (Pick(4)) {
      case 0:
        if (!B.empty()) B[Pick(B.size())] = Alphabet[Pick(Alphabet.size())];
        break;
      case 1: B += Alphabet[Pick(Alphabet.size())]; break;
      case 2:
        if (!B.empty()) B.pop_back();
        break;
      default: break;
    }
    // Starts run from 0 to 3. Zero tests the clamping to 1, and unequal starts shift the two texts
    // against each other, so that differences also occur early.
    const int32_t SA = static_cast<int32_t>(Pick(4)), SB = static_cast<int32_t>(Pick(4));
    // Two times in three the count is INT32_MAX, meaning the rest of the text; clamping must cope
    // with it without overflowing when a start is added.
    const int32_t CA = Pick(3) == 0 ? static_cast<int32_t>(Pick(45)) : INT32_MAX;
    const int32_t CB = Pick(3) == 0 ? static_cast<int32_t>(Pick(45)) : INT32_MAX;
    ASSERT_EQ(CompareTextPart(A, SA, CA, B, SB, CB), CompareTextPartUnitByUnit(A, SA, CA, B, SB, CB))
        << Round;
    ASSERT_EQ(CompareTextPart(B, 1, INT32_MAX, A, 1, INT32_MAX), CompareTextPartUnitByUnit(B, 1, INT32_MAX, A, 1, INT32_MAX))
        << Round;
    ++Checked;
  }
  EXPECT_EQ(Checked, 4000);
}

// Keys as lists hold them: mostly ASCII, so the units are compared eight at a time, the last
// eight overlapping those before; a rare non-ASCII unit, a difference or a length change
// anywhere, the end of the shorter part included.
TEST(CaseFolding, CompareTextPartMatchesTheUnitByUnitFormOnMostlyASCIIText) {
  const std::u16string ASCII = u"@AZ[`az{mM09 .:_";
  const std::u16string Other = u"\u00C9\u00E9\u0130\xD801\xDC00";
  std::mt19937 Rng(85);
  auto Pick = [&](size_t N) { return static_cast<size_t>(Rng() % N); };
  for (int Round = 0; Round < 6000; ++Round) {
    std::u16string A;
    const size_t Len = Pick(48);
    // About one unit in thirty is non-ASCII, so many runs of eight units are plain ASCII and some
    // are interrupted.
    for (size_t I = 0; I < Len; ++I) A += Pick(30) == 0 ? Other[Pick(Other.size())] : ASCII[Pick(ASCII.size())];
    std::u16string B = A;
    for (char16_t& C : B)
      if (Pick(2) == 0) C = static_cast<char16_t>(C >= 'a' && C <= 'z' ? C - 32 : (C >= 'A' && C <= 'Z' ? C + 32 : C));
    switch (Pick(4)) {
      case 0:
        // Changes a unit among the last ten: with 20 units the index lies between 10 and 19. This
        // aims at the overlapping final block, where a difference is easiest to miss.
        if (!B.empty()) B[B.size() - 1 - Pick(std::min<size_t>(B.size(), 10))] = ASCII[Pick(ASCII.size())];
        break;
      case 1: B += ASCII[Pick(ASCII.size())]; break;
      case 2:
        if (!B.empty()) B.pop_back();
        break;
      default: break;
    }
    const int32_t SA = static_cast<int32_t>(Pick(3)), SB = static_cast<int32_t>(Pick(3));
    const int32_t CA = Pick(3) == 0 ? static_cast<int32_t>(Pick(50)) : INT32_MAX;
    const int32_t CB = Pick(3) == 0 ? static_cast<int32_t>(Pick(50)) : INT32_MAX;
    ASSERT_EQ(CompareTextPart(A, SA, CA, B, SB, CB), CompareTextPartUnitByUnit(A, SA, CA, B, SB, CB))
        << Round;
    ASSERT_EQ(CompareTextPart(B, 1, INT32_MAX, A, 1, INT32_MAX), CompareTextPartUnitByUnit(B, 1, INT32_MAX, A, 1, INT32_MAX))
        << Round;
  }
}
