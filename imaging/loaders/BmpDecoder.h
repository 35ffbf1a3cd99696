#pragma once
// Decoders of Windows bitmap data into TDirectBitmap: whole BMP files (file header and info
// header; palette, 16-, 24- and 32-bit pixels, bit fields, RLE8 and RLE4) and the DIB images
// inside icon files (info header, colour rows and a 1-bit AND mask). Malformed or
// unsupported headers, and sizes the data in the stream could not nearly cover, give nil; a
// palette or colour masks cut off by the end of the stream raise the stream's read error.
#include "foundation/Stream.h"
#include "imaging/DirectBitmap.h"

// The BMP file at the stream's position. 1-, 4- and 8-bit images and RLE images come as
// "R8G8B8", 16-bit ones as "B5G5R5X1" or "B5G6R5" (by their green mask), 24-bit as "R8G8B8",
// 32-bit as "A8R8G8B8" (bit fields other than blue, green, red, alpha converted from their
// masks). With AlphaZeroMeansOpaque, a 32-bit image whose alpha bytes are all 0 is made opaque.
TRef<TDirectBitmap> DecodeBmp(TStream* Stream, bool AlphaZeroMeansOpaque);
// The icon image whose info header is at the stream's position, as "A8R8G8B8", half the
// stored height; alpha from the AND mask unless the image has 32 bits and some alpha.
TRef<TDirectBitmap> DecodeIconDib(TStream* Stream);
// True when every alpha byte of a 4-byte-per-pixel bitmap is 0.
bool AllAlphaZero(const TBitmap& Bitmap);
