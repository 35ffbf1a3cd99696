#pragma once
// A system bitmap of random bytes, the same for the same seed.
#include <random>

#include "imaging/SysBitmap.h"

inline TRef<TSysBitmap> RandomBitmap(int32_t W, int32_t H, TPixelFormat* Format, uint32_t Seed) {
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, Format);
  std::mt19937 Random(Seed);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t I = 0; I < W * B->GetBytesPerPixel(); ++I) B->ScanLine(Y)[I] = static_cast<uint8_t>(Random());
  return B;
}
