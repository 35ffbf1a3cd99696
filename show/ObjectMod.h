#pragma once
// Key-frame modifiers: a "Mod" block names a destination ("dst": a field such as "Pos.X", a
// whole group such as 'Pos.', or a group's time such as 'Pos.t') and an expression ("fn")
// that turns the value the key frames produce into the value used. The expression sees the
// value as "value", a group's time as "t" or '<group>.t', other fields through the key-frame
// loader's resolver, the block's own keys as constants, and every function of the table.
#include <cstdint>
#include <string>

#include "foundation/ByteString.h"
#include "show/CalcCmdList.h"
#include "show/CalcFunc.h"
#include "show/CalcStack.h"
#include "show/ObjectFilter.h"

// The variable "value" of a modifier's expression: pushes Value.
class TValueGetter : public TCalcFunc {
 public:
  TValueGetter();
  void Calc(TCalcStack& Stack) override;
  double Value = 0.0;
};

// The key-frame loader's name lookup: the function for Text[Start .. Start + Length - 1]
// (a group's time when TimeFlag is set, a field otherwise) with one reference, or null.
using THostResolveRoutine = TCalcFunc* (*)(void* Context, const TByteString& Text, int32_t Start, int32_t Length,
                                           bool TimeFlag);
struct THostResolver {
  THostResolveRoutine Routine = nullptr;
  void* Context = nullptr;
};

// The longest "fn" a modifier compiles, in bytes.
constexpr int32_t MaxModifierExpressionBytes = 256;

// A value modifier (kind fkValue) compiled from its block's "fn".
class TVykObjectMod : public TObjectFilter {
 public:
  void Dispose() override;
  // Compiles "fn" for "dst"; false (no commands) when either is empty, "fn" is longer than
  // MaxModifierExpressionBytes or does not compile. A group modifier that is not a time
  // modifier compiles nothing and answers true.
  bool LoadParams() override;
  // The expression's result with "value" = X; 0 unless it leaves exactly one value.
  double ApplyValue(double X) override;
  uint8_t GetKind() override;
  // The descriptions read from the block's "pcount" and "pinfo<n>" items on first use.
  int32_t GetParamCount() override;
  TFilterParamInfoArray GetParamInfos() override;
  // "<field>: <name>" for a field destination; "<name>" with ": <preset>" otherwise.
  std::u16string GetCaption() override;
  // The framework's; a change removes the block's "Preset" and answers 2.
  int32_t SetParamValue(int32_t Index, std::u16string_view Text) override;

  TCalcCmdList Commands;
  TCalcStack Stack;
  int32_t ParamCount = 0;
  TFilterParamInfoArray ParamInfos;
  bool ParamInfosBuilt = false;
  // Made the first time the expression uses "value"; one reference, owned.
  TValueGetter* ValueGetter = nullptr;
  TByteString Destination;
  // The destination's group, recorded by the key-frame loader.
  int32_t DestIndex = 0;
  THostResolver HostResolver;
  // "dst" names a group's time (ends in ".t").
  bool IsTimeModifier = false;

 private:
  void BuildParamInfos();
};

// The resolver of modifier expressions (see the header comment); the function with one
// reference, or null.
TCalcFunc* ModifierResolve(TVykObjectMod* Modifier, const TByteString& Text, int32_t Start, int32_t Length);
// The position of the last "." of Text, or its length when it has none.
int32_t LastDotPos(const TByteString& Text);
// Registers what modifier expressions use beyond the built-ins: "QSplineGraph".
void InitializeObjectMods();
