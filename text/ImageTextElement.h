#pragma once
// The image text element: a text element for surfaces that draw text as images. Every
// measurement goes to the installed font service; the rendered image is kept for up to three
// colour sets, most recently used first, so a caption switching between a few colour states
// is not rendered again.
#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/Image.h"
#include "text/FontUtils.h"
#include "text/TextElement.h"

class TRenderedTextElement : public TImageTextElement {
 public:
  TRenderedTextElement(std::u16string_view Text, const TFontParams& Font, int32_t Direction);

  // True when there is text (the surface draws one image then, else none).
  bool HasText() const { return !FText.empty(); }
  // The image of the whole text in the font's current colours (nil for an empty text, or when
  // rendering fails) and the offset of its top-left corner from the pen position.
  TImage* GetImage(TPoint& Origin);
  const std::u16string& Text() const { return FText; }
  // One run, the image of GetImage, when there is text; none otherwise.
  int32_t GetRunCount() override;
  TImage* GetGlyphBitmap(int32_t Index, TPoint& Offset) override;

  void GetMetrics(TFontMetrics& Metrics) override;
  TCharEdges GetCharEdges(int32_t Index) override;
  bool SharesPreviousGlyph(int32_t Index) override;
  int32_t GetUnderlineSize() override;
  int32_t GetUnderlinePosition() override;
  int32_t MeasureRange(int32_t Start, int32_t Count) override;
  void GetExtent(TTextExtent& Extent) override;
  TRef<TTextElement> CreateSubElement(int32_t Start, int32_t Count) override;

 protected:
  void Dispose() override;

 private:
  struct TCacheEntry {
    TRef<TImage> Image;
    TFontParams Colors;  // only Color, BkColor and Transparent count
  };
  void ReadUnderline();

  std::u16string FText;
  TCacheEntry FImageCache[3];
  int32_t FImageCacheCount = 0;
  TPoint FImageOrigin{0, 0};
  int32_t FUnderlinePos = 0;
  int32_t FUnderlineThickness = INT32_MAX;  // INT32_MAX: not read yet
  TFontMetrics FCachedMetrics;
  TTextExtent FCachedExtent;
  uint8_t FCacheFlags = 0;  // 1: metrics cached, 2: extent cached
};

// An element over Copy(S, Start, Count) (Start 1-based, the range clipped to S); nil when no
// font service is installed.
TRef<TRenderedTextElement> CreateImageTextElement(std::u16string_view S, int32_t Start, int32_t Count,
                                               const TFontParams& Font, int32_t Direction);
// The font service's metrics of Font; all 0 without a font service.
void SurfaceFontMetrics(TFontMetrics& Metrics, const TFontParams& Font);
