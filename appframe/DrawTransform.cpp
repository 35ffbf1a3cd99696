#include "appframe/DrawTransform.h"

#include <algorithm>
#include <cmath>

void DrawTransformInit(TDrawTransform& T) {
  T.OffsetX = 0;
  T.OffsetY = 0;
  T.AxisX = {1, 0};
  T.AxisY = {0, 1};
  T.Kind = dtkTranslate;
  T.Attached = nullptr;
  T.Opacity = 1.0f;
}

void DrawTransformDone(TDrawTransform& T) { FreeAndNil(T.Attached); }

void DrawTransformOffset(TDrawTransform& T, float Dx, float Dy) {
  T.OffsetX += Dx;
  T.OffsetY += Dy;
}

void DrawTransformSetAxes(TDrawTransform& T, TFloatPoint AxisX, TFloatPoint AxisY) {
  T.AxisX = AxisX;
  T.AxisY = AxisY;
  constexpr double Eps = 1e-6;
  if (std::fabs(static_cast<double>(AxisX.Y)) < Eps && std::fabs(static_cast<double>(AxisY.X)) < Eps)
    T.Kind = std::fabs(static_cast<double>(AxisX.X) - 1.0) < Eps && std::fabs(static_cast<double>(AxisY.Y) - 1.0) < Eps
                 ? dtkTranslate
                 : dtkScale;
  else
    T.Kind = dtkGeneral;
}

void DrawTransformReset(TDrawTransform& T) {
  T.AxisX = {1, 0};
  T.AxisY = {0, 1};
  T.Kind = dtkTranslate;
}

void DrawTransformAttach(TDrawTransform& T, TRefObject* Object) {
  if (T.Attached == Object) {
    if (Object) Object->Free();  // the caller's reference; the transform holds one already
    return;
  }
  TRefObject* Old = T.Attached;
  T.Attached = Object;
  if (Old) Old->Free();
}

namespace {
namespace drawtransform_impl {

// Bounds are held within +-2^30, so a width or height taken from them still fits in int32.
constexpr double TransformReach = 1073741824.0;

// Whole-pixel edges of finite coordinates, held within the reach (a far edge stays far).
int32_t TransformFloor(double V) { return static_cast<int32_t>(std::floor(std::clamp(V, -TransformReach, TransformReach))); }
int32_t TransformCeil(double V) { return static_cast<int32_t>(std::ceil(std::clamp(V, -TransformReach, TransformReach))); }

bool TransformFinite(const TDrawTransform& T) {
  return std::isfinite(T.OffsetX) && std::isfinite(T.OffsetY) && std::isfinite(T.AxisX.X) &&
         std::isfinite(T.AxisX.Y) && std::isfinite(T.AxisY.X) && std::isfinite(T.AxisY.Y);
}

// One axis of a scale: the image extent Size times Scale, from Origin (in double: finite
// floats never overflow there).
void ScaledSpan(double Origin, double Scale, int32_t Size, int32_t& Low, int32_t& High) {
  const double Far = static_cast<double>(Size) * Scale + Origin;
  if (Scale > 0) {
    Low = TransformFloor(Origin);
    High = TransformCeil(Far);
  } else {
    Low = TransformFloor(Far);
    High = TransformCeil(Origin);
  }
}

}  // namespace drawtransform_impl
}  // namespace

TRect DrawTransformBounds(const TDrawTransform& T, int32_t Width, int32_t Height) {
  using namespace drawtransform_impl;
  // A transform that is not a number anywhere maps the image nowhere.
  if (!TransformFinite(T)) return {0, 0, 0, 0};
  const double W = Width, H = Height;
  switch (T.Kind) {
    case dtkTranslate:
      return {TransformFloor(T.OffsetX), TransformFloor(T.OffsetY), TransformCeil(W + T.OffsetX),
              TransformCeil(H + T.OffsetY)};
    case dtkScale: {
      TRect R;
      ScaledSpan(T.OffsetX, T.AxisX.X, Width, R.Left, R.Right);
      ScaledSpan(T.OffsetY, T.AxisY.Y, Height, R.Top, R.Bottom);
      return R;
    }
    default: {
      TRect R{TransformFloor(T.OffsetX), TransformFloor(T.OffsetY), TransformCeil(T.OffsetX),
              TransformCeil(T.OffsetY)};
      const double Ox = T.OffsetX, Oy = T.OffsetY;
      const double Xs[3] = {Ox + W * T.AxisX.X, Ox + H * T.AxisY.X, Ox + W * T.AxisX.X + H * T.AxisY.X};
      const double Ys[3] = {Oy + W * T.AxisX.Y, Oy + H * T.AxisY.Y, Oy + W * T.AxisX.Y + H * T.AxisY.Y};
      for (int I = 0; I < 3; ++I) {
        R.Left = std::min(R.Left, TransformFloor(Xs[I]));
        R.Top = std::min(R.Top, TransformFloor(Ys[I]));
        R.Right = std::max(R.Right, TransformCeil(Xs[I]));
        R.Bottom = std::max(R.Bottom, TransformCeil(Ys[I]));
      }
      return R;
    }
  }
}
