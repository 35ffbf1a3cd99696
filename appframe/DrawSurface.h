#pragma once
// TDrawSurface: what a form's painting code draws on, in client coordinates: rectangles,
// tiled and transformed images, anti-aliased filled rectangles and text elements, clipped to
// a clip rectangle and to the area being repainted. The abstract interface with the
// operations built on the others (TileImage, FillRectF); appframe/DevDrawSurface.h
// implements it over a device drawer.
#include <cstdint>

#include "appframe/DrawTransform.h"
#include "appframe/TextServices.h"
#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"
#include "imaging/Image.h"

class TDrawSurface : public TRefObject {
 public:
  // Whether anything drawn into Rect would show; true here.
  virtual bool IsRectVisible(const TRect& Rect);
  // Fills with an ARGB colour (alpha blends).
  virtual void FillRect(const TRect& Rect, uint32_t Color) = 0;
  // Tiles Image over Rect on a grid anchored at Origin (nil or empty images: nothing).
  virtual void TileImage(const TRect& Rect, TImage* Image, TPoint Origin);
  // Fills a float rectangle, the partly covered edge pixels with their coverage in 1/256.
  virtual void FillRectF(const TFloatRect& Rect, uint32_t Color);
  // Draws a text element at Position, clipped to Clip.
  virtual void DrawTextElement(TTextElement* Element, TPoint Position, const TRect& Clip) = 0;
  // Draws Image with its top-left at (X, Y), clipped to Clip.
  virtual void DrawImage(TImage* Image, const TRect& Clip, int32_t X, int32_t Y) = 0;
  // Draws Image placed by Transform, clipped to Clip; Transform is the same afterwards but
  // for its attached object, which the drawer may replace.
  virtual void DrawImageRect(TImage* Image, const TRect& Clip, TDrawTransform& Transform) = 0;
};

// The extended surface; the same operations.
class TDrawSurfaceEx : public TDrawSurface {};
