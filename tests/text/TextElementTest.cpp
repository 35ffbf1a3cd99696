// The shared operations of text elements, on a stand-in element whose characters have fixed
// widths: the width caches, FitCount, the bounds and the glyph keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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
  int32_t LongestMeasured = 0;  // the most characters one measurement took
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
    LongestMeasured = std::max(LongestMeasured, Count);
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

// FitCount as it was: stepping back one count at a time from the whole rest and measuring each
// until one fits. The reference the search must agree with.
int32_t SteppedFitCount(TTextElement* E, int32_t Start, int32_t MaxWidth, const TTextElement::TFitStep& Step) {
  Start = std::clamp(Start, 1, std::max(E->CharCount(), 1));
  int32_t N = E->CharCount() - Start + 1;
  if (N <= 0) return 0;
  if (Start == 1 && MaxWidth >= E->GetWidth()) return N;
  while (N > 0 && E->MeasureRange(Start, N) > MaxWidth) {
    const int32_t Next = Step(E, N);
    N = Next < N ? Next : N - 1;
  }
  return std::max(N, 0);
}

// Widths that dip now and then (kerning, shaping: a longer range a few pixels narrower) and
// steps of one character and of whole words give what stepping back gave, at every width and
// start.
TEST(TextElement, FitCountAgreesWithSteppingBackWhereWidthsDip) {
  const std::vector<int32_t> Widths = {9, 7, -3, 8, 8, 4, -2, -1, 9, 6, 0, 7, -4, 9, 5, 5, 8, -3, 9, 7};
  int32_t Total = 0;
  for (int32_t W : Widths) Total += std::max(W, 0);
  // Word ends every third character.
  const TTextElement::TFitStep ByWords = [](TTextElement*, int32_t N) { return (N - 1) / 3 * 3; };
  const std::pair<const char*, TTextElement::TFitStep> Steps[] = {{"characters", OneLess}, {"words", ByWords}};
  for (const auto& [Name, Step] : Steps)
    for (int32_t Start : {1, 2, 7})
      for (int32_t Max = -1; Max <= Total + 1; ++Max) {
        auto E = MakeRef<TFixedElement>(Widths, FontOf(0, true));
        auto Ref = MakeRef<TFixedElement>(Widths, FontOf(0, true));
        EXPECT_EQ(E->FitCount(Start, Max, Step), SteppedFitCount(Ref.Get(), Start, Max, Step))
            << Name << ", start " << Start << ", width " << Max;
      }
}

// A text of 100,000 characters: the count is found with a few dozen measurements, none of them
// much longer than the answer (stepping back measured the whole text once per character).
TEST(TextElement, FitCountOfALongTextMeasuresAFewTimesAndLittleMoreThanTheAnswer) {
  std::vector<int32_t> Widths(100000);
  for (size_t I = 0; I < Widths.size(); ++I) Widths[I] = 5 + static_cast<int32_t>(I * 7 % 5);
  std::vector<int64_t> Prefix(Widths.size() + 1, 0);
  for (size_t I = 0; I < Widths.size(); ++I) Prefix[I + 1] = Prefix[I] + Widths[I];
  for (int32_t Max : {0, 4, 5, 400, 1000, 123457, 699990, static_cast<int32_t>(Prefix.back()) - 1}) {
    auto E = MakeRef<TFixedElement>(Widths, FontOf(0, true));
    E->Extent.Width = static_cast<int32_t>(Prefix.back());  // the whole width known: not measured
    const int32_t Want = static_cast<int32_t>(std::upper_bound(Prefix.begin(), Prefix.end(), Max) - Prefix.begin()) - 1;
    EXPECT_EQ(E->FitCount(1, Max, OneLess), Want) << Max;
    EXPECT_LE(E->MeasureCalls, 40) << Max;
    EXPECT_LE(E->LongestMeasured, 2 * Want + 8) << Max;
  }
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
