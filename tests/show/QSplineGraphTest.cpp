// The timing-curve function: the solved and the linearised form, the piece search, the bound
// on the linearisation, and threads that evaluate different curves through one table entry.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "show/CalcFuncTable.h"
#include "support/LinesLog.h"
#include "show/CurveSeparator.h"
#include "show/QSplineGraph.h"
#include "show/CalcTestSupport.h"

namespace qsplinegraph_test {
using namespace calctest;

class QSplineGraph : public testing::Test {
 protected:
  void SetUp() override {
    RegisterQSplineGraph(u"QSplineGraph");
    X = Vars.Add("x");
  }
  void TearDown() override { FinalizeCalcFuncs(); }

  // The linearised function a program with constant control values calls.
  static TQSplineGraph_opt* OptimisedOf(const TCalcCmdList& L) {
    if (L.Count() != 2 || L[1].Code != ccCall + 1) return nullptr;
    return dynamic_cast<TQSplineGraph_opt*>(L[1].Func);
  }
  double At(const TCalcCmdList& L, double XV) {
    X->Value = XV;
    return RunProgram(L);
  }

  TTestVariables Vars;
  TTestVariable* X = nullptr;
};

TEST_F(QSplineGraph, TheDiagonalGivesXInBothForms) {
  TTestVariable* One = Vars.Add("one", 1.0);
  const TExpressionParser Solved = CompileText("QSplineGraph(x, 0, 0, one, one)", Vars.Resolver());
  const TExpressionParser Linear = CompileText("QSplineGraph(x, 0, 0, 1, 1)", Vars.Resolver());
  ASSERT_EQ(DescribeCommands(Solved.Commands), "x; load 0; load 0; one; one; call QSplineGraph");
  ASSERT_EQ(DescribeCommands(Linear.Commands), "x; call QSplineGraph-opt(0:0;1:1)");
  const TCubicBezier& Curve = *OptimisedOf(Linear.Commands)->Curve;
  ASSERT_GE(Curve.PieceCount(), 1);
  for (int32_t I = 0; I < Curve.PieceCount(); ++I) EXPECT_EQ(Curve.Piece(I).Slope, 1.0) << I;
  for (int I = 0; I <= 40; ++I) {
    const double XV = I / 40.0;
    EXPECT_NEAR(At(Solved.Commands, XV), XV, 1e-6);
    EXPECT_NEAR(At(Linear.Commands, XV), XV, 1e-6);
  }
  EXPECT_EQ(One->RefCount(), 3);  // the two call commands of the solved form and the variable list
}

TEST_F(QSplineGraph, TheLinearisedFormAgreesWithTheSolvedOne) {
  Vars.Add("a", 0.42);
  Vars.Add("b", 0.58);
  const TExpressionParser Solved = CompileText("QSplineGraph(x, a, 0, b, 1)", Vars.Resolver());
  const TExpressionParser Linear = CompileText("QSplineGraph(x, 0.42, 0, 0.58, 1)", Vars.Resolver());
  ASSERT_EQ(DescribeCommands(Linear.Commands), "x; call QSplineGraph-opt(0.42:0;0.58:1)");
  ASSERT_EQ(DescribeCommands(Solved.Commands), "x; a; load 0; b; load 1; call QSplineGraph");
  TQSplineGraph_opt* Opt = OptimisedOf(Linear.Commands);
  EXPECT_EQ(Opt->ArgCount, 1);
  EXPECT_TRUE(Opt->Foldable);
  EXPECT_GT(Opt->Curve->PieceCount(), 4);
  EXPECT_LT(Opt->Curve->PieceCount(), 200);
  for (int I = 0; I <= 200; ++I) {
    const double XV = I / 200.0;
    EXPECT_NEAR(At(Linear.Commands, XV), At(Solved.Commands, XV), 2e-3) << XV;
  }
  EXPECT_NEAR(At(Linear.Commands, 0.5), 0.5, 1e-3);
  EXPECT_NEAR(At(Linear.Commands, 0.25), 0.1291, 2e-3);  // the ease-in-out curve at a quarter
  // The ends of the curve, and x beyond them on the end pieces' lines.
  EXPECT_NEAR(At(Linear.Commands, 0.0), 0.0, 1e-7);
  EXPECT_NEAR(At(Linear.Commands, 1.0), 1.0, 1e-7);
  EXPECT_NEAR(At(Solved.Commands, 0.0), 0.0, 1e-7);
  EXPECT_NEAR(At(Solved.Commands, 1.0), 1.0, 1e-7);
  const TCubicBezier& Curve = *Opt->Curve;
  const TKusochek& Last = Curve.Piece(Curve.PieceCount() - 1);
  EXPECT_DOUBLE_EQ(At(Linear.Commands, 2.0), (2.0 - Last.X0) * Last.Slope + Last.Y0);
  const TKusochek& First = Curve.Piece(0);
  EXPECT_DOUBLE_EQ(At(Linear.Commands, -1.0), (-1.0 - First.X0) * First.Slope + First.Y0);
  // Pieces follow each other in x.
  for (int32_t I = 1; I < Curve.PieceCount(); ++I) EXPECT_EQ(Curve.Piece(I).X0, Curve.Piece(I - 1).X1);
  // With every argument constant the call folds to a load.
  const TExpressionParser Folded = CompileText("QSplineGraph(0.5, 0.42, 0, 0.58, 1)", Vars.Resolver());
  EXPECT_EQ(Folded.Commands.Count(), 1);
  EXPECT_NEAR(RunProgram(Folded.Commands), 0.5, 1e-3);
}

TEST_F(QSplineGraph, TheCursorWalksBothWays) {
  const TExpressionParser Linear = CompileText("QSplineGraph(x, 0.42, 0, 0.58, 1)", Vars.Resolver());
  TCubicBezier& Curve = *OptimisedOf(Linear.Commands)->Curve;
  const int32_t N = Curve.PieceCount();
  Curve.EvaluatePieces(0.95);
  const int32_t High = Curve.Cursor;
  EXPECT_GT(High, N / 2);
  EXPECT_GE(0.95, Curve.Piece(High).X0);
  EXPECT_LE(0.95, Curve.Piece(High).X1);
  Curve.EvaluatePieces(0.2);
  const int32_t Low = Curve.Cursor;
  EXPECT_LT(Low, High);
  EXPECT_GE(0.2, Curve.Piece(Low).X0);
  EXPECT_LE(0.2, Curve.Piece(Low).X1);
  Curve.EvaluatePieces(-5);
  EXPECT_EQ(Curve.Cursor, 0);
  Curve.EvaluatePieces(5);
  EXPECT_EQ(Curve.Cursor, N - 1);
  // A cursor out of range is clamped before use.
  Curve.Cursor = -3;
  EXPECT_EQ(Curve.FindPiece(0.0), &Curve.Piece(0));
  Curve.Cursor = N + 10;
  EXPECT_EQ(Curve.FindPiece(1.0), &Curve.Piece(N - 1));
  // Without pieces: x itself.
  TRef<TCubicBezier> Empty = MakeRef<TCubicBezier>();
  EXPECT_EQ(Empty->EvaluatePieces(0.3), 0.3);
}

TEST_F(QSplineGraph, WildControlValuesStayBounded) {
  TLinesLog* Log = InstallLinesLog();
  // The halving stops at 16 levels, so even this curve ends with at most 65,536 pieces.
  TRef<TCubicBezier> Wild = MakeRef<TCubicBezier>();
  Wild->Points = {{0, 0}, {1e30f, 0}, {0, 1}, {1, 1}};
  EXPECT_TRUE(Wild->Linearize(0, 1, CurveTolerance));
  EXPECT_LE(Wild->PieceCount(), 65536);
  EXPECT_GT(Wild->PieceCount(), MaxLinearPieces);
  // A piece budget stops the linearisation early.
  EXPECT_FALSE(Wild->Linearize(0, 1, CurveTolerance, 100));
  EXPECT_EQ(Wild->PieceCount(), 100);
  // Compiled, such a curve keeps the solved form, which stops at the same depth and answers.
  const TExpressionParser P = CompileText("QSplineGraph(x, 1e30, 0, 0, 1)", Vars.Resolver());
  ASSERT_EQ(P.ErrorCode, 0);
  EXPECT_EQ(DescribeCommands(P.Commands), "x; load 1e+30; load 0; load 0; load 1; call QSplineGraph");
  EXPECT_TRUE(Log->Has(u"QSplineGraph: 1000000015047466219876688855040:0;0:1 needs more than 4096 pieces"));
  for (double XV : {-1.0, 0.0, 0.5, 1.0, 2.0}) At(P.Commands, XV);
  // Curves with control values up to 1000 are linearised in at most 2048 pieces.
  const TExpressionParser Steep = CompileText("QSplineGraph(x, 0, 1000, 1, -1000)", Vars.Resolver());
  ASSERT_TRUE(OptimisedOf(Steep.Commands));
  EXPECT_LE(OptimisedOf(Steep.Commands)->Curve->PieceCount(), 2048);
  // A text full of wild curves compiles within the text bound.
  std::string Many = "x";
  while (Many.size() + 30 < static_cast<size_t>(MaxExpressionBytes)) Many += "+QSplineGraph(x,1e30,0,0,1)";
  const auto Start = std::chrono::steady_clock::now();
  const TExpressionParser All = CompileText(Many, Vars.Resolver());
  EXPECT_EQ(All.ErrorCode, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(30));
}

TEST_F(QSplineGraph, ThreadsEvaluatingDifferentCurvesGetTheirOwn) {
  struct TRunner {
    TTestVariables Vars;
    TExpressionParser Program;
    std::vector<double> Expected;
    int Wrong = 0;
  };
  TRunner R[2];
  const double A[2] = {0.1, 0.9}, B[2] = {0.9, 0.1};
  for (int T = 0; T < 2; ++T) {
    R[T].Vars.Add("x");
    R[T].Vars.Add("a", A[T]);
    R[T].Vars.Add("b", B[T]);
    R[T].Program = CompileText("QSplineGraph(x, a, 0, b, 1)", R[T].Vars.Resolver());
    ASSERT_EQ(R[T].Program.Commands.Count(), 6);
    for (int I = 0; I <= 50; ++I) {
      TCalcStack S;
      S.Push(I / 50.0);
      // x comes from the stack here: the program without its first command.
      TCalcCmdList Rest = R[T].Program.Commands;
      Rest.Delete(0);
      Execute(Rest, S);
      R[T].Expected.push_back(S.Top);
    }
  }
  ASSERT_GT(std::fabs(R[0].Expected[10] - R[1].Expected[10]), 1e-3);  // the two curves differ
  std::vector<std::thread> Threads;
  for (int T = 0; T < 2; ++T)
    Threads.emplace_back([&R, T] {
      TCalcCmdList Rest = R[T].Program.Commands;
      Rest.Delete(0);
      for (int Round = 0; Round < 200; ++Round)
        for (int I = 0; I <= 50; ++I) {
          TCalcStack S;
          S.Push(I / 50.0);
          Execute(Rest, S);
          if (S.Top != R[T].Expected[static_cast<size_t>(I)]) ++R[T].Wrong;
        }
    });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(R[0].Wrong, 0);
  EXPECT_EQ(R[1].Wrong, 0);
}

}  // namespace qsplinegraph_test
