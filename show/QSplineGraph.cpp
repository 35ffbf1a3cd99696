/*
 * Provides an easing curve for expressions: a cubic Bezier from (0, 0) to (1, 1) with two control
 * points given as arguments. Calc solves the curve at each call. When the control points are known
 * beforehand, Optimize replaces it with a function that evaluates prepared straight pieces.
 */
#include "show/QSplineGraph.h"

#include <string>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "show/CalcFuncTable.h"

TQSplineGraph::TQSplineGraph(std::u16string_view Name) : TMathFunc(Name, 5, true) {}

void TQSplineGraph::Calc(TCalcStack& Stack) {
  TBezierPoints Curve{};
  Curve.P0 = {0.0f, 0.0f};
  // Arguments come off in reverse, so the second control point is popped first and x is left on
  // top.
  Curve.P2 = Stack.PopPoint();
  Curve.P1 = Stack.PopPoint();
  Curve.P3 = {1.0f, 1.0f};
  Stack.Top = SolveBezierY(Curve, 0.0, 1.0, Stack.Top, CurveTolerance);
}

TCalcFunc* TQSplineGraph::Optimize(TCalcStack& Stack) {
  // The four values are the two control points; x remains the one argument of the replacement.
  if (Stack.Count < 4) return nullptr;
  TRef<TCubicBezier> Curve = MakeRef<TCubicBezier>();
  Curve->Points.P0 = {0.0f, 0.0f};
  Curve->Points.P2 = Stack.PopPoint();
  Curve->Points.P1 = Stack.PopPoint();
  Curve->Points.P3 = {1.0f, 1.0f};
  const TBezierPoints& P = Curve->Points;
  const std::u16string Name = u"QSplineGraph-opt(" + FloatToStrTrim(P.P1.X, 5) + u":" + FloatToStrTrim(P.P1.Y, 5) +
                              u";" + FloatToStrTrim(P.P2.X, 5) + u":" + FloatToStrTrim(P.P2.Y, 5) + u")";
  if (!Curve->Linearize(0.0, 1.0, CurveTolerance, MaxLinearPieces)) {
    // Cuts the 17 characters of "QSplineGraph-opt(" and the closing bracket, leaving just the
    // points.
    GetLog()->LogOnce(u"QSplineGraph: " + Name.substr(17, Name.size() - 18) + u" needs more than " +
                      IntToStr(MaxLinearPieces) + u" pieces; solved at each call instead");
    return nullptr;
  }
  return new TQSplineGraph_opt(Name, std::move(Curve));
}

TQSplineGraph_opt::TQSplineGraph_opt(std::u16string_view Name, TRef<TCubicBezier> Curve)
    : TCalcFunc(Name, 1, true), Curve(std::move(Curve)) {}

void TQSplineGraph_opt::Dispose() {
  Curve = nullptr;
  TCalcFunc::Dispose();
}

void TQSplineGraph_opt::Calc(TCalcStack& Stack) { Stack.Top = Curve->EvaluatePieces(Stack.Top); }

void RegisterQSplineGraph(std::u16string_view Name) { RegisterCalcFunc(MakeRef<TQSplineGraph>(Name)); }
