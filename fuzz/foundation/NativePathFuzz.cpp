// File names as the system gives them, on arbitrary bytes: every byte string read as a name
// must go back to the system as the same bytes, and read again as the same name; the readable
// form of a name must never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/NativePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 65536) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  const std::u16string Name = PathFromNative(Bytes);
  if (PathToNative(Name) != Bytes) __builtin_trap();
  if (PathFromNative(PathToNative(Name)) != Name) __builtin_trap();
  (void)ReadablePath(Name);
  return 0;
}
