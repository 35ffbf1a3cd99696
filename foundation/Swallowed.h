#pragma once
// Where exceptions end that must not travel further: destructors, thread entry points and
// C callbacks catch them and hand them here. The default writes to stderr; the log
// installs its own handler at start-up.
#include <string>

using TSwallowedExceptionProc = void (*)(const char* Where, const std::u16string& Text);
extern TSwallowedExceptionProc SwallowedExceptionHook;

// Call from inside a catch block: reports the exception being handled.
void ReportSwallowedException(const char* Where) noexcept;
