/*
 * Exercises an immutable-style byte string holding UTF-8 text: parsing numbers, hashing,
 * comparing, slicing, converting and stepping through lines, plus the builder that assembles such
 * strings. Most tests run a table of inputs and print the failing row. Ranges on byte strings
 * start at zero while ranges on UTF-16 texts start at one, and out-of-range values are clamped
 * rather than refused. The last test hashes random bytes and compares the results with a plain
 * loop over the same bytes, which serves as the reference.
 */
#include "foundation/ByteString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/ByteStringBuilder.h"
#include "foundation/ByteStringUtils.h"
#include "foundation/CaseFolding.h"
#include "support/HexBytes.h"

namespace byte_string_test {  // own scope: other files of the unity batch use the same helper names

namespace {

TByteString B(std::string_view S) { return TByteString::FromString(S); }
TByteString Hex(const char* H) { return B(HexBytes(H)); }

}  // namespace

TEST(ByteString, NumberParsers) {
  enum TParser { pInt, pInt64, pFloat, pHex, pBool };
  // No row parses to -77, so getting it back can only mean that the parser refused the text.
  constexpr int64_t D = -77;  // the default every case passes
  struct {
    TParser Parser;
    std::string Text;
    int64_t Int;  // expected integer (or bool) result
    // Used by the pFloat rows alone. "1.5e2" is 1.5 * 100 = 150, an exponent mark needs digits
    // after it, and a lone "." counts as zero instead of failing.
    double Float;
  } const Cases[] = {
      {pInt, "2147483647", 2147483647, 0},
      {pInt, "2147483648", D, 0},
      {pInt, "-2147483648", -2147483648LL, 0},
      {pInt, "-2147483649", D, 0},
      {pInt, "21474836470", D, 0},
      {pInt, "0000000000012", 12, 0},
      {pInt, "12 ", D, 0},  // nothing is trimmed at the end
      {pInt, " \b12", 12, 0},  // leading space and backspace are skipped
      {pInt, "\t12", D, 0},  // TAB is not
      {pInt, "+5", 5, 0},
      {pInt, "- 5", D, 0},  // no blank after the sign
      {pInt, "--5", D, 0},
      {pInt, "-", D, 0},
      {pInt, " ", D, 0},
      {pInt, "", D, 0},
      {pInt, "1x", D, 0},
      {pInt64, "9223372036854775807", INT64_MAX, 0},
      {pInt64, "9223372036854775808", D, 0},
      {pInt64, "-9223372036854775807", -INT64_MAX, 0},
      {pInt64, "-9223372036854775808", D, 0},
      {pInt64, " -42", -42, 0},
      {pInt64, "42 ", D, 0},
      {pFloat, "1.5e2", 0, 150},
      {pFloat, ".5", 0, 0.5},
      {pFloat, ".", 0, 0},
      {pFloat, "0.1", 0, 0.1},
      {pFloat, "-2.25", 0, -2.25},
      {pFloat, " 3", 0, 3},
      {pFloat, "1E-2", 0, 0.01},
      {pFloat, "1e+3", 0, 1000},
      {pFloat, "1e", 0, D},
      {pFloat, "1.2.3", 0, D},
      {pFloat, "", 0, D},
      {pFloat, "-", 0, D},
      {pFloat, "5x", 0, D},
      {pFloat, "1e2.5", 0, D},
      {pFloat, "1e2147483647", 0, D},
      {pFloat, "2 ", 0, D},
      {pHex, "ff", 255, 0},
      {pHex, "7FFFFFFF", 0x7FFFFFFF, 0},
      {pHex, "FFFFFFFF", -1, 0},
      {pHex, "100000000", 0, 0},  // 32 bits, no overflow check
      {pHex, "0x1F", D, 0},       // the x is not a hex digit
      {pHex, "", 0, 0},
      {pHex, " 1", D, 0},
      {pBool, "1", 1, 0},
      {pBool, "0", 0, 0},
      {pBool, "11", 0, 0},
      {pBool, " 1", 0, 0},
      {pBool, "", 0, 0},
  };
  for (const auto& C : Cases) {
    // The text sits inside a longer string, so parsers must keep to their range.
    const TByteString S = B("99" + C.Text + "99");
    // For "12" the string is "991299" and the range is start 2, count 2; a parser reading one byte
    // too far would see 129. For the empty text the count is 0, although digits stand on both
    // sides.
    const int32_t N = static_cast<int32_t>(C.Text.size());
    switch (C.Parser) {
      case pInt: EXPECT_EQ(S.ToIntDef(D, 2, N), C.Int) << "'" << C.Text << "'"; break;
      case pInt64: EXPECT_EQ(S.ToInt64Def(D, 2, N), C.Int) << "'" << C.Text << "'"; break;
      case pFloat: EXPECT_EQ(S.ToFloatDef(D, 2, N), C.Float) << "'" << C.Text << "'"; break;
      case pHex: EXPECT_EQ(S.HexToIntDef(D, 2, N), C.Int) << "'" << C.Text << "'"; break;
      case pBool: EXPECT_EQ(S.ToBool(2, N), C.Int != 0) << "'" << C.Text << "'"; break;
    }
  }
  // Whole-string defaults and ranges past the end.
  EXPECT_EQ(B("123").ToInt(), 123);
  EXPECT_EQ(B("123").ToInt(1, 100), 23);
  // A negative start moves to 0 without shortening the count, so one byte is still read and the
  // result is 1.
  EXPECT_EQ(B("12").ToInt(-5, 1), 1);
  EXPECT_EQ(B("1.5").ToFloat(), 1.5);
  EXPECT_EQ(B("ff").HexToInt(), 255);
  EXPECT_EQ(TByteString().ToIntDef(9), 9);
}

TEST(ByteString, HashesAgreeAcrossFormsAndCase) {
  // Both spell U+1F600: once as a single four-byte sequence, once as its surrogates D83D and DE00
  // in three bytes each. Hashing works on the decoded character, so the two must agree.
  const TByteString Four = Hex("F0 9F 98 80");
  const TByteString Six = Hex("ED A0 BD ED B8 80");
  EXPECT_EQ(Four.Hash(), Six.Hash());
  EXPECT_EQ(Four.Hash(), HashUnicodeIgnoreCase(u"\U0001F600"));
  EXPECT_EQ(Six.HashIgnoreCase(), Four.HashIgnoreCase());

  // Traced from h = 0: h becomes 97, rol(97, 13) is 97 * 8192 = 794624, and 97 - 794624 wraps
  // modulo 2^32 to 4294172769.
  EXPECT_EQ(B("a").Hash(), 4294172769u);  // h := h + b; h := h - rol(h, 13)
  EXPECT_EQ(B("KEY").HashIgnoreCase(), 2611940304u);
  EXPECT_EQ(B("key").HashIgnoreCase(), 2611940304u);
  EXPECT_EQ(B("Key").HashIgnoreCase(), HashUnicodeIgnoreCase(u"kEy"));
  EXPECT_NE(B("KEY").Hash(), B("key").Hash());
  EXPECT_EQ(B("KEY").CompareTextWith(B("key")), 0);
  EXPECT_EQ(B("Key").CompareTextWith(B("KEY")), 0);

  EXPECT_EQ(TByteString::FromUnicode(u"Stra\u00DFe").HashIgnoreCase(), HashUnicodeIgnoreCase(u"STRA\u00DFE"));
  EXPECT_EQ(TByteString::FromUnicode(u"\u00C0\U00010400").HashIgnoreCase(), HashUnicodeIgnoreCase(u"\u00E0\U00010428"));
  // Different byte strings can therefore share a hash, so an equal hash must be confirmed by a
  // comparison.
  EXPECT_EQ(B("a\x80" "b").Hash(), B("ab").Hash());  // invalid sequences add nothing
  EXPECT_EQ(B("xAbcx").HashIgnoreCase(1, 3), B("abc").HashIgnoreCase());
  // The UTF-16 overload counts its start from one: 2, 3 selects "Abc", the same characters as 1, 3
  // in the byte string above.
  EXPECT_EQ(HashUnicodeIgnoreCase(u"xAbcx", 2, 3), B("abc").HashIgnoreCase());
  // A decimal suffix hashed raw after a folded prefix.
  const TByteString Item = B("Item12");
  // The prefix hash is the starting value, and the bytes from offset 4 on, "12", are mixed in. Raw
  // bytes will do here because digits have no case folding.
  EXPECT_EQ(HashBytes(B("item").HashIgnoreCase(), Item.Data(), Item.Length(), 4, 6), Item.HashIgnoreCase());
  EXPECT_EQ(HashCodePoint(7, -1), 7u);
  EXPECT_EQ(HashCodePoint(7, 0x110000), 7u);
}

TEST(ByteString, DecodeUTF8Char) {
  // Cp is the decoded character or -1, Pos the position afterwards. Pos moves forward even on bad
  // input, so a decoding loop ends, but it can pass the end of the buffer: "E2 82" has two bytes
  // and yields 3. Loops must therefore test Pos < End and not Pos != End.
  struct {
    const char* Hex;
    int32_t Cp;
    int32_t Pos;
  } const Cases[] = {
      {"41", 0x41, 1},
      {"", -1, 0},
      {"80 80 41", -1, 2},  // past the following continuation bytes
      {"FE 41", -1, 1},
      {"E2 82", -1, 3},     // cut off: the would-be end
      {"E2 41 42", -1, 1},  // at the byte that broke the sequence
      {"C0 80", 0, 2},
      {"F0 9F 98 80", 0x1F600, 4},
      {"ED A0 BD ED B8 80", 0x1F600, 6},
      {"ED A0 BD 41", 0xD83D, 3},
      {"ED A0 BD ED A0 BD", 0xD83D, 3},
      {"F8 88 80 80 80", 0x200000, 5},
      {"FC 84 80 80 80 80", 0x4000000, 6},
  };
  for (const auto& C : Cases) {
    const std::string Bytes = HexBytes(C.Hex);
    int32_t Pos = 0;
    EXPECT_EQ(DecodeUTF8Char(reinterpret_cast<const uint8_t*>(Bytes.data()), static_cast<int32_t>(Bytes.size()), Pos),
              C.Cp)
        << C.Hex;
    EXPECT_EQ(Pos, C.Pos) << C.Hex;
  }
}

TEST(ByteString, Comparisons) {
  auto Sign = [](int V) { return (V > 0) - (V < 0); };
  // The two signs differ where case matters: "Key" against "KEY" is 1 by character, since 'e'
  // (0x65) is above 'E' (0x45), and 0 once folded. U+00DF is not expanded to "ss", so it sorts
  // above 's' in both.
  struct {
    TByteString Bytes;
    std::u16string Text;
    int Str, TextSign;  // signs of CompareStr and CompareText
  } const Cases[] = {
      {B("Key"), u"KEY", 1, 0},
      {B("ab"), u"abc", -1, -1},
      {B("abc"), u"ab", 1, 1},
      {B(""), u"", 0, 0},
      {Hex("F0 9F 98 80"), u"\U0001F600", 0, 0},
      {Hex("ED A0 BD ED B8 80"), u"\U0001F600", 0, 0},
      {TByteString::FromUnicode(u"\u00C9t\u00E9"), u"\u00E9T\u00C9", -1, 0},
      {TByteString::FromUnicode(u"\u00DF"), u"ss", 1, 1},
      {B("\x80"), u"a", -1, -1},  // an invalid sequence counts as -1
      {TByteString::FromUnicode(u"\U00010400"), u"\U00010428", -1, 0},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Sign(C.Bytes.CompareStr(C.Text)), C.Str) << BytesToHex(C.Bytes.View());
    EXPECT_EQ(Sign(C.Bytes.CompareText(C.Text)), C.TextSign) << BytesToHex(C.Bytes.View());
    EXPECT_EQ(Sign(C.Bytes.CompareTextWith(TByteString::FromUnicode(C.Text))), C.TextSign) << BytesToHex(C.Bytes.View());
  }
  const TByteString S = B("abcde");
  EXPECT_EQ(S.CompareStrRange(1, 3, u"bcd"), 0);
  // The byte range 1, 3 starts at zero and the UTF-16 range 2, 3 at one, so both sides select
  // three letters that differ in case.
  EXPECT_EQ(S.CompareTextRange(1, 3, u"xBCDx", 2, 3), 0);
  EXPECT_EQ(S.CompareStr(u"xabcde", 2), 0);
  EXPECT_EQ(B("bc").CompareTextWith(S, 1, 2), 0);
  EXPECT_LT(B("b").CompareTextWith(S, 1, 2), 0);

  EXPECT_TRUE(B("bcd").EqualsRange(S, 1, 3));
  EXPECT_FALSE(B("bcd").EqualsRange(S, 1, 4));
  EXPECT_TRUE(S.EqualsRange(S));
  EXPECT_TRUE(TByteString().EqualsRange(S, 9, 1));
  EXPECT_TRUE(B("cd").EqualsBuf("abcd", 4, 2, 9));
  EXPECT_FALSE(B("cd").EqualsBuf("abcD", 4, 2, 2));
}

TEST(ByteString, SharingCopiesAndRanges) {
  const TByteString S = B("hello world");
  const TByteString Whole = S.Copy(0, 100);
  EXPECT_EQ(Whole.Data(), S.Data());  // shared
  const TByteString Forced = S.Copy(-3, 100, true);
  EXPECT_NE(Forced.Data(), S.Data());
  EXPECT_EQ(Forced.View(), "hello world");
  EXPECT_EQ(S.Copy(6, 100).View(), "world");
  EXPECT_TRUE(S.Copy(11, 5).IsEmpty());
  EXPECT_TRUE(S.Copy(3, -1).IsEmpty());
  // A start before the text moves to 0 and keeps the count of 3; a start of 8 leaves 11 - 8 = 3
  // bytes of the 100 requested.
  EXPECT_EQ(S.RangeCount(-5, 3), 3);
  EXPECT_EQ(S.RangeCount(8, 100), 3);
  EXPECT_EQ(S.RangeCount(20, 1), 0);

  uint8_t Buf[6] = {};
  // Five bytes are left in the text, but the 6-byte buffer has room for 6 - 2 = 4 from offset 2,
  // so "world" is cut to "worl".
  EXPECT_EQ(S.CopyTo(6, 100, Buf, 6, 2), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buf + 2), 4), "worl");
  EXPECT_EQ(S.CopyTo(0, 5, Buf, 6, 6), 0);

  const TCharSet Blank = TCharSet::Of(" \t");
  EXPECT_EQ(S.FindCharInSet(0, Blank), 5);
  // When nothing is found the result is the length, 11, not a negative value.
  EXPECT_EQ(S.FindCharInSet(6, Blank), 11);
  EXPECT_EQ(S.SkipCharsInSet(5, Blank), 6);
  EXPECT_EQ(B("   ").SkipCharsInSet(0, Blank), 3);

  EXPECT_EQ(TByteString::FromBytes({0x41, 0x42}).View(), "AB");
  EXPECT_TRUE(TByteString::FromBytes({}).IsEmpty());
  EXPECT_EQ(TByteString::FromInt(-2147483648LL).View(), "-2147483648");
  EXPECT_EQ(TByteString::FromInt(INT64_MIN).View(), "-9223372036854775808");
  EXPECT_EQ(TByteString::FromUnicode(u"a\u20ACbc", 2, 2).View(), HexBytes("E2 82 AC 62"));
}

TEST(ByteString, ToUnicodeNeverRaisesOnShowText) {
  EXPECT_EQ(B("caf\xC3\xA9").ToUnicode(), u"caf\u00E9");
  EXPECT_EQ(Hex("ED A0 BD ED B8 80").ToUnicode(), u"\U0001F600");
  EXPECT_EQ(B("a\x80" "b\xC3").ToUnicode(), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(B("x\xE2\x82\xACy").ToUnicode(1, 3), u"\u20AC");
  EXPECT_EQ(B("abc").ToUnicode(5, 1), u"");
}

TEST(ByteString, LineStepping) {
  // CR and LF next to each other, in either order, form one break. A break at the end of the text
  // opens a final empty line, while an empty text has no lines at all.
  struct {
    std::string Text;
    std::vector<std::string> Lines;
  } const Cases[] = {
      {"a\r\rb", {"a", "", "b"}},  // two equal bytes are two breaks
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\rb", {"a", "b"}},
      {"a\r\n", {"a", ""}},
      {"one\ntwo\r\n\r\nfour", {"one", "two", "", "four"}},
      {"x", {"x"}},
      {"", {}},
  };
  for (const auto& C : Cases) {
    const TByteString S = B(C.Text);
    std::vector<std::string> Lines;
    int32_t Pos = 0, Len = 0;
    // LineAt sets the length of the first line and fails on an empty text; NextLine then moves Pos
    // and Len together. For "a\r\nb" they go from 0, 1 to 3, 1. NextLine needs the pair from the
    // previous step unchanged, because it expects a break at Pos + Len.
    if (S.LineAt(0, Len)) {
      do Lines.emplace_back(S.View().substr(Pos, Len));
      while (S.NextLine(Pos, Len));
    }
    EXPECT_EQ(Lines, C.Lines) << BytesToHex(C.Text);
  }
  int32_t Len = 0;
  EXPECT_FALSE(B("ab").LineAt(2, Len));
  EXPECT_FALSE(B("ab").LineAt(-1, Len));
  int32_t Pos = 0;
  Len = 1;
  EXPECT_THROW(B("abc").NextLine(Pos, Len), EAssertionFailed);  // the line must end at a break
}

TEST(ByteString, SharedValuesAcrossThreads) {
  const TByteString S = B("shared between threads");
  std::vector<std::thread> Threads;
  for (int T = 0; T < 8; ++T) {
    // The lambda holds S by reference, so the threads must be joined before S is destroyed. Each
    // round copies, moves and destroys values made from the same string, which exposes bookkeeping
    // between copies that does not withstand concurrent use.
    Threads.emplace_back([&S] {
      for (int I = 0; I < 20000; ++I) {
        TByteString Copy = S;
        TByteString Moved = std::move(Copy);
        if (Moved.Length() != S.Length()) std::abort();
      }
    });
  }
  for (auto& T : Threads) T.join();
  EXPECT_EQ(S.View(), "shared between threads");
}

TEST(ByteStringBuilder, InsertsAndFinishes) {
  TByteStringBuilder Bld;
  EXPECT_TRUE(Bld.Finish().IsEmpty());  // nothing received: the empty string
  EXPECT_EQ(Bld.InsertSpace(5, 0), 0);
  // The third argument is the highest index of the buffer, not its size: 4 covers the five bytes
  // of "world". In the next call 6 is the index of the trailing blank, so the range from 1 gives
  // "hello " with that blank. Position -1 appends.
  EXPECT_EQ(Bld.InsertBuffer(-1, "world", 4, 0, 5), 0);
  EXPECT_EQ(Bld.InsertBuffer(0, "xhello ", 6, 1, 99), 0);  // range clamped to the buffer
  // A position past the end also appends; 11 is the length of "hello world" at this point.
  EXPECT_EQ(Bld.InsertUnicode(99, u"! \u20AC"), 11);
  EXPECT_EQ(Bld.InsertSpace(5, 3, '.'), 5);
  Bld.AppendByte('#');
  EXPECT_EQ(Bld.InsertInt(0, -2147483648), 0);
  const int32_t End = Bld.Length();
  EXPECT_EQ(Bld.InsertInt64(-1, INT64_MAX), End);
  // InsertSpace returns the index where the gap begins, and the two bytes are then filled in place
  // through Bytes().
  const int32_t Gap = Bld.InsertSpace(0, 2);
  Bld.Bytes()[Gap] = '<';
  Bld.Bytes()[Gap + 1] = '>';
  EXPECT_EQ(Bld.InsertBytes(2, B("abcdef"), 4, 9), 2);
  const TByteString S = Bld.Finish();
  EXPECT_EQ(S.View(), "<>ef-2147483648hello... world! \xE2\x82\xAC#9223372036854775807");
  EXPECT_EQ(Bld.Length(), 0);
  EXPECT_TRUE(Bld.Finish().IsEmpty());

  // Growth past the first buffer keeps every byte.
  std::string Expected;
  for (int I = 0; I < 1000; ++I) {
    Bld.AppendByte(static_cast<uint8_t>('a' + I % 26));
    Expected += static_cast<char>('a' + I % 26);
  }
  EXPECT_EQ(Bld.Finish().View(), Expected);
}

TEST(ByteStringBuilder, FloatAndGuidTexts) {
  // Digits is the largest number of decimals, with trailing zeros dropped: 2.0 gives "2" and
  // 3.14159 with 2 gives "3.14". A count of -3 rounds 12.75 to a whole number, as zero decimals
  // would. 2.5e17 is still written out, 1e18 gets an exponent, and -1e-9 rounds to zero but keeps
  // its sign.
  struct {
    double X;
    int Digits;
    const char* Text;
  } const Cases[] = {
      {0.1, 16, "0.1"},       {2.0, 16, "2"},          {-0.5, 2, "-0.5"},    {3.14159, 2, "3.14"},
      {100, 0, "100"},        {0.000001, 3, "0"},       {1e20, 16, "1E+20"},  {-1.5e20, 16, "-1.5E+20"},
      {INFINITY, 4, "INF"},   {-INFINITY, 4, "-INF"},   {NAN, 4, "NAN"},      {12.75, -3, "13"},
      {1e18, 0, "1E+18"},     {3e30, 0, "3E+30"},       {-1e-9, 8, "-0"},     {0.5, 400, "0.5"},
      {-1.25, 8, "-1.25"},    {1.2e-7, 8, "0.00000012"}, {2.5e17, 1, "250000000000000000"},
  };
  for (const auto& C : Cases) {
    const TByteString S = TByteString::FromFloat(C.X, C.Digits);
    EXPECT_EQ(S.View(), C.Text) << C.X;
    EXPECT_EQ(TByteString::FromFloatPooled(C.X, C.Digits).View(), C.Text) << "pooled " << C.X;
    // Rows with fewer digits may have been rounded, so the exact value is expected back only from
    // 16 digits up.
    if (std::isfinite(C.X) && C.Digits >= 16) {
      EXPECT_EQ(S.ToFloatDef(-1), C.X) << "read back " << S.View();
    }
  }
  // The last two groups both come from the byte array: its first two bytes give 89CD, the other
  // six the final group.
  const TGuid G = {0x0123ABCD, 0x45EF, 0x67AB, {0x89, 0xCD, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
  EXPECT_EQ(TByteString::FromGUID(G).View(), "{0123ABCD-45EF-67AB-89CD-0123456789AB}");
}

TEST(ByteStringUtils, IntToDigits) {
  uint8_t Buf[16] = {};
  // Written as a subtraction because 2147483648 does not fit an int. The result counts the sign
  // and ten digits; when the room is too small, as below, it is the needed count made negative, -5
  // for 12345.
  EXPECT_EQ(IntToDigits(-2147483647 - 1, Buf, 16, 2, 16), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buf + 2), 11), "-2147483648");
  EXPECT_EQ(IntToDigits(12345, Buf, 16, 0, 4), -5);  // does not fit before Limit
  EXPECT_EQ(IntToDigits(12345, Buf, 4, 0, 16), -5);  // nor before BufLen
  EXPECT_EQ(IntToDigits(0, Buf, 16, 15, 16), 1);
  EXPECT_EQ(Buf[15], '0');
}
}  // namespace byte_string_test

namespace {

// The text hash as it was written byte by byte (letters folded or not), the reference for the
// faster forms.
uint32_t HashUTF8ByteByByte(const uint8_t* Buf, int32_t Len, int32_t Start, int32_t End, bool Fold) {
  // The order matters: End is cut first and raised to Start last, so a reversed range becomes
  // empty.
  if (End > Len) End = Len;
  if (Start < 0) Start = 0;
  if (End < Start) End = Start;
  int32_t Pos = Start;
  uint32_t H = 0;
  while (Pos < End) {
    const uint8_t B = Buf[Pos];
    if (B < 0x80) {
      H = HashMix(H, (Fold && B >= 'A' && B <= 'Z') ? B + 32 : B);
      ++Pos;
    } else {
      // The decoder gets End as its limit, so a character cut by the range counts as invalid even
      // if its bytes continue behind it. It advances Pos itself, possibly beyond End. An invalid
      // sequence gives -1, which folding leaves alone and HashCodePoint ignores.
      const auto C = DecodeUTF8Char(Buf, End, Pos);
      H = HashCodePoint(H, Fold ? FoldCodePoint(C) : C);
    }
  }
  return H;
}

}  // namespace

TEST(ByteString, FoldedHashMatchesTheByteByByteForm) {
  // Random byte strings over ASCII around the letters ('@', '[', '`', '{', DEL, NUL), UTF-8
  // letters with foldings, broken and cut sequences, hashed whole and from odd offsets.
  const std::vector<std::string> Pieces = {"@", "A", "Z", "[", "`", "a", "z", "{", "\x7F", std::string(1, '\0'),
                                           "M", "q", "0", " ", "\xC3\x89", "\xC3\xA9", "\xE1\xBA\x9E", "\xF0\x90\x90\x80",
                                           "\x80", "\xC3", "\xE1\xBA", "\xFF"};
  std::mt19937 Rng(3);
  for (int Round = 0; Round < 3000; ++Round) {
    std::string S;
    const int N = static_cast<int>(Rng() % 40);
    // Three picks in four come from the first ten pieces, which are single ASCII bytes, so long
    // ASCII runs occur with multi-byte or broken sequences between them.
    for (int I = 0; I < N; ++I) S += Rng() % 4 ? Pieces[Rng() % 10] : Pieces[Rng() % Pieces.size()];
    const auto* P = reinterpret_cast<const uint8_t*>(S.data());
    const int32_t L = static_cast<int32_t>(S.size());
    // Start runs from -1 to 3 and End, when not L, from 0 to L + 1, so ranges that are negative,
    // reversed or one byte too long are hashed too.
    const int32_t Start = static_cast<int32_t>(Rng() % 5) - 1, End = Rng() % 3 ? L : static_cast<int32_t>(Rng() % (L + 2));
    ASSERT_EQ(HashUTF8IgnoreCase(P, L, Start, End), HashUTF8ByteByByte(P, L, Start, End, true)) << Round;
    ASSERT_EQ(HashUTF8(P, L, Start, End), HashUTF8ByteByByte(P, L, Start, End, false)) << Round;
    const TByteString B = TByteString::FromString(S);
    ASSERT_EQ(B.HashIgnoreCase(), HashUTF8ByteByByte(P, L, 0, L, true)) << Round;
  }
}
