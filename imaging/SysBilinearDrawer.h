#pragma once
// TBilinearDrawer: the affine drawer that samples its source bilinearly in 16.16 fixed point,
// with an overall opacity and, for 32-bit sources, per-pixel alpha. Sources are "R8G8B8" or
// "A8R8G8B8"; the destination has 3 bytes per pixel (blue, green, red).
#include "imaging/SysAffineDrawer.h"

class TBilinearDrawer : public TImageDrawer {
 public:
  using TImageDrawer::TImageDrawer;
  // Image's format must be "R8G8B8" or "A8R8G8B8" (assertion "Unsupported PixelFormat").
  void SetImage(TSysBitmap* Image, bool OwnsImage) override;
  // Picks the block procedures by the source format and the opacity; false for an empty source.
  bool Setup() override;
};
