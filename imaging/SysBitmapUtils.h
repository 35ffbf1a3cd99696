#pragma once
// Pixel routines over the rows of system bitmaps: the halving filters that make mip levels,
// quarter and half turns, alpha in a rectangle, the opacity test, greyscale, alpha recovered
// from brightness, tiling and compositing one 32-bit bitmap over another. They work in place
// or into a destination the caller prepared and take no locks. 24-bit rows hold blue, green,
// red; 32-bit rows blue, green, red, alpha. Long routines report progress on a bitmap's
// OnProgress (once per row, rising from 0, and 1 at the end) and return at once when it asks
// them to stop, leaving the destination partly filled.
#include <cstdint>

#include "foundation/Rect.h"
#include "imaging/SysBitmap.h"

// Halves Src into Dst (3, respectively 4, bytes per pixel on both sides, asserted): every
// channel of Dst(x, y) is the 1-2-1 weighted mean of the 3 x 3 source pixels around
// (2x, 2y), coordinates outside Src clamped to its edge. Progress on Src.
void DownsampleHalf24(TSysBitmap& Src, TSysBitmap& Dst);
void DownsampleHalf32(TSysBitmap& Src, TSysBitmap& Dst);

// Quarter turns into Dst, which must be Src.Height wide and Src.Width high, both of 24
// (respectively 32) bits per pixel (asserted). Clockwise: Dst(x, y) = Src(y, Src.Height - 1 - x).
// Counter-clockwise: Dst(x, y) = Src(Src.Width - 1 - y, x). Progress per source row on Src.
void Rotate90CW24(TSysBitmap& Src, TSysBitmap& Dst);
void Rotate90CW32(TSysBitmap& Src, TSysBitmap& Dst);
void Rotate90CCW24(TSysBitmap& Src, TSysBitmap& Dst);
void Rotate90CCW32(TSysBitmap& Src, TSysBitmap& Dst);
// A half turn in place (24, respectively 32, bits per pixel asserted).
void Rotate180_24(TSysBitmap& Bitmap);
void Rotate180_32(TSysBitmap& Bitmap);

// Sets the alpha byte of every pixel of Rect (clipped to the bitmap; 4 bytes per pixel
// asserted). Progress per row, without the final 1.
void SetAlphaRect(TSysBitmap& Bitmap, const TRect& Rect, uint8_t Alpha);
// False for nil; true for a format without alpha; otherwise whether every alpha is 255.
bool IsFullyOpaque(TBitmap* Bitmap);
// For a picture drawn on black ("A8R8G8B8" asserted): alpha becomes the brightest channel and
// the colour is lifted toward what, blended on black with that alpha, gives the pixel.
void AlphaFromMaxChannel(TSysBitmap& Bitmap);
// Blue, green and red become their mean; nothing for nil or a format not of 4 bytes.
void GrayscaleBitmap32(TSysBitmap* Bitmap);
// GrayscaleBitmap32, and alpha divided by 4: the look of a disabled image.
void GrayscaleDim32(TSysBitmap* Bitmap);
// Fills the part of DstRect inside ClipRect with copies of SrcRect of Src laid side by side
// from DstRect's top-left corner (both 4 bytes per pixel and SrcRect not empty, asserted).
void TileRect(TSysBitmap& Dst, TSysBitmap& Src, const TRect& DstRect, const TRect& SrcRect, const TRect& ClipRect);
// Composites the W x H block of Src at (SrcX, SrcY) over Dst at (X, Y), both 32-bit with
// straight alpha (asserted). False when nothing remains after clipping.
bool BlendOver32(TSysBitmap& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TSysBitmap& Src, int32_t SrcX,
                 int32_t SrcY);
