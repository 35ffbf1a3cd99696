#pragma once
// The broom sweep's geometry: a straight edge with a soft band turns about a pivot just
// outside the area (the middle of a side or a corner) and leaves the area behind it. Sweep
// sends the whole circle round the pivot as a fan of alpha triangles (255 ahead of the edge,
// 0 behind it). Angles point from the pivot in the direction (sin a, -cos a): 0 is up and
// angles grow clockwise.
#include <cstdint>

#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "scene/transitions/MeshSeparator.h"

// The area as the broom takes it.
struct TBroomArea {
  float Top;
  float Height;
  float Left;
  float Width;
};

// The geometry shared by the eight pivot placements.
class TBroom : public TRefObject {
 public:
  using TSink = TMethod<void(const TPointInfo&, const TPointInfo&, const TPointInfo&)>;

  // Sets CurrentAngle and sends the fan of triangles to the sink.
  void Sweep(float Angle);
  void GetAngles(float& AStartAngle, float& AEndAngle) const;

  float Top = 0, Height = 0, Left = 0, Width = 0;
  float CenterX = 0, CenterY = 0;  // the pivot
  float SoftAngle = 0;             // angular width of the soft band
  float CurrentAngle = 0;
  float StartAngle = 0;            // the table's start minus SoftAngle
  float EndAngle = 0;
  float Offset = 0;                // distance of the pivot outside the area
  // Angles below pi count as a + 2pi for the alpha (the band passes through "up").
  bool WrapLowAngles = false;
  TSink Sink;

 protected:
  TBroom(const TBroomArea& Area, float AOffset);
  // Pivot, distance for the soft band, start angle with the band, end angle.
  void Place(float PX, float PY, double D, double StartWithBand, double End, float EdgeWidth);
};

// The pivot above the middle of the top side; the edge sweeps down.
class TBroomUp : public TBroom {
 public:
  TBroomUp(const TBroomArea& Area, float AOffset, float EdgeWidth);
};
class TBroomRight : public TBroom {
 public:
  TBroomRight(const TBroomArea& Area, float AOffset, float EdgeWidth);
};
class TBroomDown : public TBroom {
 public:
  TBroomDown(const TBroomArea& Area, float AOffset, float EdgeWidth);
};
class TBroomLeft : public TBroom {
 public:
  TBroomLeft(const TBroomArea& Area, float AOffset, float EdgeWidth);
};
class TBroomUpRight : public TBroom {
 public:
  TBroomUpRight(const TBroomArea& Area, float AOffset, float EdgeWidth);
};
class TBroomDownRight : public TBroom {
 public:
  TBroomDownRight(const TBroomArea& Area, float AOffset, float EdgeWidth);
};
class TBroomDownLeft : public TBroom {
 public:
  TBroomDownLeft(const TBroomArea& Area, float AOffset, float EdgeWidth);
};
class TBroomUpLeft : public TBroom {
 public:
  TBroomUpLeft(const TBroomArea& Area, float AOffset, float EdgeWidth);
};

// The broom of direction 1..8 (up, right, down, left, up-right, down-right, down-left,
// up-left); nil for any other direction.
TRef<TBroom> MakeBroom(int32_t Direction, const TBroomArea& Area, float Offset, float EdgeWidth);

// The angle step of the fan: 2pi / 1000 as a Single.
inline constexpr float BroomStep = 0.0062831854f;
