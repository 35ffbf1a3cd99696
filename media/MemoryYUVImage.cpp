/*
 * Backs a YUV image with five in-memory bitmaps and logs each lock, unlock and fill, so that a
 * caller can look at both the pixels and the order of calls afterwards.
 */
#include "media/MemoryYUVImage.h"

#include <algorithm>

#include "imaging/PixelFormat.h"

TMemoryYUVImage::TMemoryYUVImage(int32_t Width, int32_t Height) : TYUVImage(Width, Height) {
  // Halves round down but stay at least 1: a 5 x 1 image gets 2 x 1 chroma planes.
  const int32_t CW = std::max(1, Width / 2), CH = std::max(1, Height / 2);
  FPlanes[0] = MakeRef<TDirectBitmap>(Width, Height, PixelFormatY8);
  FPlanes[1] = MakeRef<TDirectBitmap>(CW, CH, PixelFormatY8);
  FPlanes[2] = MakeRef<TDirectBitmap>(CW, CH, PixelFormatY8);
  FPlanes[3] = MakeRef<TDirectBitmap>(Width, Height, PixelFormatB5G6R5);
  FPlanes[4] = MakeRef<TDirectBitmap>(Width, Height, PixelFormatA8R8G8B8);
}

TDirectBitmap* TMemoryYUVImage::LockPlane(uint8_t Plane) {
  Calls.push_back("Lock " + std::to_string(Plane));
  // The range test comes first, so a plane number above 4 never indexes the array.
  if (Plane > 4 || FailLock.count(Plane)) return nullptr;
  return FPlanes[Plane].Get();
}

bool TMemoryYUVImage::UnlockPlane(uint8_t Plane, TDirectBitmap* Bitmap) {
  Calls.push_back("Unlock " + std::to_string(Plane));
  return Plane <= 4 && Bitmap == FPlanes[Plane].Get() && !FailUnlock.count(Plane);
}

void TMemoryYUVImage::PlanesFilled() { Calls.push_back("Filled"); }
