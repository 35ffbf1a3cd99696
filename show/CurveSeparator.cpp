/*
 * Splits a parametric curve by repeated halving until the stretches are flat, and answers y for x
 * from them. Linearize and Separate store the stretches as pieces, which FindPiece and
 * EvaluatePieces then search from a shared cursor. SolveY and SolveBezierY store nothing and halve
 * towards one x on each call. Both ways share TestFlat and the depth limit. The searches rely on x
 * growing along the curve.
 */
#include "show/CurveSeparator.h"

#include "foundation/Assert.h"
#include "imaging/CubicBezier.h"

namespace {
namespace curveseparator {

// L and P are the interval's end points and F its middle point, kept so that callers need not
// evaluate the curve again.
struct TFlatTest {
  TFloatPoint L, P, F;
  bool Flat;
};

float ChordAt(float L, float P, double F) { return static_cast<float>(L + (P - L) * F); }

// Within the tolerance when the squared single-precision distance is at most Tolerance; a NaN
// distance counts as within.
bool Near(TFloatPoint Q, TFloatPoint L, TFloatPoint P, double F, double Tolerance) {
  const float Dx = Q.X - ChordAt(L.X, P.X, F);
  const float Dy = Q.Y - ChordAt(L.Y, P.Y, F);
  const float D = Dx * Dx + Dy * Dy;
  return !(D > Tolerance);
}

// The flatness test of [A, B]: its quarter points against the chord's.
template <class TPointFn>
TFlatTest TestFlat(const TPointFn& At, double A, double B, double Tolerance) {
  TFlatTest R;
  R.L = At(A);
  R.P = At(B);
  R.F = At((A + B) / 2);
  const TFloatPoint G = At(0.75 * A + 0.25 * B);
  const TFloatPoint H = At(0.25 * A + 0.75 * B);
  R.Flat = Near(R.F, R.L, R.P, 0.5, Tolerance) && Near(G, R.L, R.P, 0.25, Tolerance) &&
           Near(H, R.L, R.P, 0.75, Tolerance);
  return R;
}

template <class TPointFn>
double Solve(const TPointFn& At, double A, double B, double X, double Tolerance) {
  for (int Depth = 0;; ++Depth) {
    const TFlatTest T = TestFlat(At, A, B, Tolerance);
    if (T.Flat || Depth >= MaxSeparateDepth) {
      const float Dy = T.P.Y - T.L.Y;
      const float Dx = T.P.X - T.L.X;
      return T.L.Y + Dy * (X - T.L.X) / Dx;
    }
    const double M = (A + B) / 2;
    // Keeps the half that holds X, which is right only while x grows with the parameter.
    if (X > T.F.X)
      A = M;
    else
      B = M;
  }
}

}  // namespace curveseparator
}  // namespace

void TCurveSeparator::Dispose() {
  FPieces.clear();
  FHasList = false;
  TRefObject::Dispose();
}

// Resets the cursor along with the pieces, so the next search starts at the first new piece.
bool TCurveSeparator::Linearize(double A, double B, double Tolerance, int32_t MaxPieces) {
  FPieces.clear();
  FHasList = true;
  Cursor.store(0, std::memory_order_relaxed);
  return SeparateLevel(A, B, Tolerance, 0, MaxPieces);
}

// Does not clear earlier pieces, so intervals must be added in ascending order for FindPiece.
void TCurveSeparator::Separate(double A, double B, double Tolerance) {
  FHasList = true;
  SeparateLevel(A, B, Tolerance, 0, INT32_MAX);
}

bool TCurveSeparator::SeparateLevel(double A, double B, double Tolerance, int Depth, int32_t MaxPieces) {
  const auto At = [this](double T) { return PointAt(T); };
  const curveseparator::TFlatTest T = curveseparator::TestFlat(At, A, B, Tolerance);
  if (T.Flat || Depth >= MaxSeparateDepth) {
    // Tested before adding: with a limit of 4, a curve that needs 5 pieces keeps 4 and gives
    // false.
    if (FPieces.size() >= static_cast<size_t>(MaxPieces)) return false;
    TKusochek K;
    K.X0 = T.L.X;
    K.X1 = T.P.X;
    K.Slope = (T.P.Y - T.L.Y) / (T.P.X - T.L.X);  // in single precision
    K.Y0 = T.L.Y;
    FPieces.push_back(K);
    return true;
  }
  const double M = (A + B) / 2;
  // The left half goes first, which keeps the pieces in curve order; && skips the right half once
  // the limit is hit.
  return SeparateLevel(A, M, Tolerance, Depth + 1, MaxPieces) && SeparateLevel(M, B, Tolerance, Depth + 1, MaxPieces);
}

double TCurveSeparator::SolveY(double A, double B, double X, double Tolerance) const {
  return curveseparator::Solve([this](double T) { return PointAt(T); }, A, B, X, Tolerance);
}

const TKusochek* TCurveSeparator::FindPiece(double X) {
  VYK_ASSERT(FHasList && !FPieces.empty(), "TCurveSeparator.FindPiece: no pieces");
  const int32_t N = PieceCount();
  int32_t C = Cursor.load(std::memory_order_relaxed);
  // The hint may come from another thread or an earlier list, so it is clamped before use.
  if (C < 0) C = 0;
  if (C > N - 1) C = N - 1;
  // Walks right while x lies past the piece's end, otherwise left to the first piece that starts
  // at or before x. With bounds 0, 0.25, 0.5, 1 and the cursor at 0, x = 0.6 ends at piece 2. An x
  // outside the range stops at the first or last piece.
  if (X >= FPieces[static_cast<size_t>(C)].X0) {
    while (X > FPieces[static_cast<size_t>(C)].X1 && C < N - 1) ++C;
  } else {
    while (C > 0) {
      --C;
      if (X >= FPieces[static_cast<size_t>(C)].X0) break;
    }
  }
  Cursor.store(C, std::memory_order_relaxed);
  return &FPieces[static_cast<size_t>(C)];
}

double TCurveSeparator::EvaluatePieces(double X) {
  if (FPieces.empty()) return X;
  const TKusochek* K = FindPiece(X);
  return (X - K->X0) * K->Slope + K->Y0;
}

TFloatPoint TBezierPoints::At(double T) const {
  return {static_cast<float>(CubicBezierSingle(P0.X, P1.X, P2.X, P3.X, T)),
          static_cast<float>(CubicBezierSingle(P0.Y, P1.Y, P2.Y, P3.Y, T))};
}

double SolveBezierY(const TBezierPoints& Curve, double A, double B, double X, double Tolerance) {
  return curveseparator::Solve([&Curve](double T) { return Curve.At(T); }, A, B, X, Tolerance);
}
