// Any bytes (as UTF-8) as the command text of a show object. Besides crashes and undefined
// behaviour it checks that the argument is a part of the command text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/ByteString.h"
#include "show/VykAction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::u16string Command =
      TByteString::FromBuffer(Data, static_cast<int32_t>(Size > 4096 ? 4096 : Size)).ToUnicode();
  const TVykActionInfo A = ActionFromCommand(Command);
  if (A.Type < 0 || A.Type > 18) std::abort();
  if (!A.Text.empty() && Command.find(A.Text) == std::u16string::npos) std::abort();
  return 0;
}
