/*
 * Checks the text helpers: character scans, trims, line breaks, placeholders, and number and GUID
 * parsing. Most tests run a table of inputs against expected results, with the edge cases as rows.
 * Positions count from 1 throughout, and a scan reports a miss by a position just outside what it
 * searched. The tests are independent, except that the default code page is shared state, which
 * the test changing it sets back at its end.
 */
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include "foundation/CodePages.h"
#include "foundation/UTF8.h"

TEST(StringUtils, CharacterScans) {
  const TCharSet Blank = TCharSet::Of(" \t");
  const std::u16string S = u"  ab\t c";
  // The text holds blanks at 1, 2, 5 and 6. A start below 1 counts as 1, and a scan that runs out
  // returns the length plus one, as 4 for three spaces.
  EXPECT_EQ(SkipChars(S, Blank, 1), 3);
  EXPECT_EQ(SkipChars(S, Blank, -4), 3);
  EXPECT_EQ(SkipChars(S, Blank, 5), 7);
  EXPECT_EQ(SkipChars(u"   ", Blank, 1), 4);
  EXPECT_EQ(SkipChars(u" \u4E2D", Blank, 1), 2);  // characters from 256 on stop the scan
  EXPECT_EQ(StrFindCharFrom(S, Blank, 3), 5);
  EXPECT_EQ(StrFindCharFrom(u"abc", Blank, 1), 4);
  // Both ends belong to the range. A forward scan without a result returns To + 1 (skipping in
  // 1..2 gives 3), a backward one From - 1 (skipping in 5..6 gives 4). Ranges beyond the text are
  // cut to it.
  struct {
    bool Find, Backward;
    int32_t From, To, Result;
  } const Cases[] = {
      {false, false, 1, 7, 3}, {false, false, 1, 2, 3},  {false, true, 1, 7, 7}, {false, true, 1, 2, 0},
      {false, true, 5, 6, 4},  {true, false, 3, 7, 5},   {true, false, 3, 4, 5}, {true, true, 1, 7, 6},
      {true, true, 3, 4, 2},   // backward without members: From - 1
      {true, false, 1, 99, 1}, {false, false, -3, 99, 3},
  };
  for (const auto& C : Cases) {
    const int32_t R = C.Find ? StrFindCharRange(S, Blank, C.From, C.To, C.Backward)
                             : StrSkipCharsRange(S, Blank, C.From, C.To, C.Backward);
    EXPECT_EQ(R, C.Result) << C.Find << C.Backward << " " << C.From << ".." << C.To;
  }
}

TEST(StringUtils, CharactersBelow256TestInTheDefaultCodePage) {
  ASSERT_TRUE(SetDefaultAnsiCodePage(1252));
  const TCharSet High = TCharSet().Include(0xE9).Include(0x80);
  EXPECT_EQ(StrFindCharFrom(u"abc\u00E9", High, 1), 4);
  EXPECT_EQ(StrFindCharFrom(u"a\u20AC", High, 1), 3);  // from 256 on never a member, whatever its byte
  ASSERT_TRUE(SetDefaultAnsiCodePage(1251));
  EXPECT_EQ(StrFindCharFrom(u"abc\u00E9", High, 1), 5);  // no such byte in Cyrillic
  // A character without a byte in the code page must not be tested as the usual substitute "?"
  // either; 5 is the length plus one.
  EXPECT_EQ(StrFindCharFrom(u"abc\u00E9", TCharSet::Of("?"), 1), 5);
  InitializeAnsiCodePage();
}

TEST(StringUtils, Trims) {
  EXPECT_EQ(TrimSpaces(u"  \tab c  "), u"\tab c");
  EXPECT_EQ(TrimSpaces(u"    "), u"");
  EXPECT_EQ(TrimSpaces(u"x"), u"x");
  EXPECT_EQ(TrimRightBlanks(u" ab\t\r\n "), u" ab");
  EXPECT_EQ(TrimRightBlanks(u"\t"), u"");
}

TEST(StringUtils, LineBreaksAsLineFeeds) {
  // CR LF counts as one break and a lone CR as one too, so \r\r\n\n is CR, CR LF, LF: three line
  // feeds.
  const struct {
    const char16_t* Text;
    const char16_t* Expected;
  } Cases[] = {
      {u"one\rtwo", u"one\ntwo"},       {u"one\r\ntwo", u"one\ntwo"}, {u"one\ntwo", u"one\ntwo"},
      {u"\r\r\n\n", u"\n\n\n"},       {u"end\r", u"end\n"},        {u"", u""},
  };
  for (const auto& C : Cases) EXPECT_EQ(LineBreaksAsLineFeeds(C.Text), C.Expected) << WideToUTF8(C.Text);
}

TEST(StringUtils, FormatPlaceholders) {
  // "%%" is consumed first, so "%%1" gives a plain "%1". A lone "%" disappears, and a number is
  // read with all its digits, so twenty nines must not wrap round to a valid argument.
  struct {
    std::u16string Fmt, Result;
  } const Cases[] = {
      {u"%1 and %2", u"A and "},  // %2 names no argument: removed
      {u"%%", u"%"},
      {u"%%1", u"%1"},
      {u"50%", u"50"},
      {u"%1%1", u"AA"},
      {u"x%0y", u"xy"},
      {u"%1 is %1", u"A is A"},
      {u"%99999999999999999999", u""},
  };
  for (const auto& C : Cases) EXPECT_EQ(FormatPlaceholders(C.Fmt, {u"A"}), C.Result);
  EXPECT_EQ(FormatPlaceholders(u"%2-%1", {u"%2", u"b"}), u"b-%2");  // inserted text is not scanned again
}

TEST(StringUtils, IntegerConversion) {
  struct {
    std::u16string Text;
    bool Valid;
    int32_t Value;
  } const Cases[] = {
      {u"0", true, 0},           {u"-2147483648", true, INT32_MIN}, {u"2147483647", true, INT32_MAX},
      {u"+12", true, 12},        {u"2147483648", false, 0},         {u"-2147483649", false, 0},
      {u"", false, 0},           {u"-", false, 0},                  {u"12a", false, 0},
      {u" 1", false, 0},         {u"99999999999999999999", false, 0},
  };
  for (const auto& C : Cases) {
    // The default -5 is not a value in the table, so a failed conversion cannot be mistaken for a
    // parsed number.
    EXPECT_EQ(StringToIntDef(C.Text, -5), C.Valid ? C.Value : -5);
    if (C.Valid) {
      EXPECT_EQ(StrToInt(C.Text), C.Value);
    } else {
      try {
        StrToInt(C.Text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), u"\"" + C.Text + u"\" is not a valid integer value");
      }
    }
  }
}

TEST(StringUtils, HexAndGuidTexts) {
  uint32_t V = 0;
  EXPECT_TRUE(HexPartToInt(u"x1aF", 2, 3, V));
  EXPECT_EQ(V, 0x1AFu);
  EXPECT_FALSE(HexPartToInt(u"1g", 1, 2, V));
  EXPECT_FALSE(HexPartToInt(u"12", 2, 2, V));  // past the end
  uint16_t W = 7;
  // Five digits give 0x12345, of which the word keeps the low 16 bits. A failed conversion, as
  // below, leaves the variable at its old value.
  EXPECT_TRUE(HexPartToWord(u"12345", 1, 5, W));
  EXPECT_EQ(W, 0x2345);
  uint8_t By = 7;
  EXPECT_FALSE(HexPartToByte(u"zz", 1, 2, By));
  EXPECT_EQ(By, 7);

  TGuid G{};
  ASSERT_TRUE(TryTextToGUID(u"{0123abcd-45ef-67ab-89cd-0123456789ab}", G));
  EXPECT_EQ(GuidToStr(G), u"{0123ABCD-45EF-67AB-89CD-0123456789AB}");
  EXPECT_EQ(G.D4[7], 0xAB);
  // Each text breaks the accepted form in one way: no braces, a digit missing, a wrong separator,
  // a letter that is no hex digit, a character after the end.
  for (const char16_t* Bad : {u"0123abcd-45ef-67ab-89cd-0123456789ab", u"{0123abcd-45ef-67ab-89cd-0123456789a}",
                              u"{0123abcd+45ef-67ab-89cd-0123456789ab}", u"{0123abcd-45ef-67ab-89cd-0123456789ag}",
                              u"{0123abcd-45ef-67ab-89cd-0123456789ab}x"}) {
    EXPECT_FALSE(TryTextToGUID(Bad, G)) << std::u16string(Bad).size();
  }
}
