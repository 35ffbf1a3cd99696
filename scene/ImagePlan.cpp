#include "scene/ImagePlan.h"

#include <algorithm>
#include <cmath>

namespace {

// The quad of a texture whose pixel covers ScaleX x ScaleY of the image's: the crop and the
// anchor divided by the scale, the axes multiplied by it; Whole is the part drawn without crop.
TImageQuadPlan ScaledPlan(const TDrawImageParams& P, const TFloatRect& Whole, const TFloatPoint& Anchor,
                          const T3DPoint& AxisX, const T3DPoint& AxisY, double ScaleX, double ScaleY) {
  TImageQuadPlan Q{};
  if (IsEmptyFloatRect(P.Crop)) {
    Q.Src = Whole;
  } else {
    Q.Src = {static_cast<float>(P.Crop.Left / ScaleX), static_cast<float>(P.Crop.Top / ScaleY),
             static_cast<float>(P.Crop.Right / ScaleX), static_cast<float>(P.Crop.Bottom / ScaleY)};
  }
  Q.Anchor = {static_cast<float>(Anchor.X / ScaleX), static_cast<float>(Anchor.Y / ScaleY)};
  Q.AxisX = Vector3DScale(AxisX, static_cast<float>(ScaleX));
  Q.AxisY = Vector3DScale(AxisY, static_cast<float>(ScaleY));
  return Q;
}

}  // namespace

TImageQuadPlan AttachedTexturePlan(const TDrawImageParams& P, const TPoint& ImageSize, const TFloatPoint& Anchor,
                                   const T3DPoint& AxisX, const T3DPoint& AxisY, double ScaleX, double ScaleY) {
  return ScaledPlan(P, {0, 0, static_cast<float>(ImageSize.X), static_cast<float>(ImageSize.Y)}, Anchor, AxisX,
                    AxisY, ScaleX, ScaleY);
}

TImageQuadPlan LevelTilesPlan(const TDrawImageParams& P, const TRect& LevelRect, const TFloatPoint& Anchor,
                              const T3DPoint& AxisX, const T3DPoint& AxisY) {
  const double F = std::ldexp(1.0, std::max(P.Level, 0));
  return ScaledPlan(P,
                    {static_cast<float>(LevelRect.Left), static_cast<float>(LevelRect.Top),
                     static_cast<float>(LevelRect.Right), static_cast<float>(LevelRect.Bottom)},
                    Anchor, AxisX, AxisY, F, F);
}

namespace {
// Opacity percent times 2.55, rounded to a Single (full opacity comes out as exactly 255),
// limited to -1 ... 256; NaN gives 0.
double ImagePlanAlphaProduct(float Opacity) {
  if (!(Opacity > 0)) return 0;
  return std::min(static_cast<double>(static_cast<float>(std::min(Opacity, 1000.0f) * 2.55)), 256.0);
}
}  // namespace

uint8_t ImageAlphaOf(float Opacity) {
  return static_cast<uint8_t>(std::min(std::trunc(ImagePlanAlphaProduct(Opacity)), 255.0));
}

int32_t ImageTilesOpacityOf(float Opacity) { return std::min(RoundToInt32(ImagePlanAlphaProduct(Opacity)), 255); }

const char* ImageShaderName(const TDrawImageParams& P, bool Premultiplied) {
  if (P.Grade.Kind == 1) return Premultiplied ? "color_grade_prem" : "color_grading";
  if (P.Grade.Kind != 0) return Premultiplied ? "color_grade_linear_prem" : "color_grade_linear";
  if (Premultiplied) return "premul4";
  if (P.Mode == 2) return "heightmap";
  return nullptr;
}
