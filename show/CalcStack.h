#pragma once
// TCalcStack: the evaluation stack of compiled expressions. The top value is kept apart from
// the values below it, so most commands touch one double only.
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"

using TCalcFloatArray = std::vector<double>;

class TCalcStack {
 public:
  void Push(double Value);
  // The top; the stack shrinks by one (an empty stack keeps its last Top).
  double Pop();
  // (value below the top, top) in single precision; both leave the stack. Needs two values.
  TFloatPoint PopPoint();

  // The values below the top, oldest first; its length is the capacity (8, then doubling).
  TCalcFloatArray Values;
  // Values on the stack, the top included.
  int32_t Count = 0;
  // The top value, meaningful while Count >= 1.
  double Top = 0.0;
};
