#pragma once
// Pieces of the drawing tests: a software drawer over a plain bitmap of a chosen format, a
// drawer that only records what it is asked, images made from generated pixels, and pixel
// reads of 24-bit buffers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "appframe/DevDrawSurface.h"
#include "appframe/DrawRect.h"
#include "appframe/SysDevDrawer.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"

namespace drawfix {

// A software drawer whose back buffer is a plain bitmap of Format.
class TMemDevDrawer : public TSysDevDrawer {
 public:
  explicit TMemDevDrawer(TPixelFormat* Format = nullptr) : FFormat(Format) {}
  TRef<TSysBitmap> CreateBackBuffer(int32_t Width, int32_t Height) override {
    ++Created;
    return CreateSysBitmap(Width, Height, FFormat ? FFormat : PixelFormatR8G8B8);
  }
  int32_t Created = 0;

 private:
  TPixelFormat* FFormat;
};

// What a recording drawer was asked to draw.
struct TDrawCall {
  TRect Clip;
  float X, Y;
  TImage* Image;
};

// Records fills and image draws; draws nothing.
class TRecordingDrawer : public TDevDrawer {
 public:
  void FillRect(const TRect& Rect, uint32_t Color) override { Fills.push_back({Rect, Color}); }
  void DrawImage(TImage* Image, const TRect& Clip, TDrawTransform& T) override {
    Draws.push_back({Clip, T.OffsetX, T.OffsetY, Image});
  }
  struct TFill {
    TRect Rect;
    uint32_t Color;
  };
  std::vector<TFill> Fills;
  std::vector<TDrawCall> Draws;
};

// An image of Width x Height pixels of Format whose pixel (x, y) is Pixel(x, y) as ARGB.
inline TRef<TImage> MakeDrawImage(int32_t Width, int32_t Height, TPixelFormat* Format,
                                  const std::function<uint32_t(int32_t, int32_t)>& Pixel) {
  TRef<TSysBitmap> B = CreateSysBitmap(Width, Height, Format);
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) B->FillRect({X, Y, X + 1, Y + 1}, Pixel(X, Y));
  return SysImageFromBitmap(B.Detach(), true, u"drawtest");
}

// Bytes of pixel (X, Y) of a 24-bit bitmap as stored: [0], [1], [2].
struct TBytes3 {
  int B0, B1, B2;
};
inline TBytes3 Bytes3At(const TSysBitmap& B, int32_t X, int32_t Y) {
  const uint8_t* P = B.ScanLine(Y) + X * 3;
  return {P[0], P[1], P[2]};
}
inline bool SameDrawRect(const TRect& A, const TRect& B) { return DrawSameRect(A, B); }

}  // namespace drawfix
