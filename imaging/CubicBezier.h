#pragma once
// One coordinate of a cubic Bezier curve, for curves whose control values are singles.
#include <cstdint>

// (1 - T)^3 A + 3T(1 - T)^2 B + 3T^2(1 - T) C + T^3 D, computed in double precision.
double CubicBezierSingle(float A, float B, float C, float D, double T);
