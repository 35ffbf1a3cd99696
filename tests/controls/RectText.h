#pragma once
// Rectangles and points as text, so that a test compares them with EXPECT_EQ and a failure
// shows both sides.
#include <string>

#include "foundation/Rect.h"

inline std::string RectText(const TRect& R) {
  return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " + std::to_string(R.Right) + ", " +
         std::to_string(R.Bottom) + ")";
}

inline std::string PointText(const TPoint& P) { return "(" + std::to_string(P.X) + ", " + std::to_string(P.Y) + ")"; }
