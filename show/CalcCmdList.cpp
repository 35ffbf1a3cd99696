/*
 * Keeps a program as a growing array of commands and runs it front to back on a value stack.
 * Append fills the array for Add and AddCall, while Delete, Clear and the copy operations keep one
 * reference per call command in balance. Slots past the count hold blank commands, so only the
 * first FCount can hold a function.
 */
#include "show/CalcCmdList.h"

#include <limits>
#include <utility>

#include "foundation/Assert.h"

TCalcCmdList::TCalcCmdList(const TCalcCmdList& Other) : FItems(Other.FItems), FCount(Other.FCount) {
  for (int32_t I = 0; I < FCount; ++I)
    if (IsCallCode(FItems[static_cast<size_t>(I)].Code)) RefAddRef(FItems[static_cast<size_t>(I)].Func);
}

TCalcCmdList::TCalcCmdList(TCalcCmdList&& Other) noexcept
    : FItems(std::move(Other.FItems)), FCount(std::exchange(Other.FCount, 0)) {
  Other.FItems.clear();
}

// Other already owns its references, so a swap is enough; the old commands are released when the
// parameter is destroyed.
TCalcCmdList& TCalcCmdList::operator=(TCalcCmdList Other) noexcept {
  std::swap(FItems, Other.FItems);
  std::swap(FCount, Other.FCount);
  return *this;
}

TCalcCmdList::~TCalcCmdList() {
  try {
    Clear();
  } catch (...) {
  }
}

int32_t TCalcCmdList::Append(const TCalcCmd& Cmd) {
  if (static_cast<size_t>(FCount) >= FItems.size()) {
    VYK_ASSERT(FItems.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2),
               "TCalcCmdList: too many commands");
    FItems.resize(FItems.empty() ? 16 : FItems.size() * 2);
  }
  FItems[static_cast<size_t>(FCount)] = Cmd;
  return FCount++;
}

// Code has to be below ccCall: otherwise Execute and Clear would read the value's bits as a
// function pointer.
int32_t TCalcCmdList::Add(int32_t Code, double Value) {
  TCalcCmd Cmd;
  Cmd.Code = Code;
  Cmd.Value = Value;
  return Append(Cmd);
}

int32_t TCalcCmdList::AddCall(TCalcFunc* Function) {
  VYK_ASSERT(Function != nullptr, "TCalcCmdList.AddCall: no function");
  TCalcCmd Cmd;
  Cmd.Code = ccCall + Function->ArgCount;
  Cmd.Func = Function;
  RefAddRef(Function);
  return Append(Cmd);
}

void TCalcCmdList::Delete(int32_t Index) {
  if (Index < 0 || Index >= FCount) return;
  // The gap is closed and the last slot blanked before the release, so anything the release sets
  // off sees a consistent list without this function.
  TCalcCmd Removed = FItems[static_cast<size_t>(Index)];
  for (int32_t I = Index; I < FCount - 1; ++I) FItems[static_cast<size_t>(I)] = FItems[static_cast<size_t>(I) + 1];
  --FCount;
  FItems[static_cast<size_t>(FCount)] = TCalcCmd();
  if (IsCallCode(Removed.Code)) RefRelease(Removed.Func);
}

void TCalcCmdList::Clear() {
  const int32_t N = FCount;
  FCount = 0;
  for (int32_t I = 0; I < N; ++I) {
    TCalcCmd& Cmd = FItems[static_cast<size_t>(I)];
    const TCalcCmd Old = Cmd;
    Cmd = TCalcCmd();
    if (IsCallCode(Old.Code)) RefRelease(Old.Func);
  }
}

bool Execute(const TCalcCmdList& Commands, TCalcStack& Stack) {
  // Tests the array, not the count: a list emptied by Clear still goes on and resets an empty
  // stack.
  if (Commands.Items().empty()) return true;
  // Our stacks always start empty, so a value held without a value array (one Push) is a real
  // value and stays below the program's.
  if (Stack.Count <= 0) {
    Stack.Count = 0;
    Stack.Top = 0.0;
  }
  const int32_t N = Commands.Count();
  for (int32_t I = 0; I < N; ++I) {
    const TCalcCmd& Cmd = Commands[I];
    switch (Cmd.Code) {
      case ccLoad: Stack.Push(Cmd.Value); break;
      case ccNeg: Stack.Top = -Stack.Top; break;
      case ccAdd: { const double B = Stack.Pop(); Stack.Top = Stack.Top + B; break; }
      // The right operand was pushed last: for 5 - 3 the pop gives B = 3 and leaves 5 on top.
      case ccSub: { const double B = Stack.Pop(); Stack.Top = Stack.Top - B; break; }
      case ccMul: { const double B = Stack.Pop(); Stack.Top = Stack.Top * B; break; }
      case ccDiv: { const double B = Stack.Pop(); Stack.Top = Stack.Top / B; break; }
      case ccAddC: Stack.Top = Stack.Top + Cmd.Value; break;
      case ccMulC: Stack.Top = Stack.Top * Cmd.Value; break;
      case ccCSub: Stack.Top = Cmd.Value - Stack.Top; break;
      case ccCDiv: Stack.Top = Cmd.Value / Stack.Top; break;
      default: Cmd.Func->Calc(Stack); break;
    }
  }
  return true;
}
