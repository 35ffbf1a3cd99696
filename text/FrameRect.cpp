/*
 * Computes where a picture appears inside its own area. CalcImageFrameRect works in units where
 * pixels are square, applies the aspect box, then the border width, then the crop, and converts
 * back to pixels; FitFrameRect finally repairs or rejects the result.
 */
#include "text/FrameRect.h"

#include <algorithm>
#include <cmath>

#include "imaging/Colors.h"

// With these values, turning on aspect or crop alone still leaves the frame at the whole area:
// aspect 0 takes the area's own shape, size is 100 percent, and the offsets and margins are 0.
const TBorderParams DefaultBorderParams = {
    false, false, false, std::u16string(), 1.5f, 0xFFFFFFFFu, {0, 0, 0, 0}, 0, 100, {0, 0},
};

bool BorderParamsEqual(const TBorderParams& A, const TBorderParams& B) {
  return A.EnableBorder == B.EnableBorder && A.EnableCrop == B.EnableCrop && A.EnableAspect == B.EnableAspect &&
         A.BorderWidth == B.BorderWidth && ARGBEqual(A.BorderColor, B.BorderColor, false) &&
         A.CropRect.Left == B.CropRect.Left && A.CropRect.Top == B.CropRect.Top &&
         A.CropRect.Right == B.CropRect.Right && A.CropRect.Bottom == B.CropRect.Bottom && A.Aspect == B.Aspect &&
         A.AspectSize == B.AspectSize && A.AspectOffset.X == B.AspectOffset.X && A.AspectOffset.Y == B.AspectOffset.Y;
}

bool FitFrameRect(TFloatRect& R, const TFloatRect& Area) {
  if (std::abs(R.Right - R.Left) < 0.001f) {
    // The pixel is added to the right if there is room, else to the left. In an area ending at
    // 100, a zero-width rectangle at 99.5 becomes 98.5..99.5.
    if (Area.Right - R.Right >= 1.01f) R.Right = R.Left + 1;
    else R.Left = R.Right - 1;
  }
  if (std::abs(R.Bottom - R.Top) < 0.001f) {
    if (Area.Bottom - R.Bottom >= 1.01f) R.Bottom = R.Top + 1;
    else R.Top = R.Bottom - 1;
  }
  // The negated comparisons also reject edges that are not numbers, which a plain <= test would
  // let through.
  if (!(R.Right > R.Left) || !(R.Bottom > R.Top)) return false;
  return IntersectFloatRect(R, R, Area);
}

namespace framerect_impl {
// V clamped to Lo .. Hi; a value that is not a number counts as 0.
float FrameClamp(float V, float Lo, float Hi) { return std::isnan(V) ? 0 : std::clamp(V, Lo, Hi); }
}  // namespace framerect_impl

void CalcImageFrameRect(TFloatRect& R, const TBorderParams& P, const TPoint& Size, float PixelAspect,
                        float& BorderWidth) {
  const float W = static_cast<float>(Size.X);
  const float H = static_cast<float>(Size.Y);
  const TFloatRect Area{0, 0, W, H};
  BorderWidth = 0;
  // An empty picture returns before the divisions by H below.
  if (!(W > 0) || !(H > 0)) {
    R = Area;
    return;
  }
  const float X = PixelAspect > 0.001f ? PixelAspect : 1.0f;
  // A is the width in square-pixel units; horizontal values stay in these units until the division
  // by X at the end.
  const float A = W * X;
  TFloatRect Box{0, 0, A, H};
  float C = A;
  float D = H;
  if (P.EnableAspect) {
    const float Q = P.Aspect > 0.001f ? P.Aspect : A / H;
    // An area wider than Q keeps its full height and is narrowed, otherwise the width is kept. For
    // 1920 x 1080 square pixels and Q = 4/3, the box is 1440 wide, from 240 to 1680.
    if (A / H >= Q) Box = {(A - H * Q) / 2, 0, (A + H * Q) / 2, H};
    else Box = {0, (H - A / Q) / 2, A, (H + A / Q) / 2};
    const float S = P.AspectSize >= 0.001f && P.AspectSize <= 100 ? P.AspectSize : 100;
    const float CX = (Box.Left + Box.Right) / 2;
    const float CY = (Box.Top + Box.Bottom) / 2;
    C = (Box.Right - Box.Left) * S / 100;
    D = (Box.Bottom - Box.Top) * S / 100;
    const float OX = framerect_impl::FrameClamp(P.AspectOffset.X, -100, 100);
    const float OY = framerect_impl::FrameClamp(P.AspectOffset.Y, -100, 100);
    // An offset of 100 moves the box exactly to the edge. With A = 1920 and C = 720 the shift is
    // 600, so a centred box at 600..1320 lands on 1200..1920.
    const float DX = (A - C) / 2 * OX / 100;
    const float DY = (H - D) / 2 * OY / 100;
    Box = {CX - C / 2 + DX, CY - D / 2 + DY, CX + C / 2 + DX, CY + D / 2 + DY};
  }
  // Taken from the height before cropping, so crop margins do not change the border width.
  if (P.EnableBorder) BorderWidth = D * P.BorderWidth / 100;
  if (P.EnableCrop) {
    // Margins are percentages of the uncropped box: Left = 10 with C = 720 removes 72 units.
    Box.Left += P.CropRect.Left / 100 * C;
    Box.Top += P.CropRect.Top / 100 * D;
    Box.Right -= P.CropRect.Right / 100 * C;
    Box.Bottom -= P.CropRect.Bottom / 100 * D;
  }
  R = {Box.Left / X, Box.Top, Box.Right / X, Box.Bottom};
  if (!FitFrameRect(R, Area)) R = Area;
}
