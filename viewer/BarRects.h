#pragma once
// Hit testing of the navigation bars: whether a point lies in a rectangle (right and bottom
// exclusive). The rest of the rectangle arithmetic is appframe/DrawRect.h.
#include <cstdint>

#include "foundation/Rect.h"

inline bool BarRectHolds(const TRect& R, int32_t X, int32_t Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}
