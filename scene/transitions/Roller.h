#pragma once
// The page roll's geometry: a sheet (the slide area) rolled onto a cylinder whose axis lies
// across the roll direction, straight along an axis or along a diagonal. SetPosition cuts the
// sheet into strips across the roll (wide where it lies flat, fine in the curl, cut at the
// silhouette) and sends their triangles to the sink with a shade per vertex; the point map
// places a sheet point on the rolled sheet in 3D.
#include <cstdint>

#include "foundation/Method.h"
#include "foundation/RefObject.h"
#include "scene/transitions/MeshSeparator.h"
#include "scene/transitions/TriController.h"

// The smaller solution in (0, 2pi) of a(1 - cos t) + b cos t + c sin t = 0; pi/2 when there
// is none.
float RollHorizon(float A, float B, float C);

class TRoller3 : public TRefObject {
 public:
  // V0, V1, V2 are sheet points (X, Y, shade); BackFacing for strips past the silhouette.
  using TSink = TMethod<void(const TPointInfo&, const TPointInfo&, const TPointInfo&, bool BackFacing)>;
  using TMap = void (TRoller3::*)(T3DPointInfo& Out, const TPointInfo& P) const;

  // Type 1..4 rolls right, left, up, down; 5..8 diagonally (right-down, right-up,
  // left-down, left-up). Any other type is an assertion failure.
  TRoller3(float Left, float Top, float Right, float Bottom, int32_t Type, bool APerspective, float ADepthFactor);

  // Sets Radius and FineStep.
  void SetRadius(float R);
  // The positions at which the sheet is wholly rolled up (Start) and lies flat (End).
  void GetRange(float& AStart, float& AEnd) const;
  // Stores P and sends the strips of that position to the sink.
  void SetPosition(float P);
  // Visits every (column, row) of an NX x NY grid, starting from the corner the roll starts
  // at.
  template <class TVisit>
  void ForEachCell(TVisit&& Visit, int32_t NX, int32_t NY) const;
  // Places the sheet point P on the rolled sheet.
  void Map(T3DPointInfo& Out, const TPointInfo& P) const { (this->*FMap)(Out, P); }

  float DirX = 0, DirY = 0;
  float Position = 0;
  float StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  float Width = 0, Height = 0;
  float DiagCenter = 0, DiagHalfHeight = 0, DiagPosition = 0;
  float AxisSign = 0;
  float Radius = 1;
  bool Perspective;
  float DepthFactor;
  float MaxAngle = 3.14159274f;
  float ShadeFlat = 255;
  float ShadeEdge = 50;
  int32_t FineStep = 3;
  // The silhouette of the last SetPosition: strips before it face the viewer.
  float Silhouette = 0;
  TSink Sink;

 private:
  void StraightStrips();
  void DiagonalStrips();
  float ShadeAt(float Theta) const;
  void StraightPair(float C, TPointInfo& A, TPointInfo& B) const;
  void DiagonalPair(float C, TPointInfo& A, TPointInfo& B) const;
  // The distance along the roll after wrapping distance D round the cylinder.
  float Wrapped(float D, float E) const;
  float LimitAngle(float E) const;
  void MapStraightFlat(T3DPointInfo& Out, const TPointInfo& P) const;
  void MapDiagonalFlat(T3DPointInfo& Out, const TPointInfo& P) const;
  void MapStraightPerspective(T3DPointInfo& Out, const TPointInfo& P) const;
  void MapDiagonalPerspective(T3DPointInfo& Out, const TPointInfo& P) const;
  // The point of diagonal coordinate U at offset B across the roll.
  void DiagonalPoint(float U, float B, float& X, float& Y) const;
  void Emit(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2, bool BackFacing);
  // Turns (coordinate, depth) further round the cylinder while the roll has not reached the
  // start edge E0 (B before it); Sign converts distances to coordinates.
  void TurnBeforeStart(float E0, float B, float Sign, float& Coord, float& Depth) const;

  TMap FMap;
};

template <class TVisit>
void TRoller3::ForEachCell(TVisit&& Visit, int32_t NX, int32_t NY) const {
  for (int32_t I = 0; I < NX; ++I) {
    const int32_t Col = DirX >= 0 ? I : NX - 1 - I;
    for (int32_t J = 0; J < NY; ++J) Visit(Col, DirY >= 0 ? J : NY - 1 - J);
  }
}
