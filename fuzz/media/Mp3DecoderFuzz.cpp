// The libmpg123 decoder and its source over arbitrary bytes: the scan, the format, reading
// every block and seeking must never crash, hang or leak. The first byte picks the start time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/MemoryStream.h"
#include "media/Mpg123AudioSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Started = [] {
    InitializeMpg123();
    return true;
  }();
  if (!Started || Size < 1 || Size > (1 << 20)) return 0;
  auto Bytes = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data + 1, Data + Size));
  TRef<TAudioSource> S = Mp3AudioSourceHook(Bytes.Get(), u"f.mp3", false, Data[0] * 20.0);
  if (!S) return 0;
  std::vector<uint8_t> Buf(16384);
  // A bounded number of reads: a small file cannot make this loop run away.
  for (int I = 0; I < 4096 && S->Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, 16384) > 0; ++I) {
  }
  auto* Source = static_cast<TMpg123AudioSource*>(S.Get());
  Source->Decoder()->SeekMs(Data[0] * 7.0);
  Source->Decoder()->Read();
  return 0;
}
