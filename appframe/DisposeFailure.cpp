/*
 * Writes the text to the log first, then raises it as an assertion failure.
 */
#include "appframe/DisposeFailure.h"

#include <string>

#include "foundation/Assert.h"
#include "foundation/Log.h"

void DisposeFailure(std::u16string_view Text, const char* File, int Line) {
  GetLog()->Log(u"Assertion failed while disposing: " + std::u16string(Text));
  AssertFail(Text, File, Line);
}
