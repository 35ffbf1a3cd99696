// The SVG path-data reader of the style texts' vector icons on arbitrary text (the bytes read
// as UTF-8, the first byte choosing chained relative points). It must never crash, hang or
// overflow, and its stop position lies inside the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/UTF8.h"
#include "imaging/SvgPathData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 8192) return 0;
  const auto N = static_cast<int32_t>(Size) - 1;
  const std::u16string Text = UTF8BufToWideReplace(Data + 1, N, 0, N);
  TPath Path;
  const int32_t Stop = SvgParsePathData(Text, Path, Data[0] & 1);
  if (Stop < 0 || Stop > static_cast<int32_t>(Text.size()) + 1) __builtin_trap();
  return 0;
}
