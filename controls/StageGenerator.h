#pragma once
// Images of a style state at any size. A TStageGenerator hands out one shared TStageView per
// size (the table holds no reference: a view unlinks itself when it goes); TBoxGenerator
// paints a filled box with an optional frame and curved corners, through the path rasterizer
// or, for plain rectangles, with direct fills. FillRectBlend and FrameRectBlend blend a colour
// of any alpha into a 24-bit or premultiplied 32-bit bitmap.
#include <cstdint>

#include "appframe/DrawSurface.h"
#include "foundation/Ref.h"
#include "imaging/DirectBitmap.h"
#include "imaging/Image.h"

class TStageView;

// Renders a state's image at any size; views of one size are shared.
class TStageGenerator : public TRefObject {
 public:
  static constexpr int32_t BucketCount = 64;
  explicit TStageGenerator(float AScale) : Scale(AScale) {}

  // The view of exactly W x H: a held one with one more reference, else a new one.
  TRef<TStageView> GetStageView(int32_t W, int32_t H);
  // A new view with the bounds (0, 0, W, H).
  virtual TRef<TStageView> CreateView(int32_t W, int32_t H);
  // The image of that size; nil for nothing to draw.
  virtual TRef<TImage> RenderImage(int32_t W, int32_t H) = 0;

  float Scale;
  // The number of views held in the table (for tests).
  int32_t ViewCount() const;

 private:
  friend class TStageView;
  static uint32_t BucketOf(int32_t W, int32_t H);
  TStageView* FViews[BucketCount] = {};
};

// One size of a generator's image, made on first use; answers hit tests by its alpha.
class TStageView : public TRefObject {
 public:
  TStageView(TStageGenerator* Generator, int32_t W, int32_t H);
  // Unlinks the view from its generator ("No View in ImageGenerator" when it is not there).
  void Dispose() override;

  TImage* GetImage();
  // Inside the bounds, and where the box has curved corners the image's alpha is >= 128.
  bool HitTest(int32_t X, int32_t Y);
  // Draws the image at (X - Bounds.Left, Y - Bounds.Top), clipped to Clip.
  void Draw(TDrawSurface* Surface, const TRect& Clip, int32_t X, int32_t Y);

  TRef<TStageGenerator> Generator;
  TStageView* Next = nullptr;  // chain link of the generator's table
  int32_t Width;
  int32_t Height;
  TRect Bounds;
  TRef<TImage> Image;
  bool ImageMade = false;
  uint8_t Rectangular = 0;
};

// A box: fill, frame of FrameWidth and corners of Radius (both in unscaled pixels).
class TBoxGenerator : public TStageGenerator {
 public:
  TBoxGenerator(float AScale, uint32_t Fill, uint32_t Frame, float AFrameWidth, float ARadius)
      : TStageGenerator(AScale), FillColour(Fill), FrameColour(Frame), FrameWidth(AFrameWidth), Radius(ARadius) {}
  // Rectangular when Radius is exactly 0.
  TRef<TStageView> CreateView(int32_t W, int32_t H) override;
  // Nil when both colours are clear or a side is not positive.
  TRef<TImage> RenderImage(int32_t W, int32_t H) override;

  uint32_t FillColour;
  uint32_t FrameColour;
  float FrameWidth;
  float Radius;
};

// Blends Colour (ARGB, any alpha) over R (clipped to the bitmap): alpha 0 nothing, 255 a plain
// fill, else each byte becomes byte * (255 - a) / 256 + the premultiplied colour's byte. Only
// "R8G8B8" and "A8r8g8b8" can be blended ("Unsupported format").
void FillRectBlend(TDirectBitmap* Bitmap, const TRect& R, uint32_t Colour);
// The four bands of a frame inside R: top and bottom Hy high, left and right Wx wide.
void FrameRectBlend(TDirectBitmap* Bitmap, const TRect& R, int32_t Wx, int32_t Hy, uint32_t Colour);
// Releases the rasterizer the box generators share (shutdown).
void FinalizeStageGenerators();
