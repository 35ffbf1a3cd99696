#pragma once
// The limits every image decoder applies to sizes read from a file before it allocates, so
// that outside input cannot ask for more memory than a real image of its kind needs. Sizes
// are multiplied in 64 bits.
#include <cstdint>

// The most pixels one decoded image may have (about 268 million: a 16384 x 16384 image).
constexpr int64_t MaxDecodePixels = int64_t{1} << 28;

// Width and Height at least 1 and Width x Height within MaxDecodePixels.
inline bool DecodeSizeAllowed(int64_t Width, int64_t Height) {
  return Width >= 1 && Height >= 1 && Width <= MaxDecodePixels && Height <= MaxDecodePixels &&
         Width * Height <= MaxDecodePixels;
}
