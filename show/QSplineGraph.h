#pragma once
// The timing-curve function of expressions, "QSplineGraph"(x, x1, y1, x2, y2): y of the cubic
// Bezier curve from (0, 0) through (x1, y1) and (x2, y2) to (1, 1) at x. With the four
// control values constant the compiler calls a linearised copy instead.
#include <string_view>

#include "foundation/Ref.h"
#include "show/CalcFunc.h"
#include "show/CurveSeparator.h"

// Most pieces a linearised copy may have. Curves with control values up to 1000 need at most
// 2048; wilder ones keep the solved form, so that a text full of them allocates little.
constexpr int32_t MaxLinearPieces = 4096;

// Solves the curve at every call. Each call solves on a curve of its own, so one table entry
// serves every program on every thread.
class TQSplineGraph : public TMathFunc {
 public:
  explicit TQSplineGraph(std::u16string_view Name);
  void Calc(TCalcStack& Stack) override;
  // With the four control values constant: a TQSplineGraph_opt of one argument (none when the
  // curve needs more than MaxLinearPieces pieces; that is logged).
  TCalcFunc* Optimize(TCalcStack& Stack) override;
};

// One argument, answered from the pieces of a linearised curve it owns.
class TQSplineGraph_opt : public TCalcFunc {
 public:
  TQSplineGraph_opt(std::u16string_view Name, TRef<TCubicBezier> Curve);
  void Dispose() override;
  void Calc(TCalcStack& Stack) override;
  TRef<TCubicBezier> Curve;
};

// Creates a TQSplineGraph named Name and enters it in the function table.
void RegisterQSplineGraph(std::u16string_view Name);
