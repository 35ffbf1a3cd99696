#pragma once
// The vector text and its producer, as every layer uses them to write text into images (the
// audio-file icons, placeholders, text objects). The text layer implements both and installs
// the three hooks when it initialises; until then they are nil and no text can be made.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/FontParams.h"
#include "imaging/Path.h"
#include "imaging/RasterHelper.h"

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

// Rectangles in bitmap pixels; Items is the capacity, the first Count are in use. The helpers
// are the text layer's (text/RectList.h).
struct TRectList {
  std::vector<TRect> Items;
  int32_t Count = 0;
};

// The pixel extent of a drawn glyph, kept in double so that no outline can overflow it.
struct TGlyphBounds {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

// The glyph images of a split render (text/TxtBmpList.h).
struct TTxtBmpList;

// Renders a vector text: the whole text into one image, or every glyph into an image of its
// own. The rendering is the text layer's; CreateTextProducer makes one.
class TTextProducer : public TRefObject {
 public:
  // Called after every line rendered and every row of a background filled; setting Abort
  // ends the render there.
  using TProgressProc = std::function<void(TTextProducer& Sender, bool& Abort)>;

  void Dispose() override;

  // Sets the text to render, releasing the current one when it was owned; an owned text
  // hands its reference over to the producer.
  virtual void SetVectorText(TVectorText* Text, bool Owns);
  // The whole text at Scale in Color (ARGB) over BackColor, the lines moved by Offset, as an
  // image named Name. LineRects then holds the rectangles of its lines.
  virtual TRef<TImage> CreateBitmapEx(uint32_t Color, uint32_t BackColor, double Scale, bool Underline,
                                      bool StrikeOut, const TFloatPoint& Offset, const std::u16string& Name) = 0;
  // CreateBitmapEx without underline or strike-out, at offset (0, 0), without a name.
  virtual TRef<TImage> CreateBitmap(uint32_t Color, uint32_t BackColor, double Scale);
  // Every glyph that has pixels into an image of its own, appended to List; the two flags
  // have no effect.
  virtual void CreateGlyphBitmaps(uint32_t Color, uint32_t BackColor, double Scale, bool Unused1, bool Unused2,
                                  const TFloatPoint& Offset, TTxtBmpList& List) = 0;
  // Puts BackColor under the pixels of Bitmap ("A8R8G8B8"); false, with nothing done, when
  // BackColor is Color at alpha 0.
  virtual bool FillBackground(TDirectBitmap& Bitmap, uint32_t Color, uint32_t BackColor) = 0;

  TVectorText* VectorText = nullptr;
  bool OwnsVectorText = false;
  TRef<TRasterHelper> Raster;       // made by the first render
  TFloatPoint GlyphOrigin{0, 0};    // the point transform of the glyph being drawn:
  float Scale = 0;                  //   P * Scale + GlyphOrigin
  TGlyphBounds GlyphBounds;         // what the glyph split's tracking transform saw
  TRectList LineRects;              // the lines of the last render, in bitmap pixels
  float LineSpacing = 0;            // percent of half a line height added between lines
  uint8_t Alignment = 0;            // 0 left, 1 centre, 2 right; other values left
  TProgressProc OnProgress;
};

// The lines laid out as glyph outlines in the font.
using TCreateVectorTextProc = TRef<TVectorText> (*)(const TFontParams& Font, TStringList& Lines);
// Pixel width and height (each at least 1) of the laid-out text at Scale, glyph overhangs and
// a 2-pixel margin included.
using TMeasureVectorTextProc = TFloatPoint (*)(TVectorText* VectorText, double Scale, float LineSpacing);
// A new producer without a text.
using TCreateTextProducerProc = TRef<TTextProducer> (*)();

extern TCreateVectorTextProc CreateVectorText;
extern TMeasureVectorTextProc MeasureVectorText;
extern TCreateTextProducerProc CreateTextProducer;
