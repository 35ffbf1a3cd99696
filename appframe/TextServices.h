#pragma once
// What the drawing code needs of the text services: the abstract text element, the image text
// element whose glyph runs are bitmaps, font metrics, and the global text-services object that
// makes them. The text layer (text/) implements them and installs that object at start-up;
// until it does (or where it is never installed) FontUtils() is nil and callers do without text.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "imaging/Image.h"

// Ascent, descent and height of a font in pixels.
struct TFontMetrics {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Height = 0;
};

// Horizontal extent of a laid-out text, relative to the pen position: x of the leftmost ink,
// width of the ink, advance minus the ink's right end, and the advance.
struct TTextExtent {
  int32_t LeftBearing = 0;
  int32_t InkWidth = 0;
  int32_t RightBearing = 0;
  int32_t Width = 0;
};

// x of the boundaries before and after a character.
struct TCharEdges {
  int32_t Left = 0;
  int32_t Right = 0;
  friend bool operator==(const TCharEdges&, const TCharEdges&) = default;
};

// Initial embedding of an element's text.
enum TTextDirection : int32_t { tdNone = 0, tdLTREmbed = 1, tdRTLEmbed = 2, tdLTROverride = 3, tdRTLOverride = 4 };

// The abstract text element (a laid-out line of text a surface can draw). Character indexes
// are 1-based UTF-16 code units. The text layer's elements override every measurement; the
// base measures nothing (an element of no text), which is what surfaces' stand-ins need.
class TTextElement : public TRefObject {
 public:
  // Gives a smaller count of characters to try (a word or character boundary before Count).
  using TFitStep = std::function<int32_t(TTextElement* Element, int32_t Count)>;

  // A stand-in's element: the default font parameters, no direction.
  TTextElement() = default;
  TTextElement(const TFontParams& Font, int32_t Direction);

  virtual void GetMetrics(TFontMetrics& Metrics);
  // x of the boundaries before and after character Index; below 1: the start boundary twice.
  virtual TCharEdges GetCharEdges(int32_t Index);
  // True when character Index is drawn by the glyph of the character before it.
  virtual bool SharesPreviousGlyph(int32_t Index);
  virtual int32_t GetUnderlineSize();
  // Pixels up from the baseline.
  virtual int32_t GetUnderlinePosition();
  // Advance width of Count characters from Start.
  virtual int32_t MeasureRange(int32_t Start, int32_t Count);
  virtual void GetExtent(TTextExtent& Extent);
  // Number of characters from Start that fit into MaxWidth: the whole rest when it fits, else
  // the largest of the counts Step gives (from the rest's length down; a step that does not
  // shrink gives one less) whose range fits, 0 when none does. Found by FitCountOf.
  virtual int32_t FitCount(int32_t Start, int32_t MaxWidth, const TFitStep& Step);
  // The largest of Counts (ascending character counts from Start) whose range fits into
  // MaxWidth; 0 when none does. It doubles from the shortest count until a range is too wide
  // and halves the gap from there, so it measures about twice the answer's length a few dozen
  // times at most, not the whole text once per count. Widths are nearly monotone (kerning and
  // shaping make a longer range narrower by a few pixels at most), so past the boundary found
  // it tries a few more counts and searches on from one that still fits.
  int32_t FitCountOf(int32_t Start, int32_t MaxWidth, std::span<const int32_t> Counts);
  // A new element of the same class with that part of the text (caller owns it).
  virtual TRef<TTextElement> CreateSubElement(int32_t Start, int32_t Count);
  // The rectangle the text paints with the pen at Pen (top of the line).
  virtual void GetBounds(TRect& R, TPoint Pen);
  // Pen to pen + (Width, Height).
  virtual void GetAdvanceRect(TRect& R, TPoint Pen);

  int32_t GetWidth();
  // The width of a range through the prefix and suffix caches.
  int32_t MeasureRangeCached(int32_t Start, int32_t Count);

  int32_t Direction() const { return FDirection; }
  int32_t CharCount() const { return FCharCount; }
  const TFontParams& Font() const { return FFont; }
  // Takes the colour part (Color, BkColor, Transparent) of Colors: what the text is drawn in
  // changes, what it measures does not.
  void SetFontColors(const TFontParams& Colors) { FontParamsAssign(FFont, Colors, fpaColors); }

 protected:
  void Dispose() override;

  int32_t FCharCount = 0;  // set by the descendant with its text

 private:
  std::vector<int32_t> FPrefixWidths;  // entry n-1: width of characters 1..n; -1 unknown
  std::vector<int32_t> FSuffixWidths;  // entry n-1: width of the last n characters
  int32_t FDirection = 0;
  TFontParams FFont;
};


// A text element rendered into glyph runs, each an image with its offset inside the element.
class TImageTextElement : public TTextElement {
 public:
  using TTextElement::TTextElement;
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
  int32_t MaxWidth = 0;         // 0: one line of any length
  uint32_t Flags = 0;           // layout flags of the text services
  int32_t Direction = tdNone;  // initial embedding (TTextDirection)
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
