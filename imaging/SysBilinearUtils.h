#pragma once
// BilinearResize: the general software scaler. Scales a whole bitmap of 8, 24 or 32 bits per
// pixel into another of any size by bilinear interpolation with 8.8 fixed-point weights; all
// channels alike (alpha included, no premultiplying). The first and last source columns and
// rows land exactly on the first and last destination ones. TBitmapParams is the flat view of
// a bitmap's rows the scalers work on.
#include <cstdint>

#include "foundation/DynArrays.h"
#include "foundation/Rect.h"
#include "imaging/DirectBitmap.h"
#include "imaging/SysBitmap.h"

struct TBitmapParams {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;
  TScanLines Rows;  // one pointer per row, row 0 the top row
};

// (BitsPerPixel - 1) div 8 + 1.
inline int32_t BytesPerPixelOf(const TBitmapParams& Params) { return (Params.BitsPerPixel - 1) / 8 + 1; }

// The bitmap's size, bits per pixel and its own rows.
void InitBitmapParams(TBitmapParams& Params, const TSysBitmap& Bitmap);
// The part Rect (nil: the whole bitmap) of Bitmap, clipped to it: its size, the format's bits
// per pixel and the address of its first pixel in each of its rows.
void DirectBitmapParams(TBitmapParams& Params, TDirectBitmap& Bitmap, const TRect* Rect = nullptr);
// Params over Buffer, made anew and zero-filled for Width x Height pixels packed row after row;
// negative sizes become 0, bits per pixel below 1 become 1.
void AllocBitmapParams(TBitmapParams& Params, int32_t Width, int32_t Height, int32_t BitsPerPixel,
                       TByteDynArray& Buffer);

// Scales Src into the whole of Dst. False (and nothing done) unless both have the same pixel
// format object of 8, 24 or 32 bits per pixel and each is a TSysBitmap or a TDirectBitmap.
bool BilinearResize(TBitmap& Dst, TBitmap& Src);
// The typed scalers; the bits per pixel of both must lie in 1-8, 17-24 and 25-32 respectively
// (assertion). Empty sizes do nothing.
void BilinearResize8(const TBitmapParams& Dst, const TBitmapParams& Src);
void BilinearResize24(const TBitmapParams& Dst, const TBitmapParams& Src);
void BilinearResize32(const TBitmapParams& Dst, const TBitmapParams& Src);
