/*
 * Draws filled rectangles and images in software into a back buffer of three bytes per pixel,
 * which SetTarget creates for the target's size. DrawImage rounds and clips the destination,
 * fetches the image in a format whose colour bytes are ordered like the buffer's, and then copies
 * or blends it. A scaled image is resized once and kept in a tag attached to its transform, so
 * later draws at the same size reuse it. Without a back buffer the drawing methods return at once.
 */
#include "appframe/SysDevDrawer.h"

#include <cmath>

#include "appframe/DrawRect.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/SysBilinearUtils.h"

void TSysDevDrawer::Dispose() {
  FBackBuffer = nullptr;
  TDevDrawer::Dispose();
}

void TSysDevDrawer::SetTarget(TWindowHandle Window, const TRect& Rect) {
  const int32_t W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  // With the same origin and size just the window changes, and the back buffer keeps its pixels. A
  // move at the same size still gets a new buffer.
  if (Rect.Left == FOriginX && Rect.Top == FOriginY && W == FWidth && H == FHeight) {
    FTarget = Window;
    return;
  }
  TDevDrawer::SetTarget(Window, Rect);
  FBackBuffer = nullptr;
  // An empty target leaves no back buffer, which turns FillRect and DrawImage into no-ops.
  if (W < 1 || H < 1) return;
  FBackBuffer = CreateBackBuffer(W, H);
  VYK_ASSERT(FBackBuffer && (FBackBuffer->PixelFormat() == PixelFormatR8G8B8 ||
                             FBackBuffer->PixelFormat() == PixelFormatB8G8R8),
             "Usupported Pixel Format");
}

namespace {
namespace sysdevdrawer_impl {

// c + Weight * (s - c) / 256, the division truncating toward zero.
inline uint8_t BlendByte(uint8_t C, uint8_t S, int32_t Weight) {
  // From 100 toward 200 at weight 128: 100 + 128 * 100 / 256 = 150. Weight 255 stops just short of
  // the source: from 0 toward 255 it gives 65025 / 256 = 254.
  return static_cast<uint8_t>(C + Weight * (static_cast<int32_t>(S) - C) / 256);
}

// In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4. Callers
// must bound V first, since converting a float outside int32_t's range is undefined.
int32_t DrawerRound(float V) { return static_cast<int32_t>(std::nearbyint(V)); }

TRect BitmapRect(const TSysBitmap& B) { return {0, 0, B.Width(), B.Height()}; }

void CheckBlendRects(TSysBitmap& Buffer, TSysBitmap& Source, const TRect& Dest, int32_t SourceX, int32_t SourceY) {
  const int32_t W = Dest.Right - Dest.Left, H = Dest.Bottom - Dest.Top;
  // The sums are made in 64 bits so that a large offset plus a size cannot overflow and pass the
  // check.
  VYK_ASSERT(SourceX >= 0 && SourceY >= 0 && W >= 0 && H >= 0 && int64_t(SourceX) + W <= Source.Width() &&
                 int64_t(SourceY) + H <= Source.Height(),
             "The source rectangle lies outside the source bitmap");
  VYK_ASSERT(Dest.Left >= 0 && Dest.Top >= 0 && Dest.Right <= Buffer.Width() && Dest.Bottom <= Buffer.Height(),
             "The destination rectangle lies outside the back buffer");
}

bool ScaledSizeAllowed(int32_t W, int32_t H) {
  // The product needs 64 bits: 65536 x 65536 already overflows 32.
  if (int64_t(W) * H <= MaxScaledImagePixels) return true;
  GetLog()->Log(u"Software drawer: a scaled image of " + IntToStr(W) + u" x " + IntToStr(H) +
                u" pixels is too large to draw");
  return false;
}

}  // namespace sysdevdrawer_impl
}  // namespace

void TSysDevDrawer::FillRect(const TRect& Rect, uint32_t Color) {
  using namespace sysdevdrawer_impl;
  if (!FBackBuffer) return;
  const int32_t A = static_cast<int32_t>(Color >> 24);
  // An opaque colour takes the plain fill because blending at weight 255 would not quite reach it.
  if (A == 255) {
    FBackBuffer->FillRect(Rect, Color);
    return;
  }
  if (A == 0) return;
  TRect R;
  if (!DrawIntersect(R, Rect, BitmapRect(*FBackBuffer))) return;
  const uint8_t B = Color & 0xFF, G = (Color >> 8) & 0xFF, Red = (Color >> 16) & 0xFF;
  // Bytes in memory: blue, green, red for "R8G8B8"; red, green, blue for "B8G8R8".
  const bool Rgb = FBackBuffer->PixelFormat() == PixelFormatB8G8R8;
  const uint8_t C0 = Rgb ? Red : B, C2 = Rgb ? B : Red;
  // One colour and one alpha: each channel's result depends on its old value only.
  uint8_t Table[3][256];
  for (int32_t V = 0; V < 256; ++V) {
    Table[0][V] = BlendByte(static_cast<uint8_t>(V), C0, A);
    Table[1][V] = BlendByte(static_cast<uint8_t>(V), G, A);
    Table[2][V] = BlendByte(static_cast<uint8_t>(V), C2, A);
  }
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
    uint8_t* P = FBackBuffer->ScanLine(Y) + static_cast<std::size_t>(R.Left) * 3;
    for (int32_t X = R.Left; X < R.Right; ++X, P += 3) {
      P[0] = Table[0][P[0]];
      P[1] = Table[1][P[1]];
      P[2] = Table[2][P[2]];
    }
  }
}

void TSysDevDrawer::DrawImage(TImage* Image, const TRect& Clip, TDrawTransform& Transform) {
  using namespace sysdevdrawer_impl;
  if (!Image || !FBackBuffer) return;
  // The limit of 1e9 on offsets, and below on scaled sizes, keeps the conversions defined and lets
  // X0 + W reach at most about 2e9, still inside int32_t.
  if (!std::isfinite(Transform.OffsetX) || !std::isfinite(Transform.OffsetY) ||
      std::fabs(Transform.OffsetX) > 1e9f || std::fabs(Transform.OffsetY) > 1e9f)
    return;
  int32_t X0 = DrawerRound(Transform.OffsetX), Y0 = DrawerRound(Transform.OffsetY);
  int32_t W = Image->Params().Size.X, H = Image->Params().Size.Y;
  const bool Scaled = Transform.Kind != dtkTranslate;
  if (Scaled) {
    const float Sw = static_cast<float>(W) * Transform.AxisX.X, Sh = static_cast<float>(H) * Transform.AxisY.Y;
    if (!std::isfinite(Sw) || !std::isfinite(Sh) || std::fabs(Sw) > 1e9f || std::fabs(Sh) > 1e9f) return;
    W = DrawerRound(Sw);
    H = DrawerRound(Sh);
    // A negative scale extends the rectangle to the left of the offset. With X0 = 100 and W = -40
    // it becomes X0 = 60 and W = 40, covering the same pixels.
    if (W < 0) {
      X0 += W;
      W = -W;
    }
    if (H < 0) {
      Y0 += H;
      H = -H;
    }
  }
  if (W == 0 || H == 0) return;

  TRect Dest;
  if (!DrawIntersect(Dest, {X0, Y0, X0 + W, Y0 + H}, Clip) || !DrawIntersect(Dest, Dest, FDirty) ||
      !DrawIntersect(Dest, Dest, BitmapRect(*FBackBuffer)))
    return;
  // The source pixel that lands on the first visible destination pixel: an image at X0 = -10
  // clipped at 0 starts at Sx = 10.
  const int32_t Sx = Dest.Left - X0, Sy = Dest.Top - Y0;

  const bool Alpha = Image->Params().PixelFormat && Image->Params().PixelFormat->HasAlpha;
  TPixelFormat* const BufferFormat = FBackBuffer->PixelFormat();
  // Images with alpha use the four-byte format with the buffer's colour order, so BlendAlpha can
  // pair bytes by position. The others use the buffer's own format, which allows a straight copy.
  TPixelFormat* const SourceFormat =
      Alpha ? (BufferFormat == PixelFormatB8G8R8 ? PixelFormatA8B8G8R8 : PixelFormatA8R8G8B8) : BufferFormat;

  TSysBitmap* Source = nullptr;
  if (Scaled) {
    auto* Tag = dynamic_cast<TSysImageTag*>(Transform.Attached);
    if (!Tag) {
      Tag = new TSysImageTag;
      DrawTransformAttach(Transform, Tag);
    }
    // The scaled copy is reused while the image's serial, the size and the format all match. A
    // change of offset or opacity alone does not cause a new resize.
    if (Tag->ImageSerial != Image->Serial() || !Tag->Bitmap || Tag->Bitmap->Width() != W ||
        Tag->Bitmap->Height() != H || Tag->Bitmap->PixelFormat() != SourceFormat) {
      // The old copy is dropped before anything can fail, and the new one is stored after the
      // resize succeeded. A failure thus leaves no stale bitmap, and the next draw tries again.
      Tag->Bitmap = nullptr;
      Tag->ImageSerial = 0;
      if (!ScaledSizeAllowed(W, H)) return;
      TBitmap* Level = Image->Store()->GetLevelBitmap(0, SourceFormat, &TSysBitmap::ClassInfo);
      if (!Level) return;
      TRef<TSysBitmap> Copy = CreateSysBitmap(W, H, SourceFormat);
      if (!Copy || !BilinearResize(*Copy, *Level)) return;
      Tag->Bitmap = Copy;
      Tag->ImageSerial = Image->Serial();
    }
    Source = Tag->Bitmap.Get();
  } else {
    Source = dynamic_cast<TSysBitmap*>(Image->Store()->GetLevelBitmap(0, SourceFormat, &TSysBitmap::ClassInfo));
    if (!Source) return;
  }

  const float Opacity = Transform.Opacity;
  if (!(Opacity > 0)) return;  // NaN, zero or negative: invisible
  // Opacity in 256ths: 0.5 gives 128 and 1.0 gives 256. The cap comes before the rounding, so a
  // huge or infinite opacity never reaches the integer conversion. Weights above 255 count as
  // fully opaque below.
  const int32_t Weight = Opacity >= 2.0f ? 512 : DrawerRound(Opacity * 256.0f);
  if (Alpha)
    BlendAlpha(*FBackBuffer, *Source, Dest, Sx, Sy, Weight);
  else if (Weight > 255)
    FBackBuffer->CopyFrom(Dest, *Source, {Sx, Sy}, 0);
  else
    BlendOpacity(*FBackBuffer, *Source, Dest, Sx, Sy, Weight);
}

void BlendAlpha(TSysBitmap& Buffer, TSysBitmap& Source, const TRect& Dest, int32_t SourceX, int32_t SourceY,
                int32_t W) {
  using namespace sysdevdrawer_impl;
  CheckBlendRects(Buffer, Source, Dest, SourceX, SourceY);
  for (int32_t Y = Dest.Top; Y < Dest.Bottom; ++Y) {
    uint8_t* D = Buffer.ScanLine(Y) + static_cast<std::size_t>(Dest.Left) * 3;
    const uint8_t* S = Source.ScanLine(SourceY + Y - Dest.Top) + static_cast<std::size_t>(SourceX) * 4;
    for (int32_t X = Dest.Left; X < Dest.Right; ++X, D += 3, S += 4) {
      const int32_t A = S[3];
      int32_t Weight;
      // At full opacity the pixel's own alpha is the weight; otherwise the two are multiplied.
      // Alpha 200 at W = 128 gives 100, while alpha 1 gives 0 and leaves the pixel alone. The loop
      // header advances both pointers, so skipping a pixel keeps them in step.
      if (W > 255) {
        if (A == 0) continue;
        Weight = A;
      } else {
        Weight = A * W / 256;
        if (Weight < 1 || Weight > 255) continue;
      }
      D[0] = BlendByte(D[0], S[0], Weight);
      D[1] = BlendByte(D[1], S[1], Weight);
      D[2] = BlendByte(D[2], S[2], Weight);
    }
  }
}

void BlendOpacity(TSysBitmap& Buffer, TSysBitmap& Source, const TRect& Dest, int32_t SourceX, int32_t SourceY,
                  int32_t W) {
  using namespace sysdevdrawer_impl;
  CheckBlendRects(Buffer, Source, Dest, SourceX, SourceY);
  const std::size_t Bytes = static_cast<std::size_t>(Dest.Right - Dest.Left) * 3;
  for (int32_t Y = Dest.Top; Y < Dest.Bottom; ++Y) {
    uint8_t* D = Buffer.ScanLine(Y) + static_cast<std::size_t>(Dest.Left) * 3;
    const uint8_t* S = Source.ScanLine(SourceY + Y - Dest.Top) + static_cast<std::size_t>(SourceX) * 3;
    // Source and buffer must share one three-byte format: the row is blended as a run of bytes,
    // without regard to which channel each one is.
    for (std::size_t I = 0; I < Bytes; ++I) D[I] = BlendByte(D[I], S[I], W);
  }
}
