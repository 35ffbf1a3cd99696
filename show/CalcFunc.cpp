/*
 * Implements functions as operations on the value stack: Calc takes its arguments off the top and
 * leaves one result there. Optimize lets a function be replaced by a simpler one while an
 * expression is compiled; TPowerOptFunc does so by looking up "Sqr" in the function table.
 */
#include "show/CalcFunc.h"

#include <cmath>

#include "foundation/Assert.h"
#include "show/CalcFuncTable.h"

TCalcFunc::TCalcFunc(std::u16string_view Name, int32_t ArgCount, bool Foldable)
    : Name(TByteString::FromUnicode(Name)), ArgCount(ArgCount), Foldable(Foldable) {}

TCalcFunc* TCalcFunc::Optimize(TCalcStack&) { return nullptr; }

TMathConst::TMathConst(std::u16string_view Name, double Value) : TMathFunc(Name, 0, true), Value(Value) {}

void TMathConst::Calc(TCalcStack& Stack) { Stack.Push(Value); }

TMathWrapper0::TMathWrapper0(std::u16string_view Name, TMathRoutine0 Routine, bool Foldable)
    : TMathFunc(Name, 0, Foldable), Routine(Routine) {
  VYK_ASSERT(Routine != nullptr, "TMathWrapper0: no routine");
}

void TMathWrapper0::Calc(TCalcStack& Stack) { Stack.Push(Routine()); }

TMathWrapper1::TMathWrapper1(std::u16string_view Name, TMathRoutine1 Routine, bool Foldable)
    : TMathFunc(Name, 1, Foldable), Routine(Routine) {
  VYK_ASSERT(Routine != nullptr, "TMathWrapper1: no routine");
}

void TMathWrapper1::Calc(TCalcStack& Stack) { Stack.Top = Routine(Stack.Top); }

TMathWrapper2::TMathWrapper2(std::u16string_view Name, TMathRoutine2 Routine, bool Foldable)
    : TMathFunc(Name, 2, Foldable), Routine(Routine) {
  VYK_ASSERT(Routine != nullptr, "TMathWrapper2: no routine");
}

void TMathWrapper2::Calc(TCalcStack& Stack) {
  const double B = Stack.Pop();
  Stack.Top = Routine(Stack.Top, B);
}

TMathWrapper3::TMathWrapper3(std::u16string_view Name, TMathRoutine3 Routine, bool Foldable)
    : TMathFunc(Name, 3, Foldable), Routine(Routine) {
  VYK_ASSERT(Routine != nullptr, "TMathWrapper3: no routine");
}

// The last argument lies on top, so they come off in reverse. Lerp(10, 20, 0.25) pops C = 0.25 and
// B = 20, finds 10 on top and yields 12.5.
void TMathWrapper3::Calc(TCalcStack& Stack) {
  const double C = Stack.Pop();
  const double B = Stack.Pop();
  Stack.Top = Routine(Stack.Top, B, C);
}

TPowerOptFunc::TPowerOptFunc(std::u16string_view Name) : TMathFunc(Name, 2, true) {}

void TPowerOptFunc::Calc(TCalcStack& Stack) {
  const double E = Stack.Pop();
  Stack.Top = Power(Stack.Top, E);
}

TCalcFunc* TPowerOptFunc::Optimize(TCalcStack& Stack) {
  // The exponent is the last argument and so lies on top when it is known. The replacement takes
  // only the base, and Detach hands its reference to the caller.
  if (Stack.Count >= 1 && std::fabs(Stack.Top - 2.0) < 1e-6) return FindCalcFunc(u"Sqr").Detach();
  return nullptr;
}

double Power(double Base, double Exponent) {
  // Comes before the test for base 0, so 0 to the power 0 gives 1.
  if (Exponent == 0.0) return 1.0;
  if (Base == 0.0 && Exponent > 0.0) return 0.0;
  if (std::fabs(Exponent) <= 2147483647.0 && std::trunc(Exponent) == Exponent) {
    // Repeated squaring over the bits of the whole exponent.
    int64_t N = static_cast<int64_t>(Exponent);
    double B = Base;
    if (N < 0) {
      N = -N;
      B = 1.0 / B;
    }
    double Result = 1.0;
    // For 2 to the power 5, N = 5 sets Result to 2 and B to 4, N = 2 only squares B to 16, and N =
    // 1 makes Result 32.
    while (N > 0) {
      if (N & 1) Result *= B;
      N >>= 1;
      if (N > 0) B *= B;
    }
    return Result;
  }
  return std::exp(Exponent * std::log(Base));
}
