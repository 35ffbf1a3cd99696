/*
 * Moves pixels between CPU buffers and GL textures. LockRect lends a pooled buffer as a bitmap;
 * UnlockRect takes the buffer back and uploads it at once on the GL thread, or queues it from
 * another thread. The GL name is made late by MakeResources, and CreateResources also runs the
 * uploads still queued, so it has to come before the texels are used. ReadPixels goes the other
 * way, through a framebuffer into the destination or a staging buffer. The context lock guards the
 * pool's free list and the queue.
 */
#include "device3d/gl/GLTexture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "device3d/DrawDevice.h"
#include "device3d/gl/GLApi.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLThread.h"
#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "imaging/SysBitmap.h"

namespace {
namespace gltexture_impl {

// A plain pointer that takes no reference: whoever sets it must keep the pool alive for as long as
// it is set.
TSurfMemoryPool* Pool = nullptr;
// -1 means not asked yet; the first answer, 0 or 1, is kept for the process. Asking needs a
// current GL context.
int HasES2Compat = -1;
int HasTextureStorage = -1;

// Whether the context lists the extension Name.
bool HasGLExtension(const char* Name) {
  // N stays 0 when the query fails, and the extension then counts as absent.
  GLint N = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &N);
  for (GLint I = 0; I < N; ++I) {
    const char* E = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(I)));
    if (E && std::strcmp(E, Name) == 0) return true;
  }
  return false;
}

// Decides whether GL_RGB565 can be used as an internal format; GLTextureFormat falls back to
// GL_RGB8 without it.
bool ES2Compatible() {
  if (HasES2Compat < 0) HasES2Compat = HasGLExtension("GL_ARB_ES2_compatibility") ? 1 : 0;
  return HasES2Compat == 1;
}

// Immutable storage: every level of a texture allocated by one call, instead of one
// allocation per level that the driver gathers (and copies) into one at the first draw.
bool TextureStorage() {
  if (HasTextureStorage < 0) HasTextureStorage = HasGLExtension("GL_ARB_texture_storage") ? 1 : 0;
  return HasTextureStorage == 1;
}

// The free buffers the pool keeps, in bytes of capacity: enough for the levels of a few tiles
// in flight; a buffer released beyond it is freed, so that a burst of uploads (a slide's tiles
// queued at once) does not stay held after its upload.
constexpr std::size_t PoolKeptBytes = std::size_t{4} << 20;

TPixelFormat* KindFormat(uint8_t Kind) { return FindPixelFormat(FromUtf8(TextureKindFormatName(Kind))); }

// Rows of a packed buffer as a bitmap; the item (one reference taken over) owns them.
TRef<TBitmap> BufferBitmap(uint8_t* Bytes, int32_t W, int32_t H, int32_t Stride, TPixelFormat* Format,
                           TRefObject* Owner, bool OwnsOwner) {
  // Row Y starts at Y * Stride: with a stride of 400, row 3 starts at byte 1200. Without an Owner
  // the bitmap only borrows Bytes, which must then outlive it.
  TScanLines Rows(static_cast<std::size_t>(H));
  for (int32_t Y = 0; Y < H; ++Y) Rows[static_cast<std::size_t>(Y)] = Bytes + static_cast<std::size_t>(Y) * Stride;
  return TRef<TBitmap>(new TRefBitmap({W, H}, Format, std::move(Rows), Stride, Owner, OwnsOwner));
}

// An upload handed to the GL thread: the pool item's bytes into a level of a texture.
class TQueuedUpload : public TGLUpload {
 public:
  // Takes over the caller's reference to Item. The count it raises tells CreateResources that the
  // queue is worth searching.
  TQueuedUpload(TGLTexture* T, int32_t Level, int32_t W, int32_t H, TPoolItem* Item)
      : FTexture(T), FLevel(Level), FW(W), FH(H), FItem(Item) {
    ++T->QueuedUploads;
  }
  ~TQueuedUpload() override {
    // Writes to the texture, so an upload has to be destroyed before its texture is;
    // TGLTexture::Dispose cancels the queue first for this reason.
    --FTexture->QueuedUploads;
    // Still set when the upload was cancelled before it ran, or ran with no pool to return the
    // buffer to.
    if (FItem) RefRelease(FItem);
  }
  void Run() override {
    FTexture->Upload(FLevel, FW, FH, FItem->Bytes.data());
    // Clearing FItem as it is handed over keeps the destructor from releasing the same reference
    // again.
    if (Pool) Pool->Release(std::exchange(FItem, nullptr));
  }

 private:
  TGLTexture* FTexture;
  int32_t FLevel, FW, FH;
  TPoolItem* FItem;
};

}  // namespace gltexture_impl
}  // namespace

// ---- pool

void TSurfMemoryPool::Dispose() {
  {
    TGLLockGuard G;
    for (TPoolItem* I : FItems) RefRelease(I);
    FItems.clear();
    FFreeBytes = 0;
  }
  TRefObject::Dispose();
}

TPoolItem* TSurfMemoryPool::Acquire(std::size_t Size) {
  TGLLockGuard G;
  TPoolItem* Item;
  if (!FItems.empty()) {
    Item = FItems.back();
    FItems.pop_back();
    // Subtracted before the resize below, which may grow the capacity: the amount must equal what
    // Release added.
    FFreeBytes -= Item->Bytes.capacity();
  } else {
    Item = new TPoolItem;
  }
  Item->Bytes.resize(Size);
  return Item;
}

// Item must no longer be in use, since the next Acquire may hand it out. With 3 MiB free, a 1 MiB
// buffer brings the total to exactly 4 MiB and is kept, while a 2 MiB buffer is freed. An empty
// list takes a buffer of whatever size.
void TSurfMemoryPool::Release(TPoolItem* Item) {
  TGLLockGuard G;
  const std::size_t Bytes = Item->Bytes.capacity();
  if (FFreeBytes + Bytes > gltexture_impl::PoolKeptBytes && !FItems.empty()) {
    RefRelease(Item);
    return;
  }
  FFreeBytes += Bytes;
  FItems.push_back(Item);
}

int32_t TSurfMemoryPool::FreeCount() {
  TGLLockGuard G;
  return static_cast<int32_t>(FItems.size());
}

TSurfMemoryPool* GLSurfMemoryPool() { return gltexture_impl::Pool; }
void SetGLSurfMemoryPool(TSurfMemoryPool* Pool) { gltexture_impl::Pool = Pool; }

// ---- formats

TGLTextureFormat GLTextureFormat(uint8_t Kind) {
  switch (Kind) {
    case tkAlpha8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1};
    case tkB5G6R5:
      // The pixels passed in are 16-bit 5-6-5 either way; with GL_RGB8 the driver widens them, so
      // callers still pack 2 bytes per pixel.
      return {static_cast<uint32_t>(gltexture_impl::ES2Compatible() ? GL_RGB565 : GL_RGB8), GL_RGB,
              GL_UNSIGNED_SHORT_5_6_5, 2};
    case tkTarget64: return {GL_RGBA16, GL_BGRA, GL_UNSIGNED_SHORT, 8};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
  }
}

bool IsRenderTargetKind(uint8_t Kind) {
  return Kind == tkTarget1 || Kind == tkTarget2 || Kind == tkTarget3 || Kind == tkTarget64;
}

// ---- textures

TGLTexture::TGLTexture(TGLRenderer* Renderer, int32_t Width, int32_t Height, int32_t Depth, uint8_t Kind,
                       bool MipMaps)
    : T3DTexture(Kind), Renderer(Renderer), Width(Width), Height(Height), Depth(Depth),
      TextureSize{Width, Height * Depth}, MipMaps(MipMaps) {
  VYK_ASSERT(Renderer && Renderer->Initialized, "TGLTexture: the renderer is not initialized");
  Levels = 1;
  // Counts halvings of the longer side down to 1: 256 x 100 gives 8 of them and so 9 levels. Kinds
  // other than tkColor keep a single level even when MipMaps is set.
  if (Kind == tkColor && MipMaps)
    for (int32_t S = std::max(Width, Height); S > 1; S /= 2) ++Levels;
  if (Kind == tkStaging) Staging.resize(static_cast<std::size_t>(Width) * std::max(Height, 0) * 4);
  TGLLockGuard G;
  Renderer->Textures.push_back(this);
}

// The order matters. Queued uploads point at this texture and go first; the GL name is released
// while Renderer can still be told; then the surfaces are detached.
void TGLTexture::Dispose() {
  GLCancelUploads(this);
  ReleaseResources();
  if (Renderer) {
    TGLLockGuard G;
    auto& L = Renderer->Textures;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    // A lookup unit left bound to this texture is not read again after it is gone.
    Renderer->ForgetUnitTexture(this);
  }
  for (auto* List : {&FSurfaces, &FLoose}) {
    for (T3DSurface* S : *List) {
      // Someone else may still hold the surface after the release below. With Texture nil its
      // methods refuse to work instead of reaching a freed texture.
      if (auto* GS = dynamic_cast<TGLSurface*>(S)) GS->Texture = nullptr;
      if (auto* VS = dynamic_cast<TGLVolumeSurface*>(S)) VS->Texture = nullptr;
      RefRelease(S);
    }
    List->clear();
  }
  T3DTexture::Dispose();
}

// Surfaces are made on demand and the texture keeps the reference, so the caller gets a borrowed
// pointer. FSurfaces grows only at its end to keep index equal to level: if level 2 is asked for
// first, 2 differs from the size 0 and the surface goes to FLoose. A volume texture gets a volume
// surface whatever the level.
T3DSurface* TGLTexture::GetSurface(int32_t Level) {
  TGLLockGuard G;
  if (Level >= 0 && static_cast<std::size_t>(Level) < FSurfaces.size()) return FSurfaces[static_cast<std::size_t>(Level)];
  T3DSurface* S = Kind == tkVolume ? static_cast<T3DSurface*>(new TGLVolumeSurface(this))
                                   : static_cast<T3DSurface*>(new TGLSurface(this, Level));
  if (Level >= 0 && static_cast<std::size_t>(Level) == FSurfaces.size())
    FSurfaces.push_back(S);
  else
    FLoose.push_back(S);
  return S;
}

int32_t TGLTexture::GetLevelCount() { return Renderer && Renderer->Initialized ? Levels : 0; }

bool TGLTexture::CreateResources() {
  // MakeResources alone is what Upload calls; if Upload came through here, a running upload would
  // start the next queued one from inside itself.
  if (!MakeResources()) return false;
  // Pixels queued on another thread land before the texture is used.
  if (QueuedUploads.load(std::memory_order_relaxed) > 0) GLRunUploadsOf(this);
  return Name != 0;
}

bool TGLTexture::MakeResources() {
  if (Name) return true;
  // A staging texture lives only in its CPU buffer and gets no GL name.
  if (!Renderer || !Renderer->Initialized || Kind == tkStaging) return false;
  GLAssertThread("TGLTexture.CreateResources");
  TGLLockGuard G;
  GLFlushErrors();
  const TGLTextureFormat F = GLTextureFormat(Kind);
  glGenTextures(1, &Name);
  GLCountObjectMade();
  const GLenum Target = Kind == tkVolume ? GL_TEXTURE_3D : GL_TEXTURE_2D;
  glActiveTexture(GL_TEXTURE0);
  // Unit 0 is borrowed for the set-up and its binding put back below, so what the renderer
  // believes is bound there stays true. Unit 0 remains the active unit.
  GLint Old = 0;
  glGetIntegerv(Kind == tkVolume ? GL_TEXTURE_BINDING_3D : GL_TEXTURE_BINDING_2D, &Old);
  glBindTexture(Target, Name);
  // GL's default maximum level is 1000; without this, a texture with fewer levels than a full
  // chain is incomplete under a mipmapping filter and cannot be sampled properly.
  glTexParameteri(Target, GL_TEXTURE_MAX_LEVEL, Levels - 1);
  if (Kind == tkVolume) {
    glTexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(F.Internal), Width, Height, Depth, 0, F.Format, F.Type, nullptr);
  } else if (gltexture_impl::TextureStorage()) {
    glTexStorage2D(GL_TEXTURE_2D, Levels, F.Internal, Width, Height);
  } else {
    // Each side halves per level and stops at 1: level 5 of 300 x 20 is 9 x 1, because 20 >> 5 is
    // 0.
    for (int32_t L = 0; L < Levels; ++L)
      glTexImage2D(GL_TEXTURE_2D, L, static_cast<GLint>(F.Internal), std::max(Width >> L, 1),
                   std::max(Height >> L, 1), 0, F.Format, F.Type, nullptr);
  }
  // The only channel is stored as red; the swizzle makes shaders read it as alpha, with zero for
  // the colours.
  if (Kind == tkAlpha8) {
    const GLint Swizzle[] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, Swizzle);
  }
  glBindTexture(Target, static_cast<GLuint>(Old));
  if (GLCheckError()) {
    // With Name back at 0 the next use tries again from the start.
    glDeleteTextures(1, &Name);
    Name = 0;
    return false;
  }
  return true;
}

void TGLTexture::ReleaseResources() {
  if (!Name) return;
  TGLLockGuard G;
  // The texels go with the name: a texture made again holds nothing known to be opaque.
  OpaqueWidth = 0;
  OpaqueHeight = 0;
  // Must run while Name is still set. GL may give a deleted number to a later texture, so nothing
  // may stay remembered under it.
  if (Renderer) Renderer->ForgetTexture(Name);
  // Works from other threads too: GLDeleteName queues the deletion there.
  GLDeleteName(TGLNameKind::Texture, std::exchange(Name, 0));
}

// Handles 2D textures only. Bytes must hold W x H pixels in the format of Kind; they are dropped
// if the GL texture cannot be made.
void TGLTexture::Upload(int32_t Level, int32_t W, int32_t H, const uint8_t* Bytes) {
  if (!MakeResources()) return;
  GLAssertThread("TGLTexture.Upload");
  TGLLockGuard G;
  const TGLTextureFormat F = GLTextureFormat(Kind);
  glActiveTexture(GL_TEXTURE0);
  GLint Old = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Old);
  glBindTexture(GL_TEXTURE_2D, Name);
  // Rows have no padding. Three 5-6-5 pixels take 6 bytes, but GL's default alignment of 4 would
  // step 8 and skew the rows. The defaults are restored after the copy.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, W);
  glTexSubImage2D(GL_TEXTURE_2D, Level, 0, 0, W, H, F.Format, F.Type, Bytes);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Old));
  GLCheckError();
}

// ---- surfaces

TGLRenderer* TGLSurface::Owner() const { return Texture ? Texture->Renderer : nullptr; }

TPoint TGLSurface::GetSize() { return Texture ? Texture->TextureSize : TPoint{0, 0}; }

// A detached surface reports the tkColor format.
TPixelFormat* TGLSurface::GetPixelFormat() { return gltexture_impl::KindFormat(Texture ? Texture->Kind : static_cast<uint8_t>(tkColor)); }

TPixelFormat* T3DSurfaceRT::GetPixelFormat() { return gltexture_impl::KindFormat(tkColor); }

TPixelFormat* TGLVolumeSurface::GetPixelFormat() { return gltexture_impl::KindFormat(tkColor); }

// Makes no GL call, so other threads can fill tiles. Only the size of R counts: the pixels go to
// the top left of the level at unlock. The buffer does not hold the texture's present pixels but
// whatever its last use left, so the caller has to write all of it.
TRef<TBitmap> TGLSurface::LockRect(const TRect& R, uint8_t) {
  using namespace gltexture_impl;
  if (!Texture || !Texture->Renderer || !Texture->Renderer->Initialized || !Pool) return nullptr;
  const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
  // The largest size allowed is that of the level: level 2 of 256 x 3 is 64 x 1.
  const int32_t LW = std::max(Texture->Width >> Level, 1), LH = std::max(Texture->Height >> Level, 1);
  if (W <= 0 || H <= 0 || W > LW || H > LH) return nullptr;
  // Whatever is written now is not known to be opaque.
  Texture->OpaqueWidth = 0;
  Texture->OpaqueHeight = 0;
  TPixelFormat* Format = GetPixelFormat();
  const int32_t Stride = W * Format->BytesPerPixel;
  // The bitmap takes over this reference, so dropping it without UnlockRect frees the buffer
  // instead of returning it to the pool.
  TPoolItem* Item = Pool->Acquire(static_cast<std::size_t>(Stride) * H);
  return BufferBitmap(Item->Bytes.data(), W, H, Stride, Format, Item, true);
}

bool TGLSurface::UnlockRect(TRef<TBitmap>& Bitmap) {
  using namespace gltexture_impl;
  if (!Texture || !Texture->Renderer || !Texture->Renderer->Initialized || !Bitmap) return false;
  // Only a bitmap that owns a pool item, as LockRect makes them, is accepted; another one is
  // refused and left with the caller.
  if (!BitmapClassInheritsFrom(Bitmap->BitmapClass(), &TRefBitmap::ClassInfo)) return false;
  auto* RB = static_cast<TRefBitmap*>(Bitmap.Get());
  auto* Item = dynamic_cast<TPoolItem*>(RB->Owner());
  if (!Item || !RB->OwnsOwner()) return false;
  const int32_t W = RB->Width(), H = RB->Height();
  // Dropping the bitmap releases its reference to the item; this extra one keeps the bytes alive
  // for the upload. The size is read beforehand for the same reason.
  RefAddRef(Item);
  Bitmap = nullptr;
  if (IsGLThread()) {
    Texture->Upload(Level, W, H, Item->Bytes.data());
    if (Pool)
      Pool->Release(Item);
    else
      RefRelease(Item);
    return Texture->Name != 0;
  }
  // Deferred: the tiles a loader fills ahead of their slide go up over the frames before their
  // first draw instead of all in the next one.
  GLQueueUpload(Texture, std::make_unique<TQueuedUpload>(Texture, Level, W, H, Item), true);
  // True here means only that the pixels are queued; the GL texture may not exist yet.
  return true;
}

// Row Y of slice Z is row Z * H + Y of the bitmap: a 32 x 32 x 32 box becomes 32 x 1024 pixels,
// 131072 bytes. The bitmap borrows LockBuffer, which the next lock may reallocate, so it must be
// gone by then.
TRef<TBitmap> TGLVolumeSurface::LockSlice(int32_t, int32_t Left, int32_t Top, int32_t Front, int32_t Right,
                                          int32_t Bottom, int32_t Back) {
  if (!Texture || !Texture->Renderer || !Texture->Renderer->Initialized) return nullptr;
  const int32_t W = Right - Left, H = Bottom - Top, D = Back - Front;
  if (W <= 0 || H <= 0 || D <= 0 || W > Texture->Width || H > Texture->Height || D > Texture->Depth) return nullptr;
  TGLLockGuard G;
  LockWidth = W, LockHeight = H, LockDepth = D;
  LockBuffer.resize(static_cast<std::size_t>(W) * 4 * H * D);
  return gltexture_impl::BufferBitmap(LockBuffer.data(), W, H * D, W * 4, GetPixelFormat(), nullptr, false);
}

// Uploads LockBuffer with the size noted by LockSlice, not the bitmap passed in. Nothing is
// queued, so it must run on the GL thread. LockWidth is 0 until a first lock.
bool TGLVolumeSurface::UnlockSlice(int32_t, TRef<TBitmap> Bitmap) {
  if (!Texture || !Texture->Renderer || !Texture->Renderer->Initialized || LockWidth <= 0) return false;
  if (!Texture->CreateResources()) return false;
  GLAssertThread("TGLVolumeSurface.UnlockSlice");
  TGLLockGuard G;
  Bitmap = nullptr;
  glActiveTexture(GL_TEXTURE0);
  GLint Old = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_3D, &Old);
  glBindTexture(GL_TEXTURE_3D, Texture->Name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, LockWidth, LockHeight, LockDepth, GL_BGRA, GL_UNSIGNED_BYTE,
                  LockBuffer.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_3D, static_cast<GLuint>(Old));
  return !GLCheckError();
}

// Picks a source first: the offscreen back buffer, a render target, or a staging texture. The
// first two are read through a framebuffer; other kinds are refused. Dest may be larger than the
// source but not smaller.
bool TGLSurface::ReadPixels(TBitmap* Dest) {
  TGLRenderer* R = Owner();
  if (!R || !R->Initialized || !Dest) return false;
  if (!BitmapClassInheritsFrom(Dest->BitmapClass(), &TSysBitmap::ClassInfo)) return false;
  TRect Rect{0, 0, 0, 0};
  uint32_t Source = 0;
  TGLTexture* Buffer = nullptr;
  if (!Texture) {
    // The back buffer: only offscreen renderers have one to read.
    if (!R->Offscreen || !R->OffscreenTexture || !R->StagingTexture) return false;
    // Without a device Rect stays empty and the size check below fails the call.
    if (R->Device()) Rect = R->Device()->Bounds();
    Source = R->TargetTexture(this);
    Buffer = R->StagingTexture;
  } else if (IsRenderTargetKind(Texture->Kind)) {
    Rect = {0, 0, Texture->Width, Texture->Height};
    // The renderer keeps one read-back buffer and replaces it only when the size changes, so
    // repeated reads of equal targets do not allocate.
    if (!R->ReadbackTexture || R->ReadbackTexture->Width != Texture->Width ||
        R->ReadbackTexture->Height != Texture->Height) {
      FreeAndNil(R->ReadbackTexture);
      R->ReadbackTexture = new TGLTexture(R, Texture->Width, Texture->Height, 1, tkStaging, false);
    }
    Texture->CreateResources();
    Source = Texture->Name;
    Buffer = R->ReadbackTexture;
  } else if (Texture->Kind == tkStaging) {
    // Source stays 0, which skips the GL read: the pixels are already in Staging.
    Rect = {0, 0, Texture->Width, Texture->Height};
    Buffer = Texture;
  } else {
    return false;
  }
  const int32_t W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  if (W <= 0 || H <= 0 || Dest->Width() < W || Dest->Height() < H) return false;
  if (Buffer->Staging.size() < static_cast<std::size_t>(W) * H * 4) return false;
  auto* Sys = static_cast<TSysBitmap*>(Dest);
  // Rows of the destination's own format are read straight into place, each run of evenly
  // spaced rows in one read, without the staging copy (a destination that reports progress
  // gets the copy, which reports it row by row).
  const bool Direct = Source && !Sys->OnProgress() && Sys->PixelFormat() == gltexture_impl::KindFormat(tkColor) &&
                      Rect.Left >= 0 &&
                      Rect.Top >= 0 && Rect.Left + W <= Sys->Width() && Rect.Top + H <= Sys->Height();
  if (Source) {
    GLAssertThread("TGLSurface.ReadPixels");
    TGLLockGuard G;
    const GLuint Fbo = R->FramebufferFor(Source, 0);
    if (!Fbo) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (Direct) {
      const std::ptrdiff_t RowBytes = static_cast<std::ptrdiff_t>(W) * 4;
      for (int32_t Y = 0; Y < H;) {
        uint8_t* First = Sys->ScanLine(Rect.Top + Y) + static_cast<std::ptrdiff_t>(Rect.Left) * 4;
        int32_t N = 1;
        std::ptrdiff_t Step = 0;
        if (Y + 1 < H) {
          // The byte distance between rows, used as GL's row length. With W = 100 a row takes 400
          // bytes; rows 512 bytes apart give a row length of 128 pixels and a single read for them
          // all. Rows stored bottom-up give a negative Step and are read one at a time, as is a
          // Step that is not a whole number of pixels.
          Step = Sys->ScanLine(Rect.Top + Y + 1) - Sys->ScanLine(Rect.Top + Y);
          if (Step >= RowBytes && Step % 4 == 0 && Step / 4 <= INT32_MAX)
            while (Y + N < H && Sys->ScanLine(Rect.Top + Y + N) - Sys->ScanLine(Rect.Top + Y + N - 1) == Step) ++N;
        }
        glPixelStorei(GL_PACK_ROW_LENGTH, N > 1 ? static_cast<GLint>(Step / 4) : 0);
        // Y needs no flip: Upload puts the first row of a bitmap at GL row 0 as well.
        glReadPixels(0, Y, W, N, GL_BGRA, GL_UNSIGNED_BYTE, First);
        Y += N;
      }
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
      return !GLCheckError();
    }
    glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, Buffer->Staging.data());
    if (GLCheckError()) return false;
  }
  // Borrows Staging without owning it; the bitmap is used only for the copy below.
  TRef<TBitmap> Tmp = gltexture_impl::BufferBitmap(Buffer->Staging.data(), W, H, W * 4,
                                                   gltexture_impl::KindFormat(tkColor), nullptr, false);
  Sys->CopyFrom(Rect, *Tmp, {0, 0}, 0);
  return true;
}
