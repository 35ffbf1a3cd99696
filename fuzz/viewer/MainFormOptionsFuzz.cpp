// The main form's show options: the input is the text of a show's "Main" section; the options
// read from it must stay within their bounds (the cursor hiding interval 0 ... 2147483647 ms,
// idle detection only for the two hiding modes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/IniFile.h"
#include "foundation/MemoryStream.h"
#include "viewer/MainFormOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeFileStreams(), true);
  (void)Ready;
  if (Size > 65536) return 0;
  std::vector<uint8_t> Text{'[', 'M', 'a', 'i', 'n', ']', '\n'};
  Text.insert(Text.end(), Data, Data + Size);
  TRef<TIniFile> Project(new TIniFile);
  TRef<TStream> Stream(new TMemoryStream(std::move(Text)));
  if (!Project->LoadFromStream(Stream.Get())) return 0;
  const TMainFormOptions O = ReadMainFormOptions(Project.Get());
  if (O.IdleIntervalMs < 0 || O.IdleIntervalMs > MaxCursorHideMs) std::abort();
  const int32_t Mode = Project->ReadInteger(u"Main", u"opt_hidecursor", 0);
  if (O.IdleDetection != (Mode == 1 || Mode == 2)) std::abort();
  if (Mode != 2 && O.IdleIntervalMs != 0) std::abort();
  return 0;
}
