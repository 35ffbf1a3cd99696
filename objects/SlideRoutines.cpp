/*
 * Stateless arithmetic for slide objects: fitting sizes, chaining and applying matrices to row
 * vectors, and merging load states.
 */
#include "objects/SlideRoutines.h"

#include <algorithm>

double FitScale(TFloatPoint Area, TFloatPoint Size) {
  if (Size.X == 0 || Size.Y == 0) return 0.0;
  return std::min(static_cast<double>(Area.X) / Size.X, static_cast<double>(Area.Y) / Size.Y);
}

// With row vectors, A acts first and B second, so swapping them changes the result.
TMatrix3 MulMatrix3(const TMatrix3& A, const TMatrix3& B) {
  TMatrix3 R{};
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      R[I * 3 + J] = A[I * 3] * B[J] + A[I * 3 + 1] * B[3 + J] + A[I * 3 + 2] * B[6 + J];
  return R;
}

T3DPoint TransformVector3(const T3DPoint& V, const TMatrix3& M) {
  return {V.X * M[0] + V.Y * M[3] + V.Z * M[6], V.X * M[1] + V.Y * M[4] + V.Z * M[7],
          V.X * M[2] + V.Y * M[5] + V.Z * M[8]};
}

// Equals the smaller state, so several can be folded in any order.
int32_t CombineLoadStates(int32_t A, int32_t B) {
  if (A == lsNotLoaded || B == lsNotLoaded) return lsNotLoaded;
  if (A == lsComplete && B == lsComplete) return lsComplete;
  return lsPartial;
}
