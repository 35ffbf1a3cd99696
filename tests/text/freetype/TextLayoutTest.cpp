// Font substitution, the shaped text element and the vectorizer, against independent readers:
// fc-query's charsets, hb-shape's glyphs and advances, the fribidi tool's visual order and
// FreeType's own rendering of the glyphs.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "FontFixture.h"
#include "foundation/TextConv.h"
#include "imaging/DirectBitmap.h"
#include "imaging/RasterHelper.h"
#include "text/freetype/BidiOrder.h"
#include "text/freetype/FontReplacer.h"
#include "text/freetype/FreeTypeFont.h"
#include "text/freetype/FreeTypeFontUtils.h"
#include "text/freetype/FreeTypeTextElement.h"
#include "text/freetype/FreeTypeVectorizer.h"

namespace textlayout_test {

using fontfix::RunCommand;

std::string Quote(const std::string& S) {
  std::string R = "'";
  for (char C : S) R += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return R + "'";
}

class TextLayout : public testing::Test {
 protected:
  void SetUp() override { fontfix::StartFonts(); }
  static TFontParams Font(std::u16string_view Name, float Size, uint8_t Style = 0) {
    return MakeFontParams(Name, Size, Style, {}, {}, true);
  }
};

// What a substitution delivered.
struct TRunSeen {
  int32_t Index, Count;
  std::u16string Name;
  float Size;
  bool Found;
};

std::vector<TRunSeen> RunsOf(std::u16string_view Text, const TFontParams& F,
                             const std::function<bool(const TFontParams&)>& Accept = nullptr,
                             std::vector<TRunSeen>* Offered = nullptr) {
  std::vector<TRunSeen> Seen;
  FontReplacer()->Substitute(Text, 1, static_cast<int32_t>(Text.size()), F,
                             [&](std::u16string_view, int32_t Index, int32_t Count, const TFontParams& RunFont,
                                 bool Found, bool& Ok) {
                               if (Offered) Offered->push_back({Index, Count, RunFont.Name, RunFont.Size, Found});
                               Ok = !Accept || Accept(RunFont);
                               if (Ok) Seen.push_back({Index, Count, RunFont.Name, RunFont.Size, Found});
                             });
  return Seen;
}

TEST_F(TextLayout, CoverageFollowsFontconfigsCharset) {
  for (const char16_t* Face : {u"Liberation Sans", u"Noto Sans Devanagari", u"Symbola"}) {
    TRef<TFontItem> Item = FontReplacer()->FindOrAddItem(Font(Face, 10), false);
    ASSERT_TRUE(Item) << ToUtf8(Face);
    TRef<TFreeTypeFont> F = CreateFontFromParams(Font(Face, 10));
    std::istringstream Ranges(RunCommand("fc-query --format '%{charset}' " + Quote(F->File)));
    TFontUnicodeChars* Set = Item->Coverage[0].Get();
    ASSERT_TRUE(Set);
    // A slot whose style matches the same face file shares the regular slot's set.
    for (uint8_t Slot = 1; Slot < 4; ++Slot) {
      TRef<TFreeTypeFont> Styled = CreateFontFromParams(Font(Face, 10, Slot));
      ASSERT_TRUE(Styled && Item->Coverage[Slot]);
      EXPECT_EQ(Item->Coverage[Slot].Get() == Set, Styled->File == F->File) << ToUtf8(Face) << " " << int(Slot);
    }
    int32_t Checked = 0;
    std::string Range;
    while (Ranges >> Range) {
      const size_t Dash = Range.find('-');
      const uint32_t A = static_cast<uint32_t>(std::stoul(Range.substr(0, Dash), nullptr, 16));
      const uint32_t B = Dash == std::string::npos ? A : static_cast<uint32_t>(std::stoul(Range.substr(Dash + 1), nullptr, 16));
      EXPECT_TRUE(Set->Contains(A) && Set->Contains(B)) << ToUtf8(Face) << " " << Range;
      EXPECT_FALSE(A > 0 && Set->Contains(A - 1)) << ToUtf8(Face) << " " << Range;
      EXPECT_FALSE(Set->Contains(B + 1)) << ToUtf8(Face) << " " << Range;
      // A page the range fills whole is the shared full page.
      for (uint32_t Page = (A + 255) >> 8; ((Page << 8) | 255) <= B; ++Page)
        EXPECT_EQ(Set->Pages()[Page].Get(), FullCoveragePage()) << ToUtf8(Face) << " " << Range;
      ++Checked;
    }
    EXPECT_GT(Checked, 5) << ToUtf8(Face);
    EXPECT_FALSE(Set->Contains(0x10FFFF));
  }
}

// The oblique faces of DejaVu have no Arabic: italic and bold-italic Arabic must come from a
// face that has it (once every slot took the regular face's coverage and drew missing-glyph
// boxes). Checked on the glyph indices.
TEST_F(TextLayout, ItalicArabicIsDrawnWithArabicGlyphs) {
  const std::u16string Arabic = u"\u0645\u0631\u062D\u0628\u0627";
  for (const uint8_t Style : {uint8_t{0}, TFontParams::Bold, TFontParams::Italic,
                              static_cast<uint8_t>(TFontParams::Bold | TFontParams::Italic)}) {
    for (const char16_t* Face : {u"DejaVu Sans", u"Arial"}) {
      auto E = MakeRef<TFreeTypeTextElement>(Font(Face, 12, Style), 0);
      E->InsertText(1, Arabic, 1, static_cast<int32_t>(Arabic.size()));
      ASSERT_FALSE(E->Glyphs().empty()) << ToUtf8(Face) << " " << int(Style);
      for (const TTextRun& Run : E->Runs()) EXPECT_TRUE(Run.Found) << ToUtf8(Face) << " " << int(Style);
      for (const uint16_t Glyph : E->Glyphs()) EXPECT_NE(Glyph, 0) << ToUtf8(Face) << " " << int(Style);
    }
  }
}

TEST_F(TextLayout, SubstitutionRuns) {
  const TFontParams Arial = Font(u"Arial", 10);
  struct TCase {
    const char* Name;
    std::u16string Text;
    std::vector<TRunSeen> Want;
  } Cases[] = {
      {"covered", u"Hello", {{1, 5, u"Arial", 10, true}}},
      {"Devanagari in a Latin font: the first face with it, its ascent just above",
       u"ab\u0915cd",
       {{1, 2, u"Arial", 10, true}, {3, 1, u"Noto Sans Devanagari", 10.5f, true}, {4, 2, u"Arial", 10, true}}},
      {"unassigned", u"\u0378", {{1, 1, u"Arial", 10, false}}},
      {"emoji above U+FFFF in the emoji face", u"\U0001F680", {{1, 2, u"Symbola", 10.5f, true}}},
      {"an emoji an earlier face covers", u"\U0001F600", {{1, 2, u"DejaVu Sans", 10.5f, true}}},
  };
  for (const TCase& C : Cases) {
    const std::vector<TRunSeen> Got = RunsOf(C.Text, Arial);
    ASSERT_EQ(Got.size(), C.Want.size()) << C.Name;
    for (size_t I = 0; I < Got.size(); ++I) {
      EXPECT_EQ(Got[I].Index, C.Want[I].Index) << C.Name << " " << I;
      EXPECT_EQ(Got[I].Count, C.Want[I].Count) << C.Name << " " << I;
      EXPECT_EQ(ToUtf8(Got[I].Name), ToUtf8(C.Want[I].Name)) << C.Name << " " << I;
      EXPECT_FLOAT_EQ(Got[I].Size, C.Want[I].Size) << C.Name << " " << I;
      EXPECT_EQ(Got[I].Found, C.Want[I].Found) << C.Name << " " << I;
    }
  }
  // A mark stays in its base's run.
  const std::vector<TRunSeen> Marked = RunsOf(u"x\u0951", Arial);
  ASSERT_EQ(Marked.size(), 1u);
  EXPECT_EQ(Marked[0].Count, 2);
  // A refused run goes to the next face: "Hello" refused in Arial comes in Liberation Sans at
  // 10.5 points (at 13 px its ascent only equals Arial's 12; 14 px is the first above).
  std::vector<TRunSeen> Offered;
  const std::vector<TRunSeen> Refused =
      RunsOf(u"Hello", Arial, [](const TFontParams& F) { return F.Name != u"Arial"; }, &Offered);
  ASSERT_EQ(Offered.size(), 2u);
  ASSERT_EQ(Refused.size(), 1u);
  EXPECT_EQ(ToUtf8(Refused[0].Name), "Liberation Sans");
  EXPECT_FLOAT_EQ(Refused[0].Size, 10.5f);
}

TEST_F(TextLayout, HanFollowsTheUsersLanguage) {
  struct TCase {
    const char* Locale;
    const char16_t* Face;
  } Cases[] = {{"", u"Noto Sans CJK KR"},
               {"zh_CN.UTF-8", u"Noto Sans CJK SC"},
               {"zh_TW.UTF-8", u"Noto Sans CJK TC"},
               {"ja_JP.UTF-8", u"Noto Sans CJK JP"}};
  const char* Old = std::getenv("LC_ALL");
  const std::string Saved = Old ? Old : "";
  for (const TCase& C : Cases) {
    if (*C.Locale) setenv("LC_ALL", C.Locale, 1);
    else setenv("LC_ALL", "en_US.UTF-8", 1);
    ReleaseFontReplacer();
    MakeFontReplacer();
    const std::vector<TRunSeen> Got = RunsOf(u"\u6C49\u5B57", Font(u"Arial", 10));
    ASSERT_EQ(Got.size(), 1u) << C.Locale;
    EXPECT_EQ(ToUtf8(Got[0].Name), ToUtf8(C.Face)) << C.Locale;
  }
  if (Old) setenv("LC_ALL", Saved.c_str(), 1);
  else unsetenv("LC_ALL");
  ReleaseFontReplacer();
  MakeFontReplacer();
}

TEST_F(TextLayout, VisualOrderAsTheFribidiTool) {
  for (const std::u16string& Text : {std::u16string(u"abc \u05D0\u05D1\u05D2 def"), std::u16string(u"ab\u05D0cd"),
                                     std::u16string(u"\u05E9\u05DC\u05D5\u05DD 12 \u05D0"),
                                     std::u16string(u"a (\u05D0\u05D1) b")}) {
    std::vector<int32_t> Visual;
    std::vector<uint8_t> Levels;
    BidiVisualOrder(Text, 0, Visual, Levels);
    std::string Want = RunCommand("printf '%s\\n' " + Quote(ToUtf8(Text)) + " | fribidi --ltr --nopad --ltov --novisual");
    std::string Got;
    for (int32_t V : Visual) Got += std::to_string(V) + " ";
    while (!Want.empty() && (Want.back() == '\n' || Want.back() == ' ')) Want.pop_back();
    while (!Got.empty() && Got.back() == ' ') Got.pop_back();
    EXPECT_EQ(Got, Want) << ToUtf8(Text);
  }
  // A surrogate pair takes two positions in logical order, also inside right-to-left text.
  std::vector<int32_t> Visual;
  std::vector<uint8_t> Levels;
  BidiVisualOrder(u"\u05D0\U0001F600\u05D1", 0, Visual, Levels);
  EXPECT_EQ(Visual, (std::vector<int32_t>{3, 1, 2, 0}));
  // A right-to-left override reverses Latin too; its character takes no position.
  BidiVisualOrder(u"abc", tdRTLOverride, Visual, Levels);
  EXPECT_EQ(Visual, (std::vector<int32_t>{2, 1, 0}));
}

TRef<TFreeTypeTextElement> Layout(std::u16string_view Text, const TFontParams& F, int32_t Direction = 0) {
  auto E = MakeRef<TFreeTypeTextElement>(F, Direction);
  E->InsertText(1, Text, 1, static_cast<int32_t>(Text.size()));
  return E;
}

// hb-shape's glyph ids and advances for Text in the file at Ppem.
std::vector<std::pair<int32_t, int32_t>> HbShape(const std::string& File, int32_t Ppem, std::u16string_view Text) {
  const std::string Json = RunCommand("hb-shape --font-size=" + std::to_string(Ppem) +
                                      " --features=-kern --output-format=json --no-glyph-names " + Quote(File) + " " +
                                      Quote(ToUtf8(Text)));
  std::vector<std::pair<int32_t, int32_t>> Out;
  for (size_t P = Json.find("\"g\":"); P != std::string::npos; P = Json.find("\"g\":", P + 1)) {
    const int32_t G = std::stoi(Json.substr(P + 4));
    const size_t A = Json.find("\"ax\":", P);
    Out.emplace_back(G, std::stoi(Json.substr(A + 5)));
  }
  return Out;
}

TEST_F(TextLayout, ElementOfLatinText) {
  auto Empty = Layout(u"", Font(u"Arial", 10));
  TTextExtent X{1, 1, 1, 1};
  Empty->GetExtent(X);
  EXPECT_EQ(Empty->Runs().size(), 0u);
  EXPECT_EQ(Empty->GetGlyphCount(), 0);
  EXPECT_EQ(X.LeftBearing + X.InkWidth + X.RightBearing + X.Width, 0);

  auto E = Layout(u"Hello", Font(u"Arial", 10));
  ASSERT_EQ(E->Runs().size(), 1u);
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font(u"Arial", 10));
  const auto Want = HbShape(F->File, 13, u"Hello");
  ASSERT_EQ(Want.size(), 5u);
  ASSERT_EQ(E->GetGlyphCount(), 5);
  for (size_t I = 0; I < 5; ++I) EXPECT_EQ(E->Glyphs()[I], Want[I].first) << I;
  for (int32_t I = 1; I <= 5; ++I) EXPECT_LT(E->CharEdges()[static_cast<size_t>(I - 1)], E->CharEdges()[static_cast<size_t>(I)]);
  EXPECT_EQ(E->CharEdges()[5], 29);
  EXPECT_EQ(E->GetCharEdges(0), (TCharEdges{0, 0}));
  EXPECT_EQ(E->GetCharEdges(5), (TCharEdges{E->CharEdges()[4], 29}));
  E->GetExtent(X);
  EXPECT_EQ(X.Width, 29);
  EXPECT_EQ(E->MeasureRange(2, 3), 7 + 3 + 3);
  // Glyph infos: pens ascending, advance A + B + C, keyed by the face opened.
  int32_t LastX = -1;
  for (int32_t I = 0; I < 5; ++I) {
    TGlyphInfo Info;
    E->GetGlyphInfo(I, Info);
    EXPECT_GT(Info.X, LastX);
    LastX = Info.X;
    EXPECT_EQ(Info.Advance, Info.LeftBearing + Info.BlackWidth + Info.RightBearing);
    EXPECT_EQ(Info.Advance, Want[static_cast<size_t>(I)].second);
    EXPECT_EQ(ToUtf8(Info.GlyphID.Key), "Liberation Sans:");
    EXPECT_EQ(Info.GlyphID.Size, 10);
    EXPECT_EQ(Info.Height, 15);
  }
  TGlyphInfo Bold;
  Layout(u"H", Font(u"Arial", 10, TFontParams::Bold))->GetGlyphInfo(0, Bold);
  EXPECT_EQ(ToUtf8(Bold.GlyphID.Key), "Liberation Sans:Bold");
  // Bounds: the element's rectangle and one more pixel.
  TRect R, Base;
  E->GetBounds(R, {3, 4});
  E->TTextElement::GetBounds(Base, {3, 4});
  EXPECT_EQ(R.Right, Base.Right + 1);
  EXPECT_EQ(R.Left, Base.Left);
  // Ligatures: "fi" in DejaVu Sans is one glyph, as hb-shape says.
  auto Fi = Layout(u"fi", Font(u"DejaVu Sans", 10));
  TRef<TFreeTypeFont> Dv = CreateFontFromParams(Font(u"DejaVu Sans", 10));
  EXPECT_EQ(static_cast<size_t>(Fi->GetGlyphCount()), HbShape(Dv->File, 13, u"fi").size());
  EXPECT_EQ(Fi->GetGlyphCount(), 1);
  EXPECT_TRUE(Fi->SharesPreviousGlyph(2));
  EXPECT_FALSE(Fi->SharesPreviousGlyph(1));
  // Sizes of 0 and less become 8 points.
  for (float Size : {0.0f, -3.0f}) EXPECT_EQ(Layout(u"a", Font(u"Arial", Size))->Font().Size, 8);
  // A sub-element has the part's glyphs.
  TRef<TTextElement> Sub = E->CreateSubElement(2, 3);
  EXPECT_EQ(Sub->CharCount(), 3);
  EXPECT_EQ(Sub->GetWidth(), 13);
}

TEST_F(TextLayout, ElementOfMixedDirections) {
  // "abc אבג def": the runs in fribidi's visual order; the Hebrew letters have their edges on
  // the right of their glyphs, so the first (rightmost) one's edge is where " def" starts.
  auto E = Layout(u"abc \u05D0\u05D1\u05D2 def", Font(u"Arial", 10));
  ASSERT_EQ(E->Runs().size(), 3u);
  EXPECT_EQ(E->Runs()[0].Start, 0);
  EXPECT_EQ(E->Runs()[1].Start, 4);
  EXPECT_EQ(E->Runs()[2].Start, 7);
  const auto& Edge = E->CharEdges();
  EXPECT_EQ(Edge[4], Edge[7]);
  EXPECT_GT(Edge[4], Edge[5]);
  EXPECT_GT(Edge[5], Edge[6]);
  EXPECT_GT(Edge[6], Edge[3]);
  // One right-to-left letter between Latin ones is a run of its own.
  EXPECT_EQ(Layout(u"ab\u05D0cd", Font(u"Arial", 10))->Runs().size(), 3u);
  // A right-to-left line: the end boundary lies left of the last letter's edge.
  auto Shalom = Layout(u"\u05E9\u05DC\u05D5\u05DD", Font(u"Arial", 10));
  EXPECT_LT(Shalom->CharEdges()[4], Shalom->CharEdges()[3]);
  EXPECT_EQ(Shalom->CharEdges()[0], Shalom->Runs()[0].Width);
}

TEST_F(TextLayout, RefusedAndUncoveredRuns) {
  // Refusing the Devanagari face: the letter is offered to later faces; refusing every found
  // run leaves one uncovered run in "Wingdings" for the whole text.
  auto Partial = MakeRef<TFreeTypeTextElement>(Font(u"Arial", 10), 0);
  std::vector<std::u16string> Offered;
  Partial->OnRun = [&](std::u16string_view, int32_t, int32_t, const TFontParams& F, bool, bool& Accept) {
    Offered.push_back(F.Name);
    Accept = F.Name != u"Noto Sans Devanagari";
  };
  Partial->InsertText(1, u"a\u0915", 1, 2);
  ASSERT_GE(Offered.size(), 2u);
  EXPECT_EQ(ToUtf8(Offered[1]), "Noto Sans Devanagari");
  ASSERT_EQ(Partial->Runs().size(), 2u);
  auto None = MakeRef<TFreeTypeTextElement>(Font(u"Arial", 10), 0);
  None->OnRun = [](std::u16string_view, int32_t, int32_t, const TFontParams&, bool, bool& Accept) { Accept = false; };
  None->InsertText(1, u"Hello", 1, 5);
  ASSERT_EQ(None->Runs().size(), 1u);
  EXPECT_FALSE(None->Runs()[0].Found);
  EXPECT_EQ(ToUtf8(None->Runs()[0].Font.Name), "Wingdings");
  EXPECT_EQ(None->Runs()[0].Count, 5);
  // An unassigned character: a "Wingdings" run whose glyph metrics are those of "L".
  auto Odd = Layout(u"\u0378", Font(u"Arial", 10));
  ASSERT_EQ(Odd->Runs().size(), 1u);
  EXPECT_EQ(ToUtf8(Odd->Runs()[0].Font.Name), "Wingdings");
  TGlyphInfo Info, L;
  Odd->GetGlyphInfo(0, Info);
  Layout(u"L", Odd->Runs()[0].Font)->GetGlyphInfo(0, L);
  EXPECT_EQ(Info.LeftBearing, L.LeftBearing);
  EXPECT_EQ(Info.BlackWidth, L.BlackWidth);
  EXPECT_EQ(Info.RightBearing, L.RightBearing);
  EXPECT_GT(Info.Advance, 0);
}

// Characters that only installed faces outside the fallback list have (Linear A, Tangut) are
// drawn in the face fontconfig names for them, at the size a fallback face would have, with
// that face's glyphs (as hb-shape finds them in its file): no missing glyph.
TEST_F(TextLayout, AFaceOutsideTheListDrawsWhatNoListFaceHas) {
  const TFontParams Arial = Font(u"Arial", 10);
  const struct {
    std::u16string Text;
    const char* Face;
  } Cases[] = {{u"\U00010600\U00010601", "Noto Sans Linear A"}, {u"\U00017000", "Noto Serif Tangut"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Face);
    for (const auto& Face : FontReplacer()->Fallbacks()) EXPECT_NE(ToUtf8(Face->Font.Name), C.Face);
    const std::u16string Text = u"a" + C.Text + u"b";
    const std::vector<TRunSeen> Runs = RunsOf(Text, Arial);
    ASSERT_EQ(Runs.size(), 3u);
    EXPECT_EQ(ToUtf8(Runs[0].Name), "Arial");
    EXPECT_EQ(ToUtf8(Runs[2].Name), "Arial");
    EXPECT_EQ(Runs[1].Index, 2);
    EXPECT_EQ(Runs[1].Count, static_cast<int32_t>(C.Text.size()));
    EXPECT_TRUE(Runs[1].Found);
    EXPECT_EQ(ToUtf8(Runs[1].Name), C.Face);
    // The size rule of the fallbacks: the first size whose ascent exceeds Arial's.
    TRef<TFontItem> Item = FontReplacer()->FindItem(Font(FromUtf8(C.Face), 10));
    ASSERT_TRUE(Item);
    TFontMetrics Target;
    GetFontMetricsOf(Target, Arial);
    EXPECT_FLOAT_EQ(Runs[1].Size, static_cast<float>(Item->MatchSize(Target, Arial, TextDPI)));
    // The element shapes the run in that face: its glyphs, not the missing one.
    auto E = Layout(C.Text, Arial);
    ASSERT_EQ(E->Runs().size(), 1u);
    TRef<TFreeTypeFont> F = CreateFontFromParams(E->Runs()[0].Font);
    ASSERT_TRUE(F);
    const auto Want = HbShape(F->File, F->PixelSize, C.Text);
    ASSERT_EQ(static_cast<size_t>(E->GetGlyphCount()), Want.size());
    for (size_t I = 0; I < Want.size(); ++I) {
      EXPECT_NE(Want[I].first, 0);
      EXPECT_EQ(E->Glyphs()[I], Want[I].first);
    }
    // The vectorizer takes its outlines from that face.
    TRef<TTextElementEx> V = GetVectorizer()->CreateTextElement(Font(u"Arial", 72), C.Text, 1,
                                                                static_cast<int32_t>(C.Text.size()));
    TGlyphInfo Info;
    V->GetGlyphInfo(0, Info);
    EXPECT_EQ(ToUtf8(Info.GlyphID.Key), std::string(C.Face) + ":");
    TPath Path;
    ASSERT_TRUE(GetVectorizer()->GetGlyphOutline(Info.GlyphID, Path));
    EXPECT_GT(Path.Count, 4);
  }
  // What no installed face has stays uncovered, however often it is asked.
  for (int I = 0; I < 2; ++I) {
    const std::vector<TRunSeen> None = RunsOf(u"\u0378\U0001FFFE", Arial);
    ASSERT_EQ(None.size(), 1u);
    EXPECT_FALSE(None[0].Found);
  }
}

// A tab advances to the next stop, four ems of the element's font from the start of the
// line, and draws nothing; another control character draws nothing and takes no room. No
// font is asked for them: the line stays one run.
TEST_F(TextLayout, TabsAndControlCharacters) {
  const TFontParams F = Font(u"DejaVu Sans", 10);  // 13 pixels an em: a stop every 52
  TRef<TFreeTypeFont> Face = CreateFontFromParams(F);
  const uint32_t Space = Face->CharGlyph(u' ');
  const int32_t A = Layout(u"A", F)->CharEdges()[1], AB = Layout(u"AB", F)->CharEdges()[2];
  const struct {
    std::u16string Text;
    int32_t PenOfB;  // where the "B" starts
  } Cases[] = {
      {u"A\tB", 52},
      {u"\tB", 52},
      {u"A\t\tB", 104},
      {u"A\x01" u"B", A},
      {u"A\x1F\x07" u"B", A},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Text));
    auto E = Layout(C.Text, F);
    ASSERT_EQ(E->Runs().size(), 1u);
    EXPECT_TRUE(E->Runs()[0].Found);
    EXPECT_EQ(ToUtf8(E->Runs()[0].Font.Name), "DejaVu Sans");
    const int32_t N = static_cast<int32_t>(C.Text.size());
    ASSERT_EQ(E->GetGlyphCount(), N);
    // The control characters are blanks.
    for (int32_t I = 0; I < N; ++I)
      if (C.Text[static_cast<size_t>(I)] < 0x20) {
        EXPECT_EQ(E->Glyphs()[static_cast<size_t>(I)], Space) << I;
      }
    TGlyphInfo B;
    E->GetGlyphInfo(N - 1, B);
    EXPECT_EQ(B.X, C.PenOfB);
    EXPECT_EQ(E->CharEdges()[static_cast<size_t>(N - 1)], C.PenOfB);
    // Measuring from the start of the line agrees.
    EXPECT_EQ(E->MeasureRange(1, N), C.PenOfB + AB - A);
  }
}

// A line's glyph infos come from running sums: measuring every glyph of a 200,000-character
// line takes one measurement per glyph for the layout and one per glyph info (an uncovered
// run shapes its "L"s once more), and each pen is the sum of the advances before it.
TEST_F(TextLayout, ALongLineIsMeasuredInWorkProportionalToItsLength) {
  constexpr int32_t N = 200000;
  const struct {
    const char* Name;
    char16_t C;
    int64_t PerChar;
  } Cases[] = {{"covered", u'a', 2}, {"uncovered", u'\u0378', 3}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto E = Layout(std::u16string(N, C.C), Font(u"DejaVu Sans", 10));
    ASSERT_EQ(E->GetGlyphCount(), N);
    TGlyphInfo Prev, Second;
    E->GetGlyphInfo(0, Prev);
    E->GetGlyphInfo(1, Second);
    // Every glyph is the same: the pen moves by one whole advance each time.
    const int32_t Step = Second.X - Prev.X;
    ASSERT_GT(Step, 0);
    int32_t Wrong = 0;
    for (int32_t I = 1; I < N; ++I) {
      TGlyphInfo Info;
      E->GetGlyphInfo(I, Info);
      if (Info.X - Prev.X != Step) ++Wrong;
      Prev = Info;
    }
    EXPECT_EQ(Wrong, 0);
    if (C.C == u'a') {
      EXPECT_EQ(Prev.X + Step, E->Runs()[0].Width);
    }
    // The layout, two glyph infos before the walk and one for each glyph after the first.
    EXPECT_EQ(E->MeasureCount(), C.PerChar * N + 1);
  }
}

// Fills Path moved by (Dx, Dy) on W x H pixels; the alpha of each pixel.
std::vector<int32_t> RasterizedAlpha(const TPath& Path, float Dx, float Dy, int32_t W, int32_t H) {
  TPath Moved;
  for (int32_t I = 0; I < Path.Count; ++I) {
    const TPathItem& P = Path.Items[static_cast<size_t>(I)];
    PathAddPoint(Moved, P.X + Dx, P.Y + Dy, P.Kind);
  }
  auto Helper = MakeRef<TRasterHelper>();
  Helper->BeginPaintColor(W, H, 0);
  Helper->Color = 0xFF000000u;
  EXPECT_TRUE(Helper->DrawPath(Moved, false));
  TRef<TDirectBitmap> B = Helper->EndPaint();
  std::vector<int32_t> A(static_cast<size_t>(W * H));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) A[static_cast<size_t>(Y * W + X)] = B->Rows32()[static_cast<size_t>(Y)][X].A;
  return A;
}

TEST_F(TextLayout, GlyphOutlines) {
  TRef<TVectorizer> V = GetVectorizer();
  ASSERT_TRUE(V);
  // "g" in DejaVu Sans at 72 pt: moves, lines and quadratic pairs, filled as FreeType renders it.
  TRef<TTextElementEx> G = V->CreateTextElement(Font(u"DejaVu Sans", 72), u"g", 1, 1);
  TGlyphInfo Info;
  G->GetGlyphInfo(0, Info);
  EXPECT_EQ(ToUtf8(Info.GlyphID.Key), "DejaVu Sans:");
  TPath Path;
  ASSERT_TRUE(V->GetGlyphOutline(Info.GlyphID, Path));
  int32_t Kinds[4] = {0, 0, 0, 0};
  for (int32_t I = 0; I < Path.Count; ++I) {
    const int32_t K = Path.Items[static_cast<size_t>(I)].Kind;
    ASSERT_TRUE(K >= 0 && K <= 2) << K;
    ++Kinds[K];
    if (K == 2) {
      ASSERT_LT(I + 1, Path.Count);
      EXPECT_EQ(Path.Items[static_cast<size_t>(I + 1)].Kind, 2);
      ++I;
    }
  }
  EXPECT_EQ(Kinds[0], 2);  // the bowl and the counter
  EXPECT_GT(Kinds[1], 0);
  EXPECT_GT(Kinds[2], 0);
  {
    TRef<TFreeTypeFont> F = CreateFontFromParams(Font(u"DejaVu Sans", 72));
    FT_Library Lib;
    ASSERT_EQ(FT_Init_FreeType(&Lib), 0);
    FT_Face Face;
    ASSERT_EQ(FT_New_Face(Lib, F->File.c_str(), F->FaceIndex, &Face), 0);
    FT_Set_Pixel_Sizes(Face, 0, 96);
    ASSERT_EQ(FT_Load_Glyph(Face, Info.GlyphID.Index, FT_LOAD_NO_HINTING), 0);
    ASSERT_EQ(FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL), 0);
    constexpr int32_t W = 100, H = 120, PenX = 10, Baseline = 90;
    const std::vector<int32_t> Got = RasterizedAlpha(Path, PenX, Baseline, W, H);
    std::vector<int32_t> Want(static_cast<size_t>(W * H), 0);
    const FT_Bitmap& B = Face->glyph->bitmap;
    for (unsigned Y = 0; Y < B.rows; ++Y)
      for (unsigned X = 0; X < B.width; ++X)
        Want[static_cast<size_t>((Baseline - Face->glyph->bitmap_top + static_cast<int32_t>(Y)) * W + PenX +
                                 Face->glyph->bitmap_left + static_cast<int32_t>(X))] =
            B.buffer[Y * static_cast<unsigned>(B.pitch) + X];
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
    int32_t Worst = 0, Inked = 0;
    int64_t Sum = 0;
    for (size_t I = 0; I < Want.size(); ++I) {
      Worst = std::max(Worst, std::abs(Got[I] - Want[I]));
      Sum += std::abs(Got[I] - Want[I]);
      Inked += Want[I] == 255;
    }
    EXPECT_GT(Inked, 500);
    // Two rasterizers of the same curves (ours flattens them): a few levels apart at the
    // edges, nothing moved.
    EXPECT_LE(Worst, 24);
    EXPECT_LT(static_cast<double>(Sum) / static_cast<double>(Want.size()), 0.5);
  }
  // A CFF face gives cubic triples.
  TRef<TTextElementEx> Han = V->CreateTextElement(Font(u"Noto Sans CJK SC", 20), u"\u6C49", 1, 1);
  Han->GetGlyphInfo(0, Info);
  EXPECT_EQ(ToUtf8(Info.GlyphID.Key), "Noto Sans CJK SC:");
  ASSERT_TRUE(V->GetGlyphOutline(Info.GlyphID, Path));
  int32_t Cubics = 0;
  for (int32_t I = 0; I < Path.Count; ++I)
    if (Path.Items[static_cast<size_t>(I)].Kind == 3) {
      ASSERT_LE(I + 2, Path.Count - 1);
      EXPECT_EQ(Path.Items[static_cast<size_t>(I + 1)].Kind, 3);
      EXPECT_EQ(Path.Items[static_cast<size_t>(I + 2)].Kind, 3);
      I += 2;
      ++Cubics;
    }
  EXPECT_GT(Cubics, 0);
  // A space: true and an empty path.
  TRef<TTextElementEx> Space = V->CreateTextElement(Font(u"Arial", 20), u" ", 1, 1);
  Space->GetGlyphInfo(0, Info);
  Path.Count = 5;
  EXPECT_TRUE(V->GetGlyphOutline(Info.GlyphID, Path));
  EXPECT_EQ(Path.Count, 0);
  // A face without a bold style is emboldened: its outline is wider.
  TRef<TTextElementEx> Sym = V->CreateTextElement(Font(u"Symbola", 40), u"A", 1, 1);
  Sym->GetGlyphInfo(0, Info);
  const auto Width = [&](const std::u16string& Key) {
    TGlyphID Id = Info.GlyphID;
    Id.Key = Key;
    TPath P;
    EXPECT_TRUE(V->GetGlyphOutline(Id, P));
    float Lo = 1e9f, Hi = -1e9f;
    for (int32_t I = 0; I < P.Count; ++I) {
      Lo = std::min(Lo, P.Items[static_cast<size_t>(I)].X);
      Hi = std::max(Hi, P.Items[static_cast<size_t>(I)].X);
    }
    return Hi - Lo;
  };
  EXPECT_EQ(ToUtf8(Info.GlyphID.Key), "Symbola:");
  EXPECT_GT(Width(u"Symbola: \tBold"), Width(u"Symbola:") + 1);
}

TEST_F(TextLayout, BlackBoxFit) {
  struct TCase {
    const char* Name;
    std::vector<float> X;
    int32_t A, B;
    std::vector<float> Want;
  } Cases[] = {
      {"starts left of A: shifted", {-2, 3, 8}, 1, 10, {1, 6, 11}},
      {"ends right of A + B: squeezed", {0, 5, 20}, 0, 10, {0, 2.5f, 10}},
      {"both: shifted, then squeezed", {0, 10}, 2, 5, {2, 7}},
      {"a vertical stroke: left alone", {4, 4, 4}, 0, 0, {4, 4, 4}},
      {"inside: unchanged", {2, 5}, 1, 6, {2, 5}},
  };
  for (const TCase& C : Cases) {
    TPath P;
    for (float X : C.X) PathAddPoint(P, X, 0, P.Count == 0 ? 0 : 1);
    FitIntoBlackBox(P, C.A, C.B);
    for (size_t I = 0; I < C.Want.size(); ++I) EXPECT_FLOAT_EQ(P.Items[I].X, C.Want[I]) << C.Name << " " << I;
  }
  // Keys: the face up to the first ":", the style words after spaces and tabs.
  const TFontParams F = FontOfGlyphKey(u"Liberation Sans: Bold,\tItalic,Underline,StrikeOut,Heavy", 12);
  EXPECT_EQ(ToUtf8(F.Name), "Liberation Sans");
  EXPECT_EQ(F.Style, 15);
  EXPECT_EQ(F.Size, 12);
}

TEST_F(TextLayout, VectorFontMetrics) {
  TRef<TVectorizer> V = GetVectorizer();
  TVectorFontMetrics M;
  V->GetFontMetrics(M, Font(u"Arial", 72));
  TRef<TFreeTypeFont> F = CreateFontFromParams(Font(u"Arial", 72));
  EXPECT_EQ(M.Ascent, F->Ascent);
  EXPECT_EQ(M.Descent, F->Descent);
  EXPECT_EQ(M.UnderlinePos, F->UnderlinePosition);
  EXPECT_EQ(M.UnderlineSize, F->UnderlineSize);
  EXPECT_EQ(M.StrikeOutPos, F->StrikeOutPosition);
  EXPECT_EQ(M.StrikeOutSize, F->StrikeOutSize);
  EXPECT_TRUE(V->IsOutlineFont(Font(u"Arial", 72)));
}

TEST_F(TextLayout, BitmapFaces) {
  TRef<TVectorizer> V = GetVectorizer();
  const TFontParams Bitmap = Font(u"Test Bitmap", 9);
  TRef<TFreeTypeFont> F = CreateFontFromParams(Bitmap);
  ASSERT_EQ(ToUtf8(F->ResolvedName), "Test Bitmap");
  EXPECT_FALSE(V->IsOutlineFont(Bitmap));
  // No post or OS/2 table: the formulas of ascent 10 and descent 2.
  TVectorFontMetrics M;
  V->GetFontMetrics(M, Bitmap);
  EXPECT_EQ(M.Ascent, 10);
  EXPECT_EQ(M.Descent, 2);
  EXPECT_FLOAT_EQ(M.UnderlinePos, -1);
  EXPECT_FLOAT_EQ(M.UnderlineSize, 0.5f);
  EXPECT_FLOAT_EQ(M.StrikeOutPos, 4);
  EXPECT_FLOAT_EQ(M.StrikeOutSize, 0.5f);
  // The vectorizer refuses the bitmap run; the text goes to the next face, Liberation Sans,
  // at the size whose ascent first exceeds 10 (11 px: 10, 12 px: 11).
  TRef<TTextElementEx> E = V->CreateTextElement(Bitmap, u"Hello", 1, 5);
  auto* Element = dynamic_cast<TFreeTypeTextElement*>(E.Get());
  ASSERT_TRUE(Element);
  ASSERT_EQ(Element->Runs().size(), 1u);
  EXPECT_EQ(ToUtf8(Element->Runs()[0].Font.Name), "Liberation Sans");
  EXPECT_TRUE(Element->Runs()[0].Found);
  TGlyphInfo Info;
  E->GetGlyphInfo(0, Info);
  EXPECT_EQ(ToUtf8(Info.GlyphID.Key), "Liberation Sans:");
  EXPECT_EQ(Info.Ascent, 11);
  EXPECT_FLOAT_EQ(Element->Runs()[0].Font.Size, 9);
  // Laid out without the vectorizer's filter, the bitmap face draws its own text.
  EXPECT_EQ(ToUtf8(Layout(u"Hello", Bitmap)->Runs()[0].Font.Name), "Test Bitmap");
}

TFColorA AlphaPixel(TImage* Image, int32_t X, int32_t Y) {
  TFColorA C[1] = {{0, 0, 0, 0}};
  if (X >= 0 && Y >= 0 && X < Image->Params().Size.X && Y < Image->Params().Size.Y)
    Image->GetBitmap()->GetPixels32(C, 0, X, Y, 1);
  return C[0];
}

TEST_F(TextLayout, FontServiceDrawsEachRunInItsFont) {
  // Liberation Sans has no Devanagari: alone it would draw a missing-glyph box. The service
  // draws the letter in its fallback face, as that face draws it alone, on the same baseline.
  const TFontParams Arial = Font(u"Arial", 40);
  ASSERT_EQ(CreateFontFromParams(Arial)->CharGlyph(u'\u0915'), 0u);
  auto Line = Layout(u"ab\u0915", Arial);
  ASSERT_EQ(Line->Runs().size(), 2u);
  const TFontParams Deva = Line->Runs()[1].Font;
  EXPECT_EQ(ToUtf8(Deva.Name), "Noto Sans Devanagari");
  TTextFontUtils* U = TextFontUtils();
  TPoint O1, O2;
  TRef<TImage> All = U->RenderText(Arial, u"ab\u0915", 1, 3, O1);
  TRef<TImage> Letter = U->RenderText(Deva, u"\u0915", 1, 1, O2);
  ASSERT_TRUE(All && Letter);
  const int32_t Dx = O2.X - O1.X + Line->CharEdges()[2];
  const int32_t Dy = O2.Y - O1.Y + CreateFontFromParams(Arial)->Ascent - CreateFontFromParams(Deva)->Ascent;
  int32_t Worst = 0, Inked = 0;
  for (int32_t Y = 0; Y < Letter->Params().Size.Y; ++Y)
    for (int32_t X = 0; X < Letter->Params().Size.X; ++X) {
      const int32_t Want = AlphaPixel(Letter.Get(), X, Y).A;
      Inked += Want == 255;
      Worst = std::max(Worst, std::abs(AlphaPixel(All.Get(), X + Dx, Y + Dy).A - Want));
    }
  EXPECT_GT(Inked, 100);
  EXPECT_LE(Worst, 1);
  // Measuring agrees with the layout.
  int32_t L = 0, R = 0;
  EXPECT_EQ(U->MeasureText(Arial, u"ab\u0915", 1, 3, L, R) + L + R, Line->CharEdges()[3]);
}

TEST_F(TextLayout, ThreadsLayOutAsOneThreadDoes) {
  const std::u16string Texts[] = {u"Hello world", u"ab\u0915cd \u05D0\u05D1\u05D2",
                                  u"\u6C49\u5B57 \U0001F680 x\u0951 \U00010600"};
  std::vector<uint16_t> Want[3];
  std::vector<int32_t> WantEdges[3];
  for (int I = 0; I < 3; ++I) {
    auto E = Layout(Texts[I], Font(u"Arial", 12));
    Want[I] = E->Glyphs();
    WantEdges[I] = E->CharEdges();
  }
  std::atomic<int> Bad{0};
  std::vector<std::thread> Threads;
  for (int T = 0; T < 2; ++T)
    Threads.emplace_back([&, T] {
      for (int N = 0; N < 10; ++N) {
        const int I = (T + N) % 3;
        auto E = Layout(Texts[I], Font(u"Arial", 12));
        if (E->Glyphs() != Want[I] || E->CharEdges() != WantEdges[I]) ++Bad;
      }
    });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Bad.load(), 0);
}

}  // namespace textlayout_test
