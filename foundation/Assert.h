#pragma once
// The one assertion facility: a failed check throws EAssertionFailed whose message is
// "<message> (<source file>, line <n>)", or "Assertion failed (...)" for an empty message.
#include <string>
#include <string_view>

#include "foundation/Exceptions.h"

class EAssertionFailed : public Exception {
 public:
  EAssertionFailed(std::u16string Text, const char* File, int Line);
  // The message part alone, as given to the check ("Assertion failed" when empty).
  const std::u16string& AssertText() const { return FText; }
  const char* SourceFile() const { return FFile; }
  int SourceLine() const { return FLine; }

 private:
  std::u16string FText;
  const char* FFile;
  int FLine;
};

[[noreturn]] void AssertFail(std::u16string_view Text, const char* File, int Line);
[[noreturn]] void AssertFail(std::string_view Text, const char* File, int Line);

#define VYK_ASSERT(Cond, Text)                                    \
  do {                                                            \
    if (!(Cond)) ::AssertFail((Text), __FILE__, __LINE__);        \
  } while (0)
#define VYK_FAIL(Text) ::AssertFail((Text), __FILE__, __LINE__)
