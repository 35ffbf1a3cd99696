/*
 * Turns text lines and their font and layout settings into colon-separated keys and reads them
 * back, checking both directions. Lines pass through EscapeKeyLines before BuildTextKey joins them
 * with the settings, and TextKeyToVectKey cuts the result down to font name, style and lines. On
 * the way back UnescapeKey has to run before ParseTextKey or ParseVectTextKey, since the parsers
 * are expected to yield the plain lines. The later tests feed tables of odd input straight to the
 * parsers and the small converters beneath them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/StringList.h"
#include "foundation/UTF8.h"
#include "text/TextKeys.h"

namespace textkeys_test {

// Goes through UTF-8 so that whole lists compare with one EXPECT_EQ and a mismatch prints as
// readable text.
std::vector<std::string> ListToVector(TStringList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(WideToUTF8(L.Get(I)));
  return R;
}

TRef<TStringList> ListOf(const std::vector<std::u16string>& Lines) {
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const auto& S : Lines) L->Add(S);
  return L;
}

// The offsets are exact binary fractions, so the key shows them as 0.25 and 0.5 without rounding
// digits. Starting from the defaults keeps fields that no key carries, such as Color, at known
// values.
TTextParams HiThereParams() {
  TTextParams P = DefaultTextParams;
  P.FontName = u"Arial";
  P.Scale = 2;
  P.Offset = {0.25f, 0.5f};
  P.Style = 0;
  P.Alignment = 1;
  P.HeightRatio = 1;
  P.LineSpacing = 0;
  return P;
}

TEST(TextKeys, BuildsTheTextKeyAndItsVectorKey) {
  TRef<TStringList> Lines = ListOf({u"Hi", u"there"});
  TRef<TStringList> Escaped = EscapeKeyLines(*Lines);
  const std::u16string Key = BuildTextKey(*Escaped, HiThereParams(), false);
  // The fields run: font name, scale, offset X, offset Y, style, alignment, height ratio, line
  // spacing, flag, quoted lines. Style 0 has no names to write, which leaves the two colons side
  // by side after 0.5.
  EXPECT_EQ(WideToUTF8(Key), "Text: Arial:2:0.25:0.5::1:1:0:0:\"<H>i\r\nthere\"");
  EXPECT_EQ(WideToUTF8(TextKeyToVectKey(Key)), "VectTxt2: Arial::\"<H>i\r\nthere\"");

  // Scale, offset, alignment, ratio, spacing and the flag do not reach the vector key; style does.
  TTextParams Other = HiThereParams();
  Other.Scale = 3.5;
  Other.Offset = {1, 2};
  Other.Alignment = 2;
  Other.HeightRatio = 0.125;
  Other.LineSpacing = -50;
  const std::u16string OtherKey = BuildTextKey(*Escaped, Other, true);
  EXPECT_EQ(WideToUTF8(OtherKey), "Text: Arial:3.5:1:2::2:0.125:-50:1:\"<H>i\r\nthere\"");
  EXPECT_EQ(TextKeyToVectKey(OtherKey), TextKeyToVectKey(Key));
  Other.Style = TFontParams::Bold | TFontParams::Underline;
  EXPECT_EQ(WideToUTF8(TextKeyToVectKey(BuildTextKey(*Escaped, Other, false))),
            "VectTxt2: Arial:Bold,Underline:\"<H>i\r\nthere\"");
}

TEST(TextKeys, ParsesBackWhatWasBuilt) {
  // Colons and quotes in the lines survive; every field comes back.
  TRef<TStringList> Lines = ListOf({u"Time: 10:30", u"", u"\"Quoted\" <tag>", u"End"});
  TRef<TStringList> Escaped = EscapeKeyLines(*Lines);
  TTextParams P = HiThereParams();
  P.FontName = u"DejaVu Sans";
  P.Style = TFontParams::Italic | TFontParams::StrikeOut;
  P.Alignment = 2;
  P.LineSpacing = 100;
  // Scale, offset and ratio are sums of powers of two, so they survive the trip through decimal
  // text bit for bit and can be compared with EXPECT_EQ.
  P.Scale = 0.375;
  P.Offset = {-0.5f, 0.75f};
  P.HeightRatio = 1.25;
  // Unescaping covers the whole key, not just its lines. The font name is stored unescaped, and
  // having no brackets it passes through unchanged, capitals included.
  const std::u16string Key = UnescapeKey(BuildTextKey(*Escaped, P, true));

  TRef<TStringList> Back = MakeRef<TStringList>();
  TTextParams Q = DefaultTextParams;
  // Starts as the opposite of the value in the key, so the check below proves that parsing set it.
  bool Flag = false;
  ParseTextKey(Key, *Back, Q, Flag);
  EXPECT_EQ(ListToVector(*Back), ListToVector(*Lines));
  EXPECT_EQ(WideToUTF8(Q.FontName), "DejaVu Sans");
  EXPECT_EQ(Q.Style, P.Style);
  EXPECT_EQ(Q.Alignment, 2);
  EXPECT_EQ(Q.LineSpacing, 100);
  EXPECT_EQ(Q.Scale, 0.375);
  EXPECT_EQ(Q.Offset.X, -0.5f);
  EXPECT_EQ(Q.Offset.Y, 0.75f);
  EXPECT_EQ(Q.HeightRatio, 1.25);
  EXPECT_TRUE(Flag);
  EXPECT_EQ(Q.Color, DefaultTextParams.Color);  // not in the key

  TRef<TStringList> VectLines = MakeRef<TStringList>();
  TFontParams Font = DefaultFontParams;
  ParseVectTextKey(UnescapeKey(TextKeyToVectKey(BuildTextKey(*Escaped, P, true))), *VectLines, Font);
  EXPECT_EQ(ListToVector(*VectLines), ListToVector(*Lines));
  EXPECT_EQ(WideToUTF8(Font.Name), "DejaVu Sans");
  EXPECT_EQ(Font.Style, P.Style);
  EXPECT_EQ(Font.Size, 72.0f);  // the caller's value stays
}

// Fields are taken by position, and the lines field is whatever follows the ninth colon, which is
// why colons inside lines do no harm. In the "A:B:2:..." case B lands in scale and falls back to
// 1, 2 becomes offset X, 0.5 is read as a style name and gives 0, and the lines field begins with
// the leftover 0, giving 0:"x once the closing quote is dropped.
TEST(TextKeys, ParsesDamagedAndShortKeys) {
  struct TCase {
    const char* Key;
    const char* FontName;
    double Scale;
    float OffsetX;
    uint8_t Style;
    uint8_t Alignment;
    double HeightRatio;
    int32_t LineSpacing;
    bool Flag;
    std::vector<std::string> Lines;
  };
  // The caller starts from a record with values of its own, to see which fields a key sets.
  const TCase Cases[] = {
      // Numbers that do not parse take the defaults (1 for the height ratio).
      {"Text: Arial:abc:x:0::q:abc:1.5:1:\"a\"", "Arial", 1.0, 0, 0, 1, 1.0, 0, true, {"a"}},
      {"Text: Arial:1e999:nan:inf::7:-inf::2:", "Arial", 1.0, 0, 0, 7, 1.0, 0, false, {}},
      // A colon in the font name shifts every field after it.
      {"Text: A:B:2:0.25:0.5::1:1:0:0:\"x\"", "A", 1.0, 2, 0, 1, 1.0, 1, false, {"0:\"x"}},
      // Fewer fields leave the rest as the caller set them.
      {"Text: Courier:3", "Courier", 3.0, 9, 15, 9, 9.0, 9, true, {}},
      {"Text: ", "", 9.0, 9, 15, 9, 9.0, 9, true, {}},
      {"", "", 9.0, 9, 15, 9, 9.0, 9, true, {}},
      // Alignment keeps its low byte; the flag is set only by exactly "1".
      {"Text: F:1:0:0:Bold,italic,Bold:258:2:-3:yes:\"\"", "F", 1.0, 0, 1, 2, 2.0, -3, false, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key);
    TTextParams P;
    P.FontName = u"Caller";
    // The nines, style 15 and the set flag differ from every fallback in the table, so a field
    // still holding one after the call was not touched by the key.
    P.Scale = 9;
    P.Offset = {9, 9};
    P.Style = 15;
    P.Alignment = 9;
    P.HeightRatio = 9;
    P.LineSpacing = 9;
    bool Flag = true;
    TRef<TStringList> Lines = MakeRef<TStringList>();
    ParseTextKey(UTF8ToWide(C.Key), *Lines, P, Flag);
    EXPECT_EQ(WideToUTF8(P.FontName), C.FontName);
    EXPECT_EQ(P.Scale, C.Scale);
    EXPECT_EQ(P.Offset.X, C.OffsetX);
    EXPECT_EQ(P.Style, C.Style);
    EXPECT_EQ(P.Alignment, C.Alignment);
    EXPECT_EQ(P.HeightRatio, C.HeightRatio);
    EXPECT_EQ(P.LineSpacing, C.LineSpacing);
    EXPECT_EQ(Flag, C.Flag);
    EXPECT_EQ(ListToVector(*Lines), C.Lines);
  }
}

// A run of upper-case letters gets one pair of brackets, and a literal bracket is doubled. "AB>c"
// becomes "<AB>" plus ">>" plus "c", so when reading back, the first ">" after a run closes it and
// only the following pair stands for a bracket.
TEST(TextKeys, EscapesAndUnescapesLines) {
  const struct {
    const char* Line;
    const char* Escaped;
  } Cases[] = {
      {"<A>", "<<<A>>>"},
      {"Hello World", "<H>ello <W>orld"},
      {"a<b", "a<<b"},
      {"A<b", "<A><<b"},
      {"AB>c", "<AB>>>c"},
      {"ABC", "<ABC>"},
      {"x>", "x>>"},
      {"", ""},
      {"\xC3\x84rger \xC3\xA4", "<\xC3\x84>rger \xC3\xA4"},  // non-ASCII upper case opens a run too
      {"\xF0\x90\x90\x80z", "<\xF0\x90\x90\x80>z"},            // an upper-case letter outside the BMP
  };
  TRef<TStringList> Lines = MakeRef<TStringList>();
  for (const auto& C : Cases) Lines->Add(UTF8ToWide(C.Line));
  TRef<TStringList> Escaped = EscapeKeyLines(*Lines);
  // Stops the test on a mismatch, because the loop uses one index for both lists and the table.
  ASSERT_EQ(Escaped->GetCount(), Lines->GetCount());
  for (int32_t I = 0; I < Lines->GetCount(); ++I) {
    SCOPED_TRACE(Cases[I].Line);
    EXPECT_TRUE(Escaped->Get(I) == UTF8ToWide(Cases[I].Escaped)) << WideToUTF8(Escaped->Get(I));
    // Unescaping has to be the exact inverse of escaping for each line in the table.
    EXPECT_EQ(UnescapeKey(Escaped->Get(I)), Lines->Get(I));
  }

  // Escapes written by hand, and stray brackets.
  const struct {
    const char* Input;
    const char* Output;
  } Unescapes[] = {
      {"<ABC", "ABC"}, {"<", "<"}, {">", ">"}, {"a>b", "a>b"}, {">>>", ">>"}, {"<<", "<"}, {"x<", "x<"}, {"<>z", "z"},
  };
  // A "<" followed by other text opens a run even if nothing closes it, so "<ABC" loses its
  // bracket, while a "<" at the very end stands for itself. An empty run, as in "<>z", disappears.
  for (const auto& U : Unescapes) EXPECT_EQ(WideToUTF8(UnescapeKey(UTF8ToWide(U.Input))), U.Output) << U.Input;
}

// One quote is dropped at either end, each independently of the other, but a field that is a
// single quote is kept as text. CR LF and LF CR count as one break, while CR CR counts as two and
// leaves an empty line between. A break at the very end adds no line, so "a" followed by CR LF
// gives just one.
TEST(TextKeys, SplitsTheLinesField) {
  const struct {
    const char* Field;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"\"\"", {}},
      {"", {}},
      {"\"a\r\n\"", {"a"}},
      {"\"a\r\n\r\nb\"", {"a", "", "b"}},
      {"\"a\n\rb\rc\nd\"", {"a", "b", "c", "d"}},
      {"\"a\r\rb\"", {"a", "", "b"}},
      {"\"", {"\""}},
      {"x\"", {"x"}},
      {"\"x", {"x"}},
      {"\"\"\"", {"\""}},
  };
  for (const auto& C : Cases) {
    TRef<TStringList> L = MakeRef<TStringList>();
    ParseKeyLines(UTF8ToWide(C.Field), *L);
    EXPECT_EQ(ListToVector(*L), C.Lines) << C.Field;
  }
  TRef<TStringList> Empty = MakeRef<TStringList>();
  // An empty list is written as a bare pair of quotes, which the first case above reads back as no
  // lines.
  EXPECT_EQ(WideToUTF8(KeyLinesText(*Empty)), "\"\"");
}

TEST(TextKeys, ConvertsStylesAndFlags) {
  const struct {
    const char* Text;
    uint8_t Style;
  } Cases[] = {
      {"Bold,Italic", 3}, {"italic", 0}, {"", 0}, {"StrikeOut,Underline", 12}, {"Bold,,Fancy", 1}, {" Bold", 0},
  };
  // Names match exactly, including case and spaces, and their order is free. Empty or unknown
  // names are skipped without spoiling the rest, so "Bold,,Fancy" still gives 1.
  for (const auto& C : Cases) EXPECT_EQ(TextToFontStyle(UTF8ToWide(C.Text)), C.Style) << C.Text;
  // Covers all sixteen combinations of the four style bits.
  for (uint8_t Style = 0; Style < 16; ++Style) EXPECT_EQ(TextToFontStyle(FontStyleToText(Style)), Style);
  EXPECT_EQ(WideToUTF8(FontStyleToText(15)), "Bold,Italic,Underline,StrikeOut");
  // Bits above the lowest four have no name and are left out of the text.
  EXPECT_EQ(WideToUTF8(FontStyleToText(0x30)), "");

  EXPECT_EQ(WideToUTF8(BoolToKeyText(true)), "1");
  EXPECT_EQ(WideToUTF8(BoolToKeyText(false)), "0");
  for (const char* T : {"1"}) EXPECT_TRUE(KeyTextToBool(UTF8ToWide(T)));
  for (const char* T : {"0", "", "01", "1 ", "true", "-1"}) EXPECT_FALSE(KeyTextToBool(UTF8ToWide(T))) << T;
}

}  // namespace textkeys_test
