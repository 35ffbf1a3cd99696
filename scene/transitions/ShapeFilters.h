#pragma once
// The soft-edged shape transitions: the incoming image shows inside a growing shape (circle,
// bands, diagonal band, diamond, rectangle) whose border fades out over EdgeWidth pixels.
// TCommonFilter holds what they share: the centre, the growth with progress, the eased ramp
// of the border and the mapping from Rect to OutRect.
#include <array>
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Method.h"
#include "scene/transitions/DrawFilter.h"
#include "scene/transitions/TriController.h"

// The base of the shape transitions.
class TCommonFilter : public TDrawFilter {
 public:
  // The centre as fractions of the rectangle's width and height.
  TCommonFilter(float ACenterX, float ACenterY);

  // The inherited Init, then Center and CalcMaxDistance.
  void Init(const TRect& ARect, float ADuration, float AEdgeWidth) override;
  // Draws the ramp at radius MaxDist x progress (from the outside with Reverse).
  void Draw(TEffController* Controller) override;

  // Sets MaxDist: the radius at which the area is covered, EdgeWidth included.
  virtual void CalcMaxDistance() = 0;
  // The triangles of one ring from R1 to R2 (measured from the shape's start) with alphas A1
  // and A2; Band numbers the rings, -1 for the solid core.
  virtual void DrawBand(float R1, float R2, float A1, float A2, int32_t Band) = 0;

  // The solid core inside Inner and the eased ramp from 255 at Inner to 0 at Outer, in at
  // most 14 rings (rings under 2 pixels merge with the next).
  void EmitBands(float Inner, float Outer);
  // Maps the vertices from Rect to OutRect and hands them to EmitTarget.
  void EmitTriangle(TTriangle V);
  // (Q0, Q1, Q3) and (Q1, Q2, Q3).
  void EmitQuad(const TPointInfo& Q0, const TPointInfo& Q1, const TPointInfo& Q2, const TPointInfo& Q3);
  // An axis-aligned rectangle with the alpha of each corner.
  void EmitRect(float X1, float Y1, float X2, float Y2, float A11, float A21, float A22, float A12);

  float CenterX;
  float CenterY;
  TFloatPoint Center{};  // pixels
  float MaxDist = 0;
  // The multi-tile's AddTriangle, set by Draw.
  TMethod<void(TTriangle)> EmitTarget;
};

// The ramp points: T[i] = i x 255 / 14 and E[i] = Ease(T[i]).
struct TShapeRamp {
  std::array<float, 15> T;
  std::array<float, 15> E;
};
const TShapeRamp& ShapeRamp();
// x^2 / 128 below 127.5, else 255 - (255 - x)^2 / 128.
float RampEase(float X);

// A circle from the centre; centred outside the rectangle it starts at the rectangle's edge.
class TCircleFilter : public TCommonFilter {
 public:
  TCircleFilter(float ACenterX, float ACenterY, bool AReverse);
  void CalcMaxDistance() override;
  void DrawBand(float R1, float R2, float A1, float A2, int32_t Band) override;

  float Offset = 0;       // distance from the centre to the rectangle
  float FarDist = 0;      // distance to the farthest corner
  int32_t Segments = 128; // triangles per ring
};

// Two full-height bands opening sideways from the vertical line through the centre.
class THLines : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;
  void CalcMaxDistance() override;
  void DrawBand(float R1, float R2, float A1, float A2, int32_t Band) override;
};

// Two full-width bands opening up and down from the horizontal line through the centre.
class TVLines : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;
  void CalcMaxDistance() override;
  void DrawBand(float R1, float R2, float A1, float A2, int32_t Band) override;
};

// A 45-degree band: from a corner line (Mode 0 rightwards, 2 leftwards) or both ways from
// the middle diagonal (Mode 1); Flip mirrors the slope.
class TDiagLines : public TCommonFilter {
 public:
  // Family 8: Mode 1, Reverse for variants 1 and 3. Family 10: Mode 0 for variants 1 and 3,
  // else 2. Variants above 2 flip.
  TDiagLines(int32_t Family, int32_t Variant);
  void CalcMaxDistance() override;
  void DrawBand(float R1, float R2, float A1, float A2, int32_t Band) override;

  uint8_t Mode = 0;
  bool Flip = false;
  float TopX = 0;
  float BottomX = 0;
};

// A diamond (L1 distance) from the centre.
class TRhombFilter : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;
  void CalcMaxDistance() override;
  void DrawBand(float R1, float R2, float A1, float A2, int32_t Band) override;

  float Offset = 0;
};

// A rectangle with the rectangle's aspect, the "radius" being its half-width.
class TSquareFilter : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;
  void CalcMaxDistance() override;
  void DrawBand(float R1, float R2, float A1, float A2, int32_t Band) override;

  double Ratio = 0;  // height / width once computed
  float Offset = 0;
};
