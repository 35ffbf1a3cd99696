/*
 * Checks the conversions between UTF-16 text and UTF-8 bytes, in which a character outside the BMP
 * is written as two three-byte surrogates but read in that form and in the standard four-byte
 * form. Tables of hex strings go through several decoders side by side, because they treat bad
 * input differently: the strict ones raise an assertion, UTF8BufToWide returns false, the
 * repairing one puts in U+FFFD, and DecodeUTF8Units stops or makes do. The remaining tests cover
 * the scan that classifies a buffer, the encoder that fills a fixed buffer piece by piece, and the
 * splitting of surrogates.
 */
#include "foundation/UTF8.h"

#include <gtest/gtest.h>

#include "support/AssertText.h"
#include "support/HexBytes.h"
#include "foundation/Assert.h"
#include "foundation/UnicodeConverter.h"

namespace utf8_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// The pointer is into S itself, so it holds only while S lives and is not changed.
const uint8_t* U8(const std::string& S) { return reinterpret_cast<const uint8_t*>(S.data()); }
int32_t Len(const std::string& S) { return static_cast<int32_t>(S.size()); }

}  // namespace

TEST(UTF8, EncodesOneCodeUnitAtATime) {
  // Each unit is encoded alone: U+1F600 is the units D83D DE00, and D83D gives ED A0 BD while DE00
  // gives ED B8 80.
  struct {
    std::u16string Text;
    const char* Hex;
  } const Cases[] = {
      {u"A", "41"},
      {u"\u00E9", "C3 A9"},
      {u"\u07FF", "DF BF"},
      {u"\u0800", "E0 A0 80"},
      {u"\u20AC", "E2 82 AC"},
      {u"\uFFFF", "EF BF BF"},
      {u"\U0001F600", "ED A0 BD ED B8 80"},  // two three-byte sequences, never F0 9F 98 80
      {std::u16string(1, u'\0'), "00"},
      {u"", ""},
  };
  for (const auto& C : Cases) {
    const std::string Expected = HexBytes(C.Hex);
    EXPECT_EQ(BytesToHex(WideToUTF8(C.Text)), C.Hex) << UnitsToHex(C.Text);
    const TByteDynArray Bytes = WideToUTF8Bytes(C.Text);
    EXPECT_EQ(BytesToHex(Bytes.data(), Bytes.size()), C.Hex);
    EXPECT_EQ(UTF8Length(C.Text), Len(Expected));
    EXPECT_EQ(UnitsToHex(UTF8ToWide(Expected)), UnitsToHex(C.Text)) << "round trip of " << C.Hex;
  }
  EXPECT_EQ(WideToUTF8Part(u"a\u20ACb", 2, 1), HexBytes("E2 82 AC"));
  EXPECT_EQ(WideToUTF8Part(u"abc", -5, 2), "ab");  // Start below 1 counts as 1
  // A count that reaches past the end is cut to the text: from unit 3 of 3 only one is left.
  EXPECT_EQ(WideToUTF8Part(u"abc", 3, 99), "c");
  // From unit 2 on there are the euro sign with 3 bytes and the b with 1, so 4.
  EXPECT_EQ(UTF8Length(u"a\u20ACb", 2, 5), 4);
}

TEST(UTF8, DecodesBothFormsOfACharacterOutsideTheBMP) {
  struct {
    const char* Hex;
    std::u16string Text;
  } const Cases[] = {
      {"F0 9F 98 80", u"\U0001F600"},
      {"ED A0 BD ED B8 80", u"\U0001F600"},
      {"41 E2 82 AC 42", u"A\u20ACB"},
      {"C0 80", std::u16string(1, u'\0')},  // over-long forms are accepted
      {"F0 80 80 80", std::u16string(1, u'\0')},  // even in four bytes: one unit, no internal failure
      {"68 69", u"hi"},
  };
  for (const auto& C : Cases) {
    const std::string B = HexBytes(C.Hex);
    EXPECT_EQ(UnitsToHex(UTF8ToWide(B)), UnitsToHex(C.Text)) << C.Hex;
    // Starts with text in it to show that the decoder replaces S and does not append.
    std::u16string S = u"old";
    EXPECT_TRUE(UTF8BufToWide(U8(B), Len(B), 0, Len(B), S)) << C.Hex;
    EXPECT_EQ(UnitsToHex(S), UnitsToHex(C.Text)) << C.Hex;
    EXPECT_EQ(UnitsToHex(UTF8BufToWideReplace(U8(B), Len(B), 0, Len(B))), UnitsToHex(C.Text)) << C.Hex;
  }
  const std::string B = HexBytes("78 E2 82 AC 79");
  EXPECT_EQ(UTF8PartToWide(B, 2, 3), u"\u20AC");  // 1-based
  EXPECT_EQ(UTF8BytesToWide(U8(B), Len(B), 1, 3), u"\u20AC");  // 0-based
  // A negative start counts as 0 and the count stays whole, so one byte from -3 is the x.
  EXPECT_EQ(UTF8BytesToWide(U8(B), Len(B), -3, 1), u"x");
}

TEST(UTF8, BadBytesFailEachDecoderInItsOwnWay) {
  // A cut or broken sequence becomes a single U+FFFD and the byte that broke it is read afresh: E2
  // 82 41 42 gives U+FFFD, A, B. A byte that cannot lead a sequence is replaced alone, so F8 88 80
  // 80 80 gives five. F4 90 80 80 is well formed but means 0x110000, one past the last code point,
  // and is replaced as a whole.
  struct {
    const char* Hex;
    const char16_t* StrictText;  // message of the strict decoder's assertion
    std::u16string Replaced;  // what the repairing decoder makes of it
  } const Cases[] = {
      {"C3", u"Not Enought UTF8 Data", u"\uFFFD"},
      {"41 E2 82", u"Not Enought UTF8 Data", u"A\uFFFD"},
      {"80 41", u"Invalid UTF8 Char", u"\uFFFDA"},
      {"41 BF", u"Invalid UTF8 Char", u"A\uFFFD"},
      {"C3 41", u"Invalid UTF8 Char", u"\uFFFDA"},
      {"E2 82 41 42", u"Invalid UTF8 Char", u"\uFFFDAB"},
      {"F8 88 80 80 80", u"Invalid UTF8 Char", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"FF 41", u"Invalid UTF8 Char", u"\uFFFDA"},
      {"F4 90 80 80", u"Invalud Unicode Range", u"\uFFFD"},
      {"F7 BF BF BF 41", u"Invalud Unicode Range", u"\uFFFDA"},
  };
  for (const auto& C : Cases) {
    const std::string B = HexBytes(C.Hex);
    EXPECT_EQ(AssertTextOf([&] { UTF8ToWide(B); }), C.StrictText) << C.Hex;
    EXPECT_EQ(AssertTextOf([&] { UTF8BytesToWide(U8(B), Len(B), 0, Len(B)); }), C.StrictText) << C.Hex;
    std::u16string S = u"old";
    EXPECT_FALSE(UTF8BufToWide(U8(B), Len(B), 0, Len(B), S)) << C.Hex;
    // Characters decoded before the bad byte are dropped too: 41 E2 82 leaves an empty string, not
    // A.
    EXPECT_EQ(S, u"") << C.Hex;
    EXPECT_EQ(UnitsToHex(UTF8BufToWideReplace(U8(B), Len(B), 0, Len(B))), UnitsToHex(C.Replaced)) << C.Hex;
  }
}

TEST(UTF8, ScanUTF8Kinds) {
  // A wrong byte inside a sequence is utf8Invalid, while a sequence that merely runs out of bytes
  // is utf8CutOff. Either way Pos stays at the first byte of the unfinished character. Units
  // counts UTF-16: 41 C3 A9 F0 9F 98 80 is 7 bytes and 1 + 1 + 2 = 4 units.
  struct {
    const char* Hex;
    int Kind;
    int32_t Pos;    // where the scan stops
    int32_t Units;  // code units of the whole characters before it
  } const Cases[] = {
      {"", utf8Empty, 0, 0},
      {"41 42 43 44 45 46 47 48 49 4A", utf8Ascii, 10, 10},
      {"41 C3 A9 F0 9F 98 80", utf8Multi, 7, 4},
      {"41 42 80", utf8Invalid, 2, 2},
      {"41 F8", utf8Invalid, 1, 1},
      {"41 E2 41", utf8Invalid, 1, 1},
      {"41 42 43 44 45 46 47 48 E2 82", utf8CutOff, 8, 8},
  };
  for (const auto& C : Cases) {
    const std::string B = HexBytes(C.Hex);
    int32_t Pos = 0, Units = 0;
    EXPECT_EQ(ScanUTF8(U8(B), Len(B), Pos, Units, Len(B)), C.Kind) << C.Hex;
    EXPECT_EQ(Pos, C.Pos) << C.Hex;
    EXPECT_EQ(Units, C.Units) << C.Hex;
  }
  // End cuts a sequence that the buffer holds whole.
  const std::string B = HexBytes("41 E2 82 AC");
  int32_t Pos = 0, Units = 0;
  EXPECT_EQ(ScanUTF8(U8(B), Len(B), Pos, Units, 3), utf8CutOff);
  EXPECT_EQ(Pos, 1);
}

TEST(UTF8, WideToUTF8BufWritesWholeUnitsOnly) {
  uint8_t Buf[8] = {};
  // Offset is carried from call to call: it says where the next byte goes, and the return value
  // says how many units were taken, so the second call goes on at unit 1 + 1 = 2.
  int32_t Offset = 0;
  EXPECT_EQ(WideToUTF8Buf(u"a\u20ACb", 1, 3, Buf, 8, Offset, 3), 1);  // the euro sign would pass 3
  EXPECT_EQ(Offset, 1);
  EXPECT_EQ(WideToUTF8Buf(u"a\u20ACb", 2, 2, Buf, 8, Offset, 100), 2);
  EXPECT_EQ(Offset, 5);
  EXPECT_EQ(BytesToHex(Buf, 5), "61 E2 82 AC 62");
  EXPECT_EQ(WideToUTF8Buf(u"xyz", 1, 3, Buf, 6, Offset, 100), 1);  // BufLen limits too
  EXPECT_EQ(Offset, 6);
  int32_t Bad = -1;
  EXPECT_EQ(WideToUTF8Buf(u"x", 1, 1, Buf, 8, Bad, 8), 0);
  // Start 0 is refused here, unlike in WideToUTF8Part, where it would count as 1.
  int32_t Zero = 0;
  EXPECT_EQ(WideToUTF8Buf(u"x", 0, 1, Buf, 8, Zero, 8), 0);
}

TEST(UTF8, ScannerDecoderStopsAtTheLastWholeCharacter) {
  // The lead byte alone fixes how many bytes are consumed: E2 41 42 is taken as one character, of
  // which only the low bits of E2, the value 2, remain. A stray continuation byte where a
  // character should start does fail, but the text before it is kept.
  struct {
    const char* Hex;
    int32_t End;
    bool Result;
    std::u16string Text;
    int32_t Pos;
  } const Cases[] = {
      {"61 62 E2 82 AC", 5, true, u"ab\u20AC", 5},
      {"61 62 E2 82 AC", 4, true, u"ab", 2},  // the caller sees Pos short of its end
      {"61 F0 9F 98 80", 5, true, u"a\U0001F600", 5},
      {"61 80 62", 3, false, u"a", 1},
      {"E2 41 42 63", 4, true, u"\u0002c", 4},  // a non-continuation byte ends the character early
      {"F0 41 42 43 64", 5, true, std::u16string(1, u'\0') + u"d", 5},  // so in four bytes: one unit
      {"F4 90 80 80 64", 5, true, u"\uFFFDd", 5},  // above U+10FFFF: no surrogate split, no failure
  };
  for (const auto& C : Cases) {
    const std::string B = HexBytes(C.Hex);
    int32_t Pos = 0;
    std::u16string S = u"old";
    EXPECT_EQ(DecodeUTF8Units(U8(B), Len(B), Pos, C.End, S), C.Result) << C.Hex;
    EXPECT_EQ(UnitsToHex(S), UnitsToHex(C.Text)) << C.Hex;
    EXPECT_EQ(Pos, C.Pos) << C.Hex;
  }
}

TEST(UTF8, SplitSurrogates) {
  char16_t H = 0, L = 0;
  // 0x1F600 - 0x10000 is 0xF600; its upper ten bits 0x3D are added to 0xD800 and its lower ten
  // 0x200 to 0xDC00.
  SplitSurrogates(0x1F600, H, L);
  EXPECT_EQ(H, 0xD83D);
  EXPECT_EQ(L, 0xDE00);
  SplitSurrogates(0x10FFFF, H, L);
  EXPECT_EQ(JoinSurrogates(H, L), 0x10FFFF);
  // The neighbours of the valid range 0x10000 to 0x10FFFF on both sides, and a negative value.
  for (int32_t Cp : {0xFFFF, 0x110000, -1}) {
    EXPECT_EQ(AssertTextOf([&] { SplitSurrogates(Cp, H, L); }), u"Illegal char range for surrogates") << Cp;
  }
}
}  // namespace utf8_test
