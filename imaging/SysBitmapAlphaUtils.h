#pragma once
// FixAlpha: turns an image drawn with premultiplied alpha (a 32-bit icon drawn into a bitmap)
// into straight alpha in place.
#include <cstdint>

#include "imaging/SysBitmap.h"

// For every pixel of Bitmap ("A8R8G8B8", assertion): alpha 0 becomes Color (all four bytes,
// TFColorA layout); alpha 255 stays; otherwise blue, green and red are divided by alpha
// (c * (65280 div A)) shr 8, limited to 255, and alpha stays.
void FixAlpha(TSysBitmap& Bitmap, uint32_t Color);
