/*
 * Keeps a device texture in step with pixels that a descendant draws on demand. Setters release
 * the texture when a change makes it stale; GetTexture creates it again once the screen is ready
 * and calls UpdateTexture while Uploaded is false. That has FillLevels lock the levels, let
 * FillLevel draw level 0 and derive the smaller ones by downsampling. A failed lock clears
 * Uploaded, so the next GetTexture tries again. A lost device texture is released through
 * LostTexture and then takes the same path.
 */
#include "device3d/CustomTexture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "device3d/Screen3D.h"
#include "foundation/Assert.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBilinearUtils.h"
#include "imaging/SysBitmap.h"

namespace {
namespace customtexture_impl {

// Row pointers of a bitmap the downsampler can address directly.
bool CustomTextureRows(TBitmap& B, TBitmapParams& P) {
  if (BitmapClassInheritsFrom(B.BitmapClass(), &TSysBitmap::ClassInfo)) {
    InitBitmapParams(P, static_cast<TSysBitmap&>(B));
    return true;
  }
  if (BitmapClassInheritsFrom(B.BitmapClass(), &TDirectBitmap::ClassInfo)) {
    DirectBitmapParams(P, static_cast<TDirectBitmap&>(B));
    return true;
  }
  return false;
}

bool IsRenderTargetKind(uint8_t Kind) { return Kind == 1 || Kind == 2 || Kind == 3 || Kind == 6; }

// Every pixel of a 32-bit bitmap with an alpha channel in the top byte has alpha 255.
bool FullAlpha(const TBitmap& B) {
  const TPixelFormat* F = B.PixelFormat();
  if (F != PixelFormatA8R8G8B8 && F != PixelFormatA8r8g8b8) return false;
  if (!BitmapClassInheritsFrom(B.BitmapClass(), &TSysBitmap::ClassInfo)) return false;
  const auto& S = static_cast<const TSysBitmap&>(B);
  for (int32_t Y = 0; Y < S.Height(); ++Y) {
    const uint8_t* Row = S.ScanLines()[static_cast<std::size_t>(Y)];
    uint32_t All = 0xFFFFFFFFu;
    for (int32_t X = 0; X < S.Width(); ++X) {
      uint32_t P;
      std::memcpy(&P, Row + static_cast<std::size_t>(X) * 4, 4);
      // ANDing the pixels of a row keeps the top byte at 255 only if no alpha is lower: 0xFF and
      // 0xFE give 0xFE. One test per row is then enough.
      All &= P;
    }
    if ((All >> 24) != 255) return false;
  }
  return true;
}

}  // namespace customtexture_impl
}  // namespace

int32_t TexturePow2Size(int32_t Size) {
  if (Size <= 0) return 0;
  // Doubling from 32 takes 33 to 64 and 100 to 128. The loop stops at 1 << 30 because another
  // shift would not fit an int32.
  int32_t R = 32;
  while (R < Size && R < (1 << 30)) R <<= 1;
  return R;
}

void DownsampleLevel(TBitmap* Src, TBitmap* Dest) {
  VYK_ASSERT(Src && Dest, "DownsampleLevel: missing bitmap");
  TPixelFormat* F = Src->PixelFormat();
  VYK_ASSERT(F == Dest->PixelFormat() && (F == PixelFormatA8R8G8B8 || F == PixelFormatA8r8g8b8),
             "DownsampleLevel: both bitmaps must be A8R8G8B8 or both A8r8g8b8");
  TBitmapParams S, D;
  VYK_ASSERT(customtexture_impl::CustomTextureRows(*Src, S) && customtexture_impl::CustomTextureRows(*Dest, D),
             "DownsampleLevel: bitmaps without rows");
  // The halving must be exact in both directions: going from 4 x 1 to 2 x 1 fails the height test
  // and is resized bilinearly.
  if (D.Width * 2 == S.Width && D.Height * 2 == S.Height) {
    for (int32_t Y = 0; Y < D.Height; ++Y) {
      const uint8_t* R0 = S.Rows[2 * Y];
      const uint8_t* R1 = S.Rows[2 * Y + 1];
      uint8_t* O = D.Rows[Y];
      for (int32_t X = 0; X < D.Width; ++X)
        for (int32_t C = 0; C < 4; ++C) {
          const int32_t I = 8 * X + C;
          // Sums one channel of four neighbouring pixels as int, which cannot overflow, and drops
          // the fraction: 10, 11, 12 and 14 give 47 >> 2 = 11.
          O[4 * X + C] = static_cast<uint8_t>((R0[I] + R0[I + 4] + R1[I] + R1[I + 4]) >> 2);
        }
    }
    return;
  }
  BilinearResize32(D, S);
}

TCustomTexture::TCustomTexture(T3DScreen* Screen) : T3DObject(Screen) {}

void TCustomTexture::ReleaseDeviceResource() {
  Uploaded = false;
  Texture = nullptr;
}

void TCustomTexture::SetSize(const TPoint& Size) {
  if (Size.X == Width && Size.Y == Height) return;
  ReleaseDeviceResource();
  Width = Size.X;
  Height = Size.Y;
  TexWidth = TexturePow2Size(Width);
  TexHeight = TexturePow2Size(Height);
  InvTexWidth = TexWidth > 0 ? 1.0 / TexWidth : 0.0;
  InvTexHeight = TexHeight > 0 ? 1.0 / TexHeight : 0.0;
}

void TCustomTexture::SetFormat(uint8_t Kind) {
  ReleaseDeviceResource();
  Format = Kind;
}

void TCustomTexture::SetMipMaps(bool Value) {
  if (Value == MipMaps) return;
  if (!MipMapsUsed && Uploaded) ReleaseDeviceResource();
  // Stays true once set, so later switching keeps the uploaded texture.
  MipMapsUsed = MipMapsUsed || Value;
  MipMaps = Value;
}

void TCustomTexture::SetPremultiplied(bool Value) {
  Premultiplied = Value;
  if (Texture) Texture->Premultiplied = Value;
}

T3DTexture* TCustomTexture::GetTexture() {
  if (!Texture && TexWidth > 0 && TexHeight > 0) {
    T3DScreen* S = Screen;
    if (S && S->IsReady()) {
      Texture = S->Renderer->CreateTexture(Format, {Width, Height}, {TexWidth, TexHeight}, MipMaps);
      if (Texture) {
        Texture->Premultiplied = Premultiplied;
        Texture->OnLost = MakeMethod<&TCustomTexture::LostTexture>(this);
      }
      Uploaded = false;
    }
  }
  if (Texture && !Uploaded) UpdateTexture();
  return Texture.Get();
}

void TCustomTexture::AdoptTexture(TCustomTexture& From) {
  Texture = std::move(From.Texture);
  Uploaded = From.Uploaded;
  From.Uploaded = false;
  // The moved texture's callback still names From, so it is bound to this object instead. Sizes
  // and format are not taken over.
  if (Texture) Texture->OnLost = MakeMethod<&TCustomTexture::LostTexture>(this);
}

void TCustomTexture::Prepare() {
  if (T3DTexture* T = GetTexture()) T->Validate();
}

bool TCustomTexture::LockLevel(const TRect& R, TRef<TBitmap>& Bitmap, int32_t Level) {
  Bitmap = nullptr;
  TRect C{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, TexWidth), std::min(R.Bottom, TexHeight)};
  if (C.Right <= C.Left || C.Bottom <= C.Top || !Texture) return false;
  // Mirrors top and bottom within TexHeight: at level 0 with TexHeight 128, image rows 0 to 100
  // become 28 to 128.
  const TRect M{C.Left, TexHeight - C.Bottom, C.Right, TexHeight - C.Top};
  T3DSurface* Surface = Texture->GetSurface(Level);
  if (!Surface) return false;
  Bitmap = Surface->LockRect(M, 0);
  return Bitmap != nullptr;
}

void TCustomTexture::UpdateTexture() {
  if (Uploaded) return;
  Uploaded = true;
  // Render-target kinds leave with Uploaded already true, so GetTexture does not ask again.
  if (customtexture_impl::IsRenderTargetKind(Format) || !Texture) return;
  // Checked while level 0 is locked, published once every level is written back.
  bool Opaque = false;
  FillLevels(Opaque);
  // Uploaded is false here after a failed lock or a release during the fill; in the second case
  // Texture is nil as well.
  if (Opaque && Uploaded) {
    Texture->OpaqueWidth = Width;
    Texture->OpaqueHeight = Height;
  }
}

void TCustomTexture::FillLevels(bool& Opaque) {
  const int32_t N = Texture->GetLevelCount();
  VYK_ASSERT(N <= 16, "TCustomTexture.UpdateTexture: more than 16 levels");
  std::vector<TRef<TBitmap>> Levels;
  std::vector<T3DSurface*> Surfaces;
  TRef<TSysBitmap> Wrapper;
  struct TUnlockAll {
    std::vector<TRef<TBitmap>>& L;
    std::vector<T3DSurface*>& S;
    // Levels stay locked until the function ends, since a level is the source of the next one. The
    // guard is declared last, so it unlocks before the vectors and Wrapper are destroyed, also
    // when a fill throws.
    ~TUnlockAll() {
      for (std::size_t I = L.size(); I-- > 0;)
        if (L[I] && S[I]) S[I]->UnlockRect(L[I]);
    }
  } Unlock{Levels, Surfaces};
  for (int32_t L = 0; L < N; ++L) {
    // A side never drops below 1: an image of 100 x 3 gives 50 x 1, then 25 x 1.
    const int32_t W = std::max(Width >> L, 1), H = std::max(Height >> L, 1);
    TRef<TBitmap> B;
    if (!LockLevel({0, Height - H, W, Height}, B, L)) {
      Uploaded = false;
      break;
    }
    Levels.push_back(B);
    Surfaces.push_back(Texture->GetSurface(L));
    if (L == 0) {
      if (Premultiplied) {
        VYK_ASSERT(B->PixelFormat()->BitsPerPixel == 32 &&
                       BitmapClassInheritsFrom(B->BitmapClass(), &TSysBitmap::ClassInfo),
                   "TCustomTexture.UpdateTexture: a premultiplied texture needs a 32-bit bitmap");
        auto& Sys = static_cast<TSysBitmap&>(*B);
        // Presents the locked rows to FillLevel as A8r8g8b8, whatever 32-bit format the lock
        // reported.
        Wrapper = TRef<TSysBitmap>(new TSysBitmap(Sys.Size(), PixelFormatA8r8g8b8, Sys.ScanLines(), Sys.Pitch()));
        FillLevel(*Wrapper);
      } else {
        FillLevel(*B);
      }
      Opaque = customtexture_impl::FullAlpha(*B);
    } else {
      DownsampleLevel(Levels[static_cast<std::size_t>(L) - 1].Get(), B.Get());
    }
  }
}

void TCustomTexture::SetTexCoord(TVertexParams& Vertex, double X, double Y, int32_t I) const {
  // Scales by the texture's side, not the image's: X = 50 in a texture 128 wide gives U =
  // 0.390625.
  Vertex.Tex[I].U = static_cast<float>(X * InvTexWidth);
  Vertex.Tex[I].V = static_cast<float>(Y * InvTexHeight);
}
