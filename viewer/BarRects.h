#pragma once
// Rectangle arithmetic of the navigation bars (right and bottom exclusive).
#include <algorithm>
#include <cstdint>

#include "foundation/Rect.h"

inline bool BarRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
inline TRect BarRectIntersect(const TRect& A, const TRect& B) {
  return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom)};
}
// The smallest rectangle holding both; an empty side counts as absent.
inline TRect BarRectUnion(const TRect& A, const TRect& B) {
  if (BarRectEmpty(A)) return B;
  if (BarRectEmpty(B)) return A;
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}
inline bool BarRectsMeet(const TRect& A, const TRect& B) { return !BarRectEmpty(BarRectIntersect(A, B)); }
inline bool BarRectHolds(const TRect& R, int32_t X, int32_t Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}
