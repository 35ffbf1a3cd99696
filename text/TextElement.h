#pragma once
// Text elements: one line of text laid out in one font, answering widths, caret edges, how
// many characters fit and what rectangle the text paints; the extended form adds its glyphs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "text/FontUtils.h"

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

// The abstract text element. Character indexes are 1-based UTF-16 code units.
class TTextElement : public TRefObject {
 public:
  // Gives a smaller count of characters to try (a word or character boundary before Count).
  using TFitStep = std::function<int32_t(TTextElement* Element, int32_t Count)>;

  TTextElement(const TFontParams& Font, int32_t Direction);

  virtual void GetMetrics(TFontMetrics& Metrics) = 0;
  // x of the boundaries before and after character Index; below 1: the start boundary twice.
  virtual TCharEdges GetCharEdges(int32_t Index) = 0;
  // True when character Index is drawn by the glyph of the character before it.
  virtual bool SharesPreviousGlyph(int32_t Index) = 0;
  virtual int32_t GetUnderlineSize() = 0;
  // Pixels up from the baseline.
  virtual int32_t GetUnderlinePosition() = 0;
  // Advance width of Count characters from Start.
  virtual int32_t MeasureRange(int32_t Start, int32_t Count) = 0;
  virtual void GetExtent(TTextExtent& Extent) = 0;
  // Number of characters from Start that fit into MaxWidth, shrinking through Step.
  virtual int32_t FitCount(int32_t Start, int32_t MaxWidth, const TFitStep& Step);
  // A new element of the same class with that part of the text (caller owns it).
  virtual TRef<TTextElement> CreateSubElement(int32_t Start, int32_t Count) = 0;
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
  int32_t FDirection;
  TFontParams FFont;
};

// Identity of a glyph: "Face:" plus the style words, its index in that font, its size.
struct TGlyphID {
  std::u16string Key;
  uint16_t Index = 0;
  float Size = 0;
  friend bool operator==(const TGlyphID&, const TGlyphID&) = default;
};
// The key of a font: the face name, ":", then "Bold", "Italic", "Underline", "StrikeOut" as
// set, joined by ",".
std::u16string GlyphFontKey(const std::u16string& FaceName, uint8_t Style);

// A glyph's identity, its A, B, C widths, advance, its font's ascent, descent and height, and
// its pen x from the start of the line.
struct TGlyphInfo {
  TGlyphID GlyphID;
  int32_t LeftBearing = 0;
  int32_t BlackWidth = 0;
  int32_t RightBearing = 0;
  int32_t Advance = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Height = 0;
  int32_t X = 0;
};

// A text element that also tells its glyphs.
class TTextElementEx : public TTextElement {
 public:
  using TTextElement::TTextElement;
  virtual int32_t GetGlyphCount() = 0;
  // Glyph Index (0-based).
  virtual void GetGlyphInfo(int32_t Index, TGlyphInfo& Info) = 0;
};
