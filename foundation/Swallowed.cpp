/*
 * Turns the exception being handled into text and passes it to a replaceable hook.
 */
#include "foundation/Swallowed.h"

#include <cstdio>

#include "foundation/Exceptions.h"
#include "foundation/TextConv.h"

namespace {
void DefaultSwallowed(const char* Where, const std::u16string& Text) {
  std::fprintf(stderr, "%s: %s\n", Where, ToUtf8(Text).c_str());
}
}  // namespace

TSwallowedExceptionProc SwallowedExceptionHook = DefaultSwallowed;

void ReportSwallowedException(const char* Where) noexcept {
  // An exception leaving a noexcept function would end the program.
  try {
    SwallowedExceptionHook(Where, ExceptionText(std::current_exception()));
  } catch (...) {
  }
}
