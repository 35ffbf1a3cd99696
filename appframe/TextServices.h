#pragma once
// What the drawing code needs of the text services: text elements, the image text element
// whose glyph runs are bitmaps, font metrics, and the global text-services object that makes
// them. The text layer installs that object at start-up; until it does (or where it is never
// installed) FontUtils() is nil and callers do without text.
#include <cstdint>
#include <string>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "imaging/Image.h"

// Base of every text element (a laid-out piece of text a surface can draw).
class TTextElement : public TRefObject {};

// A text element rendered into glyph runs, each an image with its offset inside the element.
class TImageTextElement : public TTextElement {
 public:
  virtual int32_t GetRunCount() = 0;
  // The run's image (held by the element; nil: nothing to draw) and its offset.
  virtual TImage* GetGlyphBitmap(int32_t Index, TPoint& Offset) = 0;
};

// Metrics of a font on a surface, in pixels; all 0 when there are no text services.
struct TSurfaceFontMetrics {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t LineHeight = 0;
  int32_t AverageWidth = 0;
};

// What a surface gives the text services to lay out.
struct TTextElementParams {
  std::u16string Text;
  TFontParams Font;
  int32_t MaxWidth = 0;  // 0: one line of any length
  uint32_t Flags = 0;    // layout flags of the text services
};

// The text services object.
class TFontUtils : public TRefObject {
 public:
  // The program's default font.
  virtual void GetDefaultFont(TFontParams& Font) = 0;
  virtual void SurfaceFontMetrics(const TFontParams& Font, TSurfaceFontMetrics& Metrics) = 0;
  // Nil when the text cannot be laid out.
  virtual TRef<TImageTextElement> CreateImageTextElement(const TTextElementParams& Params) = 0;
};

// The installed text services; nil when there are none.
TFontUtils* FontUtils();
// Installs Utils (taking over the caller's reference; nil: none) and frees the previous one.
void SetFontUtils(TFontUtils* Utils);
