/*
 * Checks conversion between 8-bit text and UTF-16 in both directions, with the code page named
 * outright or taken from a process-wide default through CP_ACP. InitializeAnsiCodePage reads that
 * default from VYK_ANSI_CODEPAGE, and SetDefaultAnsiCodePage replaces it at run time. Tests that
 * change the default hold a TAnsiEnv, then initialize, then convert; its destructor keeps their
 * choice from reaching later tests.
 */
#include "foundation/CodePages.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/HexBytes.h"
#include "foundation/UTF8.h"

namespace {

const uint8_t* U8(const std::string& S) { return reinterpret_cast<const uint8_t*>(S.data()); }
int32_t Len(const std::string& S) { return static_cast<int32_t>(S.size()); }

// Sets VYK_ANSI_CODEPAGE for one test and puts the default back afterwards.
class TAnsiEnv {
 public:
  // Null removes the variable while an empty string sets it to nothing, two cases the tests keep
  // apart. The default itself does not change until InitializeAnsiCodePage runs.
  explicit TAnsiEnv(const char* Value) {
    if (Value) setenv("VYK_ANSI_CODEPAGE", Value, 1);
    else unsetenv("VYK_ANSI_CODEPAGE");
  }
  ~TAnsiEnv() {
    // The variable has to go first: reading the environment before that would bring the test's own
    // value back.
    unsetenv("VYK_ANSI_CODEPAGE");
    InitializeAnsiCodePage();
  }
};

}  // namespace

TEST(CodePages, DefaultCodePageComesFromTheEnvironment) {
  struct {
    const char* Value;
    int CodePage;
  } const Cases[] = {
      {"1251", 1251}, {"932", 932},   {nullptr, 1252}, {"", 1252},     {"abc", 1252},
      {"1251x", 1252}, {"1200", 1252},  // UTF-16 cannot stand for 8-bit text
      {"12345", 1252},                  // no such code page
      {"-1251", 1252},
  };
  for (const auto& C : Cases) {
    // Env is built anew for each value, so its destructor has reset the default before the next
    // case starts.
    TAnsiEnv Env(C.Value);
    EXPECT_EQ(InitializeAnsiCodePage(), C.CodePage) << (C.Value ? C.Value : "(unset)");
    EXPECT_EQ(DefaultAnsiCodePage(), C.CodePage);
  }
}

TEST(CodePages, SamplesDecodeInTheDefaultCodePage) {
  TAnsiEnv Env("1251");
  InitializeAnsiCodePage();
  // The euro sign shows which table is in use: it is byte 88 in 1251 but byte 80 in 1252 below.
  const std::string Cyrillic = HexBytes("CF F0 E8 E2 E5 F2 2C 20 88");
  EXPECT_EQ(AnsiToWide(Cyrillic), u"\u041F\u0440\u0438\u0432\u0435\u0442, \u20AC");
  EXPECT_EQ(WideToAnsi(u"\u041F\u0440\u0438\u0432\u0435\u0442, \u20AC"), Cyrillic);

  ASSERT_TRUE(SetDefaultAnsiCodePage(1252));
  const std::string Western = HexBytes("63 61 66 E9 20 80 20 9F");
  EXPECT_EQ(AnsiToWide(Western), u"caf\u00E9 \u20AC \u0178");
  EXPECT_EQ(WideToAnsi(u"caf\u00E9 \u20AC \u0178"), Western);
  EXPECT_EQ(CodePageToWide(U8(Western), Len(Western), 0, Len(Western), CP_ACP), u"caf\u00E9 \u20AC \u0178");

  // A refused code page must leave the previous default, 1252, in force.
  EXPECT_FALSE(SetDefaultAnsiCodePage(1200));
  EXPECT_FALSE(SetDefaultAnsiCodePage(4711));
  EXPECT_EQ(DefaultAnsiCodePage(), 1252);
}

TEST(CodePages, TextWithoutMarkIsReadAsUTF8WhenItIsUTF8) {
  TAnsiEnv Env("1251");
  InitializeAnsiCodePage();
  struct {
    const char* Hex;
    std::u16string Text;
  } const Cases[] = {
      {"63 61 66 C3 A9", u"caf\u00E9"},                  // valid UTF-8 with non-ASCII bytes
      {"ED A0 BD ED B8 80", u"\U0001F600"},               // the system's own form
      {"CF F0 E8", u"\u041F\u0440\u0438"},                // not UTF-8: the code page
      {"C3 A9 FF", u"\u0413\u00A9\u044F"},                // broken UTF-8: the code page
      {"61 62", u"ab"},
      {"F4 90 80 80", u"\u0444\u0452\u0402\u0402"},  // well-formed but above U+10FFFF: the code page
      {"", u""},
  };
  // C3 A9 FF shows that the choice covers the whole text: FF breaks UTF-8, so even the valid pair
  // C3 A9 is read as two 1251 characters. In ED A0 BD ED B8 80 the two groups decode to the
  // surrogates D83D and DE00, which together make U+1F600.
  for (const auto& C : Cases) {
    const std::string B = HexBytes(C.Hex);
    EXPECT_EQ(UnitsToHex(UnmarkedTextToWide(U8(B), Len(B), 0, Len(B), CP_ACP)), UnitsToHex(C.Text)) << C.Hex;
  }
  const std::string B = HexBytes("78 C3 A9 79");
  // The range is a start and a count, so 1 and 2 select C3 A9 and leave out the letters around
  // them.
  EXPECT_EQ(UnmarkedTextToWide(U8(B), Len(B), 1, 2, CP_ACP), u"\u00E9");
  // A code page that is not ASCII-compatible never reads the bytes as UTF-8.
  const std::string Wide = HexBytes("C3 A9 41 00");
  EXPECT_EQ(UnitsToHex(UnmarkedTextToWide(U8(Wide), Len(Wide), 0, Len(Wide), CP_UTF16LE)), UnitsToHex(u"\uA9C3A"));
}

TEST(CodePages, EveryNamedCodePageConvertsBothWays) {
  struct {
    int CodePage;
    std::u16string Text;
  } const Cases[] = {
      {1250, u"\u017Elu\u0165ou\u010Dk\u00FD"}, {1251, u"\u0436\u0443\u043A"},     {1252, u"na\u00EFve \u20AC"},
      {1253, u"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1"},   {1254, u"\u011F\u0131\u015F"},
      {1255, u"\u05E9\u05DC\u05D5\u05DD"},                {1256, u"\u0633\u0644\u0627\u0645"},
      {1257, u"\u0101\u010D\u0113"},                      {1258, u"Vi\u1EC7t"},
      {932, u"\u65E5\u672C\u8A9E\u30AB\u30CA"},           {936, u"\u4E2D\u6587"},
      {949, u"\uD55C\uAD6D\uC5B4"},                       {950, u"\u4E2D\u6587"},
      {1200, u"\U0001F600x"},                             {65001, u"\u20AC"},
  };
  for (const auto& C : Cases) {
    EXPECT_TRUE(IsCodePageSupported(C.CodePage)) << C.CodePage;
    // The length counts UTF-16 units, so the pair in the 1200 case counts as two. U+1EC7 has no
    // byte of its own in 1258; it has to go out as a letter and a combining mark and come back
    // joined.
    const TByteDynArray Bytes = WideToCodePage(C.Text, static_cast<int32_t>(C.Text.size()), C.CodePage);
    EXPECT_FALSE(Bytes.empty()) << C.CodePage;
    EXPECT_EQ(UnitsToHex(CodePageToWide(Bytes, 0, static_cast<int32_t>(Bytes.size()), C.CodePage)), UnitsToHex(C.Text))
        << C.CodePage;
  }
  EXPECT_EQ(BytesToHex(WideToCodePage(u"\u65E5", 1, 932).data(), 2), "93 FA");
  EXPECT_EQ(BytesToHex(WideToCodePage(u"A\U0001F600", 3, 1200).data(), 6), "41 00 3D D8 00 DE");
}

TEST(CodePages, ConversionsNeverFail) {
  // A character the code page lacks becomes '?', a pair as one character.
  const TByteDynArray Q = WideToCodePage(u"a\u65E5\U0001F600b", 5, 1252);
  EXPECT_EQ(std::string(Q.begin(), Q.end()), "a??b");
  // Bytes the code page does not define, or a cut-off double-byte character, become U+FFFD.
  const std::string Cut = HexBytes("41 93");
  EXPECT_EQ(CodePageToWide(U8(Cut), Len(Cut), 0, Len(Cut), 932), u"A\uFFFD");
  const std::string Undefined = HexBytes("41 98 42");
  EXPECT_EQ(CodePageToWide(U8(Undefined), Len(Undefined), 0, Len(Undefined), 1251), u"A\uFFFDB");
  const std::string Odd = HexBytes("41 00 42");
  EXPECT_EQ(CodePageToWide(U8(Odd), Len(Odd), 0, Len(Odd), 1200), u"A\uFFFD");
  // Unknown code pages give empty results; ranges are clamped.
  EXPECT_FALSE(IsCodePageSupported(4711));
  EXPECT_EQ(CodePageToWide(U8(Odd), Len(Odd), 0, 3, 4711), u"");
  EXPECT_TRUE(WideToCodePage(u"\u00E9", 1, 4711).empty());
  // A start of -2 moves to 0 and the count stays 2, giving bytes 41 98; in 1252 byte 98 is U+02DC.
  EXPECT_EQ(CodePageToWide(U8(Undefined), Len(Undefined), -2, 2, 1252), u"A\u02DC");
  EXPECT_EQ(CodePageToWide(U8(Undefined), Len(Undefined), 2, 99, 1252), u"B");
  // A long text goes through the same path.
  std::string Long(100000, '\xE9');
  EXPECT_EQ(CodePageToWide(U8(Long), Len(Long), 0, Len(Long), 1252), std::u16string(100000, u'\u00E9'));
}
