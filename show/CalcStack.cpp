/*
 * Keeps the newest value in Top and the Count - 1 values below it in Values, so a push spills the
 * old top and a pop reloads the next one.
 */
#include "show/CalcStack.h"

#include <limits>

#include "foundation/Assert.h"

void TCalcStack::Push(double Value) {
  if (Count < 1) {
    Count = 1;
    Top = Value;
    return;
  }
  // Pushing 1, 2 and 3 leaves 1 and 2 in Values and 3 in Top.
  const size_t Slot = static_cast<size_t>(Count) - 1;
  if (Slot >= Values.size()) {
    const size_t Grown = Values.empty() ? 8 : Values.size() * 2;
    VYK_ASSERT(Grown > Slot && Count < std::numeric_limits<int32_t>::max(), "TCalcStack: capacity too small");
    Values.resize(Grown);
  }
  Values[Slot] = Top;
  ++Count;
  Top = Value;
}

double TCalcStack::Pop() {
  const double Result = Top;
  --Count;
  // Popping an empty stack brings Count to -1, so it is set back to 0.
  if (Count < 1)
    Count = 0;
  else
    Top = Values[static_cast<size_t>(Count) - 1];
  return Result;
}

TFloatPoint TCalcStack::PopPoint() {
  VYK_ASSERT(Count >= 2, "TCalcStack.PopPoint: fewer than two values");
  const TFloatPoint P{static_cast<float>(Values[static_cast<size_t>(Count) - 2]), static_cast<float>(Top)};
  Count -= 2;
  if (Count >= 1)
    Top = Values[static_cast<size_t>(Count) - 1];
  else
    Count = 0;
  return P;
}
