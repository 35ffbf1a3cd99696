#pragma once
// The variables through which modifier expressions read an object's animation: a group's time
// fraction and a field's current value, and the resolver that makes them from names.
#include <cstdint>

#include "foundation/ByteString.h"
#include "show/CalcFunc.h"

class TVykObjectProps;

// Pushes the Fraction of the owner's span of group Index; never folded.
class TTimeGetter : public TCalcFunc {
 public:
  TTimeGetter(const TByteString& Name, TVykObjectProps* Owner, int32_t Index);
  void Calc(TCalcStack& Stack) override;
  TVykObjectProps* Owner;
  int32_t Index;
};

// Pushes the owner's current value of field row Index; never folded.
class TFieldGetter : public TCalcFunc {
 public:
  TFieldGetter(const TByteString& Name, TVykObjectProps* Owner, int32_t Index);
  void Calc(TCalcStack& Stack) override;
  TVykObjectProps* Owner;
  int32_t Index;
};

// The host resolver of key-frame modifiers (Context is the owning TVykObjectProps): for
// Text[Start .. Start + Count - 1] a new TTimeGetter (TimeForm: the name is a group) or
// TFieldGetter (the name is a field such as "Pos.X"), with one reference; null otherwise.
TCalcFunc* ResolveKeyFrameName(void* Context, const TByteString& Text, int32_t Start, int32_t Count, bool TimeForm);
