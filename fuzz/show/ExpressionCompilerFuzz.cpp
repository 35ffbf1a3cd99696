// Any bytes as the "fn" text of a key-frame modifier, compiled with a resolver that knows the
// variables "x" and "value" and with the timing curve registered. Besides crashes, undefined
// behaviour and hangs it checks that a failed compilation leaves no program and that a program
// runs to exactly one value.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/ByteString.h"
#include "show/CalcFuncTable.h"
#include "show/ExpressionParser.h"
#include "show/QSplineGraph.h"

namespace {
namespace expressioncompilerfuzz {

class TFuzzVariable : public TCalcFunc {
 public:
  TFuzzVariable(std::u16string_view Name, double Value) : TCalcFunc(Name, 0, false), Value(Value) {}
  void Calc(TCalcStack& Stack) override { Stack.Push(Value); }
  double Value;
};

TFuzzVariable* X = nullptr;
TFuzzVariable* Value = nullptr;

TCalcFunc* Resolve(void*, const TByteString& Text, int32_t Start, int32_t Length) {
  TFuzzVariable* V = nullptr;
  if (Length == 1 && Text.ByteAt(Start) == 'x') V = X;
  if (Length == 5 && std::memcmp(Text.Data() + Start, "value", 5) == 0) V = Value;
  if (V) RefAddRef(V);
  return V;
}

}  // namespace expressioncompilerfuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace expressioncompilerfuzz;
  if (!X) {
    X = new TFuzzVariable(u"x", 0.25);
    Value = new TFuzzVariable(u"value", 3.0);
    RegisterQSplineGraph(u"QSplineGraph");
  }
  TExpressionParser P;
  P.Text = TByteString::FromBuffer(Data, static_cast<int32_t>(Size > 65536 ? 65536 : Size));
  const bool Ok = P.Compile(0, 2147483647, {&Resolve, nullptr});
  if (Ok != (P.ErrorCode == ceNoError)) std::abort();
  if (!Ok) {
    if (P.Commands.Count() != 0 || CalcErrorText(P.ErrorCode).empty()) std::abort();
    return 0;
  }
  TCalcStack Stack;
  Execute(P.Commands, Stack);
  if (Stack.Count != 1) std::abort();
  return 0;
}
