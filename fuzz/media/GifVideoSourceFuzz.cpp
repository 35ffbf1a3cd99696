// The GIF frame source on arbitrary bytes: indexing the frames, timing and rendering frames in
// an order that builds key frames, steps forward and jumps back must never crash, hang, leak or
// let an exception out, whatever the file says. Inputs are at most 4 KiB; screens above a
// million pixels are indexed but not rendered (their canvases would only slow the search).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/MemoryStream.h"
#include "imaging/Imaging.h"
#include "media/GifVideoSource.h"
#include "media/MemoryYUVImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = (InitializeImaging(), true);
  (void)Initialized;
  if (Size < 1 || Size > 4096) return 0;
  auto Bytes = MakeRef<TMemoryStream>(std::vector<uint8_t>(Data, Data + Size));
  TRef<TFrameSource> S = CreateGifFrameSource(Bytes.Get(), false, u"f.gif", false, false);
  if (!S) return 0;
  const TVideoParams& P = S->Params;
  if (P.Width < 1 || P.Height < 1 || P.FrameRate <= 0 || P.DurationMs <= 0) __builtin_trap();
  if (int64_t{P.Width} * P.Height > 1000000) return 0;
  auto Bitmap = MakeRef<TDirectBitmap>(P.Width, P.Height, PixelFormatA8R8G8B8);
  auto Image = MakeRef<TMemoryYUVImage>(P.Width, P.Height);
  Image->RGBAMode = true;
  const int32_t Steps[] = {25, 26, 3, 0, 11, Data[0], 1000000 + Data[Size - 1], -5};
  for (int32_t N : Steps) {
    S->SeekFrame(N);
    S->GetFrameBitmap(Bitmap.Get());
    S->GetFrame(Image.Get());
  }
  return 0;
}
