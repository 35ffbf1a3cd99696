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

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "foundation/Stream.h"
#include "imaging/FastDIB.h"

// The in-memory copy of the file; the decompressor reads its bytes in place.
class TJStream {
 public:
  int32_t Size() const { return FSize; }
  int32_t Position() const { return FPosition; }
  uint8_t* Bytes() { return FBytes.get(); }
  // N <= 0 empties the copy; otherwise Size = N, the buffer growing (never shrinking) to hold
  // it. Bytes the copy did not hold before are not initialised.
  void SetSize(int32_t N);
  // Position = P clamped to 0 .. Size.
  void Seek(int32_t P);
  // Copies up to Count bytes from Position and advances; the bytes copied.
  int32_t Read(void* Buffer, int32_t Count);

 private:
  int32_t FSize = 0;
  int32_t FPosition = 0;
  int32_t FCapacity = 0;
  std::unique_ptr<uint8_t[]> FBytes;
};

// The file's copy and what its header says.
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
  // Replaces Data by a copy of min(MaxCount, the bytes left in Stream) bytes of Stream and
  // reads the JPEG header into it. Raises "JPEG error #<code>" for a header libjpeg rejects;
  // reading no byte leaves the size 0 x 0.
  void LoadFromStream(TStream* Stream, int64_t MaxCount);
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
  TJpegPaletteEntry FPalette[256] = {};
  int32_t FPaletteCount = 0;
  // Progress throttling of the running decode.
  uint32_t FLastProgressTime = 0;
  int32_t FLastPercent = -1;
};

// Raises the failure of a libjpeg fatal error: "JPEG error #<Code>".
[[noreturn]] void RaiseJpegError(int32_t Code);
