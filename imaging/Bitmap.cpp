/*
 * Handles bitmap geometry, compatibility, cloning, clipping and size limits without touching a
 * pixel itself. Clones are made by whatever CreateBitmapHook points at, which gets the source
 * bitmap along with the wanted size and format. Block clipping works in 64 bits and narrows to 32
 * only once the block lies inside both bitmaps. NewPixelBuffer passes through CheckBitmapSize
 * before it allocates, and a refused size and a failed allocation both end in
 * RaiseBitmapAllocError, so callers see one exception type.
 */
#include "imaging/Bitmap.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "foundation/Assert.h"
#include "foundation/NumberText.h"

TCreateBitmapProc CreateBitmapHook = nullptr;

namespace {

// Bookkeeping counted for each row beside its pixels.
constexpr int64_t RowOverhead = 32;

// The machine's physical memory: a bitmap larger than this can never be filled.
int64_t MemoryLimit() {
  // Read once, on the first size check, and kept for the life of the process.
  static const int64_t Limit = [] {
    const long Pages = sysconf(_SC_PHYS_PAGES);
    const long PageSize = sysconf(_SC_PAGE_SIZE);
    // When the system cannot tell, the limit is out of reach, and only the row check and the
    // allocation itself can refuse a bitmap.
    if (Pages <= 0 || PageSize <= 0) return int64_t{INT64_MAX};
    return static_cast<int64_t>(Pages) * PageSize;
  }();
  return Limit;
}

}  // namespace

bool BitmapClassInheritsFrom(TBitmapClass Cls, TBitmapClass Base) {
  // Classes are compared by the address of their info record. A nil Base is never matched, which
  // is why IsCompatible tests for nil before calling here.
  for (; Cls; Cls = Cls->Parent)
    if (Cls == Base) return true;
  return false;
}

void TBitmap::SetGeometry(int32_t Width, int32_t Height, TPixelFormat* Format) {
  FWidth = Width;
  FHeight = Height;
  FPixelFormat = Format;
}

bool TBitmap::Progress(float Fraction) const { return FOnProgress ? FOnProgress(Fraction) : true; }

bool TBitmap::IsCompatible(TPixelFormat* Format, TBitmapClass Cls) const {
  // Formats are interned, so comparing pointers is enough.
  return (!Format || Format == FPixelFormat) && (!Cls || BitmapClassInheritsFrom(BitmapClass(), Cls));
}

TRef<TBitmap> TBitmap::CloneAs(TPixelFormat* Format, TBitmapClass Cls, const TProgressEvent& Progress) const {
  if (!CreateBitmapHook) return nullptr;
  return CreateBitmapHook(FWidth, FHeight, Format ? Format : FPixelFormat, Cls, const_cast<TBitmap*>(this),
                          Progress ? Progress : FOnProgress);
}

// The empty callback makes CloneAs hand on this bitmap's own OnProgress.
TRef<TBitmap> TBitmap::Clone() const { return CloneAs(nullptr, BitmapClass(), {}); }

bool ClipCopyBlock(const TRect& DstRect, TPoint SrcPos, TPoint DstSize, TPoint SrcSize, TCopyBlock& Block) {
  int64_t X = DstRect.Left, Y = DstRect.Top;
  int64_t W = int64_t{DstRect.Right} - DstRect.Left, H = int64_t{DstRect.Bottom} - DstRect.Top;
  int64_t X2 = SrcPos.X, Y2 = SrcPos.Y;
  // Sums are formed in 64 bits because an edge plus an extent can pass the 32-bit range.
  if (X >= DstSize.X || Y >= DstSize.Y || X + W <= 0 || Y + H <= 0) return false;
  // Clips (A, B) with extent (W, H) to [0, Size) and moves (C, D) along.
  auto Clip = [&W, &H](int64_t& A, int64_t& B, int64_t& C, int64_t& D, TPoint Size) {
    const int64_t NA = std::max<int64_t>(A, 0), NB = std::max<int64_t>(B, 0);
    const int64_t Right = std::min<int64_t>(A + W, Size.X), Bottom = std::min<int64_t>(B + H, Size.Y);
    C += NA - A;
    D += NB - B;
    A = NA;
    B = NB;
    W = Right - A;
    H = Bottom - B;
  };
  // Example across: X = -3, W = 10, X2 = 2, widths 5 (destination) and 8 (source). This pass gives
  // X = 0, X2 = 5, W = 5; the next cuts W to 3, since the source ends at 8.
  Clip(X, Y, X2, Y2, DstSize);
  // Same clip with the roles swapped: a negative source start moves the destination start right by
  // as much. The far destination edge never moves outward, so the first pass stays valid.
  Clip(X2, Y2, X, Y, SrcSize);
  if (W <= 0 || H <= 0) return false;
  Block = {static_cast<int32_t>(X), static_cast<int32_t>(Y), static_cast<int32_t>(W),
           static_cast<int32_t>(H), static_cast<int32_t>(X2), static_cast<int32_t>(Y2)};
  return true;
}

bool ClipCopyRects(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, int32_t& X2, int32_t& Y2, TPoint Size1,
                   TPoint Size2) {
  TCopyBlock B;
  // Clamping the far edges loses nothing, as no bitmap reaches beyond INT32_MAX.
  const TRect R{X, Y, static_cast<int32_t>(std::clamp<int64_t>(int64_t{X} + W, INT32_MIN, INT32_MAX)),
                static_cast<int32_t>(std::clamp<int64_t>(int64_t{Y} + H, INT32_MIN, INT32_MAX))};
  // On false the caller's six values are left as they were.
  if (!ClipCopyBlock(R, {X2, Y2}, Size1, Size2, B)) return false;
  X = B.X;
  Y = B.Y;
  W = B.W;
  H = B.H;
  X2 = B.X2;
  Y2 = B.Y2;
  return true;
}

void RaiseBitmapAllocError(int64_t Width, int64_t Height, const TPixelFormat& Format) {
  throw EBitmapAllocError(u"Cannot allocate a bitmap of " + IntToStr(Width) + u" x " + IntToStr(Height) +
                          u" pixels in format " + Format.Name.ToUnicode());
}

int32_t CheckGetPixelsRun(const TBitmap& Bitmap, std::size_t BufferSize, int32_t BufferOffset, int32_t X, int32_t Y,
                          int32_t Count, const char* File, int Line) {
  if (X < 0 || Y < 0 || X >= Bitmap.Width() || Y >= Bitmap.Height())
    AssertFail(Bitmap.ClassName() + u".GetPixels (X,Y) out of Bitmap.Size", File, Line);
  if (BufferOffset < 0) AssertFail(Bitmap.ClassName() + u".GetPixels - Offset out of Bounds", File, Line);
  // With width 10, X = 7 and Count = 5 this gives 3. A zero or negative Count answers 0, but only
  // after the position and offset checks.
  const int32_t N = std::min(Count, Bitmap.Width() - X);
  if (N < 1) return 0;
  // Room is needed for the clipped run N, not for the Count asked for.
  if (BufferOffset + int64_t{N} * Bitmap.PixelFormat()->BytesPerPixel > static_cast<int64_t>(BufferSize))
    AssertFail(Bitmap.ClassName() + u".GetPixels - Not Enought Pixel Buffer Space", File, Line);
  return N;
}

void CheckBitmapSize(int64_t Width, int64_t Height, const TPixelFormat& Format) {
  if (Width < 0 || Height < 0) RaiseBitmapAllocError(Width, Height, Format);
  const int64_t RowBytes = Width * Format.BytesPerPixel;  // both below 2^31: no overflow
  if (RowBytes > INT32_MAX) RaiseBitmapAllocError(Width, Height, Format);
  // The limit is shared out per row, and a height of 0 skips the division. With 8 GiB and 1000000
  // rows each row may take 8589 bytes, so 2139 four-byte pixels (8556 + 32) pass and 2140 do not.
  // The overhead also bounds bitmaps of zero width.
  if (Height > 0 && RowBytes + RowOverhead > MemoryLimit() / Height) RaiseBitmapAllocError(Width, Height, Format);
}

TByteDynArray NewPixelBuffer(int64_t Width, const TPixelFormat& Format) {
  CheckBitmapSize(Width, 1, Format);
  try {
    // Passing the check does not guarantee the memory, so a failed allocation is turned into the
    // bitmap error too.
    return TByteDynArray(static_cast<std::size_t>(Width * Format.BytesPerPixel));
  } catch (const std::bad_alloc&) {
    RaiseBitmapAllocError(Width, 1, Format);
  }
}
