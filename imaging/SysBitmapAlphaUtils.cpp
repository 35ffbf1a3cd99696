#include "imaging/SysBitmapAlphaUtils.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/Assert.h"
#include "imaging/PixelFormat.h"

namespace {

// The un-premultiply factors: 65280 div A (256 for A = 0, never used).
constexpr std::array<uint32_t, 256> MakeUnpremultiplyTable() {
  std::array<uint32_t, 256> T{};
  T[0] = 256;
  for (uint32_t A = 1; A < 256; ++A) T[A] = 65280 / A;
  return T;
}
constexpr std::array<uint32_t, 256> Unpremultiply = MakeUnpremultiplyTable();

}  // namespace

void FixAlpha(TSysBitmap& Bitmap, uint32_t Color) {
  VYK_ASSERT(Bitmap.PixelFormat() == PixelFormatA8R8G8B8, "");
  const int32_t W = Bitmap.Width();
  for (int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
    uint8_t* P = Bitmap.ScanLine(Y);
    for (int32_t X = 0; X < W; ++X, P += 4) {
      const uint8_t A = P[3];
      if (A == 255) continue;
      if (A == 0) {
        std::memcpy(P, &Color, 4);
        continue;
      }
      // A colour brighter than its alpha allows (not truly premultiplied) saturates at 255.
      const uint32_t F = Unpremultiply[A];
      for (int C = 0; C < 3; ++C) P[C] = static_cast<uint8_t>(std::min<uint32_t>((P[C] * F) >> 8, 255));
    }
  }
}
