// One coordinate of a cubic Bezier curve with single-precision control values.
#include <gtest/gtest.h>

#include "imaging/CubicBezier.h"

TEST(CubicBezierSingle, EndsMiddleAndDoublePrecision) {
  EXPECT_EQ(CubicBezierSingle(2, 5, 7, 11, 0.0), 2.0);
  EXPECT_EQ(CubicBezierSingle(2, 5, 7, 11, 1.0), 11.0);
  // At the middle: (A + 3B + 3C + D) / 8.
  EXPECT_DOUBLE_EQ(CubicBezierSingle(0, 0.42f, 0.58f, 1, 0.5), (3.0 * 0.42f + 3.0 * 0.58f + 1.0) / 8);
  // Control points on a line give the line's uniform parameterisation.
  for (double T : {0.1, 0.25, 0.7}) EXPECT_NEAR(CubicBezierSingle(0, 1.0f / 3, 2.0f / 3, 1, T), T, 1e-7);
  // The sum is formed in double: a step far below single precision survives.
  EXPECT_NE(CubicBezierSingle(0, 1, 1, 1, 1e-9), 0.0);
  EXPECT_NEAR(CubicBezierSingle(0, 1, 1, 1, 1e-9), 3e-9, 1e-17);
}
