/*
 * Walks a 32-bit bitmap row by row and rewrites in place only the pixels whose alpha is below 255.
 */
#include "imaging/SysBitmapAlphaUtils.h"

#include <cstring>

#include "foundation/Assert.h"
#include "imaging/PixelConverters.h"

void FixAlpha(TSysBitmap& Bitmap, uint32_t Color) {
  VYK_ASSERT(Bitmap.PixelFormat() == PixelFormatA8R8G8B8, "");
  const int32_t W = Bitmap.Width();
  for (int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
    uint8_t* P = Bitmap.ScanLine(Y);
    for (int32_t X = 0; X < W; ++X, P += 4) {
      const uint8_t A = P[3];
      if (A == 255) continue;
      // No colour can be divided back out of alpha 0.
      if (A == 0) {
        std::memcpy(P, &Color, 4);
        continue;
      }
      UnpremultiplyBGR(P, P);
    }
  }
}
