#pragma once
// The clock-hand sweep's geometry: a wedge opens clockwise from twelve o'clock around a
// centre point; its fixed start edge and the moving hand are soft bands of the same width.
// Sweep sends the whole area as alpha triangles (255 not revealed, 0 revealed). Angles point
// from the centre in the direction (sin a, -cos a): 0 is up, angles grow clockwise.
#include "foundation/Method.h"
#include "foundation/RefObject.h"
#include "scene/transitions/MeshSeparator.h"

// The area as the arrow takes it.
struct TArrowArea {
  float Top;
  float Height;
  float Left;
  float Width;
};

class TArrow : public TRefObject {
 public:
  using TSink = TMethod<void(const TPointInfo&, const TPointInfo&, const TPointInfo&)>;

  // A zero edge width becomes 0.001 pixel.
  TArrow(const TArrowArea& Area, float ACenterX, float ACenterY, float EdgeWidth);

  // Below 1e-6 nothing is drawn, pi is drawn as 3.1415915 and 2pi as the whole area
  // revealed.
  void Sweep(float Angle);
  // Sets P.Alpha from the two ramps (the start band's and the hand band's) and returns it.
  float PointAlpha(TPointInfo& P) const;

  float Top, Height, Left, Width;
  float CenterX, CenterY;
  float SoftWidth;  // width of both bands
  float CurrentAngle = 0;
  float HandSlope = 0;  // tan CurrentAngle
  // Where the hand band's two edges cross the area's bottom line.
  float EdgeRightX = 0;
  float EdgeLeftX = 0;
  TSink Sink;

 private:
  void Emit(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2);
  void EmitQuadRows(const TPointInfo& Outer0, const TPointInfo& Outer1, const TPointInfo& Inner1, const TPointInfo& Inner0);
};
