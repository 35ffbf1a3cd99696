#pragma once
// TSysDevDrawer: the software drawer. It draws into a 24-bit back buffer ("R8G8B8" or
// "B8G8R8", made by the derived class for the target's size): alpha fills, images copied or
// blended at the transform's opacity, scaled images through a bilinear copy cached on the
// transform (TSysImageTag). Rotation and shear are not drawn: a transform of kind 1 or 2
// draws the image axis-aligned at its scaled size.
#include <cstdint>

#include "appframe/DevDrawer.h"
#include "foundation/Ref.h"
#include "imaging/SysBitmap.h"

// The scaled copy of an image, kept as a transform's attached object. The image is known by
// its serial number, never by its address.
class TSysImageTag : public TRefObject {
 public:
  uint64_t ImageSerial = 0;
  TRef<TSysBitmap> Bitmap;
};

class TSysDevDrawer : public TDevDrawer {
 public:
  // Releases the back buffer.
  void Dispose() override;
  // A new origin or size re-creates the back buffer (none for an empty size); a buffer of
  // another format than "R8G8B8" or "B8G8R8" fails a check ("Usupported Pixel Format").
  void SetTarget(TWindowHandle Window, const TRect& Rect) override;
  // Alpha 255 fills, alpha 0 does nothing, any other alpha blends toward the colour.
  void FillRect(const TRect& Rect, uint32_t Color) override;
  void DrawImage(TImage* Image, const TRect& Clip, TDrawTransform& Transform) override;
  // The back buffer of Width x Height pixels.
  virtual TRef<TSysBitmap> CreateBackBuffer(int32_t Width, int32_t Height) = 0;

  TSysBitmap* BackBuffer() const { return FBackBuffer.Get(); }

 protected:
  TRef<TSysBitmap> FBackBuffer;
};

// The largest scaled copy (in pixels) the drawer makes; a larger scaled draw is refused and
// logged.
inline constexpr int64_t MaxScaledImagePixels = int64_t(8192) * 8192;

// Blends the 32-bit Source at (SourceX, SourceY) into the Dest rectangle of the 24-bit
// Buffer by each pixel's alpha and the weight W (opacity in 1/256). Both rectangles must lie
// inside their bitmaps (checked).
void BlendAlpha(TSysBitmap& Buffer, TSysBitmap& Source, const TRect& Dest, int32_t SourceX, int32_t SourceY,
                int32_t W);
// Blends the 24-bit Source (the buffer's format) into Dest with the weight W.
void BlendOpacity(TSysBitmap& Buffer, TSysBitmap& Source, const TRect& Dest, int32_t SourceX, int32_t SourceY,
                  int32_t W);
