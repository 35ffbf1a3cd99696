#pragma once
// The vector text and its producer, as imaging code uses them to write text into images
// (the audio-file icons). Text rendering implements both and installs the three hooks when
// it initialises; until then they are nil and no text can be made.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "imaging/Path.h"

class TImage;
class TStringList;

// Vertical metrics of a font for vector text, in pixels; positions measured up from the
// baseline (an underline position is negative).
struct TVectorFontMetrics {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  float UnderlinePos = 0;
  float UnderlineSize = 0;
  float StrikeOutPos = 0;
  float StrikeOutSize = 0;
};

// The horizontal extent and height of one laid-out line. The bearings are never positive:
// minus the ink overhang before the first pen position and past the last advance end.
struct TLineMetrics {
  int32_t LeftBearing = 0;
  int32_t InkWidth = 0;
  int32_t RightBearing = 0;
  int32_t Width = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Height = 0;
};

// A glyph's metrics in its line: A, B, C widths, advance (their sum), its font's ascent,
// descent and height, and its pen x from the start of the line.
struct TVectorGlyphInfo {
  int32_t LeftBearing = 0;
  int32_t BlackWidth = 0;
  int32_t RightBearing = 0;
  int32_t Advance = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Height = 0;
  int32_t X = 0;
};

// Lines of text laid out as glyph outlines in one font. Outlines are in pixels at the
// vectorised size, origin at the glyph's pen position on the baseline, y growing downward.
class TVectorText : public TRefObject {
 public:
  virtual void GetLineMetrics(int32_t Line, TLineMetrics& M) = 0;
  virtual int32_t GetGlyphCount(int32_t Line) = 0;
  virtual void GetGlyphOutline(TPath& Path, int32_t Line, int32_t Glyph) = 0;
  virtual void GetGlyphInfo(TVectorGlyphInfo& Info, int32_t Line, int32_t Glyph) = 0;

  int32_t LineCount = 0;
  TVectorFontMetrics Metrics;
};

// Renders a vector text into an image.
class TTextProducer : public TRefObject {
 public:
  // Sets the text to render; the previous one is released when it was owned.
  virtual void SetVectorText(TVectorText* VectorText, bool Owned) = 0;
  // The text at Scale in TextColor over BackColor (ARGB values), left aligned, without
  // underline or strike-out.
  virtual TRef<TImage> CreateBitmap(uint32_t TextColor, uint32_t BackColor, float Scale) = 0;
};

// The lines laid out as glyph outlines in the font.
using TCreateVectorTextProc = TRef<TVectorText> (*)(const TFontParams& Font, TStringList& Lines);
// Pixel width and height (each at least 1) of the laid-out text at Scale, glyph overhangs and
// a 2-pixel margin included.
using TMeasureVectorTextProc = TFloatPoint (*)(TVectorText* VectorText, float Scale, float LineSpacing);
// A new producer without a text.
using TCreateTextProducerProc = TRef<TTextProducer> (*)();

extern TCreateVectorTextProc CreateVectorText;
extern TMeasureVectorTextProc MeasureVectorText;
extern TCreateTextProducerProc CreateTextProducer;
