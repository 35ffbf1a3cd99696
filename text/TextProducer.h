#pragma once
// The text producer: lays out a vector text, measures it, renders it whole into one image or
// glyph by glyph into an image each. The layout's sizes are computed in double and checked
// before they become pixel counts: a size no bitmap can have raises EBitmapAllocError.
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "imaging/DirectBitmap.h"
#include "imaging/VectorText.h"
#include "text/TxtBmpList.h"

// The largest canvas a text is rendered on: at most MaxTextCanvasSide pixels a side and
// MaxTextCanvasPixels in all; a larger one is refused (logged, EBitmapAllocError).
inline constexpr int32_t MaxTextCanvasSide = 16384;
inline constexpr int64_t MaxTextCanvasPixels = int64_t{64} << 20;
// Whether the text layer renders on a canvas of W x H pixels (each side counted as at least 1):
// the one test of those limits, which the text objects fit their render scale to.
bool TextCanvasAccepted(double W, double H);

// The layout of the lines of Text at Scale (pixels per vectorised pixel) with LineSpacing
// (percent of half a line height added between lines). Rects[i] is line i's rectangle
// relative to its baseline, Origins[i] the top of line i; Size the widest line and the sum of
// the line heights; Top, Bottom the largest ascent and descent, Left, Right the largest ink
// overhangs, all in pixels. Both arrays must hold LineCount entries (assertions).
void LayoutVectorText(TVectorText& Text, double Scale, float LineSpacing, double& Top, double& Bottom, double& Left,
                      double& Right, std::vector<TRect>& Rects, std::vector<TFlatVector>& Origins, double& SizeX,
                      double& SizeY);
// The pixel size of the image CreateBitmapEx makes of Text, each at least 1. Installed as the
// MeasureVectorText hook.
TFloatPoint MeasureVectorTextSize(TVectorText* Text, double Scale, float LineSpacing);
// The rectangle of the laid-out lines in the pixels of that image (without its margin): from
// the largest left overhang and the first line's top (the largest ascent less the font's)
// across the widest line and every line's height.
void VectorTextBounds(TVectorText& Text, TFloatRect& R, double Scale, float LineSpacing);
// (Ascent + Descent) x Scale.
double VectorTextLineHeight(TVectorText& Text, double Scale);

// The producer the text layer renders with.
class TStdTextProducer : public TTextProducer {
 public:
  TRef<TImage> CreateBitmapEx(uint32_t Color, uint32_t BackColor, double Scale, bool Underline, bool StrikeOut,
                              const TFloatPoint& Offset, const std::u16string& Name) override;
  void CreateGlyphBitmaps(uint32_t Color, uint32_t BackColor, double Scale, bool Unused1, bool Unused2,
                          const TFloatPoint& Offset, TTxtBmpList& List) override;
  bool FillBackground(TDirectBitmap& Bitmap, uint32_t Color, uint32_t BackColor) override;
};

// A new TStdTextProducer. Installed as the CreateTextProducer hook.
TRef<TTextProducer> NewTextProducer();
