#pragma once
// TJpegLoader: a JPEG file held in memory and decoded by libjpeg on request, at full, half,
// quarter or eighth size (libjpeg's reduced-size IDCT), into a 24-bit DIB bitmap (bytes
// blue, green, red) or, for a greyscale file, an 8-bit one with the palette of its at most
// 236 grey levels. libjpeg's fatal errors raise the assertion failure "JPEG error #<code>"
// (code: libjpeg's message code); its warnings are ignored, so damaged or cut-off data
// decodes as far as libjpeg gets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"
#include "imaging/FastDIB.h"
#include "imaging/loaders/JpegDecompress.h"

// The file's bytes in memory, read in place by the decompressor: either a copy of its own or
// the memory of a stream it holds (a stream handed over that keeps its bytes in memory).
class TJStream {
 public:
  int32_t Size() const { return FSize; }
  int32_t Position() const { return FPosition; }
  const uint8_t* Bytes() const { return FView; }
  // N <= 0 empties; otherwise Size = N over a copy of its own, the buffer growing (never
  // shrinking) to hold it and keeping the bytes it held. Bytes new to the copy are not
  // initialised. A held stream is let go (its bytes copied first).
  void SetSize(int32_t N);
  // The copy's bytes for filling (SetSize first).
  uint8_t* CopyBytes() { return FBytes.get(); }
  // Refers to the Size bytes at Bytes, which live in Owner (held until the next SetSize or
  // Refer); no copy is made.
  void Refer(TRef<TStream> Owner, const uint8_t* Bytes, int32_t Size);
  // Takes over the storage of the stream referred to and lets the stream go (it is left
  // empty); the bytes stay where they are. Nothing happens without a stream referred to.
  void TakeOverStream();
  // Position = P clamped to 0 .. Size.
  void Seek(int32_t P);
  // Copies up to Count bytes from Position and advances; the bytes copied.
  int32_t Read(void* Buffer, int32_t Count);

 private:
  int32_t FSize = 0;
  int32_t FPosition = 0;
  int32_t FCapacity = 0;
  std::unique_ptr<uint8_t[]> FBytes;
  TRef<TStream> FOwner;
  std::string FTakenString;  // storage taken over from a stream
  std::vector<uint8_t> FTakenVector;
  const uint8_t* FView = nullptr;
};

// The file's bytes and what its header says.
class TJPEGData : public TRefObject {
 public:
  TJStream Stream;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Grayscale = false;
  // The file's colour components (1 greyscale, 3 colour, 4 CMYK or YCCK).
  int32_t Components = 0;
};

class TJpegLoader;
// Progress of a decode: Stage 0 starting, 1 running, 2 ending; Percent 0 to 100. It must not
// raise (what it raises is reported and dropped).
using TJpegProgressEvent = std::function<void(TJpegLoader* Sender, int32_t Stage, int32_t Percent)>;

// The colour of each palette entry, blue, green, red.
struct TJpegPaletteEntry {
  uint8_t B, G, R;
};

class TJpegLoader : public TRefObject {
 public:
  TJpegLoader();

  // The data of the last LoadFromStream (never nil).
  TJPEGData* Data() const { return FData.Get(); }
  // Replaces Data by min(MaxCount, the bytes left in Stream) bytes of Stream and reads the
  // JPEG header into it. Raises "JPEG error #<code>" for a header libjpeg rejects; reading no
  // byte leaves the size 0 x 0. With HandedOver (nothing else will write to Stream) a stream
  // that keeps its bytes in memory is held and read in place; any other is copied.
  void LoadFromStream(TStream* Stream, int64_t MaxCount, bool HandedOver = false);
  // The whole image at 1 / 2^Scale of its size (Scale 0 to 3, asserted), in a new bitmap of
  // 24 bits per pixel, or 8 with the grey levels in Palette for a greyscale file. A decoded
  // size beyond DecodeSizeAllowed (DecodeLimits.h) raises "JPEG error #<JERR_IMAGE_TOO_BIG>"
  // before any pixel memory is taken.
  TRef<TDibBitmap> Decode(int32_t Scale);

  int32_t Scale = 0;
  // libjpeg's block smoothing of progressive images.
  bool Smoothing = true;
  TJpegProgressEvent OnProgress;

  // The palette of the last decode, PaletteCount entries.
  const TJpegPaletteEntry* Palette() const { return FPalette; }
  int32_t PaletteCount() const { return FPaletteCount; }

 private:
  void Progress(int32_t Stage, int32_t Percent);
  // libjpeg's progress during a decode, turned into Stage 1 reports at most every 500 ms and
  // only when the whole percentage changed.
  static void ProgressMonitor(void* Loader, long PassCounter, long PassLimit, int CompletedPasses, int TotalPasses);

  TRef<TJPEGData> FData;
  // The decompressor that read the header of FData, kept for the first decode so that the
  // header is read once; null once used.
  std::unique_ptr<TJpegDecompress, void (*)(TJpegDecompress*)> FReady{nullptr, &JpegDecompressDestroy};
  TJpegPaletteEntry FPalette[256] = {};
  int32_t FPaletteCount = 0;
  // Progress throttling of the running decode.
  uint32_t FLastProgressTime = 0;
  int32_t FLastPercent = -1;
};

// Raises the failure of a libjpeg fatal error: "JPEG error #<Code>".
[[noreturn]] void RaiseJpegError(int32_t Code);
