#pragma once
// The functions that expressions call: the base TCalcFunc (also the base of the variables a
// caller resolves), TMathFunc, which the function table chains, and its wrappers around math
// routines. Power is the routine behind "Power" and "Pow".
#include <cstdint>
#include <string>

#include "foundation/ByteString.h"
#include "foundation/RefObject.h"
#include "show/CalcStack.h"

// A named function of the expression language, reference counted.
class TCalcFunc : public TRefObject {
 public:
  TCalcFunc(std::u16string_view Name, int32_t ArgCount, bool Foldable);

  // Consumes ArgCount values and leaves the result as the new top.
  virtual void Calc(TCalcStack& Stack) = 0;
  // Stack holds the trailing arguments known at compile time (in argument order). May answer
  // a function taking fewer arguments that replaces this one (one reference for the caller).
  virtual TCalcFunc* Optimize(TCalcStack& Stack);

  // The name it is found under (UTF-8); may be empty.
  TByteString Name;
  int32_t ArgCount;
  // Same arguments always give the same result: the compiler may evaluate it at compile time.
  bool Foldable;
};

// A function the global table can hold: Next links its bucket's chain.
class TMathFunc : public TCalcFunc {
 public:
  using TCalcFunc::TCalcFunc;
  TMathFunc* Next = nullptr;
};

// A constant: pushes Value. Always foldable.
class TMathConst : public TMathFunc {
 public:
  TMathConst(std::u16string_view Name, double Value);
  void Calc(TCalcStack& Stack) override;
  double Value;
};

using TMathRoutine0 = double (*)();
using TMathRoutine1 = double (*)(double);
using TMathRoutine2 = double (*)(double, double);
using TMathRoutine3 = double (*)(double, double, double);

// Pushes Routine().
class TMathWrapper0 : public TMathFunc {
 public:
  TMathWrapper0(std::u16string_view Name, TMathRoutine0 Routine, bool Foldable);
  void Calc(TCalcStack& Stack) override;
  TMathRoutine0 Routine;
};

// Top = Routine(Top).
class TMathWrapper1 : public TMathFunc {
 public:
  TMathWrapper1(std::u16string_view Name, TMathRoutine1 Routine, bool Foldable);
  void Calc(TCalcStack& Stack) override;
  TMathRoutine1 Routine;
};
// The widest float type here is double: the same as TMathWrapper1.
class TMathWrapper1Ext : public TMathWrapper1 {
 public:
  using TMathWrapper1::TMathWrapper1;
};

// b = Pop; Top = Routine(Top, b).
class TMathWrapper2 : public TMathFunc {
 public:
  TMathWrapper2(std::u16string_view Name, TMathRoutine2 Routine, bool Foldable);
  void Calc(TCalcStack& Stack) override;
  TMathRoutine2 Routine;
};
// The same as TMathWrapper2 (see TMathWrapper1Ext).
class TMathWrapper2Ext : public TMathWrapper2 {
 public:
  using TMathWrapper2::TMathWrapper2;
};

// c = Pop; b = Pop; Top = Routine(Top, b, c).
class TMathWrapper3 : public TMathFunc {
 public:
  TMathWrapper3(std::u16string_view Name, TMathRoutine3 Routine, bool Foldable);
  void Calc(TCalcStack& Stack) override;
  TMathRoutine3 Routine;
};

// Power(base, exponent); a constant exponent 2 is replaced by "Sqr".
class TPowerOptFunc : public TMathFunc {
 public:
  explicit TPowerOptFunc(std::u16string_view Name);
  void Calc(TCalcStack& Stack) override;
  TCalcFunc* Optimize(TCalcStack& Stack) override;
};

// Exponent 0 gives 1; base 0 with a positive exponent 0; a whole exponent within the 32-bit
// range by repeated squaring (1/base for a negative one); otherwise exp(exponent * ln(base)),
// NaN for a negative base.
double Power(double Base, double Exponent);
