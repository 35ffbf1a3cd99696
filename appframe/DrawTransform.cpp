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

int32_t TransformFloor(double V) { return static_cast<int32_t>(std::floor(V)); }
int32_t TransformCeil(double V) { return static_cast<int32_t>(std::ceil(V)); }

// One axis of a scale: the image extent Size times Scale, from Origin.
void ScaledSpan(float Origin, float Scale, int32_t Size, int32_t& Low, int32_t& High) {
  const float Far = static_cast<float>(Size) * Scale + Origin;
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
  const float W = static_cast<float>(Width), H = static_cast<float>(Height);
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
      const float Xs[3] = {T.OffsetX + W * T.AxisX.X, T.OffsetX + H * T.AxisY.X,
                           T.OffsetX + W * T.AxisX.X + H * T.AxisY.X};
      const float Ys[3] = {T.OffsetY + W * T.AxisX.Y, T.OffsetY + H * T.AxisY.Y,
                           T.OffsetY + W * T.AxisX.Y + H * T.AxisY.Y};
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
