/*
 * Builds a lookup texture by writing its pixels into a locked surface. GetTexture returns the
 * texture it holds, or creates one and has FillTable write a start table, overlay Source and run
 * the filter chain over the result. A screen event can drop the texture; the next GetTexture
 * rebuilds it from the Source and Filters still held.
 */
#include "objects/ColorGradeTexture.h"

#include <algorithm>
#include <cstring>

#include "device3d/Renderer3D.h"
#include "device3d/Texture3D.h"
#include "imaging/ColorProfile.h"
#include "objects/ColorGradeTables.h"
#include "show/FilterChain.h"

TCustomColorGradeTexture::TCustomColorGradeTexture(T3DScreen* AScreen, int32_t AKind)
    : TCustomColoringTexture(AScreen), Kind(AKind) {
  Listener = MakeRef<TScreenEvent>(AScreen);
  Listener->OnEvent = MakeMethod<&TCustomColorGradeTexture::ScreenChanged>(this);
}

void TCustomColorGradeTexture::Dispose() {
  Listener = nullptr;
  Source = nullptr;
  Filters = nullptr;
  TCustomColoringTexture::Dispose();
}

void TCustomColorGradeTexture::ScreenChanged(T3DScreen*, int32_t Code, intptr_t) {
  if (Code == 1) ReleaseDeviceResource();
}

void TCustomColorGradeTexture::SetFilters(TObjectFilter* Chain) {
  Filters = ShareRef(Chain);
  ReleaseDeviceResource();
  GetTexture();
}

// Only stores the bitmap: a texture already filled keeps its content until it is dropped, so call
// this before SetFilters, which refills at once.
void TCustomColorGradeTexture::SetSource(TRef<TSysBitmap> Bitmap) { Source = std::move(Bitmap); }

void TCustomColorGradeTexture::FillTable(TSysBitmap& Bitmap, int32_t Width, int32_t Rows, int32_t ChainRows) {
  if (Kind == 1) FillIdentityTable32(Bitmap);
  else FillGreyRamp(Bitmap);
  if (TSysBitmap* S = Source.Get()) {
    // A prepared table of 3 or 4 bytes a pixel; what it lacks keeps the start table.
    const int32_t Bpp = S->GetBytesPerPixel();
    // A smaller source replaces only its own part: 32 x 512 pixels for the volume cover slowest
    // index 0 to 15 and leave 16 to 31 as identity.
    const int32_t W = std::min(Width, S->Width()), H = std::min(Rows, S->Height());
    if (Bpp == 3 || Bpp == 4)
      for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* From = S->ScanLine(Y);
        TFColorA* To = Bitmap.Line32(Y);
        for (int32_t X = 0; X < W; ++X, From += Bpp) To[X] = {From[0], From[1], From[2], 255};
      }
  }
  ApplyFilterChainToPixels(Filters.Get(), Bitmap, Width, ChainRows);
}

T3DTexture* TCustomColorGradeTexture::GetTexture() {
  if (Texture) return Texture.Get();
  if (!Screen || !Screen->IsReady() || !Screen->Renderer) return nullptr;
  if (Kind == 1) {
    TRef<T3DTexture> T = Screen->Renderer->CreateVolumeTexture(32, 32, 32);
    auto* Surface = T ? dynamic_cast<TVolumeSurface*>(T->GetSurface(0)) : nullptr;
    if (!Surface) return nullptr;
    TRef<TBitmap> Locked = Surface->LockSlice(0, 0, 0, 0, 32, 32, 32);
    auto* Bitmap = dynamic_cast<TSysBitmap*>(Locked.Get());
    // FillTable relies on this size and 4-byte format when it writes; a refused bitmap must still
    // be unlocked.
    if (!Bitmap || Bitmap->Width() < 32 || Bitmap->Height() < 1024 || Bitmap->GetBytesPerPixel() != 4) {
      if (Locked) Surface->UnlockSlice(0, std::move(Locked));
      return nullptr;
    }
    FillTable(*Bitmap, 32, 1024, 1024);
    if (!Surface->UnlockSlice(0, std::move(Locked))) return nullptr;
    // Kept only after a successful unlock; on failure Texture stays null and the next call tries
    // again.
    Texture = std::move(T);
  } else {
    TRef<T3DTexture> T = Screen->Renderer->CreateTexture(tkColor, {256, 16}, {256, 16}, false);
    T3DSurface* Surface = T ? T->GetSurface(0) : nullptr;
    if (!Surface) return nullptr;
    TRef<TBitmap> Locked = Surface->LockRect({0, 0, 256, 16}, 0);
    auto* Bitmap = dynamic_cast<TSysBitmap*>(Locked.Get());
    if (!Bitmap || Bitmap->Width() < 256 || Bitmap->Height() < 16 || Bitmap->GetBytesPerPixel() != 4) {
      if (Locked) Surface->UnlockRect(Locked);
      return nullptr;
    }
    // The chain runs over row 0 alone; rows 1 to 15 keep the unfiltered ramp or source.
    FillTable(*Bitmap, 256, 16, 1);
    if (!Surface->UnlockRect(Locked)) return nullptr;
    Texture = std::move(T);
  }
  return Texture.Get();
}
