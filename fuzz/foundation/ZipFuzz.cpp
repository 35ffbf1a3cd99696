// ZIP reading on arbitrary bytes: the directory is read and every entry extracted into
// memory streams, as the show loader does with packed shows. Besides crashes, hangs, leaks
// and undefined behaviour it checks that no entry's output passes the size its headers
// declare, and that the reader fails only with the errors it documents.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/Stream.h"
#include "foundation/StringUtils.h"
#include "foundation/ZLib.h"
#include "foundation/Zipper.h"
#include "fuzz/imaging/Expect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 20)) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TUnZipper Z;
  Z.SetZipFileName("fuzz.zip");
  Z.OnOpenInput = [&](const std::string&) -> TUnZipper::TStreamPtr {
    return std::make_unique<std::stringbuf>(Bytes, std::ios::in);
  };
  int64_t Declared = 0;
  Z.OnCreateStream = [&](TUnZipper::TStreamPtr& S, TFullZipFileEntry& E) {
    S = std::make_unique<std::stringbuf>(std::ios::out);
    Declared = E.Size;
  };
  Z.OnCloseOutput = [&](TUnZipper::TStreamPtr S) {
    if (static_cast<int64_t>(static_cast<std::stringbuf&>(*S).str().size()) > Declared) __builtin_trap();
  };
  Expect<EZipError, EZLibError, EStreamError, EConvertError>([&] { Z.ExtractAll(); });
  return 0;
}
