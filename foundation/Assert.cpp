/*
 * Builds and throws the exception for a failed check; both AssertFail overloads end in the same
 * constructor, the narrow one after conversion from UTF-8.
 */
#include "foundation/Assert.h"

#include <cstring>

#include "foundation/TextConv.h"

namespace {
const char* BaseName(const char* Path) {
  const char* Slash = std::strrchr(Path, '/');
  return Slash ? Slash + 1 : Path;
}
}  // namespace

// FFile points into File without copying it, so that string must outlive the exception, as a
// __FILE__ literal does.
EAssertionFailed::EAssertionFailed(std::u16string Text, const char* File, int Line)
    : FText(Text.empty() ? u"Assertion failed" : std::move(Text)), FFile(BaseName(File)), FLine(Line) {
  SetMessage(FText + u" (" + FromUtf8(FFile) + u", line " + FromUtf8(std::to_string(FLine)) + u")");
}

void AssertFail(std::u16string_view Text, const char* File, int Line) {
  throw EAssertionFailed(std::u16string(Text), File, Line);
}

void AssertFail(std::string_view Text, const char* File, int Line) {
  throw EAssertionFailed(FromUtf8(Text), File, Line);
}
