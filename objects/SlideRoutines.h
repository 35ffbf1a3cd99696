#pragma once
// Small routines the slide objects share: the fit scale of a size in an area, 3 x 3 matrices
// stored row by row, and the combination of load states.
#include <array>
#include <cstdint>

#include "foundation/FloatTypes.h"

// A 3 x 3 single-precision matrix, row after row.
using TMatrix3 = std::array<float, 9>;

// The unit matrix.
constexpr TMatrix3 IdentityMatrix3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The uniform scale that fits Size into Area: min(Area.X / Size.X, Area.Y / Size.Y); 0 when
// either component of Size is 0.
double FitScale(TFloatPoint Area, TFloatPoint Size);
// A x B: row I of the result is row I of A times B.
TMatrix3 MulMatrix3(const TMatrix3& A, const TMatrix3& B);
// The row vector V times M.
T3DPoint TransformVector3(const T3DPoint& V, const TMatrix3& M);

// Load states: 0 not loaded, 1 partly loaded, 2 complete.
enum : int32_t { lsNotLoaded = 0, lsPartial = 1, lsComplete = 2 };
// 0 when either is 0, 2 when both are 2, else 1.
int32_t CombineLoadStates(int32_t A, int32_t B);
