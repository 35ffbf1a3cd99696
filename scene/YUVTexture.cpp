#include "scene/YUVTexture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "device3d/Screen3D.h"
#include "device3d/Texture3D.h"
#include "foundation/Assert.h"
#include "foundation/Locks.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"

namespace {
namespace yuvtexture_impl {

TPixelFormat* BufferFormatOfKind(uint8_t Kind) {
  switch (Kind) {
    case tkAlpha8: return PixelFormatA8;
    case tkB5G6R5: return PixelFormatB5G6R5;
    default: return PixelFormatA8R8G8B8;
  }
}

// Gives the plane a frame buffer of LW x LH (at least 1 x 1) filled with Fill bytes.
template <class T>
TRef<T> MakeYUVPlane(T3DScreen* Screen, T3DYUV* Owner, int32_t W, int32_t H, int32_t LW, int32_t LH, uint8_t Fill) {
  TRef<T> P(new T(Screen, W, H));
  P->Buffer = TRef<TDirectBitmap>(new TDirectBitmap(std::max(LW, 1), std::max(LH, 1), BufferFormatOfKind(P->Format)));
  const std::size_t RowBytes = static_cast<std::size_t>(P->Buffer->Width()) * P->Buffer->PixelFormat()->BytesPerPixel;
  for (int32_t Y = 0; Y < P->Buffer->Height(); ++Y) std::memset(P->Buffer->RowAddress(Y), Fill, RowBytes);
  P->Owner.store(Owner);
  return P;
}

}  // namespace yuvtexture_impl
}  // namespace

int32_t YUVAllocSize(int32_t Size) {
  if (Size <= 1) return 1;
  int32_t Pow2 = 1;
  while (Pow2 < Size && Pow2 < (1 << 30)) Pow2 <<= 1;
  return std::min(Size + 8, Pow2);
}

// ---- plane textures

TYUVPlaneTexture::TYUVPlaneTexture(T3DScreen* Screen, int32_t W, int32_t H, uint8_t Kind) : TCustomTexture(Screen) {
  SetSize({W, H});
  SetFormat(Kind);
  Uploaded = true;
}

void TYUVPlaneTexture::UpdateTexture() {
  Uploaded = true;
  WaitsUpload = true;
}

void TYUVPlaneTexture::ReleaseDeviceResource() {
  T3DYUV* O = Owner.load();
  if (!O) {
    TCustomTexture::ReleaseDeviceResource();
    return;
  }
  bool Lost = false;
  {
    TMonitorGuard G(*O);
    TCustomTexture::ReleaseDeviceResource();
    // The image may have let go of the plane while this thread waited for its monitor.
    Lost = Owner.load() == O;
  }
  if (Lost) O->RaiseTexturesLost();
}

TVideoTexture::TVideoTexture(T3DScreen* Screen, int32_t W, int32_t H) : TYUVPlaneTexture(Screen, W, H, tkAlpha8) {}

TGrayScaleTexture::TGrayScaleTexture(T3DScreen* Screen, int32_t W, int32_t H)
    : TYUVPlaneTexture(Screen, W, H, tkB5G6R5) {}

TRGBATexture::TRGBATexture(T3DScreen* Screen, int32_t W, int32_t H) : TYUVPlaneTexture(Screen, W, H, tkColor) {}

// ---- the image

T3DYUV::T3DYUV(T3DScreen* Screen, int32_t Width, int32_t Height, bool RGBA) : TYUVImage(Width, Height) {
  using namespace yuvtexture_impl;
  VYK_ASSERT(Screen != nullptr, "T3DYUV.Create: no screen");
  RGBAMode = RGBA;
  AllocWidth = YUVAllocSize(Width);
  AllocHeight = YUVAllocSize(Height);
  T3DEngine* Engine = Get3DEngine();
  const int32_t Monitor = Screen->MonitorIndex;
  const bool PlaneMode = Engine && Engine->GetApiKind(Monitor) != 0 && Engine->CanUseShaders(Monitor) && !RGBA;
  if (PlaneMode) {
    // Luma starts black and chroma neutral, so a frame drawn before the first one arrives
    // is black.
    YPlane = MakeYUVPlane<TVideoTexture>(Screen, this, Width, Height, AllocWidth, AllocHeight, 0);
    UPlane = MakeYUVPlane<TVideoTexture>(Screen, this, Width / 2, Height / 2, AllocWidth / 2, AllocHeight / 2, 128);
    VPlane = MakeYUVPlane<TVideoTexture>(Screen, this, Width / 2, Height / 2, AllocWidth / 2, AllocHeight / 2, 128);
    TMonitorGuard G(*this);
    YPlane->GetTexture();
    UPlane->GetTexture();
    VPlane->GetTexture();
  } else if (RGBA) {
    RGBAPlane = MakeYUVPlane<TRGBATexture>(Screen, this, Width, Height, AllocWidth, AllocHeight, 0);
  } else {
    GreyPlane = MakeYUVPlane<TGrayScaleTexture>(Screen, this, Width, Height, AllocWidth, AllocHeight, 0);
    LumaOnlyMode = true;
  }
}

void T3DYUV::Dispose() {
  {
    TMonitorGuard G(*this);
    VYK_ASSERT(LockCount == 0, "T3DYUV.Dispose: a plane is still locked");
  }
  // Tells OnDispose's receiver, then lets go of the planes.
  ReleaseTextures();
  TYUVImage::Dispose();
}

TYUVPlaneTexture* T3DYUV::PlaneAt(uint8_t Plane) const {
  switch (Plane) {
    case 0: return YPlane.Get();
    case 1: return UPlane.Get();
    case 2: return VPlane.Get();
    case 3: return GreyPlane.Get();
    case 4: return RGBAPlane.Get();
    default: return nullptr;
  }
}

TDirectBitmap* T3DYUV::LockPlane(uint8_t Plane) {
  VYK_ASSERT(Plane <= 4, "T3DYUV.LockPlane: no plane of that index");
  TMonitorGuard G(*this);
  TYUVPlaneTexture* P = PlaneAt(Plane);
  if (!P || P->Locked || !P->Buffer) return nullptr;
  P->Locked = true;
  ++LockCount;
  return P->Buffer.Get();
}

bool T3DYUV::UnlockPlane(uint8_t Plane, TDirectBitmap* Bitmap) {
  TMonitorGuard G(*this);
  VYK_ASSERT(LockCount >= 1, "T3DYUV.UnlockPlane: no plane is locked");
  VYK_ASSERT(Plane <= 4, "T3DYUV.UnlockPlane: no plane of that index");
  TYUVPlaneTexture* P = PlaneAt(Plane);
  if (!P || !P->Locked || !Bitmap || Bitmap != P->Buffer.Get()) return false;
  CopyPlaneEdges(Plane, *Bitmap);
  P->Locked = false;
  P->WaitsUpload = true;
  --LockCount;
  return true;
}

void T3DYUV::PlanesFilled() {
  TMonitorGuard G(*this);
  for (uint8_t I = 0; I <= 4; ++I)
    if (TYUVPlaneTexture* P = PlaneAt(I)) P->Prepare();
  // Only the drawing thread (the main thread) talks to the device.
  if (IsMainThread()) UploadWaitingPlanes();
}

void T3DYUV::ReleaseTextures() {
  TRef<TYUVPlaneTexture> Planes[5];
  TMethod<void(T3DYUV*)> Notify;
  TRef<TRefObject> Receiver;
  {
    TMonitorGuard G(*this);
    while (LockCount > 0) Wait();
    Planes[0] = std::move(YPlane);
    Planes[1] = std::move(UPlane);
    Planes[2] = std::move(VPlane);
    Planes[3] = std::move(GreyPlane);
    Planes[4] = std::move(RGBAPlane);
    for (auto& P : Planes)
      if (P) P->Owner.store(nullptr);
    Notify = std::exchange(OnDispose, nullptr);
    Receiver = std::move(OnDisposeReceiver);
  }
  // Whoever registered the image forgets it now, not only when it is disposed: OnDispose is
  // cleared here, so a later Dispose could not tell it. Outside the monitor: the receiver
  // takes locks of its own.
  if (Notify) Notify(this);
  // The planes go outside the monitor: their teardown takes the screen's object lock, which
  // a thread releasing the screen's device objects holds while it waits for this monitor.
  for (auto& P : Planes) P = nullptr;
}

void T3DYUV::CopyPlaneEdges(uint8_t Plane, TDirectBitmap& Bitmap) {
  VYK_ASSERT(Plane <= 4, "T3DYUV.CopyPlaneEdges: no plane of that index");
  if (Plane > 2) return;
  const int32_t LW = Bitmap.Width(), LH = Bitmap.Height();
  const int32_t CW = std::min(Plane == 0 ? Width() : Width() / 2, LW);
  const int32_t CH = std::min(Plane == 0 ? Height() : Height() / 2, LH);
  if (CW <= 0 || CH <= 0) return;
  for (int32_t Y = 0; Y < CH; ++Y) {
    uint8_t* Row = Bitmap.RowAddress(Y);
    std::memset(Row + CW, Row[CW - 1], static_cast<std::size_t>(LW - CW));
  }
  // Whole rows, so that the corner beyond both edges repeats the last content pixel too.
  const uint8_t* Last = Bitmap.RowAddress(CH - 1);
  for (int32_t Y = CH; Y < LH; ++Y) std::memcpy(Bitmap.RowAddress(Y), Last, static_cast<std::size_t>(LW));
}

void T3DYUV::UploadWaitingPlanes() {
  TMonitorGuard G(*this);
  for (uint8_t I = 0; I <= 4; ++I) {
    TYUVPlaneTexture* P = PlaneAt(I);
    if (!P) continue;
    T3DTexture* T = P->GetTexture();
    if (!T || P->Locked || !P->WaitsUpload) continue;
    T3DSurface* S = T->GetSurface(0);
    if (!S) continue;
    // A chroma plane's locked width can pass its texture's (a side just above a power of two).
    const int32_t W = std::min(P->Buffer->Width(), P->TexWidth), H = std::min(P->Buffer->Height(), P->TexHeight);
    TRef<TBitmap> B = S->LockRect({0, 0, W, H}, 0);
    if (!B) continue;
    if (!BitmapClassInheritsFrom(B->BitmapClass(), &TSysBitmap::ClassInfo) ||
        B->PixelFormat()->BytesPerPixel != P->Buffer->PixelFormat()->BytesPerPixel) {
      S->UnlockRect(B);
      continue;
    }
    auto& Sys = static_cast<TSysBitmap&>(*B);
    const std::size_t RowBytes = static_cast<std::size_t>(W) * P->Buffer->PixelFormat()->BytesPerPixel;
    for (int32_t Y = 0; Y < H; ++Y) std::memcpy(Sys.ScanLine(Y), P->Buffer->RowAddress(Y), RowBytes);
    if (S->UnlockRect(B)) P->WaitsUpload = false;
  }
}
