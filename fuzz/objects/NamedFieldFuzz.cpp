// Any bytes as a list of "name:value" fields and a name to look up: the first byte picks the
// separator (",", ";" or the byte itself), the bytes up to the first line feed are the name,
// the rest the fields. The answer is always the value part of a field that is in the input.
// Catches crashes, reads outside the fields and undefined behaviour.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/ByteString.h"
#include "foundation/CommaList.h"
#include "objects/EffectSlideTemplates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 65536) return 0;
  const uint8_t Sep = Data[0] == 0 ? ',' : Data[0] == 1 ? ';' : Data[0];
  const std::string_view Rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const size_t Line = Rest.find('\n');
  const std::string_view Name = Line == std::string_view::npos ? std::string_view() : Rest.substr(0, Line);
  const std::string_view Fields = Line == std::string_view::npos ? Rest : Rest.substr(Line + 1);
  TCommaList List;
  List.Init(TByteString::FromString(Fields), Sep);
  const TByteString Value = FindNamedField(List, TByteString::FromString(Name).ToUnicode());
  if (Value.Length() > 0 && Fields.find(Value.View()) == std::string_view::npos) std::abort();
  return 0;
}
