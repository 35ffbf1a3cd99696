#pragma once
// AreaResizeBitmap: scales a rectangle of a 32-bit image into a rectangle of another with
// 16-bit interpolation weights, and puts a background colour where the result is fully
// transparent, so that later scaling or blending does not pull dark fringes in from
// transparent black.
#include <cstdint>

#include "foundation/Rect.h"
#include "imaging/SysBitmap.h"

// Fills the pixels of DstRect that lie inside Dst from SrcRect of Src; the first and last
// source columns and rows land on the first and last target ones. Both bitmaps must be
// "A8R8G8B8" (assertion). BackColor is a 32-bit value in the TFColorA layout. Empty or fully
// clipped rectangles change nothing.
void AreaResizeBitmap(TSysBitmap& Dst, TSysBitmap& Src, const TRect& DstRect, const TRect& SrcRect, uint32_t BackColor);
