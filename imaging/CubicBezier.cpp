/*
 * Evaluates the polynomial directly; T is not limited to 0..1.
 */
#include "imaging/CubicBezier.h"

double CubicBezierSingle(float A, float B, float C, float D, double T) {
  const double U = 1.0 - T;
  return U * U * U * A + 3.0 * T * U * U * B + 3.0 * T * T * U * C + T * T * T * D;
}
