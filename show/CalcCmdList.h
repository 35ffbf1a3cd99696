#pragma once
// A compiled expression: a flat list of stack-machine commands, and Execute, which runs it.
#include <cstdint>
#include <vector>

#include "show/CalcFunc.h"
#include "show/CalcStack.h"

// Command codes; a call of a function with n arguments has the code ccCall + n.
enum : int32_t {
  ccLoad = 0,  // push Value
  ccNeg = 1,   // top = -top
  ccAdd = 2,   // pop b; top = top + b
  ccSub = 3,
  ccMul = 4,
  ccDiv = 5,
  ccAddC = 6,  // top = top + Value
  ccMulC = 7,  // top = top * Value
  ccCSub = 8,  // top = Value - top
  ccCDiv = 9,  // top = Value / top
  ccCall = 10,
};

// One command: its code and either a value or the called function (one reference of it).
struct TCalcCmd {
  int32_t Code = 0;
  union {
    double Value = 0.0;
    TCalcFunc* Func;
  };
};
static_assert(sizeof(TCalcCmd) == 16, "a command is 16 bytes");

using TCalcCmdArray = std::vector<TCalcCmd>;

// The commands of one program. Copies share the functions (each copy holds its references).
class TCalcCmdList {
 public:
  TCalcCmdList() = default;
  TCalcCmdList(const TCalcCmdList& Other);
  TCalcCmdList(TCalcCmdList&& Other) noexcept;
  TCalcCmdList& operator=(TCalcCmdList Other) noexcept;
  ~TCalcCmdList();

  // Appends a command carrying a value (or none); returns its index.
  int32_t Add(int32_t Code, double Value = 0.0);
  // Appends a call of Function, which gets a reference of its own for the command.
  int32_t AddCall(TCalcFunc* Function);
  // Removes one command (releasing its function); an index out of range does nothing.
  void Delete(int32_t Index);
  // Removes every command, keeping the array.
  void Clear();

  int32_t Count() const { return FCount; }
  const TCalcCmd& operator[](int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }
  // The array behind the list: its length is the capacity (16, then doubling), empty while the
  // list never held a command.
  const TCalcCmdArray& Items() const { return FItems; }

 private:
  int32_t Append(const TCalcCmd& Cmd);
  TCalcCmdArray FItems;
  int32_t FCount = 0;
};

// A code that calls a function.
inline bool IsCallCode(int32_t Code) { return Code >= ccCall; }

// Runs Commands on Stack (a stack that holds values keeps them; the result is the new top).
// A list that never held a command leaves the stack untouched. Always true.
bool Execute(const TCalcCmdList& Commands, TCalcStack& Stack);
