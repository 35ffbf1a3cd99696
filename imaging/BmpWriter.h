#pragma once
// Writes bitmaps of 16, 24 or 32 bits per pixel as uncompressed Windows BMP files (bottom row
// first, rows padded to 4 bytes), as the print action stores the current frame. Pixels go
// to the file in the order BMP readers expect: blue, green, red (and alpha) from the low
// byte up; bitmaps stored red first are converted on the way, and "B5G6R5" is written with
// its bit-field masks.
#include <string>

#include "foundation/Stream.h"
#include "imaging/Bitmap.h"

// Writes Bitmap to the file FileName (replaced when it exists) with WriteBitmapBMP; a file
// that cannot be created raises the file stream's error.
bool SaveBitmapToBMP(TBitmap* Bitmap, const std::u16string& FileName);
// Writes the headers and rows to Stream; false, with nothing written, for a missing bitmap
// or stream or a pixel format of another size than 16, 24 or 32 bits. Write failures raise
// the stream's write error.
bool WriteBitmapBMP(TBitmap* Bitmap, TStream* Stream);
