#pragma once
// Video frames on the device: T3DYUV holds the planes of one playing video as device textures.
// A decoding thread writes each plane into a CPU frame buffer of the plane (LockPlane,
// UnlockPlane: no device call); the thread that draws copies a plane that waits into its
// device texture before drawing it. One buffer per plane bounds the memory a decoder running
// ahead of drawing can take, and the newest frame wins.
#include <atomic>
#include <cstdint>

#include "device3d/CustomTexture.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "imaging/DirectBitmap.h"
#include "media/FrameSource.h"

class T3DScreen;
class T3DYUV;

// A plane of a video image: a texture whose pixels come from the plane's frame buffer.
class TYUVPlaneTexture : public TCustomTexture {
 public:
  TYUVPlaneTexture(T3DScreen* Screen, int32_t W, int32_t H, uint8_t Kind);
  // Empty: the pixels arrive through the frame buffer, never level by level.
  void FillLevel(TBitmap&) override {}
  // A device texture made (again): it is marked as filled and the buffer waits for upload.
  void UpdateTexture() override;
  // Inherited, then the owner's textures-lost flag rises (under the owner's monitor).
  void ReleaseDeviceResource() override;

  // The image the plane belongs to; nil once the image let go of it.
  std::atomic<T3DYUV*> Owner{nullptr};
  // The CPU frame buffer the writer fills, of the plane's locked size.
  TRef<TDirectBitmap> Buffer;
  // Handed out by LockPlane and not yet given back.
  bool Locked = false;
  // The buffer holds pixels the device texture does not have yet.
  bool WaitsUpload = false;
};

// A plane of 8-bit samples (kind 4), read by the shaders from the alpha channel.
class TVideoTexture : public TYUVPlaneTexture {
 public:
  TVideoTexture(T3DScreen* Screen, int32_t W, int32_t H);
};

// The luma as a grey 16-bit picture (kind 5).
class TGrayScaleTexture : public TYUVPlaneTexture {
 public:
  TGrayScaleTexture(T3DScreen* Screen, int32_t W, int32_t H);
};

// RGBA frames (kind 0).
class TRGBATexture : public TYUVPlaneTexture {
 public:
  TRGBATexture(T3DScreen* Screen, int32_t W, int32_t H);
};

// The device planes of one video: Y, U, V when the device runs the video shaders, else one
// RGBA or one grey plane. Plane indices: 0 Y, 1 U, 2 V, 3 grey, 4 RGBA.
class T3DYUV : public TYUVImage {
 public:
  T3DYUV(T3DScreen* Screen, int32_t Width, int32_t Height, bool RGBA);
  // A plane still locked is an assertion failure; ReleaseTextures, inherited.
  void Dispose() override;

  // Any thread: the plane's frame buffer, marked locked; nil when the plane does not exist
  // or is locked already. An index above 4 is an assertion failure.
  TDirectBitmap* LockPlane(uint8_t Plane) override;
  // Any thread: extends the edges, marks the plane as waiting for upload; false when Bitmap
  // is not the plane's locked buffer. No lock at all, or an index above 4, is an assertion.
  bool UnlockPlane(uint8_t Plane, TDirectBitmap* Bitmap) override;
  // Prepares every plane's texture; on the drawing thread also uploads the waiting planes.
  void PlanesFilled() override;

  // Waits until no plane is locked, frees the planes, clears OnDispose and calls the method
  // it held (when set), then lets go of OnDisposeReceiver.
  void ReleaseTextures();
  // Repeats the last column and row of the content into the rest of the locked area (planes
  // 0, 1, 2), so that linear sampling at the picture's edges reads no stale pixels.
  void CopyPlaneEdges(uint8_t Plane, TDirectBitmap& Bitmap);
  // Drawing thread: copies each waiting, unlocked plane into its device texture (made first
  // when needed).
  void UploadWaitingPlanes();
  // The plane of an index (0 ... 4), nil when it does not exist.
  TYUVPlaneTexture* PlaneAt(uint8_t Plane) const;
  bool GreyOnly() const { return LumaOnlyMode; }

  TRef<TVideoTexture> YPlane, UPlane, VPlane;
  TRef<TRGBATexture> RGBAPlane;
  TRef<TGrayScaleTexture> GreyPlane;
  int32_t LockCount = 0;
  int32_t AllocWidth = 0, AllocHeight = 0;
  TMethod<void(T3DYUV* Sender)> OnDispose;
  // Keeps OnDispose's receiver alive until it was told (the image may go on another thread,
  // after whoever made it).
  TRef<TRefObject> OnDisposeReceiver;
};

// The locked extent of a full-size plane for a frame side of Size: min(Size + 8, the next
// power of two of Size); at least 1.
int32_t YUVAllocSize(int32_t Size);
