// The shared operations of text elements, on a stand-in element whose characters have fixed
// widths: the width caches, FitCount, the bounds and the glyph keys.
#include <gtest/gtest.h>

#include "text/TextElement.h"

namespace textelement_test {

// Character i is Widths[i - 1] wide; the ink is given.
class TFixedElement : public TTextElement {
 public:
  TFixedElement(std::vector<int32_t> W, const TFontParams& Font) : TTextElement(Font, tdLTREmbed), Widths(std::move(W)) {
    FCharCount = static_cast<int32_t>(Widths.size());
  }
  std::vector<int32_t> Widths;
  int32_t MeasureCalls = 0;
  TTextExtent Extent;
  TFontMetrics Metrics{10, 3, 13};
  int32_t UnderlinePos = -2, UnderlineSize = 2;

  void GetMetrics(TFontMetrics& M) override { M = Metrics; }
  TCharEdges GetCharEdges(int32_t I) override { return {MeasureRange(1, I - 1), MeasureRange(1, I)}; }
  bool SharesPreviousGlyph(int32_t) override { return false; }
  int32_t GetUnderlineSize() override { return UnderlineSize; }
  int32_t GetUnderlinePosition() override { return UnderlinePos; }
  int32_t MeasureRange(int32_t Start, int32_t Count) override {
    ++MeasureCalls;
    int32_t W = 0;
    for (int32_t I = Start; I < Start + Count && I <= FCharCount; ++I) W += Widths[static_cast<size_t>(I - 1)];
    return W;
  }
  void GetExtent(TTextExtent& E) override {
    E = Extent;
    if (E.Width == 0) E.Width = MeasureRange(1, FCharCount);
  }
  TRef<TTextElement> CreateSubElement(int32_t, int32_t) override { return nullptr; }
};

TFontParams FontOf(uint8_t Style, bool Transparent) {
  return MakeFontParams(u"Arial", 10, Style, BlackTextColor, WhiteTextColor, Transparent);
}

int32_t OneLess(TTextElement*, int32_t N) { return N - 1; }

TEST(TextElement, FitCount) {
  struct TCase {
    int32_t Start, MaxWidth, Want;
  } Cases[] = {
      {1, 100, 4},   // everything fits
      {1, 60, 4},    // exactly the width
      {0, 30, 2},    // start 0 counts from character 1: 10 + 20
      {-3, 29, 1},
      {9, 100, 1},   // beyond the text: the last character only
      {9, 5, 0},     // which does not fit
      {1, 9, 0},     // below the first character: down to 0
      {2, 50, 3},    // 20 + 15 + 15
      {2, 34, 1},
  };
  for (const TCase& C : Cases) {
    auto E = MakeRef<TFixedElement>(std::vector<int32_t>{10, 20, 15, 15}, FontOf(0, true));
    EXPECT_EQ(E->FitCount(C.Start, C.MaxWidth, OneLess), C.Want) << C.Start << " " << C.MaxWidth;
  }
  // A step that does not shrink still ends.
  auto E = MakeRef<TFixedElement>(std::vector<int32_t>{10, 20}, FontOf(0, true));
  EXPECT_EQ(E->FitCount(1, 5, [](TTextElement*, int32_t N) { return N; }), 0);
  auto Empty = MakeRef<TFixedElement>(std::vector<int32_t>{}, FontOf(0, true));
  EXPECT_EQ(Empty->FitCount(1, 5, OneLess), 0);
}

// Ranges that begin before the text or end after it are clipped to it before the width caches
// are used (a start below 1 once read and wrote past them).
TEST(TextElement, RangesOutsideTheTextAreClipped) {
  struct TCase {
    int32_t Start, Count, Want;
  } Cases[] = {
      {0, 4, 45},    // characters 1 .. 3
      {0, 5, 60},    // the whole text
      {-2, 9, 60},   // more than the whole text
      {-5, 3, 0},    // entirely before it
      {0, 1, 0},
      {5, 2, 0},     // after it
      {4, 100, 15},  // the last character
  };
  for (const TCase& C : Cases) {
    auto E = MakeRef<TFixedElement>(std::vector<int32_t>{10, 20, 15, 15}, FontOf(0, true));
    EXPECT_EQ(E->MeasureRangeCached(C.Start, C.Count), C.Want) << C.Start << " " << C.Count;
    EXPECT_EQ(E->MeasureRangeCached(C.Start, C.Count), C.Want) << C.Start << " " << C.Count;
  }
}

TEST(TextElement, PrefixesAndSuffixesAreMeasuredOnce) {
  auto E = MakeRef<TFixedElement>(std::vector<int32_t>{10, 20, 15, 15}, FontOf(0, true));
  EXPECT_EQ(E->MeasureRangeCached(1, 2), 30);
  EXPECT_EQ(E->MeasureRangeCached(1, 2), 30);
  EXPECT_EQ(E->MeasureCalls, 1);
  EXPECT_EQ(E->MeasureRangeCached(3, 2), 30);
  EXPECT_EQ(E->MeasureRangeCached(3, 9), 30);  // clipped to the same suffix
  EXPECT_EQ(E->MeasureCalls, 2);
  EXPECT_EQ(E->MeasureRangeCached(2, 2), 35);  // neither: measured each time
  EXPECT_EQ(E->MeasureRangeCached(2, 2), 35);
  EXPECT_EQ(E->MeasureCalls, 4);
  EXPECT_EQ(E->MeasureRangeCached(1, 0), 0);
  EXPECT_EQ(E->MeasureCalls, 4);
}

TEST(TextElement, Bounds) {
  struct TCase {
    uint8_t Style;
    bool Transparent;
    TRect Want;
  } Cases[] = {
      // Ink from x -2, 50 wide; advance 60 (right bearing 12). Pen (100, 7).
      {0, true, {98, 7, 149, 20}},                          // the ink box plus 1
      {TFontParams::StrikeOut, true, {98, 7, 161, 20}},     // to the advance
      {0, false, {98, 7, 161, 20}},
      {TFontParams::Underline, true, {98, 7, 161, 21}},  // to 7 + 10 + 2 + 2
  };
  for (const TCase& C : Cases) {
    auto E = MakeRef<TFixedElement>(std::vector<int32_t>{30, 30}, FontOf(C.Style, C.Transparent));
    E->Extent = {-2, 50, 12, 60};
    TRect R;
    E->GetBounds(R, {100, 7});
    EXPECT_EQ(R.Left, C.Want.Left);
    EXPECT_EQ(R.Top, C.Want.Top);
    EXPECT_EQ(R.Right, C.Want.Right);
    EXPECT_EQ(R.Bottom, C.Want.Bottom) << int(C.Style);
  }
  // Ink past the advance on both sides.
  auto E = MakeRef<TFixedElement>(std::vector<int32_t>{30}, FontOf(TFontParams::Underline, false));
  E->Extent = {3, 40, -13, 30};
  E->UnderlinePos = -5;
  E->UnderlineSize = 3;
  TRect R;
  E->GetBounds(R, {0, 0});
  EXPECT_EQ(R.Left, 0);
  EXPECT_EQ(R.Right, 44);
  EXPECT_EQ(R.Bottom, 10 + 5 + 3);
  E->GetAdvanceRect(R, {5, 6});
  EXPECT_EQ(R.Left, 5);
  EXPECT_EQ(R.Top, 6);
  EXPECT_EQ(R.Right, 35);
  EXPECT_EQ(R.Bottom, 19);
}

TEST(TextElement, GlyphKeys) {
  EXPECT_EQ(GlyphFontKey(u"Arial", 0), u"Arial:");
  EXPECT_EQ(GlyphFontKey(u"Arial", TFontParams::Bold | TFontParams::StrikeOut), u"Arial:Bold,StrikeOut");
  EXPECT_EQ(GlyphFontKey(u"A", 15), u"A:Bold,Italic,Underline,StrikeOut");
}

}  // namespace textelement_test
