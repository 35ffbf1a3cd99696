// The FFmpeg video decoder, frame source and still loader on arbitrary bytes: opening, decoding
// frames, seeking by time and by frame index, copying frames out and loading a still must never
// crash, hang or leak. The first byte picks the name FFmpeg probes with (a hint only).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "media/FFmpegStart.h"
#include "media/FFmpegStillLoader.h"
#include "media/FFmpegVideoSource.h"
#include "media/MemoryYUVImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (InitializeImaging(), InitFFmpeg());
  if (!Ready || Size < 2 || Size > (1 << 18)) return 0;
  static const char16_t* const Names[] = {u"f.mp4", u"f.mkv", u"f.avi", u"f.tif", u"f.webp", u"f.mpg", u"f.webm", u"f"};
  const std::u16string Name = Names[Data[0] % 8];
  auto Bytes = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data + 1, Data + Size));
  if (TRef<TBitmapStore> Still = LoadFFmpegStill(Bytes.Get(), Name, false, {})) return 0;
  if (Bytes->GetPosition() != 0) __builtin_trap();  // a refusal puts the stream back
  TRef<TFrameSource> S = CreateFFmpegFrameSource(Bytes.Get(), false, Name, false, false);
  if (!S) return 0;
  const TVideoParams& P = S->Params;
  if (P.Width < 1 || P.Height < 1 || int64_t{P.Width} * P.Height > 4000000) return 0;
  auto Image = MakeRef<TMemoryYUVImage>(P.Width, P.Height);
  auto Bitmap = MakeRef<TDirectBitmap>(P.Width, P.Height, PixelFormatR8G8B8);
  for (int32_t N : {1, 2, Data[0] % 50, 0, 5000, 3}) {
    if (!S->SeekFrame(N)) continue;
    S->GetFrame(Image.Get());
    S->GetFrameBitmap(Bitmap.Get());
  }
  return 0;
}
