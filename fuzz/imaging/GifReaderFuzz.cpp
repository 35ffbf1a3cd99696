// The GIF reader on arbitrary bytes: it must never crash, hang, leak or touch memory outside
// its buffers, whatever the file says. Every frame is read (or skipped, as a player indexing
// the file does), the frames are counted, a remembered position is read again, and files
// with a small screen also go through the frame-atlas loader. The reader keeps its real
// frame limits; inputs are at most 4 KiB, so a frame's data justifies at most some 11
// million pixels, and no frame may be larger than its data could fill.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Assert.h"
#include "foundation/StringStream.h"
#include "imaging/Imaging.h"
#include "imaging/loaders/FPReaderGif.h"
#include "imaging/loaders/GifLoader.h"
#include "imaging/loaders/GifLzw.h"

namespace {

constexpr size_t GifFuzzMaxInput = 4096;

void CheckFrame(const TFPReaderGif& Reader, const TDirectBitmap* Frame) {
  if (!Frame) return;
  const int64_t W = Frame->Width(), H = Frame->Height();
  if (W < 1 || H < 1 || W * H > Reader.MaxFramePixels) __builtin_trap();
  if (W * H > 1 && W * H > static_cast<int64_t>(TGifLzwDecoder::MaxIndicesFor(GifFuzzMaxInput))) __builtin_trap();
  if (Reader.FrameWidth() != 0 && Reader.FrameHeight() != 0 && (W != Reader.FrameWidth() || H != Reader.FrameHeight()))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Initialized = (InitializeImaging(), true);
  (void)Initialized;
  if (Size > GifFuzzMaxInput) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TRef<TStream> Stream(new TStringStream(Bytes));
  auto Reader = MakeRef<TFPReaderGif>();
  if (!Reader->CheckContents(Stream.Get())) return 0;
  int32_t Counted = 0;
  try {
    TRef<TDirectBitmap> Frame;
    Reader->ReadFirstFrame(Stream.Get(), Frame);
    CheckFrame(*Reader, Frame.Get());
    int64_t Remembered = Stream->GetPosition();
    Counted = Reader->CountFrames(Stream.Get(), 1000);
    if (Stream->GetPosition() != Remembered) __builtin_trap();
    for (int32_t I = 0; I < 1000; ++I) {
      if (I % 3 == 1) {
        if (!Reader->SkipFrame(Stream.Get())) break;
        continue;
      }
      Reader->ReadNextFrame(Stream.Get(), Frame);
      if (!Frame) break;
      CheckFrame(*Reader, Frame.Get());
      if (I >= Counted) __builtin_trap();
    }
    Stream->SetPosition(Remembered);
    Reader->ReadNextFrame(Stream.Get(), Frame);
    CheckFrame(*Reader, Frame.Get());
  } catch (const EAssertionFailed&) {
    // The reader's own checks: a header that is not GIF, a minimum code size above 11.
  }
  const TGifHeader& H = Reader->Header();
  if (int64_t{H.ScreenWidth} * H.ScreenHeight <= 4096 && Counted < 64) {
    Stream->SetPosition(0);
    TRef<TBitmapStore> Store = LoadGifImage(Stream.Get(), u"fuzz.gif|framesatlas", false, nullptr, true);
    if (Store) (void)Store->GetLevelBitmap(0, nullptr, nullptr);
  }
  return 0;
}
