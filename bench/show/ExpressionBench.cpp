// Speed of compiled expressions: a modifier-like program run by the interpreter against the
// same formula written in C++, its compile time, and the timing curve in its solved and its
// linearised form (with the number of pieces the linearisation makes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/support/RunAgainst.h"
#include "foundation/ByteString.h"
#include "show/CalcCmdList.h"
#include "show/CalcFuncTable.h"
#include "show/ExpressionParser.h"
#include "show/QSplineGraph.h"

namespace {
namespace expressionbench {

class TBenchVariable : public TCalcFunc {
 public:
  TBenchVariable(std::u16string_view Name, double Value) : TCalcFunc(Name, 0, false), Value(Value) {}
  void Calc(TCalcStack& Stack) override { Stack.Push(Value); }
  double Value;
};

struct TBenchVariables {
  TRef<TBenchVariable> V = MakeRef<TBenchVariable>(u"v", 0.5);
  TRef<TBenchVariable> T = MakeRef<TBenchVariable>(u"t", 0.0);
  static TCalcFunc* Resolve(void* Context, const TByteString& Text, int32_t Start, int32_t Length) {
    auto* Self = static_cast<TBenchVariables*>(Context);
    TCalcFunc* F = nullptr;
    if (Length == 1 && Text.ByteAt(Start) == 'v') F = Self->V.Get();
    if (Length == 1 && Text.ByteAt(Start) == 't') F = Self->T.Get();
    RefAddRef(F);
    return F;
  }
};

const char* const SineText = "v + 10*Sin(t*2*Pi)";
constexpr int Steps = 1024;

}  // namespace expressionbench
}  // namespace

// One Execute per step of t, against the formula in C++; "ns_per_execute" is ours.
static void BM_ExecuteSine_vs_cpp(benchmark::State& State) {
  using namespace expressionbench;
  TBenchVariables Vars;
  TExpressionParser P;
  P.Text = TByteString::FromString(SineText);
  if (!P.Compile(0, 2147483647, {&TBenchVariables::Resolve, &Vars})) State.SkipWithError("does not compile");
  const TCalcCmdList Program = P.Commands;
  double Sink = 0;
  TCalcStack S;  // a caller keeps its stack from frame to frame
  RunAgainst(
      State, [] {},
      [&] {
        for (int I = 0; I < Steps; ++I) {
          Vars.T->Value = I * (1.0 / Steps);
          S.Count = 0;
          Execute(Program, S);
          Sink += S.Top;
        }
      },
      [&] {
        for (int I = 0; I < Steps; ++I) {
          volatile double T = I * (1.0 / Steps);
          Sink += Vars.V->Value + 10 * std::sin(T * 2 * 3.141592653589793);
        }
      });
  benchmark::DoNotOptimize(Sink);
  State.counters["ns_per_execute"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * Steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  State.counters["commands"] = Program.Count();
}
BENCHMARK(BM_ExecuteSine_vs_cpp)->UseManualTime();

// Compiling the same text (resolving, folding and emitting).
static void BM_CompileSine(benchmark::State& State) {
  using namespace expressionbench;
  TBenchVariables Vars;
  const TByteString Text = TByteString::FromString(SineText);
  for (auto _ : State) {
    TExpressionParser P;
    P.Text = Text;
    benchmark::DoNotOptimize(P.Compile(0, 2147483647, {&TBenchVariables::Resolve, &Vars}));
  }
}
BENCHMARK(BM_CompileSine);

// The ease-in-out curve (0.42, 0, 0.58, 1): a call of the linearised form against a call of
// the solved one ("ratio" is linearised / solved); "pieces" is the linearisation's size.
static void BM_QSplineGraph_linear_vs_solved(benchmark::State& State) {
  using expressionbench::Steps;
  TRef<TQSplineGraph> Solved = MakeRef<TQSplineGraph>(u"QSplineGraph");
  TCalcStack Constants;
  for (double C : {0.42, 0.0, 0.58, 1.0}) Constants.Push(C);
  TRef<TCalcFunc> Linear(Solved->Optimize(Constants));
  auto* Opt = dynamic_cast<TQSplineGraph_opt*>(Linear.Get());
  if (!Opt) {
    State.SkipWithError("no linearised form");
    return;
  }
  double Sink = 0;
  TCalcStack S;
  RunAgainst(
      State, [] {},
      [&] {
        for (int I = 0; I < Steps; ++I) {
          S.Count = 0;
          S.Push(I * (1.0 / Steps));
          Opt->Calc(S);
          Sink += S.Top;
        }
      },
      [&] {
        for (int I = 0; I < Steps; ++I) {
          S.Count = 0;
          for (double V : {I * (1.0 / Steps), 0.42, 0.0, 0.58, 1.0}) S.Push(V);
          Solved->Calc(S);
          Sink += S.Top;
        }
      });
  benchmark::DoNotOptimize(Sink);
  State.counters["ns_per_linear_call"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * Steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  State.counters["pieces"] = Opt->Curve->PieceCount();
}
BENCHMARK(BM_QSplineGraph_linear_vs_solved)->UseManualTime();

// A call of the solved form alone.
static void BM_QSplineGraph_solved(benchmark::State& State) {
  using expressionbench::Steps;
  TRef<TQSplineGraph> Solved = MakeRef<TQSplineGraph>(u"QSplineGraph");
  int I = 0;
  TCalcStack S;
  for (auto _ : State) {
    S.Count = 0;
    for (double V : {(I++ % Steps) * (1.0 / Steps), 0.42, 0.0, 0.58, 1.0}) S.Push(V);
    Solved->Calc(S);
    benchmark::DoNotOptimize(S.Top);
  }
}
BENCHMARK(BM_QSplineGraph_solved);
