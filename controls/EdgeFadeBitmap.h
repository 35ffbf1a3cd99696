#pragma once
// The picture of a pop-up's soft shadow: a frame of Colour whose alpha rises smoothly from the
// outer edge over N pixels, around a transparent centre.
#include <cstdint>

#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "imaging/DirectBitmap.h"

// The ramp of the fade at t (0..255): t^2 / 128 up to 128, 255 - (255 - t)^2 / 128 above,
// rounded to the nearest integer, halves to even.
int32_t EdgeFadeRamp(double T);

// A W x H bitmap ("A8R8G8B8") of Colour. N <= 0: opaque everywhere. Otherwise the n = min(W div
// 2, N) outer columns on each side fade in with alpha ramp(j x 255 / N), the m = min(H div 2, N)
// outer rows on each side scale that row by ramp(l x 256 / N) / 256 (floor), and the rows
// between keep only their n outer pixels on each side: the centre stays transparent.
TRef<TDirectBitmap> EdgeFadeBitmap(int32_t W, int32_t H, int32_t N, TFColor Colour);
