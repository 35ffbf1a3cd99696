// The evaluation stack, the interpreter, the built-in functions by their own formulas and
// the function table shared by every thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/AssertText.h"
#include "foundation/Random.h"
#include "show/CalcCmdList.h"
#include "show/CalcFuncTable.h"
#include "show/CalcStack.h"
#include "show/CalcTestSupport.h"

namespace calcfunc_test {
using namespace calctest;

// NaN compares unequal to everything, itself included, so a table row that expects it has to be
// checked with std::isnan.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
// This is -2^63, a power of two and so exact as a double. The Round and Trunc rows expect it for
// NaN, for infinity and for values beyond the int64 range.
constexpr double MinInt64 = -9223372036854775808.0;

TEST(CalcStack, PushPopAndPoints) {
  TCalcStack S;
  S.Push(1);
  EXPECT_TRUE(S.Values.empty());  // the first value is the top alone
  S.Push(2);
  // Values holds what lies below Top, so it stays one value behind Count. The second push makes
  // the first room of 8 slots, and ten values need nine slots, which takes it to 16.
  EXPECT_EQ(S.Values.size(), 8u);
  for (int I = 3; I <= 10; ++I) S.Push(I);
  EXPECT_EQ(S.Values.size(), 16u);
  EXPECT_EQ(S.Count, 10);
  for (int I = 10; I >= 4; --I) EXPECT_EQ(S.Pop(), I);
  // 1, 2, 3 with 3 on top: the point is (2, 3) and 1 stays.
  const TFloatPoint P = S.PopPoint();
  EXPECT_EQ(P.X, 2.0f);
  EXPECT_EQ(P.Y, 3.0f);
  EXPECT_EQ(S.Count, 1);
  EXPECT_EQ(S.Top, 1.0);
  // Points are single precision; the last two values leave an empty stack.
  S.Push(0.1);
  // Both values are narrowed to float, so Y has to equal 0.1f, not the double 0.1.
  const TFloatPoint Q = S.PopPoint();
  EXPECT_EQ(Q.X, 1.0f);
  EXPECT_EQ(Q.Y, 0.1f);
  EXPECT_EQ(S.Count, 0);
  // Popping an empty stack keeps it empty.
  S.Pop();
  EXPECT_EQ(S.Count, 0);
  // With a single value on the stack, PopPoint must assert and not make up a coordinate.
  S.Push(7);
  EXPECT_EQ(AssertTextOf([&] { S.PopPoint(); }), u"TCalcStack.PopPoint: fewer than two values");
}

TEST(CalcExecute, RunsOnTopOfWhatTheStackHolds) {
  TCalcCmdList L;
  L.Add(ccLoad, 1);
  L.Add(ccLoad, 2);
  L.Add(ccAdd);
  TCalcStack S;
  // The 5 is there before the run. The list adds 1 and 2 above it, so the count ends at 2 and the
  // 5 comes back as the top after one pop.
  S.Push(5);
  EXPECT_TRUE(Execute(L, S));
  EXPECT_EQ(S.Count, 2);
  EXPECT_EQ(S.Top, 3.0);
  EXPECT_EQ(S.Pop(), 3.0);
  EXPECT_EQ(S.Top, 5.0);
  // A list that never held a command leaves the stack alone; an emptied one resets it.
  TCalcCmdList Never;
  EXPECT_TRUE(Execute(Never, S));
  EXPECT_EQ(S.Count, 1);
  EXPECT_EQ(S.Top, 5.0);
  S.Pop();
  // The top is set by hand while the count is 0, so that a reset to 0.0 can be told from a stack
  // that was simply not touched.
  S.Top = 42;
  L.Clear();
  EXPECT_TRUE(Execute(L, S));
  EXPECT_EQ(S.Count, 0);
  EXPECT_EQ(S.Top, 0.0);
}

TEST(CalcExecute, EveryCommandCode) {
  // Each code runs with 3 below 7. The two-operand codes take the lower value first (3 - 7 = -4),
  // while the codes with a constant work on the top alone: ccCSub gives 2 - 7 = -5 and ccCDiv
  // gives 14 / 7 = 2.
  const struct {
    int32_t Code;
    double Operand;
    double Expected;
  } Cases[] = {
      {ccNeg, 0, -7},  {ccAdd, 0, 10}, {ccSub, 0, -4}, {ccMul, 0, 21}, {ccDiv, 0, 3.0 / 7},
      {ccAddC, 2, 9},  {ccMulC, 2, 14}, {ccCSub, 2, -5}, {ccCDiv, 14, 2},
  };
  for (const auto& C : Cases) {
    TCalcCmdList L;
    L.Add(ccLoad, 3);
    L.Add(ccLoad, 7);
    L.Add(C.Code, C.Operand);
    TCalcStack S;
    Execute(L, S);
    EXPECT_DOUBLE_EQ(S.Top, C.Expected) << C.Code;
  }
  TCalcCmdList L;
  L.Add(ccLoad, 1);
  L.Add(ccLoad, 0);
  L.Add(ccDiv);  // masked: an infinity, nothing raised
  EXPECT_EQ(RunProgram(L), Inf);
  TCalcCmdList Growing;
  // Items() shows the room held, not the commands in use: 17 commands sit in an array of 32, so
  // its size can't stand in for the command count.
  for (int I = 0; I < 17; ++I) Growing.Add(ccLoad, I);
  EXPECT_EQ(Growing.Items().size(), 32u);
  EXPECT_EQ(AssertTextOf([&] { Growing.AddCall(nullptr); }), u"TCalcCmdList.AddCall: no function");
}

TEST(CalcBuiltIns, ValuesByTheirFormulas) {
  // Rows worth knowing before a formula is changed: Max and Min give their second argument when
  // either one is NaN, so the order of arguments matters. Round takes halves to the even neighbour
  // (2.5 to 2, 3.5 to 4). Ceil keeps only the low 32 bits as a signed number, so 4294967296.5 goes
  // up to 2^32 + 1 and gives 1. Hypot must not square 1e300 directly, as that would overflow to
  // infinity.
  const struct {
    const char16_t* Name;
    std::vector<double> Args;
    double Expected;  // NaN: the result must be NaN
  } Cases[] = {
      {u"Max", {1, NaN}, NaN},
      {u"Min", {1, NaN}, NaN},
      {u"Max", {NaN, 1}, 1},
      {u"Min", {NaN, 1}, 1},
      {u"Max", {2, 1}, 2},
      {u"Min", {2, 1}, 1},
      {u"Power", {0, 0}, 1},
      {u"Power", {NaN, 0}, 1},
      {u"Power", {0, 3}, 0},
      {u"Power", {0, -1}, Inf},
      {u"Power", {-8, 1.0 / 3}, NaN},
      {u"Power", {-2, 3}, -8},
      {u"Power", {2, -2}, 0.25},
      {u"Power", {2, 0.5}, std::sqrt(2.0)},
      {u"Pow", {3, 4}, 81},
      {u"Round", {2.5}, 2},
      {u"Round", {3.5}, 4},
      {u"Round", {-2.5}, -2},
      {u"Round", {-2.6}, -3},
      {u"Round", {1e300}, MinInt64},
      {u"Round", {-1e300}, MinInt64},
      {u"Round", {NaN}, MinInt64},
      {u"Round", {9.3e18}, MinInt64},
      {u"Trunc", {-2.7}, -2},
      {u"Trunc", {2.7}, 2},
      {u"Trunc", {Inf}, MinInt64},
      {u"Trunc", {NaN}, MinInt64},
      {u"Ceil", {-0.5}, 0},
      {u"Ceil", {2.0}, 2},
      {u"Ceil", {2.1}, 3},
      {u"Ceil", {-2.1}, -2},
      {u"Ceil", {4294967296.5}, 1},
      {u"Ceil", {2147483648.0}, -2147483648.0},
      {u"Ceil", {NaN}, 0},
      {u"Ceil", {1e300}, 0},
      {u"Frac", {-1.25}, -0.25},
      {u"Frac", {3.75}, 0.75},
      {u"Abs", {-0.0}, 0},
      {u"Abs", {-3}, 3},
      {u"Sqr", {-3}, 9},
      {u"Sqrt", {-1}, NaN},
      {u"ArcTan2", {0, 0}, 0},
      {u"ArcTan2", {1, 0}, M_PI / 2},
      {u"ArcTan2", {-1, 0}, -M_PI / 2},
      {u"ArcTan2", {0, -1}, M_PI},
      {u"ArcSin", {2}, NaN},
      {u"ArcSin", {1}, M_PI / 2},
      {u"ArcSin", {0.5}, std::asin(0.5)},
      {u"ArcCos", {-2}, NaN},
      {u"ArcCos", {-1}, M_PI},
      {u"ArcCos", {0.5}, std::acos(0.5)},
      {u"ArcTan", {1}, M_PI / 4},
      {u"Hypot", {3, 4}, 5},
      {u"Hypot", {-4, 3}, 5},
      {u"Hypot", {0, -7}, 7},
      {u"Hypot", {1e300, 1e300}, 1e300 * std::sqrt(2.0)},
      {u"Tan", {0.5}, std::tan(0.5)},
      {u"Cotan", {0.5}, 1 / std::tan(0.5)},
      {u"Cotan", {0}, Inf},
      {u"Sin", {M_PI / 2}, 1},
      {u"Cos", {0}, 1},
      {u"Lerp", {2, 4, 0.25}, 2.5},
      {u"Pi", {}, M_PI},
  };
  for (const auto& C : Cases) {
    TRef<TCalcFunc> F = FindCalcFunc(C.Name);
    ASSERT_TRUE(F) << std::string(TByteString::FromUnicode(C.Name).View());
    // Calc takes its arguments from the stack, so a wrong count has to stop the test before the
    // call.
    ASSERT_EQ(F->ArgCount, static_cast<int32_t>(C.Args.size()));
    TCalcStack S;
    for (double A : C.Args) S.Push(A);
    F->Calc(S);
    // The arguments are used up and one result is left, also for Pi, which starts on an empty
    // stack.
    EXPECT_EQ(S.Count, 1);
    const std::string Label = std::string(F->Name.View()) + "(" + (C.Args.empty() ? "" : FormatValue(C.Args[0])) + ")";
    if (std::isnan(C.Expected))
      EXPECT_TRUE(std::isnan(S.Top)) << Label << " = " << S.Top;
    else
      EXPECT_DOUBLE_EQ(S.Top, C.Expected) << Label;
  }
  // Abs clears the sign bit of a zero as well.
  EXPECT_FALSE(std::signbit(CallTableFunc(u"Abs", {-0.0})));
}

TEST(CalcBuiltIns, RndReachesBothEnds) {
  // The hook stands in for the random source, which makes both ends reachable at will. Rnd divides
  // the drawn number by N - 1, not N, and that is why the largest draw gives exactly 1.
  const TRandomIntHook Old = SetRandomIntHook([](int32_t) { return 0; });
  EXPECT_EQ(CallTableFunc(u"Rnd", {}), 0.0);
  SetRandomIntHook([](int32_t N) { return N - 1; });
  EXPECT_EQ(CallTableFunc(u"Rnd", {}), 1.0);
  // The hook answers -1 for any other range, so the result also proves that Rnd asks for
  // 2147483647 numbers.
  SetRandomIntHook([](int32_t N) { return N == 2147483647 ? 1073741823 : -1; });
  EXPECT_DOUBLE_EQ(CallTableFunc(u"Rnd", {}), 1073741823.0 / 2147483646.0);
  // The hook outlives the test unless the old one is put back.
  SetRandomIntHook(Old);
  // Folding would turn the call into one fixed number at compile time.
  EXPECT_FALSE(FindCalcFunc(u"Rnd")->Foldable);
}

TEST(CalcFuncTable, LooksUpWithoutRegardToCase) {
  for (const char16_t* Name : {u"SQRT", u"sqrt", u"Sqrt", u"sQrT"}) {
    TRef<TCalcFunc> F = FindCalcFunc(Name);
    ASSERT_TRUE(F);
    // The function keeps its registered spelling, whichever way it was asked for.
    EXPECT_EQ(F->Name.View(), "Sqrt");
  }
  EXPECT_FALSE(FindCalcFunc(u"Sqrtx"));
  EXPECT_FALSE(FindCalcFunc(u""));
  // Start counts from 0, so 2 and 3 pick out "cOs". A length of 4 takes in the bracket and finds
  // nothing, and a start beyond the text gives null.
  const TByteString Text = TByteString::FromString("1+cOs(x)");
  TRef<TCalcFunc> F = FindCalcFunc(Text, 2, 3);
  ASSERT_TRUE(F);
  EXPECT_EQ(F->Name.View(), "Cos");
  EXPECT_FALSE(FindCalcFunc(Text, 2, 4));
  EXPECT_FALSE(FindCalcFunc(Text, 50, 3));
  // The 23 built-ins, each found under its name.
  int Found = 0;
  for (const char16_t* Name : {u"Pi", u"Sin", u"Cos", u"Tan", u"Cotan", u"ArcSin", u"ArcCos", u"ArcTan", u"ArcTan2",
                               u"Hypot", u"Sqrt", u"Power", u"Pow", u"Sqr", u"Abs", u"Frac", u"Round", u"Trunc",
                               u"Ceil", u"Lerp", u"Rnd", u"Min", u"Max"})
    Found += FindCalcFunc(Name) ? 1 : 0;
  EXPECT_EQ(Found, 23);
}

class CalcFuncTableRegistry : public testing::Test {
 protected:
  // Functions a test registers go with the table; the next use brings the built-ins back.
  void TearDown() override { FinalizeCalcFuncs(); }
};

TEST_F(CalcFuncTableRegistry, ALaterFunctionHidesAnEarlierOne) {
  TRef<TCalcFunc> OldPi = FindCalcFunc(u"Pi");
  RegisterCalcFunc(MakeRef<TMathConst>(u"PI", 3.0));
  EXPECT_EQ(CallTableFunc(u"pi", {}), 3.0);
  RegisterCalcFunc(MakeRef<TMathConst>(u"", 4.0));  // no name: not entered
  EXPECT_FALSE(FindCalcFunc(u""));
  // Shutdown releases the table's references; the next use registers the built-ins anew.
  const int32_t Refs = OldPi->RefCount();
  FinalizeCalcFuncs();
  EXPECT_EQ(OldPi->RefCount(), Refs - 1);
  EXPECT_EQ(CallTableFunc(u"Pi", {}), M_PI);
  EXPECT_NE(FindCalcFunc(u"Pi").Get(), OldPi.Get());
}

TEST_F(CalcFuncTableRegistry, ReadersSeeCompleteChainsWhileAWriterRegisters) {
  constexpr int NewCount = 400;
  std::atomic<bool> Done{false};
  std::atomic<int> Failures{0};
  // The first use enters the built-ins, so the readers may count a missing one as a failure from
  // their first pass.
  FindCalcFunc(u"Pi");  // the built-ins are in
  std::vector<std::thread> Readers;
  for (int R = 0; R < 4; ++R)
    Readers.emplace_back([&, R] {
      int Round = 0;
      // Round goes up only at the end of a pass that sees Done. The first such pass may have begun
      // earlier, so at least two full passes start after the last registration.
      while (!Done.load() || Round < 3) {
        for (const char16_t* Name : {u"Pi", u"Sin", u"Lerp", u"Max", u"Rnd", u"Hypot"})
          if (!FindCalcFunc(Name)) ++Failures;
        for (int I = R; I < NewCount; I += 7) {
          const std::u16string Name = u"Const" + std::u16string(1, u'A' + I % 26) + TByteString::FromInt(I).ToUnicode();
          // A null here only means the name isn't registered yet. Once found, it must stay found
          // with its own value: CallTableFunc gives -12345 for a lost name, which counts as a
          // failure.
          TRef<TCalcFunc> F = FindCalcFunc(Name);
          if (F && CallTableFunc(Name, {}) != I) ++Failures;
        }
        if (Done.load()) ++Round;
      }
    });
  for (int I = 0; I < NewCount; ++I)
    RegisterCalcFunc(MakeRef<TMathConst>(u"Const" + std::u16string(1, u'A' + I % 26) + TByteString::FromInt(I).ToUnicode(), I));
  Done = true;
  // The readers use locals of this test by reference, so they must end before the failures are
  // read and the locals go.
  for (auto& T : Readers) T.join();
  EXPECT_EQ(Failures.load(), 0);
  // At the end all 400 must be there, now asked for in lower case: I = 27 was entered as ConstB27
  // and is looked up as constb27.
  for (int I = 0; I < NewCount; ++I)
    EXPECT_EQ(CallTableFunc(u"const" + std::u16string(1, u'a' + I % 26) + TByteString::FromInt(I).ToUnicode(), {}), I);
}

}  // namespace calcfunc_test
