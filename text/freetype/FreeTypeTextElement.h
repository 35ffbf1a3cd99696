#pragma once
// TFreeTypeTextElement: a line of text laid out over the font layer. The font replacer names
// each run's font, FriBidi puts the runs into visual order and HarfBuzz shapes each run; the
// element keeps per character its caret boundaries and glyph, per glyph its index, and the
// ink extent of the line. A tab advances to the next tab stop (every four ems of the
// element's font, from the start of the line) and draws nothing; any other control character
// draws nothing and takes no room.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Path.h"
#include "text/TextElement.h"
#include "text/freetype/FontReplacer.h"
#include "text/freetype/FreeTypeFont.h"

// One run of the layout: its font after substitution, its characters (Start 0-based), the
// glyphs shaping made for it, its advance, and whether a covering font was found.
struct TTextRun {
  TFontParams Font;
  int32_t Start = 0;
  int32_t Count = 0;
  int32_t GlyphCount = 0;
  int32_t Width = 0;
  bool Found = false;
  uint8_t Level = 0;  // the bidi embedding level of its characters (odd: right to left)
};

class TFreeTypeTextElement : public TTextElementEx {
 public:
  // A size of 0 or less becomes 8 points (a NaN size is kept). Empty until text is inserted.
  TFreeTypeTextElement(const TFontParams& Font, int32_t Direction);

  // Inserts Count characters of S from Start (1-based) at Position and lays the line out
  // again (each value clipped to what exists; a negative count inserts nothing).
  virtual void InsertText(int32_t Position, std::u16string_view S, int32_t Start, int32_t Count);

  void GetMetrics(TFontMetrics& Metrics) override;
  TCharEdges GetCharEdges(int32_t Index) override;
  bool SharesPreviousGlyph(int32_t Index) override;
  int32_t GetUnderlineSize() override;
  int32_t GetUnderlinePosition() override;
  int32_t MeasureRange(int32_t Start, int32_t Count) override;
  void GetExtent(TTextExtent& Extent) override;
  TRef<TTextElement> CreateSubElement(int32_t Start, int32_t Count) override;
  // As the base, one more pixel on the right.
  void GetBounds(TRect& R, TPoint Pen) override;
  int32_t GetGlyphCount() override { return FGlyphCount; }
  void GetGlyphInfo(int32_t Index, TGlyphInfo& Info) override;

  // The ABC of the glyph that draws character Index (0-based), in its run's font.
  TABC CharABC(int32_t Index);
  // Every glyph's outline, each run in its own font, the line's pen starting at X on the
  // baseline Y (see TFreeTypeFont::AppendOutline).
  void AppendOutlines(float X, float Y, std::vector<TPathItem>& Items);

  // Consulted for runs that have a covering font; a refused run is left out of the layout.
  TTextRunEvent OnRun;

  const std::u16string& Text() const { return FText; }
  const std::vector<TTextRun>& Runs() const { return FRuns; }
  const std::vector<int32_t>& CharEdges() const { return FCharEdges; }
  const std::vector<int32_t>& CharToGlyph() const { return FCharToGlyph; }
  const std::vector<uint16_t>& Glyphs() const { return FGlyphs; }
  // The glyph measurements (advances and ABCs) the element has taken since it was made: the
  // layout takes one per glyph and each glyph info one more, so measuring a whole line costs
  // work in proportion to its length (tests count it).
  int64_t MeasureCount() const { return FMeasures; }

 protected:
  void Dispose() override;

 private:
  void Layout();
  void OrderRuns();
  void ShapeRun(TTextRun& Run, int32_t X0, int32_t& InkLeft, int32_t& InkRight);
  // An uncovered run's characters measured as "L"s in its font: the pen before each (and after
  // the last) and the glyphs, shaped on first use.
  struct TUncoveredRun {
    bool Made = false;
    std::vector<int32_t> Pen;
    std::vector<uint32_t> Glyph;
  };
  const TUncoveredRun& UncoveredMetrics(size_t R, TFreeTypeFont& F);

  // The width of a tab stop: four ems of the element's font, in pixels (made on first use).
  int32_t TabStop();

  std::u16string FText;
  std::u16string FShapedText;  // FText with its control characters as spaces, as the fonts see it
  int32_t FTabStop = 0;
  std::vector<TTextRun> FRuns;
  TFontMetrics FMetrics;
  TTextExtent FExtent;
  std::vector<int32_t> FCharEdges;    // CharCount + 1 entries
  std::vector<int32_t> FCharToGlyph;  // CharCount entries
  std::vector<uint16_t> FGlyphs;
  std::vector<float> FGlyphXOffsets;  // HarfBuzz's offsets of each glyph
  std::vector<float> FGlyphYOffsets;
  std::vector<int32_t> FGlyphDx;      // the rounded advance of each glyph
  std::vector<int32_t> FGlyphPen;     // the running sum of the advances before each glyph (the line's pen)
  std::vector<int32_t> FRunGlyph;     // the first glyph of each run, in the runs' order
  std::vector<TUncoveredRun> FUncovered;  // per run, made on first use for uncovered runs
  int64_t FMeasures = 0;
  std::vector<uint8_t> FLevels;       // bidi level of each character
  std::vector<int32_t> FVisual;       // visual position of each character
  int32_t FGlyphCount = 0;
};

// The face runs without a covering font are given.
inline constexpr std::u16string_view UncoveredFace = u"Wingdings";
