// The WAVE reader and the conversion chain on arbitrary bytes: they must never crash, hang or
// leak, and a header must never make them allocate beyond the file's size (or the resampler's
// block limit), whatever it declares. The stream's read error is the one exception the header
// reader may raise. The first byte chooses the start time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/StringStream.h"
#include "fuzz/imaging/Expect.h"
#include "media/AudioSourceFactory.h"
#include "media/Media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeMedia(), true);
  (void)Ready;
  if (Size < 1 || Size > (1 << 20)) return 0;
  const double StartMs = Data[0] * 10.0;
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  Expect<EStreamReadError>([&] {
    TRef<TAudioSource> Source = CreateAudioSource(MakeRef<TStringStream>(Bytes).Detach(), u"f.wav", true, StartMs);
    if (!Source) return;
    Source = ConvertAudioSource(std::move(Source), StdAudioFormat(44100));
    if (!Source) return;
    std::vector<uint8_t> Buf(4096 * 4);
    // Every source ends once its file has been read, but a tiny rate resampled to the device's
    // makes gigabytes of a small file: a few megabytes show what the chain does.
    for (int I = 0; I < 256; ++I) {
      const int32_t N = Source->Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, static_cast<int32_t>(Buf.size()));
      if (N <= 0) break;
      if (N > static_cast<int32_t>(Buf.size())) __builtin_trap();
    }
  });
  return 0;
}
