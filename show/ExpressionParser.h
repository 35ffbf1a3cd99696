#pragma once
// The expression compiler: turns a short arithmetic text (numbers, + - * /, unary signs,
// brackets, variables and function calls) into a TCalcCmdList, folding constants on the way.
// Names resolve at compile time, first through the caller's resolver, then in the function
// table. Texts come from show files, so their length and nesting are bounded.
#include <cstdint>
#include <string>

#include "foundation/ByteString.h"
#include "show/CalcCmdList.h"
#include "show/CalcFunc.h"

// Answers the function for the identifier Text[Start .. Start + Length - 1] with one reference
// for the caller, or null to let the function table answer.
using TParserResolveRoutine = TCalcFunc* (*)(void* Context, const TByteString& Text, int32_t Start, int32_t Length);
struct TParserResolver {
  TParserResolveRoutine Routine = nullptr;
  void* Context = nullptr;
};

// Error codes of a compilation.
enum : int32_t {
  ceNoError = 0,
  ceExpected = 1,        // ErrorText names what was expected
  ceInvalidNumber = 2,   // an exponent without digits, or a number beyond the double range
  ceDivisionByZero = 3,  // a divisor that folds to a constant zero
  ceUnknownName = 4,
  ceFunctionCall = 5,    // a function failed while the compiler evaluated it
  ceTooComplex = 6,      // longer than MaxExpressionBytes or nested deeper than MaxExpressionDepth
};
// The text of an error code ("No Error", "Expected", ...); empty for an unknown code.
std::u16string CalcErrorText(int32_t Code);

// Longest text a compilation accepts, in bytes.
constexpr int32_t MaxExpressionBytes = 4096;
// Deepest nesting of brackets and function arguments.
constexpr int32_t MaxExpressionDepth = 100;

// Token kinds.
enum : int32_t { tkEnd = -1, tkOther = 0, tkSymbol = 1, tkNumber = 2, tkIdentifier = 3 };

// One compilation: store Text, call Compile, read Commands (or ErrorCode and ErrorText).
class TExpressionParser {
 public:
  // Compiles Text[Start .. Start + Count - 1] (clamped to the text). A failure leaves Commands
  // empty.
  bool Compile(int32_t Start, int32_t Count, TParserResolver Resolver = {});

  TParserResolver Resolver;
  int32_t TokenStart = 0;
  int32_t TokenEnd = 0;
  int32_t TextEnd = 0;
  int32_t TokenKind = tkEnd;
  TByteString Text;
  TCalcCmdList Commands;
  int32_t ErrorCode = ceNoError;
  std::u16string ErrorText;

 private:
  bool NextToken();
  bool IsSymbol(char C) const;
  bool Fail(int32_t Code, std::u16string Text = {});
  bool ParseExpression();
  bool ParseTerm();
  bool ParseFactor();
  bool ParsePrimary();
  bool ParseNumber();
  bool ParseIdentifier();
  bool EmitBinary(char Op);
  void EmitNegate();
  bool EmitCall(TCalcFunc* F);
  void MulC(double X);
  void AddC(double X);
  int32_t SubExpressionStart(int32_t End) const;
  int32_t FDepth = 0;
};
