#include "text/TextElement.h"

#include <algorithm>

#include "foundation/Assert.h"

TTextElement::TTextElement(const TFontParams& Font, int32_t Direction) : FDirection(Direction), FFont(Font) {}

void TTextElement::Dispose() {
  FPrefixWidths = {};
  FSuffixWidths = {};
  TRefObject::Dispose();
}

int32_t TTextElement::GetWidth() {
  TTextExtent E;
  GetExtent(E);
  return E.Width;
}

int32_t TTextElement::MeasureRangeCached(int32_t Start, int32_t Count) {
  if (Count == 0) return 0;
  if (Start <= 1 && Count == FCharCount) return GetWidth();
  Count = std::min(Count, FCharCount - Start + 1);
  if (FPrefixWidths.empty()) {
    FPrefixWidths.assign(static_cast<size_t>(std::max(FCharCount, 0)), -1);
    FSuffixWidths.assign(static_cast<size_t>(std::max(FCharCount, 0)), -1);
  }
  const bool Prefix = Start == 1;
  const bool Suffix = Start + Count - 1 == FCharCount;
  if (Prefix && Count > 0 && FPrefixWidths[static_cast<size_t>(Count - 1)] > 0)
    return FPrefixWidths[static_cast<size_t>(Count - 1)];
  if (Suffix && Count > 0 && FSuffixWidths[static_cast<size_t>(Count - 1)] > 0)
    return FSuffixWidths[static_cast<size_t>(Count - 1)];
  VYK_ASSERT(Count > 0, u"MeasureRangeCached: no characters to measure");
  VYK_ASSERT(!FPrefixWidths.empty() && !FSuffixWidths.empty(), u"MeasureRangeCached: no width caches");
  const int32_t W = MeasureRange(Start, Count);
  if (Prefix) FPrefixWidths[static_cast<size_t>(Count - 1)] = W;
  if (Suffix) FSuffixWidths[static_cast<size_t>(Count - 1)] = W;
  return W;
}

int32_t TTextElement::FitCount(int32_t Start, int32_t MaxWidth, const TFitStep& Step) {
  Start = std::clamp(Start, 1, std::max(FCharCount, 1));
  int32_t N = FCharCount - Start + 1;
  if (N <= 0) return 0;
  if (Start == 1 && MaxWidth >= GetWidth()) return N;
  while (N > 0 && MeasureRangeCached(Start, N) > MaxWidth) {
    const int32_t Next = Step(this, N);
    N = Next < N ? Next : N - 1;  // a step that does not shrink would never end
  }
  return std::max(N, 0);
}

void TTextElement::GetBounds(TRect& R, TPoint Pen) {
  TFontMetrics M;
  GetMetrics(M);
  TTextExtent E;
  GetExtent(E);
  R.Top = Pen.Y;
  R.Bottom = Pen.Y + M.Height;
  const uint8_t Lines = TFontParams::Underline | TFontParams::StrikeOut;
  if (FFont.Transparent && !(FFont.Style & Lines)) {
    R.Left = Pen.X + E.LeftBearing;
    R.Right = Pen.X + E.LeftBearing + E.InkWidth;
  } else {
    R.Left = std::min(Pen.X, Pen.X + E.LeftBearing);
    const int32_t InkRight = Pen.X + E.LeftBearing + E.InkWidth;
    R.Right = std::max(InkRight, InkRight + E.RightBearing);
  }
  R.Right += 1;
  if (FFont.Style & TFontParams::Underline)
    R.Bottom = std::max(R.Bottom, R.Top + M.Ascent - GetUnderlinePosition() + GetUnderlineSize());
}

void TTextElement::GetAdvanceRect(TRect& R, TPoint Pen) {
  TFontMetrics M;
  GetMetrics(M);
  R = {Pen.X, Pen.Y, Pen.X + GetWidth(), Pen.Y + M.Height};
}

std::u16string GlyphFontKey(const std::u16string& FaceName, uint8_t Style) {
  std::u16string Key = FaceName + u":";
  static constexpr struct {
    uint8_t Bit;
    const char16_t* Word;
  } Words[] = {{TFontParams::Bold, u"Bold"},
               {TFontParams::Italic, u"Italic"},
               {TFontParams::Underline, u"Underline"},
               {TFontParams::StrikeOut, u"StrikeOut"}};
  bool First = true;
  for (const auto& W : Words) {
    if (!(Style & W.Bit)) continue;
    if (!First) Key += u",";
    Key += W.Word;
    First = false;
  }
  return Key;
}
