/*
 * Computes fitted sizes and derives view records, returning new values and leaving the arguments
 * as they are. The two size functions compare the aspect ratios of A and B to find the limiting
 * axis, then scale the other side from it. The view functions either copy a record and replace its
 * placement fields or build one from zero.
 */
#include "scene/DrawerViews.h"

#include <algorithm>

TPoint ScaleSizeToFit(const TPoint& A, const TPoint& B) {
  if (A.X <= 0 || A.Y <= 0) return {0, 0};
  const double AW = A.X, AH = A.Y, BW = B.X, BH = B.Y;
  // For A 1920 x 1080 and B 1280 x 1024, 1.25 is below 1.78, so the width limits and the result is
  // 1280 x 720. The division is in doubles: B of (100, 0) gives infinity and ends as (0, 0).
  if (BW / BH >= AW / AH) return {RoundToInt32(AW * BH / AH), B.Y};
  return {B.X, RoundToInt32(AH * BW / AW)};
}

TPoint FitSizeNoEnlarge(const TPoint& A, const TPoint& B) {
  if (A.X <= 0 || A.Y <= 0) return {0, 0};
  const double AW = A.X, AH = A.Y, BW = B.X, BH = B.Y;
  if (BW / BH >= AW / AH) {
    // Capping the limiting side at A's own is what prevents enlarging: 400 x 300 into 800 x 600
    // stays 400 x 300.
    const int32_t H = std::min(A.Y, B.Y);
    return {RoundToInt32(AW * H / AH), H};
  }
  const int32_t W = std::min(A.X, B.X);
  return {W, RoundToInt32(AH * W / AW)};
}

T3DViewInfo LocalViewInfo(const T3DViewInfo& Src) {
  T3DViewInfo Dst = Src;
  // A viewport of (100, 50, 740, 530) with origin (420, 290) becomes (0, 0, 640, 480) with origin
  // (320, 240).
  Dst.Viewport = {0, 0, Src.Viewport.Right - Src.Viewport.Left, Src.Viewport.Bottom - Src.Viewport.Top};
  Dst.Origin = {Src.Origin.X - static_cast<float>(Src.Viewport.Left),
                Src.Origin.Y - static_cast<float>(Src.Viewport.Top)};
  return Dst;
}

T3DViewInfo AreaViewInfo(const T3DViewInfo& Src, const TRect& R) {
  T3DViewInfo Dst = Src;
  const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
  const TRect& Vp = Src.Viewport;
  Dst.Viewport = {0, 0, W, H};
  const float L = static_cast<float>(R.Left), T = static_cast<float>(R.Top);
  // Both edges move by the same amount, so the area's width, and with it ViewScale, is unchanged.
  Dst.Area = {Src.Area.Left - L, Src.Area.Top - T, Src.Area.Right - L, Src.Area.Bottom - T};
  // The point that stays put in depth sits as far from the new viewport's centre as from the
  // old one's.
  Dst.Origin = {static_cast<float>(Src.Origin.X - Vp.Left - (Vp.Right - Vp.Left) * 0.5 + W * 0.5),
                static_cast<float>(Src.Origin.Y - Vp.Top - (Vp.Bottom - Vp.Top) * 0.5 + H * 0.5)};
  return Dst;
}

T3DViewInfo RectView(const T3DViewInfo& Src, const TRect& R) {
  T3DViewInfo Dst = Src;
  const TRect& Vp = Src.Viewport;
  // Area and Size get the same extent, which makes ViewScale 1; the viewport stays Src's.
  Dst.Area = {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
              static_cast<float>(R.Bottom)};
  Dst.Size = {static_cast<float>(R.Right - R.Left), static_cast<float>(R.Bottom - R.Top)};
  // The origin is the viewport's centre minus R's: a viewport 0 to 800 and R 0 to 200 give 400 -
  // 100 = 300.
  Dst.Origin = {static_cast<float>(Vp.Left + (Vp.Right - Vp.Left) * 0.5 - (R.Left + R.Right) * 0.5),
                static_cast<float>(Vp.Top + (Vp.Bottom - Vp.Top) * 0.5 - (R.Top + R.Bottom) * 0.5)};
  return Dst;
}

T3DViewInfo View2D(const TRect& ScreenRect, const TFloatPoint& O) {
  const int32_t W = ScreenRect.Right - ScreenRect.Left, H = ScreenRect.Bottom - ScreenRect.Top;
  // Only the viewport is rounded; Origin keeps the fraction of O.
  const int32_t X = RoundToInt32(O.X), Y = RoundToInt32(O.Y);
  T3DViewInfo V{};
  V.Viewport = {X, Y, X + W, Y + H};
  V.Area = {0, 0, static_cast<float>(W), static_cast<float>(H)};
  V.Size = {static_cast<float>(W), static_cast<float>(H)};
  V.Origin = O;
  return V;
}

T3DViewInfo ViewFromRect(const TFloatRect& R, const TFloatPoint& O) {
  const float W = R.Right - R.Left, H = R.Bottom - R.Top;
  const int32_t X = RoundToInt32(static_cast<double>(R.Left) + O.X), Y = RoundToInt32(static_cast<double>(R.Top) + O.Y);
  T3DViewInfo V{};
  // The size is rounded apart from the corner, so the pixel width does not change with the
  // position.
  V.Viewport = {X, Y, X + RoundToInt32(W), Y + RoundToInt32(H)};
  V.Area = {0, 0, W, H};
  V.Size = {W, H};
  V.Origin = O;
  return V;
}

double ViewScale(const T3DViewInfo& V) {
  // The negated test also catches a NaN width, which a plain comparison with 0 would let through.
  if (!(V.Size.X > 0)) return 1.0;
  return static_cast<double>(V.Area.Right - V.Area.Left) / V.Size.X;
}
