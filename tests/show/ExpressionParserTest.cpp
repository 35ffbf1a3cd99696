// The expression compiler: texts and the programs or errors they give, name resolution, the
// references a compilation holds, and the bounds on what a show's text can make it do.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/LinesLog.h"
#include "foundation/Log.h"
#include "show/CalcFuncTable.h"
#include "show/ExpressionParser.h"
#include "show/CalcTestSupport.h"

namespace exprparser_test {
using namespace calctest;

// Only the listing is compared; no program runs here. The cases show how constants are folded
// while compiling: a constant operand becomes part of the command (mulc, addc, csub, cdiv), and a
// following constant merges into it where it can. So "(x*2)*3" ends as one mulc 6, and "(1-x)+2"
// goes from csub 1 to csub 3. In csub and cdiv the constant is the left operand: "3-y*2" doubles y
// first, then takes the result from 3.
TEST(ExpressionParser, TextsCompileToTheirCommands) {
  TTestVariables Vars;
  Vars.Add("x", 3.0);
  Vars.Add("y", 5.0);
  const struct {
    const char* Text;
    const char* Commands;
  } Cases[] = {
      {"2*3+4", "load 10"},
      {"x*1", "x"},
      {"x*-1", "x; neg"},
      {"-x", "x; neg"},
      {"--x", "x"},
      {"+-+x", "x; neg"},
      {"1-x", "x; csub 1"},
      {"2/x", "x; cdiv 2"},
      {"x/4", "x; mulc 0.25"},
      {"(x*2)*3", "x; mulc 6"},
      {"2*(x*3)", "x; mulc 6"},
      {"6/(3/x)", "x; cdiv 3; cdiv 6"},
      {"-x*3", "x; mulc -3"},
      {"x+1-1", "x"},
      {"-x+2", "x; csub 2"},
      {"(1-x)+2", "x; csub 3"},
      {"-x+0", "x; neg"},
      {"-(x+2)", "x; addc 2; neg"},
      {"2*-3", "load -6"},
      {"2--3", "load 5"},
      {"-2*3", "load -6"},
      {"1e5", "load 100000"},
      {"2.5E-1", "load 0.25"},
      {"1.", "load 1"},
      {"x+y", "x; y; add"},
      {"x-y/x", "x; y; x; div; sub"},
      {"3-y*2", "y; mulc 2; csub 3"},
      {"2*Min(x,y)", "x; y; call Min; mulc 2"},
      {"Lerp(x, 1, 2)", "x; load 1; load 2; call Lerp"},
      {"Lerp(1, 2, 0.5)", "load 1.5"},
      {"sin(0)", "load 0"},
      {"SIN(0)*x", "x; mulc 0"},
      {"Pi", "load 3.1415926535897931"},
      {"Rnd", "call Rnd"},
      {"Rnd*2", "call Rnd; mulc 2"},
      {"Power(x,2)", "x; call Sqr"},
      {"Pow(x,3)", "x; load 3; call Pow"},
      {"Power(2,x)", "load 2; x; call Power"},
      {"\tx\r\n*\n 2 ", "x; mulc 2"},
  };
  for (const auto& C : Cases) {
    const TExpressionParser P = CompileText(C.Text, Vars.Resolver());
    EXPECT_EQ(P.ErrorCode, 0) << C.Text;
    EXPECT_EQ(DescribeCommands(P.Commands), C.Commands) << C.Text;
  }
}

// ErrorCode 1 means that something else was expected at that point, and ErrorText names it; the
// other codes leave ErrorText empty. Constants are folded before the divisor is checked, so
// "x/(1-1)" fails with code 3 just as "x/0" does. An unknown name gives 4, even deep inside a
// call.
TEST(ExpressionParser, BadTextsGiveTheirErrors) {
  TTestVariables Vars;
  Vars.Add("x");
  const struct {
    const char* Text;
    int32_t Code;
    std::u16string Expected;
  } Cases[] = {
      {"x/0", 3, u""},
      {"x/-0", 3, u""},
      {"x/(1-1)", 3, u""},
      {"1e", 2, u""},
      {"1e+", 2, u""},
      {"2E-x", 2, u""},
      {"1e999", 2, u""},
      {".5", 1, u"Expression"},
      {"Pi()", 1, u"Operator"},
      {"Sin 1", 1, u"("},
      {"Min(1)", 1, u","},
      {"Min(1,2", 1, u")"},
      {"(x", 1, u"Operator or \")\""},
      {"2 3", 1, u"Operator"},
      {"x^2", 1, u"Operator"},
      {"2*", 1, u"Expression"},
      {"", 1, u"Expression"},
      {" \t\r\n", 1, u"Expression"},
      {"\xC3\xA9", 1, u"Expression"},
      {"foo", 4, u""},
      {"x+Sin(foo)", 4, u""},
  };
  for (const auto& C : Cases) {
    const TExpressionParser P = CompileText(C.Text, Vars.Resolver());
    EXPECT_EQ(P.ErrorCode, C.Code) << C.Text;
    EXPECT_EQ(P.ErrorText, C.Expected) << C.Text;
    // A failed compilation leaves no partial program: in "x+Sin(foo)" the x has been read before
    // foo fails, yet the list is empty.
    EXPECT_EQ(P.Commands.Count(), 0) << C.Text;
  }
  // Pins the length of the longest expected text, both quotes around the bracket counted: 8 + 1 +
  // 2 + 1 + 3 = 15.
  EXPECT_EQ(std::u16string(u"Operator or \")\"").size(), 15u);
}

TEST(ExpressionParser, ErrorTexts) {
  const char16_t* const Texts[] = {u"No Error",          u"Expected",
                                   u"Invalid Number Format", u"Division by Zerro",
                                   u"Unknown Function or Variable", u"Function Call Error"};
  // The error code is the index into the texts, so their order has to follow the codes. A code
  // below the range gives an empty text.
  for (int32_t I = 0; I < 6; ++I) EXPECT_EQ(CalcErrorText(I), Texts[I]);
  EXPECT_EQ(CalcErrorText(-1), u"");
}

TEST(ExpressionParser, CompilesTheGivenRangeOnly) {
  TExpressionParser P;
  // The text has 14 bytes; the 2 stands at offset 5, so start 5 with count 3 covers exactly "2*3"
  // and neither the junk nor the bracket.
  P.Text = TByteString::FromString("junk 2*3 )junk");
  ASSERT_TRUE(P.Compile(5, 3, {}));
  EXPECT_EQ(DescribeCommands(P.Commands), "load 6");
  EXPECT_FALSE(P.Compile(-7, 1, {}));  // the start clamps to 0: "j" is unknown
  EXPECT_EQ(P.ErrorCode, 4);
  EXPECT_EQ(P.Commands.Count(), 0);
  // A later compilation starts afresh; a count past the end stops at the end.
  EXPECT_FALSE(P.Compile(5, 2147483647 - 2, {}));
  EXPECT_EQ(P.ErrorCode, 1);
  EXPECT_EQ(P.ErrorText, u"Operator");
  ASSERT_TRUE(P.Compile(5, 3, {}));
  EXPECT_EQ(P.ErrorCode, 0);
  EXPECT_EQ(P.ErrorText, u"");
  // A start behind the end leaves an empty range, which fails like an empty text.
  EXPECT_FALSE(P.Compile(99, 5, {}));
  EXPECT_EQ(P.ErrorText, u"Expression");
}

TEST(ExpressionParser, TheResolverWinsOverTheTable) {
  TTestVariables Vars;
  // The value 3 differs from the constant on purpose: the result 6 can only come from the
  // variable.
  Vars.Add("Pi", 3.0);
  TExpressionParser P = CompileText("Pi*2", Vars.Resolver());
  EXPECT_EQ(DescribeCommands(P.Commands), "Pi; mulc 2");
  EXPECT_EQ(RunProgram(P.Commands), 6.0);
  // Names the resolver does not know, and every name without a resolver, go to the table.
  P = CompileText("Sqrt(4) + Pi + pi", Vars.Resolver());
  // "Pi" is the variable, while "pi" is not known to the resolver and becomes the table's
  // constant. Sqrt(4) folds to 2, so one addc carries 2 + 3.14159... behind the variable.
  EXPECT_EQ(DescribeCommands(P.Commands), "Pi; addc 5.1415926535897931");
  P = CompileText("Pi*2");
  EXPECT_EQ(RunProgram(P.Commands), 2 * 3.141592653589793);
}

TEST(ExpressionParser, ReferencesAreHeldByCallsAndReleasedOnFailure) {
  TTestVariables Vars;
  TTestVariable* X = Vars.Add("x");
  TRef<TCalcFunc> Min = FindCalcFunc(u"Min");
  TRef<TCalcFunc> Sqr = FindCalcFunc(u"Sqr");
  // The counts are compared with this starting point, since the variables and the local references
  // above already hold some of their own.
  const int32_t MinRefs = Min->RefCount(), SqrRefs = Sqr->RefCount(), XRefs = X->RefCount();
  {
    TExpressionParser P = CompileText("Min(x, x) + Power(x, 2)", Vars.Resolver());
    ASSERT_EQ(DescribeCommands(P.Commands), "x; x; call Min; x; call Sqr; add");
    EXPECT_EQ(Min->RefCount(), MinRefs + 1);
    EXPECT_EQ(Sqr->RefCount(), SqrRefs + 1);
    // One reference for each use of x in the program: two arguments of Min and one of Power.
    EXPECT_EQ(X->RefCount(), XRefs + 3);
    TCalcCmdList Copy = P.Commands;
    // Copying the list takes references for the copy's own commands, so three more are held.
    EXPECT_EQ(X->RefCount(), XRefs + 6);
    P.Commands.Delete(0);
    EXPECT_EQ(X->RefCount(), XRefs + 5);
    // An index behind the end changes nothing; the count checked below would be lower otherwise.
    P.Commands.Delete(99);
    Copy.Clear();
    EXPECT_EQ(Copy.Count(), 0);
    // Clear drops the references of the commands, not the slots: 16 items remain while Count is 0.
    // Of the five references to x, the copy's three are gone.
    EXPECT_EQ(Copy.Items().size(), 16u);
    EXPECT_EQ(X->RefCount(), XRefs + 2);
  }
  EXPECT_EQ(X->RefCount(), XRefs);
  // Each of these fails after x has already been used, some after a complete call, so there are
  // references to give back.
  for (const char* Bad : {"Min(x, x) + Sqr(foo)", "Min(x, x", "Min(x, x) / 0", "x + Power(x, 2) 3", "Min(x x)"}) {
    const TExpressionParser P = CompileText(Bad, Vars.Resolver());
    EXPECT_NE(P.ErrorCode, 0) << Bad;
    // P is still alive here, so it is the failed compilation itself that released the references,
    // not the destructor.
    EXPECT_EQ(Min->RefCount(), MinRefs) << Bad;
    EXPECT_EQ(Sqr->RefCount(), SqrRefs) << Bad;
    EXPECT_EQ(X->RefCount(), XRefs) << Bad;
  }
}

TEST(ExpressionParser, ProgramsComputeWhatTheTextSays) {
  TTestVariables Vars;
  TTestVariable* X = Vars.Add("x");
  TTestVariable* Y = Vars.Add("y");
  const char* Texts[] = {"x - y / (x + 1)", "-(x*2 + 3) * -(y - 1)", "2 / (x - 3) - 1", "Hypot(x, y) * Max(x, -y)",
                         "Lerp(x, y, 0.25) + Sqr(y) - Sin(x)*Cos(y)"};
  // The same formulas in C++, chosen by the index into Texts, so both lists must keep the same
  // order. Lerp(x, y, 0.25) is written out as (y - x) * 0.25 + x.
  auto Reference = [](int I, double XV, double YV) {
    switch (I) {
      case 0: return XV - YV / (XV + 1);
      case 1: return -(XV * 2 + 3) * -(YV - 1);
      case 2: return 2 / (XV - 3) - 1;
      case 3: return std::sqrt(XV * XV + YV * YV) * (XV > -YV ? XV : -YV);
      default: return (YV - XV) * 0.25 + XV + YV * YV - std::sin(XV) * std::cos(YV);
    }
  };
  for (int I = 0; I < 5; ++I) {
    const TExpressionParser P = CompileText(Texts[I], Vars.Resolver());
    ASSERT_EQ(P.ErrorCode, 0) << Texts[I];
    // No sample makes a divisor zero: x is never -1 or 3, which texts 0 and 2 could not take in a
    // comparison with a tolerance.
    for (double XV : {-2.5, 0.0, 1.0, 7.25})
      for (double YV : {-1.0, 0.5, 3.0}) {
        // The values are set after compiling: the program reads the variables at each run, so one
        // compilation serves all the samples.
        X->Value = XV;
        Y->Value = YV;
        TCalcStack S;
        Execute(P.Commands, S);
        // A whole program leaves one value; more or fewer would mean that an operator took the
        // wrong number of operands.
        EXPECT_EQ(S.Count, 1) << Texts[I];
        EXPECT_NEAR(S.Top, Reference(I, XV, YV), 1e-12) << Texts[I] << " x=" << XV << " y=" << YV;
      }
  }
  // A division by a zero that is not constant gives an infinity at run time.
  const TExpressionParser P = CompileText("1/(x-3)", Vars.Resolver());
  X->Value = 3.0;
  EXPECT_TRUE(std::isinf(RunProgram(P.Commands)));
}

TEST(ExpressionParser, LongAndDeepTextsAreBoundedAndLogged) {
  TLinesLog* Log = InstallLinesLog();
  TTestVariables Vars;
  Vars.Add("x", 1.0);
  // A long flat sum compiles and runs.
  std::string Sum = "x";
  while (Sum.size() + 2 <= static_cast<size_t>(MaxExpressionBytes)) Sum += "+x";
  TExpressionParser P = CompileText(Sum, Vars.Resolver());
  ASSERT_EQ(P.ErrorCode, 0);
  // After the first x, two bytes add one term: "x+x+x" has 5 bytes, and 5 / 2 + 1 gives 3, the sum
  // for x = 1.
  EXPECT_EQ(RunProgram(P.Commands), static_cast<double>(Sum.size() / 2 + 1));
  // One byte more is refused.
  P = CompileText(Sum + "+1", Vars.Resolver());
  EXPECT_EQ(P.ErrorCode, ceTooComplex);
  EXPECT_EQ(P.Commands.Count(), 0);
  EXPECT_TRUE(Log->Has(u"Expression refused: text of"));
  // Nesting within the bound compiles; deeper nesting, of brackets or of calls, is refused.
  const auto Nested = [](const std::string& Open, int N) {
    std::string S;
    for (int I = 0; I < N; ++I) S += Open;
    S += "x";
    for (int I = 0; I < N; ++I) S += ")";
    return S;
  };
  // The deepest nesting that is accepted; with MaxExpressionDepth brackets, the first text of the
  // loop below, it is refused. Brackets add no commands, so x alone remains.
  P = CompileText(Nested("(", MaxExpressionDepth - 1), Vars.Resolver());
  EXPECT_EQ(P.ErrorCode, 0);
  EXPECT_EQ(DescribeCommands(P.Commands), "x");
  for (const std::string& Deep : {Nested("(", MaxExpressionDepth), Nested("(", 5000), Nested("Sin(", 3000),
                                  Nested("-(", 4000)}) {
    P = CompileText(Deep, Vars.Resolver());
    EXPECT_EQ(P.ErrorCode, ceTooComplex);
    EXPECT_EQ(P.Commands.Count(), 0);
  }
  // Excess length and excess depth share one error code; only the log line tells which bound was
  // hit.
  EXPECT_TRUE(Log->Has(u"Expression refused: nested deeper than 100 levels"));
}

}  // namespace exprparser_test
