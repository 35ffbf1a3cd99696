#include "text/ImageTextElement.h"

#include <algorithm>
#include <climits>

TImageTextElement::TImageTextElement(std::u16string_view Text, const TFontParams& Font, int32_t Direction)
    : TTextElement(Font, Direction), FText(Text) {
  FCharCount = static_cast<int32_t>(FText.size());
}

void TImageTextElement::Dispose() {
  for (TCacheEntry& E : FImageCache) E.Image = nullptr;
  FImageCacheCount = 0;
  TTextElement::Dispose();
}

TImage* TImageTextElement::GetImage(TPoint& Origin) {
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
  if (Hit > 0) std::rotate(FImageCache, FImageCache + Hit, FImageCache + Hit + 1);
  TCacheEntry& Slot = FImageCache[0];
  if (!Slot.Image)
    if (TFontUtils* Utils = FontUtils())
      Slot.Image = Utils->RenderText(Font(), FText, 1, FCharCount, FImageOrigin);
  Origin = FImageOrigin;
  return Slot.Image.Get();
}

void TImageTextElement::GetMetrics(TFontMetrics& Metrics) {
  if (!(FCacheFlags & 1)) {
    FCachedMetrics = {};
    if (TFontUtils* Utils = FontUtils()) Utils->GetFontMetrics(FCachedMetrics, Font());
    FCacheFlags |= 1;
  }
  Metrics = FCachedMetrics;
}

TCharEdges TImageTextElement::GetCharEdges(int32_t Index) {
  const int32_t C = std::clamp(Index, 0, FCharCount);
  if (C == 0) return {0, 0};
  return {MeasureRange(1, C - 1), MeasureRange(1, C)};
}

bool TImageTextElement::SharesPreviousGlyph(int32_t) { return false; }

void TImageTextElement::ReadUnderline() {
  if (FUnderlineThickness != INT32_MAX) return;
  int32_t Pos = 0, Size = 0;
  if (TFontUtils* Utils = FontUtils()) Utils->GetUnderlineMetrics(Font(), Pos, Size);
  FUnderlinePos = Pos;
  FUnderlineThickness = Size == INT32_MAX ? 0 : Size;
}

int32_t TImageTextElement::GetUnderlineSize() {
  ReadUnderline();
  return FUnderlineThickness;
}

int32_t TImageTextElement::GetUnderlinePosition() {
  ReadUnderline();
  return FUnderlinePos;
}

int32_t TImageTextElement::MeasureRange(int32_t Start, int32_t Count) {
  if (Count <= 0) return 0;
  TFontUtils* Utils = FontUtils();
  return Utils ? Utils->TextWidth(Font(), FText, Start, Count) : 0;
}

void TImageTextElement::GetExtent(TTextExtent& Extent) {
  if (!(FCacheFlags & 2)) {
    FCachedExtent = {};
    if (TFontUtils* Utils = FontUtils()) {
      int32_t L = 0, R = 0;
      const int32_t W = Utils->MeasureText(Font(), FText, 1, FCharCount, L, R);
      FCachedExtent = {L, W - L - R, R, W};
    }
    FCacheFlags |= 2;
  }
  Extent = FCachedExtent;
}

TRef<TTextElement> TImageTextElement::CreateSubElement(int32_t Start, int32_t Count) {
  return CreateImageTextElement(FText, Start, Count, Font(), Direction());
}

TRef<TImageTextElement> CreateImageTextElement(std::u16string_view S, int32_t Start, int32_t Count,
                                               const TFontParams& Font, int32_t Direction) {
  if (!FontUtils()) return nullptr;
  // Copy(S, Start, Count): Start below 1 counts from 1, the range ends with S.
  const int64_t First = std::max<int64_t>(Start, 1);
  const int64_t Len = static_cast<int64_t>(S.size());
  const int64_t N = First > Len ? 0 : std::clamp<int64_t>(Count, 0, Len - First + 1);
  return MakeRef<TImageTextElement>(S.substr(static_cast<size_t>(N ? First - 1 : 0), static_cast<size_t>(N)), Font,
                                    Direction);
}

void SurfaceFontMetrics(TFontMetrics& Metrics, const TFontParams& Font) {
  Metrics = {};
  if (TFontUtils* Utils = FontUtils()) Utils->GetFontMetrics(Metrics, Font);
}
