// Any bytes as the file chooser's answer and as a dialog filter: the part before the first NUL
// byte is the filter (UTF-8), the rest the chooser's standard output. Besides crashes and
// undefined behaviour it checks that every path of the answer is non-empty and got the default
// extension where it had none, and that the filter gives one argument per description.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appframe/CommonDialogs.h"
#include "foundation/PathText.h"
#include "foundation/TextConv.h"

namespace {
void ZenityAnswerFuzzCheck(bool Ok) {
  if (!Ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view All(reinterpret_cast<const char*>(Data), Size);
  const size_t Nul = All.find('\0');
  const std::string_view FilterBytes = All.substr(0, Nul);
  const std::string_view Output = Nul == std::string_view::npos ? std::string_view() : All.substr(Nul + 1);
  for (const std::u16string& P : ZenityAnswerPaths(Output, u"vyk")) {
    ZenityAnswerFuzzCheck(!P.empty());
    ZenityAnswerFuzzCheck(!ExtractExt(P).empty() || P.back() == u'.' || P.back() == u'/' || P.back() == u'\\');
  }
  const std::u16string Filter = FromUtf8(FilterBytes);
  const std::vector<std::string> Args = ZenityFilterArgs(Filter, static_cast<int32_t>(Size % 5));
  size_t Bars = 0;
  for (char16_t C : Filter) Bars += C == u'|';
  ZenityAnswerFuzzCheck(Filter.empty() ? Args.empty() : Args.size() == (Bars + 1) / 2);
  for (const std::string& A : Args) ZenityAnswerFuzzCheck(A.rfind("--file-filter=", 0) == 0);
  return 0;
}
