#pragma once
// Textures whose pixels a descendant produces level by level, device-side lookup textures,
// and the mip-level downsampler.
#include <cstdint>

#include "device3d/Device3DTypes.h"
#include "device3d/Object3D.h"
#include "device3d/Texture3D.h"
#include "foundation/FloatTypes.h"
#include "imaging/Bitmap.h"

// A texture made lazily on the screen's renderer and filled by the descendant's FillLevel.
class TCustomTexture : public T3DObject {
 public:
  explicit TCustomTexture(T3DScreen* Screen);
  // Clears Uploaded and releases the device texture.
  void ReleaseDeviceResource() override;

  // The device texture, made (when the screen is ready) and uploaded when needed; may be nil.
  virtual T3DTexture* GetTexture();
  // Nothing for the current size; else releases the device texture and stores the size.
  virtual void SetSize(const TPoint& Size);
  // Level 0 of the image; further levels are downsampled from it.
  virtual void FillLevel(TBitmap& Bitmap) = 0;
  // Fills and unlocks every level unless Uploaded; render-target kinds are never filled.
  virtual void UpdateTexture();
  // GetTexture, then Validate.
  virtual void Prepare();

  void SetFormat(uint8_t Kind);
  // Switching mip-maps on the first time after an upload releases the device texture.
  void SetMipMaps(bool Value);
  void SetPremultiplied(bool Value);
  // Locks R (clipped, rows mirrored) of a level's surface; false when nothing was locked.
  bool LockLevel(const TRect& R, TRef<TBitmap>& Bitmap, int32_t Level);
  // Coordinate set I := (X, Y) in pixels of the logical image, scaled to the texture.
  void SetTexCoord(TVertexParams& Vertex, double X, double Y, int32_t I) const;

  TRef<T3DTexture> Texture;
  uint8_t Format = 0;
  int32_t Width = 0, Height = 0;
  int32_t TexWidth = 0, TexHeight = 0;
  double InvTexWidth = 0, InvTexHeight = 0;
  bool MipMaps = false;
  double LODBias = 0;
  bool MipMapsUsed = false;
  bool Premultiplied = false;
  bool Uploaded = false;
  bool PointFiltering = false;
  uint8_t Opacity = 255;

 protected:
  // Takes over From's device texture (and its upload state); From keeps none.
  void AdoptTexture(TCustomTexture& From);

 private:
  // Locks, fills (level 0) or downsamples and writes back every level; Opaque tells whether
  // level 0 came out with full alpha everywhere.
  void FillLevels(bool& Opaque);
  void LostTexture(TRefObject*) { ReleaseDeviceResource(); }
};

// The base of device-side lookup textures; the descendant makes its texture on demand.
class TCustomColoringTexture : public T3DObject {
 public:
  explicit TCustomColoringTexture(T3DScreen* Screen) : T3DObject(Screen) {}
  void ReleaseDeviceResource() override { Texture = nullptr; }
  virtual T3DTexture* GetTexture() = 0;

  TRef<T3DTexture> Texture;
};

// The smallest power of two not below Size, at least 32; 0 for a size of 0 or less.
int32_t TexturePow2Size(int32_t Size);
// Dest from Src (both "A8R8G8B8" or both "A8r8g8b8", else an assertion failure): the 2 x 2
// truncating average when Dest is exactly half of Src, else the bilinear resize.
void DownsampleLevel(TBitmap* Src, TBitmap* Dest);
