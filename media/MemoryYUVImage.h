#pragma once
// TMemoryYUVImage: a TYUVImage whose planes are bitmaps in memory and which records the calls
// made on it, for tools and tests that take frames without a video texture.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "media/FrameSource.h"

class TMemoryYUVImage : public TYUVImage {
 public:
  // The five planes, sized for Width x Height (the chroma planes at least 1 x 1).
  TMemoryYUVImage(int32_t Width, int32_t Height);
  TDirectBitmap* LockPlane(uint8_t Plane) override;
  bool UnlockPlane(uint8_t Plane, TDirectBitmap* Bitmap) override;
  void PlanesFilled() override;

  TDirectBitmap& Plane(uint8_t Index) { return *FPlanes.at(Index); }
  // The calls in order: "Lock <n>", "Unlock <n>", "Filled".
  std::vector<std::string> Calls;
  // Planes whose lock gives null, and whose unlock gives false.
  std::set<uint8_t> FailLock, FailUnlock;

 private:
  std::array<TRef<TDirectBitmap>, 5> FPlanes;
};
