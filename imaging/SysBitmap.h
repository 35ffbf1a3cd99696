#pragma once
// TSysBitmap: a bitmap over a table of row pointers (its own rows, another bitmap's, or a
// locked surface's), the common currency between decoders, software drawing and the 3D
// layer; its CopyFrom converts formats and can premultiply on the way. The views:
// TRefBitmap (rows of an owner object it may hold), TCropBitmap (a rectangle of another
// TSysBitmap) and TSysDirectWrapper (the rows of a TDirectBitmap). CreateSysBitmap makes
// bitmaps through the bitmap-class hook, whose handler here serves them as wrappers.
#include <cstdint>
#include <vector>

#include "foundation/Exceptions.h"
#include "imaging/Bitmap.h"
#include "imaging/DirectBitmap.h"

// Row pointers, one per row, row 0 the top row.
using TScanLines = std::vector<uint8_t*>;

class TSysBitmap : public TBitmap {
 public:
  static constexpr TBitmapClassInfo ClassInfo{&TBitmap::ClassInfo};
  TBitmapClass BitmapClass() const override { return &ClassInfo; }

  // Size is (width, height); width below 0 or a height other than the number of rows is an
  // assertion failure. Pitch is the byte distance between rows when they are evenly spaced
  // (negative for rows running backwards in memory), else 0.
  TSysBitmap(TPoint Size, TPixelFormat* Format, TScanLines ScanLines, int32_t Pitch);

  const TScanLines& ScanLines() const { return FScanLines; }
  int32_t Pitch() const { return FPitch; }
  int32_t GetBytesPerPixel() const { return PixelFormat()->BytesPerPixel; }
  // Row Y as bytes, and typed for the format of that pixel size (nil for any other size).
  uint8_t* ScanLine(int32_t Y) const { return FScanLines[Y]; }
  uint16_t* Line16(int32_t Y) const;
  TFColor* Line24(int32_t Y) const;
  TFColorA* Line32(int32_t Y) const;

  // Copies BytesPerPixel x min(Count, Width - X, pixels that fit after BufferOffset) bytes of
  // row Y from X; returns the bytes copied. (X, Y) inside the bitmap and BufferOffset within
  // the buffer are asserted.
  int32_t GetPixels(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                    int32_t Count) const override;
  // GetPixels for the format of that pixel size (asserted); BufferOffset counts elements.
  int32_t GetPixels8(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                     int32_t Count) const override;
  int32_t GetPixels16(std::span<uint16_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;
  int32_t GetPixels24(std::span<TFColor> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;
  int32_t GetPixels32(std::span<TFColorA> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;

  // Copies the block of Src at SrcPos into DstRect (clipped to both), converting formats.
  // APremultiply 255 or 256 premultiplies the copied 4-byte pixels of a format with alpha,
  // (c * A) div 255 or (c * A) shr 8; 0 copies as is; any other value is an assertion failure.
  // Calls Progress once per row and stops when it answers false; Progress(1.0) at the end.
  virtual void CopyFrom(const TRect& DstRect, TBitmap& Src, TPoint SrcPos, int32_t APremultiply);
  // CopyFrom of the whole bitmap from (0, 0), without premultiplying.
  void AssignFrom(TBitmap& Src);
  // Fills the rectangle (clipped) with an ARGB colour converted to the bitmap's format.
  void FillRect(const TRect& Rect, uint32_t Color);

 protected:
  TSysBitmap() = default;
  // Sets size, format and rows (the constructor's checks).
  void SetRows(TPoint Size, TPixelFormat* Format, TScanLines ScanLines, int32_t Pitch);

 private:
  TScanLines FScanLines;
  int32_t FPitch = 0;
};

// A TSysBitmap over rows that belong to Owner; with OwnsOwner it takes over one reference
// to Owner and releases it in Dispose.
class TRefBitmap : public TSysBitmap {
 public:
  static constexpr TBitmapClassInfo ClassInfo{&TSysBitmap::ClassInfo};
  TBitmapClass BitmapClass() const override { return &ClassInfo; }

  TRefBitmap(TPoint Size, TPixelFormat* Format, TScanLines ScanLines, int32_t Pitch, TRefObject* Owner,
             bool OwnsOwner);
  void Dispose() override;

  TRefObject* Owner() const { return FOwner; }
  bool OwnsOwner() const { return FOwnsOwner; }

 protected:
  TRefBitmap() = default;
  void SetOwner(TRefObject* Owner, bool OwnsOwner);

 private:
  TRefObject* FOwner = nullptr;
  bool FOwnsOwner = false;
};

// A rectangle of a TSysBitmap, clipped to it; writing through the view writes into Src.
// An empty rectangle is an assertion failure "TCropBitmap.Create - Bitmap is Empty" (Src is
// then not taken over).
class TCropBitmap : public TRefBitmap {
 public:
  static constexpr TBitmapClassInfo ClassInfo{&TRefBitmap::ClassInfo};
  TBitmapClass BitmapClass() const override { return &ClassInfo; }

  TCropBitmap(const TRect& Rect, TSysBitmap* Src, bool OwnsSrc);
};

// The rows of a TDirectBitmap (Pitch 0: every row is its own allocation). With OwnsBitmap it
// takes over one reference to the bitmap. A nil or empty bitmap is an assertion failure.
class TSysDirectWrapper : public TSysBitmap {
 public:
  static constexpr TBitmapClassInfo ClassInfo{&TSysBitmap::ClassInfo};
  TBitmapClass BitmapClass() const override { return &ClassInfo; }

  TSysDirectWrapper(TDirectBitmap* Bitmap, bool OwnsBitmap);
  void Dispose() override;

  TDirectBitmap* Bitmap() const { return FBitmap; }
  bool OwnsBitmap() const { return FOwnsBitmap; }

 private:
  TDirectBitmap* FBitmap = nullptr;
  bool FOwnsBitmap = false;
};

// The bitmap-class hook asked for a TSysBitmap of another class.
class EInvalidCast : public TCommonException {
 public:
  using TCommonException::TCommonException;
};

// A wrapper owning a new TDirectBitmap.
TRef<TSysBitmap> CreateDirectSysBitmap(int32_t Width, int32_t Height, TPixelFormat* Format);
// A TSysBitmap from the bitmap-class hook; nil when no handler serves it. A result of another
// class raises EInvalidCast.
TRef<TSysBitmap> CreateSysBitmap(int32_t Width, int32_t Height, TPixelFormat* Format);
TRef<TSysBitmap> CreateSysBitmapOfSize(TPoint Size, TPixelFormat* Format);

// This unit's handler of the bitmap-class hook: a nil class or one TSysDirectWrapper is or
// derives from gets a wrapper over a new TDirectBitmap; other classes go to the handler that
// was installed before.
TRef<TBitmap> SysBitmapHandler(int32_t Width, int32_t Height, TPixelFormat* Format, TBitmapClass BitmapClass,
                               TBitmap* Source, const TProgressEvent& Progress);
// Chains SysBitmapHandler in front of the current handler.
void InitializeSysBitmap();
