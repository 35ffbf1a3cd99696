// The demuxer over arbitrary bytes: opening, reading every packet, seeking and the container
// information must never crash, hang or leak. The first byte picks the name FFmpeg probes
// with (a hint only) and the seek time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "media/FFAVStream.h"
#include "media/FFmpegStart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = InitFFmpeg();
  if (!Ready || Size < 1 || Size > (1 << 20)) return 0;
  static const char16_t* const Names[] = {u"f.mp4", u"f.mkv", u"f.avi", u"f.mov", u"f.nut", u"f.mpg", u"f.webm", u"f"};
  const std::u16string Name = Names[Data[0] % 8];
  auto Bytes = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data + 1, Data + Size));
  auto S = MakeRef<TFFAVStream>();
  if (!S->Open(Bytes.Get(), Name)) return 0;
  TFileStreamInfo Info;
  S->GetFileInfo(Info);
  // A bounded number of packets: a small file cannot make this loop run away.
  for (int I = 0; I < 4096 && ff::av_read_frame(S->FormatContext, S->Input.Packet) >= 0; ++I)
    ff::av_packet_unref(S->Input.Packet);
  if (S->FormatContext->nb_streams > 0) S->Seek(nullptr, 0, Data[0] * 10000, 0);
  S->Close();
  return 0;
}
