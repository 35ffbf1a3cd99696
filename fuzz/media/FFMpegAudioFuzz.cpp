// The FFmpeg audio decoder and its source over arbitrary bytes: opening, decoding every chunk,
// seeking and converting must never crash, hang, leak or allocate without bound. The first
// byte picks the name FFmpeg probes with (a hint only), whether the file's format is adopted,
// and the seek time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "media/AudioSourceFactory.h"
#include "media/FFMpegAudio.h"
#include "media/FFMpegAudioSource.h"
#include "media/FFmpegStart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = InitFFmpeg();
  if (!Ready || Size < 1 || Size > (1 << 20)) return 0;
  static const char16_t* const Names[] = {u"f.mp4", u"f.ogg", u"f.flac", u"f.wav", u"f.mp2", u"f.aac", u"f.mka", u"f"};
  const uint8_t Pick = Data[0];
  const std::u16string Name = Names[Pick % 8];
  auto Bytes = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data + 1, Data + Size));
  {
    auto D = MakeRef<TFFMpegAudio>();
    if (D->Open(Bytes.Get(), Name, Pick & 8)) {
      // A bounded number of chunks: a small file cannot make this loop run away.
      for (int I = 0; I < 4096 && D->DecodeChunk(); ++I) {
      }
      D->Seek(static_cast<int64_t>(Pick >> 4) * 100000);
      for (int I = 0; I < 16 && D->DecodeChunk(); ++I) {
      }
    }
    D->Close();
  }
  // The source at a start time, converted to the device's format.
  TRef<TAudioSource> S = CreateFFmpegAudioSource(Bytes.Get(), Name, false, (Pick >> 4) * 50.0);
  if (S) {
    TRef<TAudioSource> C = FFmpegConvertHook(S, StdAudioFormat(44100));
    TAudioSource& Out = C ? *C : *S;
    std::vector<uint8_t> Buf(16384);
    for (int I = 0; I < 256 && Out.Read(Buf.data(), static_cast<int32_t>(Buf.size()) - 1, 16384) > 0; ++I) {
    }
  }
  return 0;
}
