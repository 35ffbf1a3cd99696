/*
 * Shows a bitmap inside a control, plain or through a transform, over an optional background
 * colour, and tells by the pixel's alpha whether a point hits it. SetTransform stores the map from
 * bitmap to control for Paint and its inverse for AlphaAt, so drawing and hit testing agree on
 * where each pixel lies. A disabled control can show a dimmed copy, which is made on demand and
 * kept until the bitmap changes.
 */
#include "controls/FrameImage.h"

#include <cmath>
#include <vector>

#include "imaging/DirectBitmap.h"
#include "imaging/PixelFormat.h"

namespace {

// The corners of a Width x Height image placed by T lie within int32 reach: the bounding
// rectangle can be taken in whole pixels (a point far away or not a number is not drawn).
bool ImageTransformInReach(const TDrawTransform& T, int32_t Width, int32_t Height) {
  // Two corners within this reach are at most 2e9 apart, still below 2147483647, so the width of
  // the bounds fits an int32 as well as their edges.
  constexpr double Reach = 1e9;
  const double W = Width, H = Height;
  const double Xs[4] = {T.OffsetX, T.OffsetX + W * T.AxisX.X, T.OffsetX + H * T.AxisY.X,
                        T.OffsetX + W * T.AxisX.X + H * T.AxisY.X};
  const double Ys[4] = {T.OffsetY, T.OffsetY + W * T.AxisX.Y, T.OffsetY + H * T.AxisY.Y,
                        T.OffsetY + W * T.AxisX.Y + H * T.AxisY.Y};
  // Written as a negated "within reach" because comparisons with a NaN are false: such a corner is
  // rejected too.
  for (int I = 0; I < 4; ++I)
    if (!(std::fabs(Xs[I]) <= Reach && std::fabs(Ys[I]) <= Reach)) return false;
  return true;
}

}  // namespace

TFrameImage* CreateFrameImage(TDrawFrame* Frame) { return new TFrameImage(Frame); }

TFrameImage::TFrameImage(TDrawFrame* AFrame) : TFrameControl(AFrame) { DrawTransformInit(Transform); }

void TFrameImage::Dispose() {
  DrawTransformDone(Transform);
  DimmedBitmap = nullptr;
  Bitmap = nullptr;
  TFrameControl::Dispose();
}

void TFrameImage::SetBitmap(TImage* ABitmap, bool Own, int32_t SizeMode) {
  // Held at once, so that a handed-over reference is given back also when it is the same.
  TRef<TImage> New = Own ? TRef<TImage>(ABitmap) : ShareRef(ABitmap);
  // Setting the same bitmap again keeps its dimmed copy.
  if (New.Get() != Bitmap.Get()) {
    DimmedBitmap = nullptr;
    Bitmap = std::move(New);
    // Makes the copy now instead of during the next Paint.
    if (!IsEnabled()) GetDimmedBitmap();
  }
  OwnsBitmap = Own && Bitmap ? 1 : 0;
  if (SizeMode <= ismResetTransform) ResetTransform();
  if (SizeMode == ismFitControl) {
    if (Bitmap) SetSizePt(Bitmap->Params().Size);
    else SetSize(0, 0);
  }
  Invalidate();
}

void TFrameImage::ResetTransform() {
  Shifted = 0;
  // Does not stop the drawing: Paint and AlphaAt look at Invertible only when the kind is not
  // dtkTranslate.
  Invertible = 0;
  SourcePoint = {0, 0};
  TargetPoint = {0, 0};
  Transform.OffsetX = 0;
  Transform.OffsetY = 0;
  DrawTransformReset(Transform);
  Invalidate();
}

void TFrameImage::SetTransform(TFloatPoint Target, TFloatPoint Source, TFloatPoint AxisX, TFloatPoint AxisY) {
  SourcePoint = Source;
  TargetPoint = Target;
  DrawTransformSetAxes(Transform, AxisX, AxisY);
  if (Transform.Kind == dtkTranslate) {
    Invertible = 0;
    Transform.OffsetX = Target.X - Source.X;
    Transform.OffsetY = Target.Y - Source.Y;
    Shifted = Transform.OffsetX != 0 || Transform.OffsetY != 0 ? 1 : 0;
  } else {
    // Taken in double, since the difference of two nearly equal float products would lose most of
    // its digits.
    const double Det = static_cast<double>(AxisX.X) * AxisY.Y - static_cast<double>(AxisY.X) * AxisX.Y;
    Invertible = Det != 0 && std::isfinite(Det) ? 1 : 0;
    if (Invertible) {
      FInverseX = {static_cast<float>(AxisY.Y / Det), static_cast<float>(-AxisX.Y / Det)};
      FInverseY = {static_cast<float>(-AxisY.X / Det), static_cast<float>(AxisX.X / Det)};
      // Chosen so that Source lands on Target. With axes (2,0) and (0,2), Source (10,10) and
      // Target (50,50) the offset is 30: 30 + 10 * 2 = 50. The determinant is 4, the inverse
      // scales by 0.5, and AlphaAt gets back (50 - 30) * 0.5 = 10.
      Transform.OffsetX = Target.X - (Source.X * AxisX.X + Source.Y * AxisY.X);
      Transform.OffsetY = Target.Y - (Source.X * AxisX.Y + Source.Y * AxisY.Y);
    } else {
      // Parallel or zero axes flatten the image to a line; it is neither drawn nor hit, so the
      // offset has no use.
      Transform.OffsetX = 0;
      Transform.OffsetY = 0;
    }
    Shifted = Invertible;
  }
  Invalidate();
}

void TFrameImage::SetBackgroundColor(TFColorA Color) {
  if (Color == BackgroundColor) return;
  BackgroundColor = Color;
  Invalidate();
}

TImage* TFrameImage::GetDimmedBitmap() {
  if (DimmedBitmap || !Bitmap) return DimmedBitmap.Get();
  TBitmap* Source = Bitmap->GetBitmap();
  // Nothing is stored on this way out, so a later call tries again; Paint draws no image
  // meanwhile.
  if (!Source || Source->Width() < 1 || Source->Height() < 1 || !ImageFromBitmapHook) return nullptr;
  auto Copy = MakeRef<TDirectBitmap>(Source->Width(), Source->Height(), PixelFormatA8R8G8B8);
  Copy->AssignFrom(*Source);
  // Halves the opacity of each pixel: 255 becomes 127, and 0 stays 0.
  for (TFColorALine& Row : Copy->Rows32())
    for (TFColorA& P : Row) P.A = static_cast<uint8_t>(P.A >> 1);
  DimmedBitmap = ImageFromBitmapHook(Copy.Detach(), true, u"Dimmed");
  return DimmedBitmap.Get();
}

void TFrameImage::EnabledChanged() {
  TFrameControl::EnabledChanged();
  // In mode 1 the enabled and the disabled control look the same, so no repaint is needed.
  if (DisabledMode != 1) Invalidate();
}

int32_t TFrameImage::AlphaAt(int32_t X, int32_t Y) {
  if (!Bitmap) return 0;
  float BX = static_cast<float>(X), BY = static_cast<float>(Y);
  if (Transform.Kind != dtkTranslate) {
    if (!Invertible) return 0;
    // Undoes the map in reverse order: first the offset, then the axes.
    const float DX = BX - Transform.OffsetX, DY = BY - Transform.OffsetY;
    BX = DX * FInverseX.X + DY * FInverseY.X;
    BY = DX * FInverseX.Y + DY * FInverseY.Y;
  } else if (Shifted) {
    BX -= Transform.OffsetX;
    BY -= Transform.OffsetY;
  }
  TBitmap* B = Bitmap->GetBitmap();
  if (!B) return 0;
  const float RX = std::nearbyint(BX), RY = std::nearbyint(BY);
  // Tested as floats before the casts below, because casting a NaN or a value beyond int32 is
  // undefined. In a bitmap 10 wide 9.4 rounds to column 9, while 9.5 rounds to 10 and is outside.
  if (!(RX >= 0 && RY >= 0 && RX < static_cast<float>(B->Width()) && RY < static_cast<float>(B->Height()))) return 0;
  TPixelFormat* Format = B->PixelFormat();
  if (!Format || !Format->HasAlpha) return 255;
  std::vector<uint8_t> Raw(static_cast<size_t>(Format->BytesPerPixel));
  B->GetPixels(Raw, 0, static_cast<int32_t>(RX), static_cast<int32_t>(RY), 1);
  // These two formats keep alpha in the fourth byte, which saves the converter.
  if (Format == PixelFormatA8R8G8B8 || Format == PixelFormatA8r8g8b8) return Raw[3];
  TPixelConverter* Converter = GetPixelConverter(PixelFormatA8R8G8B8, Format);
  // A format that cannot be converted counts as opaque, so the image can still be hit.
  if (!Converter) return 255;
  TFColorA Pixel{0, 0, 0, 0};
  Converter->ConvertRow32(std::span<TFColorA>(&Pixel, 1), Raw, 0, 0, 1);
  return Pixel.A;
}

bool TFrameImage::ContainsPoint(int32_t X, int32_t Y) {
  if (HitAlphaThreshold <= 0) return TFrameControl::ContainsPoint(X, Y);
  // Alpha ends at 255, so no pixel could reach such a threshold.
  if (HitAlphaThreshold >= 256) return false;
  if (BackgroundColor.A >= HitAlphaThreshold && TFrameControl::ContainsPoint(X, Y)) return true;
  const float Opacity = Transform.Opacity;
  // Alpha 200 at opacity 0.5 counts as 100 and misses a threshold of 128. AlphaAt reads the
  // original bitmap, so disabling the control does not change the area that is hit, and a
  // transformed image can be hit outside the control's rectangle.
  return std::lround(static_cast<float>(AlphaAt(X, Y)) * Opacity) >= HitAlphaThreshold;
}

void TFrameImage::Paint(TDrawSurface* Surface) {
  if (BackgroundColor.A != 0)
    Surface->FillRect({0, 0, Width, Height},
                      MakeARGB(BackgroundColor.R, BackgroundColor.G, BackgroundColor.B, BackgroundColor.A));
  if (!Bitmap || (Transform.Kind != dtkTranslate && !Invertible) || Transform.Opacity <= 0) return;
  TImage* Shown = IsEnabled() || DisabledMode == 1 ? Bitmap.Get() : GetDimmedBitmap();
  if (!Shown) return;
  const TPoint Size = Shown->Params().Size;
  // An unmoved, fully opaque image needs no transform and is copied directly.
  if (Transform.Kind == dtkTranslate && !Shifted && Transform.Opacity >= 1) {
    Surface->DrawImage(Shown, {0, 0, Size.X, Size.Y}, 0, 0);
    return;
  }
  if (!ImageTransformInReach(Transform, Size.X, Size.Y)) return;
  Surface->DrawImageRect(Shown, DrawTransformBounds(Transform, Size.X, Size.Y), Transform);
}
