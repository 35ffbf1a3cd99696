#pragma once
// Textures of the GL renderer, the surfaces of their levels, the surface standing for a
// renderer's back buffer, volume surfaces, and the pool of CPU buffers locked surfaces are
// filled in before their bytes go to the GPU.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device3d/Texture3D.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

class TGLRenderer;
class TGLSurface;

// One CPU buffer of the surface memory pool.
class TPoolItem : public TRefObject {
 public:
  std::vector<uint8_t> Bytes;
};

// Free buffers, reused last in first out with their contents; guarded by the context lock,
// since surfaces are locked on any thread. It keeps a few MiB of free buffers: one released
// beyond that is freed (the first one always stays).
class TSurfMemoryPool : public TRefObject {
 public:
  void Dispose() override;
  // The last free item (or a new one) with Size bytes; the caller holds its reference.
  TPoolItem* Acquire(std::size_t Size);
  // Takes over the caller's reference to Item.
  void Release(TPoolItem* Item);
  int32_t FreeCount();

 private:
  std::vector<TPoolItem*> FItems;
  std::size_t FFreeBytes = 0;  // the capacity of the free items
};
// The process's pool (made by InitializeGLEngine); nil before.
TSurfMemoryPool* GLSurfMemoryPool();
void SetGLSurfMemoryPool(TSurfMemoryPool* Pool);

// The GL format triple of a texture kind.
struct TGLTextureFormat {
  uint32_t Internal, Format, Type;
  int32_t BytesPerPixel;
};
TGLTextureFormat GLTextureFormat(uint8_t Kind);
// Kinds 1, 2, 3 and 6: textures that can be drawn into.
bool IsRenderTargetKind(uint8_t Kind);

// A 2D or volume texture of a renderer. Its storage is described at creation; its GL name
// is made on the GL thread at first use.
class TGLTexture : public T3DTexture {
 public:
  TGLTexture(TGLRenderer* Renderer, int32_t Width, int32_t Height, int32_t Depth, uint8_t Kind, bool MipMaps);
  void Dispose() override;

  T3DSurface* GetSurface(int32_t Level) override;
  // Off the GL thread (a loader preloading tiles) the name is left to the first draw.
  void Validate() override {
    if (IsGLThread()) CreateResources();
  }
  int32_t GetLevelCount() override;
  void SetAddressMode(uint8_t U, uint8_t V) override { AddressU = U, AddressV = V; }
  void GetAddressMode(uint8_t& U, uint8_t& V) override { U = AddressU, V = AddressV; }
  void SetFiltering(uint8_t F) override { Filtering = F; }
  void GetFiltering(uint8_t& F) override { F = Filtering; }
  void SetAnisotropic(uint8_t A) override { Anisotropic = A; }
  void SetLODBias(float B) override { LODBias = B; }

  // Makes the GL texture (GL thread, renderer initialized) and runs the uploads queued for it
  // on other threads; true when it exists afterwards. Every use of the texture calls it first.
  bool CreateResources();
  // Deletes the GL texture; the settings stay.
  void ReleaseResources();
  // Writes Width x Height pixels of Bytes (rows packed) to the top left of Level.
  void Upload(int32_t Level, int32_t Width, int32_t Height, const uint8_t* Bytes);

  TGLRenderer* Renderer;
  int32_t Width, Height, Depth;
  int32_t Levels;
  TPoint TextureSize;
  bool MipMaps;
  uint8_t AddressU = 0, AddressV = 0, Filtering = 0, Anisotropic = 0;
  float LODBias = 0;
  uint32_t Name = 0;            // the GL texture, 0 until made
  std::vector<uint8_t> Staging;  // kind 8: the CPU copy a read-back lands in
  std::atomic<int32_t> QueuedUploads{0};  // uploads queued for it and not yet run or dropped

 private:
  // The GL texture with storage for every level, without running queued uploads.
  bool MakeResources();
  std::vector<T3DSurface*> FSurfaces;  // index = level
  std::vector<T3DSurface*> FLoose;     // surfaces that could not be kept at their index
};

// One mip level of a 2D texture.
class TGLSurface : public T3DSurface {
 public:
  TGLSurface(TGLTexture* Texture, int32_t Level) : Texture(Texture), Level(Level) {}
  bool ReadPixels(TBitmap* Dest) override;
  TPoint GetSize() override;
  TPixelFormat* GetPixelFormat() override;
  TRef<TBitmap> LockRect(const TRect& R, uint8_t Flags) override;
  bool UnlockRect(TRef<TBitmap>& Bitmap) override;
  // The renderer the surface belongs to (nil when detached).
  virtual TGLRenderer* Owner() const;

  TGLTexture* Texture;
  int32_t Level;
};

// The surface that stands for a renderer's back buffer; it has no texture.
class T3DSurfaceRT : public TGLSurface {
 public:
  explicit T3DSurfaceRT(TGLRenderer* Renderer) : TGLSurface(nullptr, 0), Renderer(Renderer) {}
  TPixelFormat* GetPixelFormat() override;
  TRef<TBitmap> LockRect(const TRect&, uint8_t) override { return nullptr; }
  bool UnlockRect(TRef<TBitmap>&) override { return false; }
  TGLRenderer* Owner() const override { return Renderer; }
  TGLRenderer* Renderer;
};

// The surface of a volume texture: boxes locked as depth slices stacked top to bottom.
class TGLVolumeSurface : public TVolumeSurface {
 public:
  explicit TGLVolumeSurface(TGLTexture* Texture) : Texture(Texture) {}
  bool ReadPixels(TBitmap*) override { return false; }
  TPoint GetSize() override { return {0, 0}; }
  TPixelFormat* GetPixelFormat() override;
  TRef<TBitmap> LockRect(const TRect&, uint8_t) override { return nullptr; }
  bool UnlockRect(TRef<TBitmap>&) override { return false; }
  TRef<TBitmap> LockSlice(int32_t Level, int32_t Left, int32_t Top, int32_t Front, int32_t Right, int32_t Bottom,
                          int32_t Back) override;
  bool UnlockSlice(int32_t Level, TRef<TBitmap> Bitmap) override;

  TGLTexture* Texture;
  std::vector<uint8_t> LockBuffer;
  int32_t LockWidth = 0, LockHeight = 0, LockDepth = 0;
};
