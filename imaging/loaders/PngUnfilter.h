#pragma once
// Undoing the row filters of PNG image data (None, Sub, Up, Average, Paeth). Row and Prev are
// a row's Len bytes after its filter byte and the previous row's (all zero for a pass's first
// row); Len is a whole number of pixels. An unknown filter leaves the row as it is.
#include <cstdint>

using TPngUnfilter = void (*)(uint8_t Filter, uint8_t* Row, const uint8_t* Prev, int32_t Len);

// The fastest routine for Bpp bytes a filter unit (1, 2, 3, 4, 6 or 8; other values count
// as 1) on this processor: SSE2 on x86-64 (Up for every size; Sub, Average and Paeth for 3, 4,
// 6 and 8), the plain routine elsewhere.
TPngUnfilter PngUnfilterFor(int32_t Bpp);
// The plain byte-by-byte routine: the reference of the fast ones.
TPngUnfilter PngScalarUnfilterFor(int32_t Bpp);
