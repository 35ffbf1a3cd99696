#pragma once
// TCustomColorGradeTexture: a device texture holding a colour-grade table with an object's
// colour-filter chain applied: the 32 x 32 x 32 volume (Kind 1) or the 256 x 16 grey ramp
// (any other Kind). Made and filled on the GUI thread when first asked for; a renderer
// release or a device loss drops it and the next GetTexture fills it again.
#include <cstdint>

#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "foundation/Ref.h"
#include "imaging/SysBitmap.h"
#include "show/ObjectFilter.h"

// A lookup texture of one screen.
class TCustomColorGradeTexture : public TCustomColoringTexture {
 public:
  TCustomColorGradeTexture(T3DScreen* Screen, int32_t Kind);
  // Releases the texture, the source and the chain.
  void Dispose() override;

  // Holds the chain (nil allowed), drops the device texture and makes it again.
  void SetFilters(TObjectFilter* Chain);
  // The prepared table to start from in place of the identity or the ramp (nil: none).
  void SetSource(TRef<TSysBitmap> Bitmap);
  // The device texture, made and filled when missing; nil while the screen is not ready.
  T3DTexture* GetTexture() override;

  // A prepared table, held with a reference.
  TRef<TSysBitmap> Source;
  // 1 the volume table, else the grey ramp.
  int32_t Kind = 0;
  TRef<TObjectFilter> Filters;

 private:
  // Fills a locked table (Width x Rows pixels of 4 bytes) from Source or the start table,
  // then applies the chain to its first ChainRows rows.
  void FillTable(TSysBitmap& Bitmap, int32_t Width, int32_t Rows, int32_t ChainRows);
  // The screen's renderer went: the texture goes with it.
  void ScreenChanged(T3DScreen* Sender, int32_t Code, intptr_t Param);

  TRef<TScreenEvent> Listener;
};
