#pragma once
// The font service: the abstract object through which platform-neutral code (text elements,
// drawing surfaces) measures and renders text. It is the framework's text-services object
// (appframe/TextServices.h), installed through SetFontUtils by the platform's font layer at
// start-up; code that finds none does without text.
#include <cstdint>
#include <string_view>

#include "appframe/TextServices.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "imaging/Image.h"

// Metrics of a piece of text: Width includes the negative overhangs of its ends, InnerWidth
// does not (Width - LeftOverhang - RightOverhang); the overhangs are negative or 0.
struct TTextLineMetrics {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t LeftOverhang = 0;
  int32_t InnerWidth = 0;
  int32_t RightOverhang = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
};

// The font service. Start and Count select UTF-16 code units (Start 1-based).
class TTextFontUtils : public TFontUtils {
 public:
  // "Arial", 9 points, no style, black on white, transparent.
  void GetDefaultFont(TFontParams& Font) override;
  // GetFontMetrics, with the width of "x" as the average character width.
  void SurfaceFontMetrics(const TFontParams& Font, TSurfaceFontMetrics& Metrics) override;
  // An image text element (TRenderedTextElement) over the whole text.
  TRef<TImageTextElement> CreateImageTextElement(const TTextElementParams& Params) override;
  virtual void GetFontMetrics(TFontMetrics& Metrics, const TFontParams& Font) = 0;
  // Underline position (pixels up from the baseline) and thickness; 0 and 0 when unknown.
  virtual void GetUnderlineMetrics(const TFontParams& Font, int32_t& Position, int32_t& Size) = 0;
  // The width MeasureText gives, without its overhangs.
  virtual int32_t TextWidth(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count);
  // The width of the characters including the negative overhangs of the first and last one.
  virtual int32_t MeasureText(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count,
                              int32_t& LeftOverhang, int32_t& RightOverhang) = 0;
  // The characters rendered into an image ("A8R8G8B8" with coverage as alpha for a
  // transparent font, else "R8G8B8" on the background colour) and the offset of its top-left
  // corner from the pen position on the top line; nil and (0, 0) for an empty range.
  virtual TRef<TImage> RenderText(const TFontParams& Font, std::u16string_view S, int32_t Start, int32_t Count,
                                  TPoint& Origin) = 0;
};

// The installed font service when it is the text layer's; nil otherwise.
TTextFontUtils* TextFontUtils();
