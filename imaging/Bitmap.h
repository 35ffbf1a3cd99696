#pragma once
// TBitmap: the abstract bitmap of the whole program (width, height, an interned pixel format,
// typed row reads), the class references by which the bitmap-class hook is asked for a class,
// the chained hook itself, the clipping of block copies, and the exception raised when a
// bitmap's memory cannot be had. Row 0 is the top row.
#include <cstdint>
#include <functional>
#include <span>

#include "foundation/DynArrays.h"
#include "foundation/Exceptions.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Colors.h"
#include "imaging/PixelFormat.h"

// A bitmap's pixel memory cannot be had: its size does not fit the machine or the
// allocation failed.
class EBitmapAllocError : public TCommonException {
 public:
  using TCommonException::TCommonException;
};

// A bitmap class as a value: each class has one, linked to its base class's.
struct TBitmapClassInfo {
  const TBitmapClassInfo* Parent;
};
using TBitmapClass = const TBitmapClassInfo*;
// True when Cls is Base or derives from it.
bool BitmapClassInheritsFrom(TBitmapClass Cls, TBitmapClass Base);

// Progress of a long operation: the fraction done (0 to 1); false asks to stop.
using TProgressEvent = std::function<bool(float Fraction)>;

class TBitmap : public TRefObject {
 public:
  static constexpr TBitmapClassInfo ClassInfo{nullptr};
  virtual TBitmapClass BitmapClass() const { return &ClassInfo; }

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  TPoint Size() const { return {FWidth, FHeight}; }
  TPixelFormat* PixelFormat() const { return FPixelFormat; }
  const TProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TProgressEvent Event) { FOnProgress = std::move(Event); }

  // Calls OnProgress; true when there is none.
  bool Progress(float Fraction) const;
  // Format nil or this bitmap's, and BitmapClass nil or a class this bitmap's class derives from.
  bool IsCompatible(TPixelFormat* Format, TBitmapClass BitmapClass) const;
  // A new bitmap of this size made by the bitmap-class hook, holding a copy of these pixels:
  // Format nil means this bitmap's, Progress empty means this bitmap's. Nil when no handler
  // serves the class.
  TRef<TBitmap> CloneAs(TPixelFormat* Format, TBitmapClass BitmapClass, const TProgressEvent& Progress) const;
  // CloneAs in this bitmap's own format and class.
  virtual TRef<TBitmap> Clone() const;

  // Copies pixels of row Y from X into Buffer from byte BufferOffset; returns the bytes copied.
  virtual int32_t GetPixels(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                            int32_t Count) const = 0;
  // Typed reads for 1-, 2-, 3- and 4-byte formats; BufferOffset counts elements.
  virtual int32_t GetPixels8(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                             int32_t Count) const = 0;
  virtual int32_t GetPixels16(std::span<uint16_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                              int32_t Count) const = 0;
  virtual int32_t GetPixels24(std::span<TFColor> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                              int32_t Count) const = 0;
  virtual int32_t GetPixels32(std::span<TFColorA> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                              int32_t Count) const = 0;

 protected:
  TBitmap() = default;
  void SetGeometry(int32_t Width, int32_t Height, TPixelFormat* Format);

 private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat* FPixelFormat = nullptr;  // interned; not counted
  TProgressEvent FOnProgress;
};

// The bitmap-class hook: a new bitmap of the size and format in the requested class (nil:
// the handler's own choice), with Source (when given) copied into it from its top-left
// corner and Progress as its OnProgress; nil when no handler serves the class. Each installer
// keeps the handler it found and passes on the requests it does not serve.
using TCreateBitmapProc = TRef<TBitmap> (*)(int32_t Width, int32_t Height, TPixelFormat* Format,
                                            TBitmapClass BitmapClass, TBitmap* Source,
                                            const TProgressEvent& Progress);
extern TCreateBitmapProc CreateBitmapHook;

// Clips the copy of a W x H block from (X2, Y2) of a bitmap of Size2 to (X, Y) of a bitmap of
// Size1, all six values in place; true when a non-empty block remains.
bool ClipCopyRects(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, int32_t& X2, int32_t& Y2, TPoint Size1,
                   TPoint Size2);

// A block copy after clipping: Dst(X, Y) <- Src(X2, Y2), W x H pixels.
struct TCopyBlock {
  int32_t X, Y, W, H, X2, Y2;
};
// Clips the copy of DstRect of a bitmap of DstSize from SrcPos of a bitmap of SrcSize;
// false when nothing remains. The rectangle may be of any extent.
bool ClipCopyBlock(const TRect& DstRect, TPoint SrcPos, TPoint DstSize, TPoint SrcSize, TCopyBlock& Block);

// The checks of a byte-level GetPixels of Bitmap: (X, Y) inside the bitmap, BufferOffset not
// negative, room in the buffer for the pixels to copy; each failure is an assertion naming
// Bitmap's class, raised as from File and Line. Answers those pixels, min(Count, Width - X),
// or 0 when that is below 1.
int32_t CheckGetPixelsRun(const TBitmap& Bitmap, std::size_t BufferSize, int32_t BufferOffset, int32_t X, int32_t Y,
                          int32_t Count, const char* File, int Line);

// Checks, in 64 bits, that Width x Height pixels of Format can be held: a row within 32-bit
// byte offsets, the whole within the machine's memory. Raises EBitmapAllocError otherwise.
void CheckBitmapSize(int64_t Width, int64_t Height, const TPixelFormat& Format);
// Raises EBitmapAllocError for a bitmap of that size and format.
[[noreturn]] void RaiseBitmapAllocError(int64_t Width, int64_t Height, const TPixelFormat& Format);
// A zero-filled buffer for Width pixels of Format (checked as one row of a bitmap).
TByteDynArray NewPixelBuffer(int64_t Width, const TPixelFormat& Format);
