#pragma once
// Integer points and rectangles in pixels (Right and Bottom lie just outside the rectangle).
#include <cstdint>

struct TPoint {
  int32_t X;
  int32_t Y;
};

struct TRect {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
};
