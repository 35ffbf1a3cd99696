#include "appframe/TextServices.h"

#include <algorithm>
#include <vector>

#include "foundation/Assert.h"

namespace {
TFontUtils* InstalledFontUtils = nullptr;
}  // namespace

TFontUtils* FontUtils() { return InstalledFontUtils; }

void SetFontUtils(TFontUtils* Utils) {
  TFontUtils* Old = InstalledFontUtils;
  InstalledFontUtils = Utils;
  if (Old && Old != Utils) Old->Free();
}

void TTextElement::GetMetrics(TFontMetrics& Metrics) { Metrics = {}; }
TCharEdges TTextElement::GetCharEdges(int32_t) { return {0, 0}; }
bool TTextElement::SharesPreviousGlyph(int32_t) { return false; }
int32_t TTextElement::GetUnderlineSize() { return 0; }
int32_t TTextElement::GetUnderlinePosition() { return 0; }
int32_t TTextElement::MeasureRange(int32_t, int32_t) { return 0; }
void TTextElement::GetExtent(TTextExtent& Extent) { Extent = {}; }
TRef<TTextElement> TTextElement::CreateSubElement(int32_t, int32_t) { return nullptr; }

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
  // The range is clipped to the text first: the caches hold one width per character count.
  if (Start < 1 && Count > 0) {
    Count = static_cast<int32_t>(std::max<int64_t>(int64_t{Count} + Start - 1, 0));
    Start = 1;
  }
  Count = std::min(Count, FCharCount - Start + 1);
  if (Count <= 0) return 0;
  if (Start == 1 && Count == FCharCount) return GetWidth();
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
  const int32_t N = FCharCount - Start + 1;
  if (N <= 0) return 0;
  if (Start == 1 && MaxWidth >= GetWidth()) return N;
  // The counts the steps visit, from the whole rest down; asking for them measures nothing.
  std::vector<int32_t> Counts;
  for (int32_t C = N; C > 0;) {
    Counts.push_back(C);
    const int32_t Next = Step(this, C);
    C = Next < C ? Next : C - 1;  // a step that does not shrink would never end
  }
  std::reverse(Counts.begin(), Counts.end());
  return FitCountOf(Start, MaxWidth, Counts);
}

int32_t TTextElement::FitCountOf(int32_t Start, int32_t MaxWidth, std::span<const int32_t> Counts) {
  // How many counts past a boundary are tried where the widths may dip again, and how many
  // times the search goes on from such a count (each round costs a few dozen measurements).
  constexpr size_t FitLookAhead = 4;
  constexpr int32_t FitRounds = 16;
  const auto Fits = [&](size_t I) { return Counts[I] <= 0 || MeasureRangeCached(Start, Counts[I]) <= MaxWidth; };
  const size_t Size = Counts.size();
  // Lo: the index of the largest count known to fit, Size for none yet.
  size_t Lo = Size;
  size_t From = 0;  // the first index not known to fit
  for (int32_t Round = 0; From < Size && Round < FitRounds; ++Round) {
    // Doubling from From until a count is too wide (Hi) or the last one fits.
    size_t Hi = Size;
    for (size_t Step = 1, I = From;; Step *= 2) {
      if (!Fits(I)) {
        Hi = I;
        break;
      }
      Lo = I;
      if (I == Size - 1) return Counts[Lo];
      I = std::min(I + Step, Size - 1);
    }
    // Halving between the last fitting count (or From) and Hi.
    size_t Low = Lo == Size || Lo < From ? From : Lo + 1;  // the first index not yet known to fit
    while (Low < Hi) {
      const size_t Mid = Low + (Hi - Low) / 2;
      if (Fits(Mid)) {
        Lo = Mid;
        Low = Mid + 1;
      } else {
        Hi = Mid;
      }
    }
    // A few counts past the boundary: one that fits again continues the search from there.
    From = Size;
    for (size_t I = Hi + 1; I < Size && I <= Hi + FitLookAhead; ++I)
      if (Fits(I)) {
        Lo = I;
        From = I + 1;
        break;
      }
  }
  return Lo == Size ? 0 : std::max(Counts[Lo], 0);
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

