#pragma once
// The PAM form the tools write images in: P7, TUPLTYPE RGB_ALPHA, 8 bits, rows top to
// bottom, each pixel red, green, blue, alpha as the bitmap holds them.
#include <string>

class TBitmap;

// The bitmap as PAM bytes.
std::string BitmapToPam(const TBitmap& Bitmap);
// Writes the bytes to standard output; false when they could not all be written.
bool WritePamToStdout(const std::string& Pam);
