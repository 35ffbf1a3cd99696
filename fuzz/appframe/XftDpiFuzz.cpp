// Any bytes as the X resource database's text: besides crashes and undefined behaviour it
// checks that a density taken lies in the range the reader promises.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "appframe/wnd/XftDpi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  float Dpi = 0;
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  if (XftDpiOfResources(Text, Dpi) == TXftDpi::Taken && !(Dpi >= XftDpiLowest && Dpi <= XftDpiHighest)) std::abort();
  return 0;
}
