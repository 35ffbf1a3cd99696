/*
 * Wraps one fixed text whose image, metrics, extent and underline are fetched from TextFontUtils
 * on first use and then kept, each with its own mark: a bit of FCacheFlags, a thickness other than
 * INT32_MAX, a slot image that is not nil. Widths from MeasureRange are not kept and are asked for
 * each time. Character positions passed to the service are 1-based. Without a service the
 * measurements are 0 and no new element is created.
 */
#include "text/ImageTextElement.h"

#include <algorithm>
#include <climits>

TRenderedTextElement::TRenderedTextElement(std::u16string_view Text, const TFontParams& Font, int32_t Direction)
    : TImageTextElement(Font, Direction), FText(Text) {
  FCharCount = static_cast<int32_t>(FText.size());
}

void TRenderedTextElement::Dispose() {
  for (TCacheEntry& E : FImageCache) E.Image = nullptr;
  FImageCacheCount = 0;
  TImageTextElement::Dispose();
}

TImage* TRenderedTextElement::GetImage(TPoint& Origin) {
  if (FText.empty()) {
    Origin = FImageOrigin;
    return nullptr;
  }
  // The slot of the font's colours, moved to the front (most recently used first).
  int32_t Hit = -1;
  for (int32_t I = 0; I < FImageCacheCount && Hit < 0; ++I)
    if (FontColorsEqual(FImageCache[I].Colors, Font())) Hit = I;
  if (Hit < 0) {
    // A miss takes a new entry while fewer than three are in use, else the least recently
    // used one; either way the entry goes to the front.
    Hit = FImageCacheCount < 3 ? FImageCacheCount++ : 2;
    FImageCache[Hit].Image = nullptr;
    FImageCache[Hit].Colors = Font();
  }
  // Only the entries up to Hit move: with slots A, B, C and Hit 2 the order becomes C, A, B, so
  // the last slot is again the one used longest ago.
  if (Hit > 0) std::rotate(FImageCache, FImageCache + Hit, FImageCache + Hit + 1);
  TCacheEntry& Slot = FImageCache[0];
  // A failed rendering leaves the slot's image nil, so the next call with these colours tries
  // again.
  if (!Slot.Image)
    if (TTextFontUtils* Utils = TextFontUtils())
      Slot.Image = Utils->RenderText(Font(), FText, 1, FCharCount, FImageOrigin);
  Origin = FImageOrigin;
  return Slot.Image.Get();
}

int32_t TRenderedTextElement::GetRunCount() { return HasText() ? 1 : 0; }

TImage* TRenderedTextElement::GetGlyphBitmap(int32_t Index, TPoint& Offset) {
  Offset = {0, 0};
  if (Index != 0 || !HasText()) return nullptr;
  return GetImage(Offset);
}

void TRenderedTextElement::GetMetrics(TFontMetrics& Metrics) {
  if (!(FCacheFlags & 1)) {
    FCachedMetrics = {};
    if (TTextFontUtils* Utils = TextFontUtils()) Utils->GetFontMetrics(FCachedMetrics, Font());
    FCacheFlags |= 1;
  }
  Metrics = FCachedMetrics;
}

// Edges are widths of text from the start, not of single characters: Index 3 gives the widths of
// the first 2 and the first 3 characters. Neighbours therefore meet exactly, as the right edge of
// 2 and the left edge of 3 are the same measurement. An Index past the end answers for the last
// character.
TCharEdges TRenderedTextElement::GetCharEdges(int32_t Index) {
  const int32_t C = std::clamp(Index, 0, FCharCount);
  if (C == 0) return {0, 0};
  return {MeasureRange(1, C - 1), MeasureRange(1, C)};
}

bool TRenderedTextElement::SharesPreviousGlyph(int32_t) { return false; }

void TRenderedTextElement::ReadUnderline() {
  if (FUnderlineThickness != INT32_MAX) return;
  int32_t Pos = 0, Size = 0;
  if (TTextFontUtils* Utils = TextFontUtils()) Utils->GetUnderlineMetrics(Font(), Pos, Size);
  FUnderlinePos = Pos;
  // INT32_MAX marks a thickness not read yet, so the same value from the service is stored as 0;
  // kept as it is, it would cause a new query on each call.
  FUnderlineThickness = Size == INT32_MAX ? 0 : Size;
}

int32_t TRenderedTextElement::GetUnderlineSize() {
  ReadUnderline();
  return FUnderlineThickness;
}

int32_t TRenderedTextElement::GetUnderlinePosition() {
  ReadUnderline();
  return FUnderlinePos;
}

int32_t TRenderedTextElement::MeasureRange(int32_t Start, int32_t Count) {
  if (Count <= 0) return 0;
  TTextFontUtils* Utils = TextFontUtils();
  return Utils ? Utils->TextWidth(Font(), FText, Start, Count) : 0;
}

void TRenderedTextElement::GetExtent(TTextExtent& Extent) {
  if (!(FCacheFlags & 2)) {
    FCachedExtent = {};
    if (TTextFontUtils* Utils = TextFontUtils()) {
      int32_t L = 0, R = 0;
      const int32_t W = Utils->MeasureText(Font(), FText, 1, FCharCount, L, R);
      // The total width splits into left bearing, ink and right bearing: W 50 with L 2 and R 3
      // leaves 45 for the ink.
      FCachedExtent = {L, W - L - R, R, W};
    }
    FCacheFlags |= 2;
  }
  Extent = FCachedExtent;
}

TRef<TTextElement> TRenderedTextElement::CreateSubElement(int32_t Start, int32_t Count) {
  return CreateImageTextElement(FText, Start, Count, Font(), Direction());
}

TRef<TRenderedTextElement> CreateImageTextElement(std::u16string_view S, int32_t Start, int32_t Count,
                                               const TFontParams& Font, int32_t Direction) {
  if (!TextFontUtils()) return nullptr;
  // Copy(S, Start, Count): Start below 1 counts from 1, the range ends with S.
  const int64_t First = std::max<int64_t>(Start, 1);
  const int64_t Len = static_cast<int64_t>(S.size());
  // For a text of 5 characters, Start 4 and Count 10 give N = 2, the characters 4 and 5; Start 9
  // gives N = 0 and an element with empty text, not nil. The 64-bit arithmetic keeps extreme Start
  // values from overflowing.
  const int64_t N = First > Len ? 0 : std::clamp<int64_t>(Count, 0, Len - First + 1);
  return MakeRef<TRenderedTextElement>(S.substr(static_cast<size_t>(N ? First - 1 : 0), static_cast<size_t>(N)), Font,
                                    Direction);
}

void SurfaceFontMetrics(TFontMetrics& Metrics, const TFontParams& Font) {
  Metrics = {};
  if (TTextFontUtils* Utils = TextFontUtils()) Utils->GetFontMetrics(Metrics, Font);
}
