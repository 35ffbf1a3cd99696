#pragma once
// TDirectBitmap: the plain in-memory bitmap. Every row is its own zero-filled allocation in
// one of four row tables, chosen by the format's bytes per pixel (1 or more than 4: Rows,
// 2: Rows16, 3: Rows24, 4: Rows32); the other three tables stay empty.
#include <cstdint>
#include <vector>

#include "imaging/Bitmap.h"

class TDirectBitmap : public TBitmap {
 public:
  static constexpr TBitmapClassInfo ClassInfo{&TBitmap::ClassInfo};
  TBitmapClass BitmapClass() const override { return &ClassInfo; }

  // Width and Height at least 1, Format assigned (assertions); raises EBitmapAllocError when
  // the pixels cannot be had.
  TDirectBitmap(int32_t Width, int32_t Height, TPixelFormat* Format);

  // The row tables. Rows keep their length; code reads and writes pixels through them.
  std::vector<TByteDynArray>& Rows() { return FRows; }
  const std::vector<TByteDynArray>& Rows() const { return FRows; }
  std::vector<std::vector<uint16_t>>& Rows16() { return FRows16; }
  const std::vector<std::vector<uint16_t>>& Rows16() const { return FRows16; }
  std::vector<TFColorLine>& Rows24() { return FRows24; }
  const std::vector<TFColorLine>& Rows24() const { return FRows24; }
  std::vector<TFColorALine>& Rows32() { return FRows32; }
  const std::vector<TFColorALine>& Rows32() const { return FRows32; }
  // Address of pixel 0 of row Y, whichever table holds it.
  uint8_t* RowAddress(int32_t Y);

  // Copies n = min(Count, Width - X) pixels; asserts that (X, Y) lies inside and that the
  // buffer holds them.
  int32_t GetPixels(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                    int32_t Count) const override;
  // Copy exactly Count pixels; nothing is clipped, everything is asserted.
  int32_t GetPixels8(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                     int32_t Count) const override;
  int32_t GetPixels16(std::span<uint16_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;
  int32_t GetPixels24(std::span<TFColor> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;
  int32_t GetPixels32(std::span<TFColorA> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                      int32_t Count) const override;

  // Copies the block of Src at SrcPos into DstRect (clipped to both bitmaps), converting
  // formats as needed. Reports no progress.
  virtual void CopyFrom(const TRect& DstRect, TBitmap& Src, TPoint SrcPos);
  // CopyFrom of the whole bitmap from (0, 0).
  void AssignFrom(TBitmap& Src);
  // Fills the rectangle (clipped) with an ARGB colour written by pixel size: 1 byte the mean
  // of blue, green and red; 2 bytes 5-6-5 for "B5G6R5", else 5-5-5; 3 bytes blue, green, red;
  // 4 bytes the whole value; other sizes nothing.
  void FillRect(const TRect& Rect, uint32_t Color);

 private:
  template <class T>
  int32_t TypedRead(std::span<T> Buffer, int32_t BufferOffset, int32_t X, int32_t Y, int32_t Count,
                    const char* Name) const;
  const uint8_t* RowBytes(int32_t Y) const;

  std::vector<TByteDynArray> FRows;
  std::vector<std::vector<uint16_t>> FRows16;
  std::vector<TFColorLine> FRows24;
  std::vector<TFColorALine> FRows32;
};

// The first handler of the bitmap-class hook: serves a class that TDirectBitmap is or derives
// from (never a nil class) with a new TDirectBitmap; nil otherwise.
TRef<TBitmap> DirectBitmapHandler(int32_t Width, int32_t Height, TPixelFormat* Format, TBitmapClass BitmapClass,
                                  TBitmap* Source, const TProgressEvent& Progress);
// Installs DirectBitmapHandler (the first handler, so nothing is chained behind it).
void InitializeDirectBitmap();
