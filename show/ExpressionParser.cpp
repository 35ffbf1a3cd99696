/*
 * Compiles the text of an arithmetic expression into a list of stack commands in one pass. Compile
 * sets up the range and reads the first token; ParseExpression, ParseTerm and ParseFactor then
 * call each other by precedence, each leaving the current token just after what it consumed.
 * Operands are emitted before their operator, and the Emit methods fold constants by rewriting the
 * end of the list. The first error is kept in ErrorCode, every later step gives up, and Compile
 * empties the list.
 */
#include "show/ExpressionParser.h"

#include <clocale>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "foundation/Assert.h"
#include "foundation/Exceptions.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "show/CalcFuncTable.h"

namespace {
namespace expressionparser {

bool IsDigit(uint8_t C) { return C >= '0' && C <= '9'; }
bool IsLetter(uint8_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }

// Operands a command takes from the stack.
int32_t OperandCount(int32_t Code) {
  // A call is stored as ccCall plus its argument count, so ccCall + 3 takes three operands. The
  // remaining codes, such as ccNeg and ccMulC, work on the top value alone.
  switch (Code) {
    case ccLoad: return 0;
    case ccAdd: case ccSub: case ccMul: case ccDiv: return 2;
    default: return Code >= ccCall ? Code - ccCall : 1;
  }
}

// Decimal text with "." as separator, whatever the process's locale says.
double ParseDecimal(const char* S, char** End) {
  // Created once, on first use, and kept for the life of the process.
  static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(S, End, CLocale);
}

void LogRefusal(const std::u16string& Why) { GetLog()->LogOnce(u"Expression refused: " + Why); }

}  // namespace expressionparser
}  // namespace

std::u16string CalcErrorText(int32_t Code) {
  static const char16_t* const Texts[] = {u"No Error",
                                          u"Expected",
                                          u"Invalid Number Format",
                                          u"Division by Zerro",
                                          u"Unknown Function or Variable",
                                          u"Function Call Error",
                                          u"Expression Too Complex"};
  if (Code < 0 || Code >= static_cast<int32_t>(std::size(Texts))) return {};
  return Texts[Code];
}

bool TExpressionParser::Compile(int32_t Start, int32_t Count, TParserResolver AResolver) {
  using namespace expressionparser;
  Commands.Clear();
  Resolver = AResolver;
  const int32_t Length = Text.Length();
  if (Start < 0) Start = 0;
  if (Start > Length) Start = Length;
  // Added in 64 bits, since Start plus a very large Count would overflow 32 bits.
  const int64_t End = static_cast<int64_t>(Start) + (Count < 0 ? 0 : Count);
  TextEnd = static_cast<int32_t>(End < Length ? End : Length);
  TokenStart = TokenEnd = Start;
  TokenKind = tkEnd;
  ErrorCode = ceNoError;
  ErrorText.clear();
  FDepth = 0;
  bool Ok = false;
  if (TextEnd - Start > MaxExpressionBytes) {
    LogRefusal(u"text of " + IntToStr(TextEnd - Start) + u" bytes (at most " + IntToStr(MaxExpressionBytes) + u")");
    Fail(ceTooComplex);
  } else {
    try {
      // A token left over after a complete expression is an error: "2 3" stops at the 3 with
      // "Operator" expected.
      Ok = NextToken() && ParseExpression() && (TokenKind == tkEnd || Fail(ceExpected, u"Operator"));
    } catch (const Exception& E) {
      // Folding runs functions during compilation, so their exceptions arrive here and become an
      // ordinary error.
      LogRefusal(u"a function failed while it was evaluated: " + E.Message());
      Fail(ceFunctionCall);
      Ok = false;
    }
  }
  if (!Ok || ErrorCode != ceNoError) {
    Commands.Clear();
    return false;
  }
  return true;
}

// Keeps only the first error, as later ones merely follow from it. The result is false so that
// callers can return it directly.
bool TExpressionParser::Fail(int32_t Code, std::u16string AText) {
  if (ErrorCode == ceNoError) {
    ErrorCode = Code;
    ErrorText = std::move(AText);
  }
  return false;
}

bool TExpressionParser::NextToken() {
  using namespace expressionparser;
  if (ErrorCode != ceNoError) return false;
  int32_t P = TokenEnd;
  while (P < TextEnd && Text.ByteAt(P) <= 32) ++P;
  TokenStart = TokenEnd = P;
  if (P >= TextEnd) {
    TokenKind = tkEnd;
    return true;
  }
  const uint8_t C = Text.ByteAt(P);
  switch (C) {
    case '(': case ')': case '*': case '+': case ',': case '-': case '/':
      TokenKind = tkSymbol;
      TokenEnd = P + 1;
      return true;
    default: break;
  }
  // Accepts "12", "5." and "1.5e-3". A number cannot begin with a point: ".5" becomes a tkOther
  // token, which ParsePrimary refuses.
  if (IsDigit(C)) {
    TokenKind = tkNumber;
    while (P < TextEnd && IsDigit(Text.ByteAt(P))) ++P;
    if (P < TextEnd && Text.ByteAt(P) == '.') {
      ++P;
      while (P < TextEnd && IsDigit(Text.ByteAt(P))) ++P;
    }
    if (P < TextEnd && (Text.ByteAt(P) == 'e' || Text.ByteAt(P) == 'E')) {
      ++P;
      if (P < TextEnd && (Text.ByteAt(P) == '+' || Text.ByteAt(P) == '-')) ++P;
      // An exponent without digits, as in "1e+", is refused here rather than read as 1 followed by
      // a name.
      if (P >= TextEnd || !IsDigit(Text.ByteAt(P))) {
        TokenEnd = P;
        return Fail(ceInvalidNumber);
      }
      while (P < TextEnd && IsDigit(Text.ByteAt(P))) ++P;
    }
    TokenEnd = P;
    return true;
  }
  // A point may follow the first letter, so "a.b" is one name.
  if (IsLetter(C)) {
    TokenKind = tkIdentifier;
    ++P;
    while (P < TextEnd && (IsLetter(Text.ByteAt(P)) || IsDigit(Text.ByteAt(P)) || Text.ByteAt(P) == '.')) ++P;
    TokenEnd = P;
    return true;
  }
  TokenKind = tkOther;
  TokenEnd = P + 1;
  return true;
}

bool TExpressionParser::IsSymbol(char C) const {
  return TokenKind == tkSymbol && Text.ByteAt(TokenStart) == static_cast<uint8_t>(C);
}

bool TExpressionParser::ParseExpression() {
  using namespace expressionparser;
  // Parentheses and function arguments each enter here again, so this limit bounds the recursion
  // on the thread's stack.
  if (FDepth >= MaxExpressionDepth) {
    LogRefusal(u"nested deeper than " + IntToStr(MaxExpressionDepth) + u" levels");
    return Fail(ceTooComplex);
  }
  ++FDepth;
  bool Ok = ParseTerm();
  while (Ok && (IsSymbol('+') || IsSymbol('-'))) {
    // The operator is read before NextToken replaces it. Looping instead of recursing groups from
    // the left: 8 - 3 - 2 is (8 - 3) - 2 = 3.
    const char Op = static_cast<char>(Text.ByteAt(TokenStart));
    Ok = NextToken() && ParseTerm() && EmitBinary(Op);
  }
  --FDepth;
  return Ok;
}

bool TExpressionParser::ParseTerm() {
  bool Ok = ParseFactor();
  while (Ok && (IsSymbol('*') || IsSymbol('/'))) {
    const char Op = static_cast<char>(Text.ByteAt(TokenStart));
    Ok = NextToken() && ParseFactor() && EmitBinary(Op);
  }
  return Ok;
}

bool TExpressionParser::ParseFactor() {
  bool Negate = false;
  // Signs are counted in a loop, so a long run of them adds no depth, and "--3" is 3. They bind
  // tighter than "*": -a * b negates a first.
  while (IsSymbol('+') || IsSymbol('-')) {
    if (IsSymbol('-')) Negate = !Negate;
    if (!NextToken()) return false;
  }
  if (IsSymbol('(')) {
    if (!NextToken() || !ParseExpression()) return false;
    if (!IsSymbol(')')) return Fail(ceExpected, u"Operator or \")\"");
    if (!NextToken()) return false;
  } else if (!ParsePrimary()) {
    return false;
  }
  if (Negate) EmitNegate();
  return true;
}

bool TExpressionParser::ParsePrimary() {
  if (TokenKind == tkNumber) return ParseNumber();
  if (TokenKind == tkIdentifier) return ParseIdentifier();
  return Fail(ceExpected, u"Expression");
}

bool TExpressionParser::ParseNumber() {
  using namespace expressionparser;
  // Copied because the conversion needs a terminated string, and the text may go on with other
  // characters.
  const std::string Token(Text.View().substr(static_cast<size_t>(TokenStart), static_cast<size_t>(TokenEnd - TokenStart)));
  char* End = nullptr;
  const double V = ParseDecimal(Token.c_str(), &End);
  VYK_ASSERT(End == Token.c_str() + Token.size(), "xqCalc: number conversion failed");
  if (std::isinf(V)) {
    LogRefusal(u"number beyond the double range");
    return Fail(ceInvalidNumber);
  }
  Commands.Add(ccLoad, V);
  return NextToken();
}

bool TExpressionParser::ParseIdentifier() {
  TRef<TCalcFunc> F;
  // The resolver is asked first, so its names hide those of the common table.
  if (Resolver.Routine) F.Reset(Resolver.Routine(Resolver.Context, Text, TokenStart, TokenEnd - TokenStart));
  if (!F) F = FindCalcFunc(Text, TokenStart, TokenEnd - TokenStart);
  if (!F) return Fail(ceUnknownName);
  if (!NextToken()) return false;
  // A function without arguments is written without parentheses; a "(" after it is left over and
  // ends in an "Operator" error.
  if (F->ArgCount > 0) {
    if (!IsSymbol('(')) return Fail(ceExpected, u"(");
    if (!NextToken()) return false;
    for (int32_t I = 0; I < F->ArgCount; ++I) {
      if (I > 0) {
        if (!IsSymbol(',')) return Fail(ceExpected, u",");
        if (!NextToken()) return false;
      }
      if (!ParseExpression()) return false;
    }
    if (!IsSymbol(')')) return Fail(ceExpected, u")");
    if (!NextToken()) return false;
  }
  return EmitCall(F.Get());
}

// Walks back from End, counting the values still needed, until one whole operand is covered. For
// x, y, ccMul with x and y calls without arguments, the count goes 1, 2, 1, 0 and the start is x.
int32_t TExpressionParser::SubExpressionStart(int32_t End) const {
  using namespace expressionparser;
  int32_t Need = 1;
  for (int32_t I = End; I >= 0; --I) {
    Need += OperandCount(Commands[I].Code) - 1;
    if (Need <= 0) return I;
  }
  VYK_FAIL("xqCalc: malformed command list");
}

bool TExpressionParser::EmitBinary(char Op) {
  const int32_t N = Commands.Count();
  VYK_ASSERT(N >= 2, "xqCalc: operator without operands");
  const bool RConst = Commands[N - 1].Code == ccLoad;
  // An operand that ends in ccLoad consists of that command alone, so the last command tells
  // whether the right side is constant. Otherwise the left operand ends just before the right one
  // starts.
  const int32_t LEnd = RConst ? N - 2 : SubExpressionStart(N - 1) - 1;
  VYK_ASSERT(LEnd >= 0, "xqCalc: operator without left operand");
  const bool LConst = Commands[LEnd].Code == ccLoad;
  const double C1 = RConst ? Commands[N - 1].Value : 0.0;
  const double C2 = LConst ? Commands[LEnd].Value : 0.0;
  // Catches folded zeros too, such as x / (2 - 2). A divisor known only at run time is not tested
  // here.
  if (Op == '/' && RConst && C1 == 0.0) return Fail(ceDivisionByZero);
  if (RConst && LConst) {
    Commands.Delete(N - 1);
    Commands.Delete(N - 2);
    double V = 0.0;
    switch (Op) {
      case '*': V = C2 * C1; break;
      case '+': V = C2 + C1; break;
      case '-': V = C2 - C1; break;
      default: V = C2 / C1; break;
    }
    Commands.Add(ccLoad, V);
  } else if (RConst) {
    Commands.Delete(N - 1);
    switch (Op) {
      case '*': MulC(C1); break;
      case '+': AddC(C1); break;
      case '-': AddC(-C1); break;
      default: MulC(1.0 / C1); break;
    }
  } else if (LConst) {
    // Removing the constant moves the right operand's commands down, and the constant goes into
    // one command after them: 5 - x becomes x, ccCSub 5.
    Commands.Delete(LEnd);
    switch (Op) {
      case '*': MulC(C2); break;
      case '+': AddC(C2); break;
      case '-': Commands.Add(ccCSub, C2); break;
      default: Commands.Add(ccCDiv, C2); break;
    }
  } else {
    Commands.Add(Op == '*' ? ccMul : Op == '+' ? ccAdd : Op == '-' ? ccSub : ccDiv);
  }
  return true;
}

void TExpressionParser::EmitNegate() {
  const int32_t N = Commands.Count();
  if (N > 0 && Commands[N - 1].Code == ccLoad) {
    const double V = Commands[N - 1].Value;
    Commands.Delete(N - 1);
    Commands.Add(ccLoad, -V);
  } else {
    Commands.Add(ccNeg);
  }
}

// Multiplies the value on top by X, merging with the last command: x * 2 * 3 becomes ccMulC 6, (6
// / x) * 2 becomes ccCDiv 12, and -x * 3 becomes ccMulC -3. P refers into the list, so its value
// is read before Delete.
void TExpressionParser::MulC(double X) {
  int32_t Code = ccMulC;
  const int32_t N = Commands.Count();
  if (N > 0) {
    const TCalcCmd& P = Commands[N - 1];
    if (P.Code == ccMulC || P.Code == ccCDiv) {
      Code = P.Code;
      X *= P.Value;
      Commands.Delete(N - 1);
    } else if (P.Code == ccNeg) {
      X = -X;
      Commands.Delete(N - 1);
    }
  }
  // A factor within 1e-8 of 1 needs no command, and one near -1 is a negation. This does not hold
  // for ccCDiv, as 1 / x is not x.
  if (Code == ccMulC) {
    if (std::fabs(X - 1.0) < 1e-8) return;
    if (std::fabs(X + 1.0) < 1e-8) {
      Commands.Add(ccNeg);
      return;
    }
  }
  Commands.Add(Code, X);
}

// Works as MulC does for sums: (5 - x) + 2 becomes ccCSub 7, and -x + 3 becomes ccCSub 3.
void TExpressionParser::AddC(double X) {
  int32_t Code = ccAddC;
  const int32_t N = Commands.Count();
  if (N > 0) {
    const TCalcCmd& P = Commands[N - 1];
    if (P.Code == ccAddC || P.Code == ccCSub) {
      Code = P.Code;
      X += P.Value;
      Commands.Delete(N - 1);
    } else if (P.Code == ccNeg) {
      Code = ccCSub;
      Commands.Delete(N - 1);
    }
  }
  // Adding nothing is dropped, but 0 - x must remain as a negation: (5 - x) - 5 becomes ccNeg.
  if (std::fabs(X) < 1e-8) {
    if (Code == ccCSub) Commands.Add(ccNeg);
    return;
  }
  Commands.Add(Code, X);
}

bool TExpressionParser::EmitCall(TCalcFunc* F) {
  // Such a function must run at each evaluation, even when all its arguments are constant.
  if (!F->Foldable) {
    Commands.AddCall(F);
    return true;
  }
  const int32_t A = F->ArgCount;
  const int32_t N = Commands.Count();
  // Counts the constant arguments at the end: f(x, 2, 3) gives K = 2. They are pushed in order, so
  // the last argument is on top, as in a real call.
  int32_t K = 0;
  while (K < A && N - 1 - K >= 0 && Commands[N - 1 - K].Code == ccLoad) ++K;
  TCalcStack Stack;
  for (int32_t I = N - K; I < N; ++I) Stack.Push(Commands[I].Value);
  // Also true for a foldable function without arguments, which becomes a constant at once.
  if (K == A) {
    F->Calc(Stack);
    for (int32_t I = 0; I < A; ++I) Commands.Delete(Commands.Count() - 1);
    Commands.Add(ccLoad, Stack.Top);
    return true;
  }
  // With only some arguments constant, the function may offer a replacement that takes fewer. If
  // that one takes only x of f(x, 2, 3), the two trailing loads are removed and x stays as its
  // operand.
  if (K >= 1) {
    TRef<TCalcFunc> G(F->Optimize(Stack));
    if (G) {
      VYK_ASSERT(G->ArgCount < A, "xqCalc: a replacement must take fewer arguments");
      for (int32_t I = 0; I < A - G->ArgCount; ++I) Commands.Delete(Commands.Count() - 1);
      Commands.AddCall(G.Get());
      return true;
    }
  }
  Commands.AddCall(F);
  return true;
}
