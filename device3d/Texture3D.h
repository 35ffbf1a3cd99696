#pragma once
// Textures, the surfaces of their levels (or of a render target) and volume surfaces.
#include <atomic>
#include <cstdint>

#include "device3d/Device3DTypes.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Bitmap.h"

class T3DSurface;

// A texture of one renderer, with the sampling settings its draws use.
class T3DTexture : public TRefObject {
 public:
  explicit T3DTexture(uint8_t Kind) : Kind(Kind) {}

  // The surface of a mip level, owned by the texture.
  virtual T3DSurface* GetSurface(int32_t Level) = 0;
  // Makes sure the device objects exist.
  virtual void Validate() = 0;
  virtual int32_t GetLevelCount() = 0;
  virtual void SetAddressMode(uint8_t U, uint8_t V) = 0;
  virtual void GetAddressMode(uint8_t& U, uint8_t& V) = 0;
  virtual void SetFiltering(uint8_t Filter) = 0;
  virtual void GetFiltering(uint8_t& Filter) = 0;
  virtual void SetAnisotropic(uint8_t Value) = 0;
  virtual void SetLODBias(float Bias) = 0;

  // The texture kind (tkColor ... tkStaging).
  uint8_t Kind;
  // The pixels carry premultiplied alpha.
  bool Premultiplied = false;
  // Every texel of level 0 from (0, 0) to (OpaqueWidth, OpaqueHeight) has full alpha. Set by
  // the texture's filler after an upload it checked; locking a surface sets both to 0.
  std::atomic<int32_t> OpaqueWidth{0}, OpaqueHeight{0};
  // Set by the texture's owner to hear that the device texture was destroyed.
  T3DLostEvent OnLost;
};

// One level of a texture, or a render target: read-back and upload through a locked bitmap.
class T3DSurface : public TRefObject {
 public:
  // Copies the surface's pixels into Dest.
  virtual bool ReadPixels(TBitmap* Dest) = 0;
  virtual TPoint GetSize() = 0;
  virtual TPixelFormat* GetPixelFormat() = 0;
  // A bitmap for the caller to fill, used until UnlockRect; nil on failure.
  virtual TRef<TBitmap> LockRect(const TRect& R, uint8_t Flags) = 0;
  // Writes the bitmap back and releases it (Bitmap becomes nil).
  virtual bool UnlockRect(TRef<TBitmap>& Bitmap) = 0;
};

// A surface of a volume texture: boxes locked as stacked depth slices.
class TVolumeSurface : public T3DSurface {
 public:
  // One bitmap with the depth slices of the box stacked from top to bottom.
  virtual TRef<TBitmap> LockSlice(int32_t Level, int32_t Left, int32_t Top, int32_t Front, int32_t Right,
                                  int32_t Bottom, int32_t Back) = 0;
  // Writes the box back and frees Bitmap.
  virtual bool UnlockSlice(int32_t Level, TRef<TBitmap> Bitmap) = 0;
};
