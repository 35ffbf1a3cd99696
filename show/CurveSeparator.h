#pragma once
// Curves made straight: TCurveSeparator splits a parametric curve into pieces that are flat
// within a tolerance and answers y for x from them; TCubicBezier is the curve of the timing
// functions. The recursive halving stops at MaxSeparateDepth, so a curve gives at most 65,536
// pieces however wild its control points.
#include <atomic>
#include <climits>
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// One straight piece of a linearised curve: y = (x - X0) * Slope + Y0 for x in X0 .. X1.
// Pieces belong to their curve alone, so they are plain values in its array.
struct TKusochek {
  double X0 = 0.0;
  double X1 = 0.0;
  double Slope = 0.0;
  double Y0 = 0.0;
};

// Levels of halving after which an interval counts as flat.
constexpr int MaxSeparateDepth = 16;
// The flatness tolerance (a squared distance) of the timing curves.
constexpr double CurveTolerance = 1e-6;

// A parametric curve and the straight pieces made from it.
class TCurveSeparator : public TRefObject {
 public:
  void Dispose() override;
  // The curve's point at parameter T, in single precision.
  virtual TFloatPoint PointAt(double T) const = 0;

  // Replaces the pieces with those of Separate(A, B, Tolerance). With MaxPieces it stops once
  // the curve needs more pieces than that and answers false (the pieces made so far stay).
  bool Linearize(double A, double B, double Tolerance, int32_t MaxPieces = INT32_MAX);
  // Appends the pieces of [A, B]: one when it is flat, else those of its halves.
  void Separate(double A, double B, double Tolerance);
  // y at x, following the half that holds x down to a flat interval.
  double SolveY(double A, double B, double X, double Tolerance) const;
  // The piece for x, starting from the one used last. Needs pieces.
  const TKusochek* FindPiece(double X);
  // y at x from the pieces (x beyond an end uses the end piece's line); x when there are none.
  double EvaluatePieces(double X);

  int32_t PieceCount() const { return static_cast<int32_t>(FPieces.size()); }
  const TKusochek& Piece(int32_t I) const { return FPieces[static_cast<size_t>(I)]; }
  bool HasPieces() const { return FHasList; }
  // Index of the piece used last. Only a hint, so threads sharing the curve may race on it.
  std::atomic<int32_t> Cursor{0};

 private:
  bool SeparateLevel(double A, double B, double Tolerance, int Depth, int32_t MaxPieces);
  std::vector<TKusochek> FPieces;
  bool FHasList = false;
};

// The control points of a cubic Bezier curve and its point at a parameter (no object needed).
struct TBezierPoints {
  TFloatPoint P0, P1, P2, P3;
  TFloatPoint At(double T) const;
};

// y at x on a flat-enough interval of the curve (the search of TCurveSeparator.SolveY).
double SolveBezierY(const TBezierPoints& Curve, double A, double B, double X, double Tolerance);

// A cubic Bezier curve from P0 through the control points P1, P2 to P3.
class TCubicBezier : public TCurveSeparator {
 public:
  TFloatPoint PointAt(double T) const override { return Points.At(T); }
  TBezierPoints Points{};
};
