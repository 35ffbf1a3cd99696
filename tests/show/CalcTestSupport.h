#pragma once
// Helpers of the expression tests: variables a test sets, a resolver that finds them, a
// compiler call, the commands of a program as text ("x; mulc 6") and a call of a table
// function on given arguments.
#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

#include "foundation/Ref.h"
#include "show/CalcCmdList.h"
#include "show/CalcFuncTable.h"
#include "show/ExpressionParser.h"

namespace calctest {

// A variable: pushes its current value; never folded.
class TTestVariable : public TCalcFunc {
 public:
  TTestVariable(std::u16string_view Name, double Value) : TCalcFunc(Name, 0, false), Value(Value) {}
  void Calc(TCalcStack& Stack) override { Stack.Push(Value.load(std::memory_order_relaxed)); }
  std::atomic<double> Value;
};

// Variables by exact name, handed to the compiler as its resolver.
class TTestVariables {
 public:
  TTestVariable* Add(const std::string& Name, double Value = 0.0) {
    TRef<TTestVariable>& V = FVars[Name];
    V = MakeRef<TTestVariable>(TByteString::FromString(Name).ToUnicode(), Value);
    return V.Get();
  }
  TParserResolver Resolver() { return {&Resolve, this}; }

 private:
  static TCalcFunc* Resolve(void* Context, const TByteString& Text, int32_t Start, int32_t Length) {
    auto* Self = static_cast<TTestVariables*>(Context);
    const auto It = Self->FVars.find(std::string(Text.View().substr(static_cast<size_t>(Start), static_cast<size_t>(Length))));
    if (It == Self->FVars.end()) return nullptr;
    RefAddRef(It->second.Get());
    return It->second.Get();
  }
  std::map<std::string, TRef<TTestVariable>> FVars;
};

inline TExpressionParser CompileText(const std::string& Text, TParserResolver Resolver = {}) {
  TExpressionParser P;
  P.Text = TByteString::FromString(Text);
  P.Compile(0, 2147483647, Resolver);
  return P;
}

inline std::string FormatValue(double V) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.17g", V);
  return Buf;
}

// "load 10", "x; csub 1", "x; call Sqr": calls by their function's name.
inline std::string DescribeCommands(const TCalcCmdList& L) {
  static const char* const Names[] = {"load", "neg", "add", "sub", "mul", "div", "addc", "mulc", "csub", "cdiv"};
  std::string S;
  for (int32_t I = 0; I < L.Count(); ++I) {
    if (!S.empty()) S += "; ";
    const TCalcCmd& C = L[I];
    if (IsCallCode(C.Code)) {
      const std::string Name(C.Func->Name.View());
      S += C.Func->ArgCount == 0 && dynamic_cast<TTestVariable*>(C.Func) ? Name : "call " + Name;
    } else {
      S += Names[C.Code];
      if (C.Code == ccLoad || C.Code >= ccAddC) S += " " + FormatValue(C.Value);
    }
  }
  return S;
}

// Runs a compiled program on an empty stack and gives the top.
inline double RunProgram(const TCalcCmdList& L) {
  TCalcStack S;
  Execute(L, S);
  return S.Top;
}

// The table function Name on Args (pushed in order).
inline double CallTableFunc(std::u16string_view Name, std::initializer_list<double> Args) {
  TRef<TCalcFunc> F = FindCalcFunc(Name);
  if (!F) return -12345.0;
  TCalcStack S;
  for (double A : Args) S.Push(A);
  F->Calc(S);
  return S.Top;
}

}  // namespace calctest
