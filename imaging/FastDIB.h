#pragma once
// TFastDIB: a device-independent bitmap in plain memory: the Windows BITMAPINFO header with
// its colour table or bit-field masks, the pixel rows in the DIB layout (each row padded to
// four bytes, row 0 the first row in memory, which is the bottom row of an ordinary
// bottom-up DIB) and a table of row pointers. It decodes the BMP run-length encodings into
// its rows and draws itself into a bitmap, blending 32-bit pixels by their alpha.
// TDibBitmap is the TSysBitmap over a TFastDIB's rows (row 0 the top row), and this unit's
// handler of the bitmap-class hook makes TDibBitmaps on request.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "imaging/BmpFormat.h"
#include "imaging/Colors.h"
#include "imaging/SysBitmap.h"

class TFastDIB : public TRefObject {
 public:
  // Empty: header size 40, one plane, nothing allocated.
  TFastDIB();
  // Frees the row table and the pixel memory when owned.
  void Dispose() override;

  // Called after every (re)allocation.
  std::function<void(TFastDIB*)> OnChange;

  // The central (re)allocation. BitCount 1, 4, 8, 15, 16, 24 or 32 (0: the screen's, 32 here);
  // any other is an assertion failure. Channel widths set bit fields (compression 3); with
  // none, 15- and 16-bit images get 5-5-5 and 32-bit images 8-8-8. With Data the pixels are
  // Data's (not owned, laid out as this DIB's rows); without, the DIB owns zero-filled memory,
  // kept when nothing changed. Raises EBitmapAllocError when the pixels cannot be had.
  void Allocate(uint8_t* Data, int32_t Width, int32_t Height, int32_t BitCount, int32_t RedBits,
                int32_t GreenBits, int32_t BlueBits);
  // Allocate without data and without channel widths.
  void SetSize(int32_t Width, int32_t Height, int32_t BitCount);
  // SetSize for a caller that writes every pixel of every row: new memory is not zero-filled
  // first (only the unused bytes at the row ends are).
  void SetSizeForOverwrite(int32_t Width, int32_t Height, int32_t BitCount);
  // Allocates from a header: widths from the masks of a 16- or 32-bit bit-field header, the
  // 256 colour entries copied for 8 bits or fewer. The pixels are always uncompressed: a
  // run-length header gives an empty image of its size, for DecodeRLE8 or DecodeRLE4.
  void SetFormat(const TBitmapInfo& Format);

  // Copies the block (W x H from SrcX, SrcY, counted from the top) to (X, Y) of Dst,
  // converting to Dst's format; clipped to both. A DIB without a pixel format is asserted.
  void Draw(TSysBitmap& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcX, int32_t SrcY);
  // Draw for bit counts other than 32; 32-bit pixels are blended over Dst by their alpha.
  // False when nothing was drawn.
  bool DrawAlpha(TSysBitmap& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcX, int32_t SrcY);

  // Decode BMP run-length data into the rows (memory order). Writes stay inside the rows;
  // decoding stops at the end-of-bitmap code or at the end of Data.
  void DecodeRLE8(std::span<const uint8_t> Data);
  void DecodeRLE4(std::span<const uint8_t> Data);

  int32_t Width() const { return FInfo.bmiHeader.biWidth; }
  // Signed: negative for a top-down header.
  int32_t Height() const { return FInfo.bmiHeader.biHeight; }
  int32_t AbsHeight() const { return FAbsHeight; }
  int32_t BitCount() const { return FInfo.bmiHeader.biBitCount; }
  int32_t BytesPerLine() const { return FBytesPerLine; }
  // Unused bytes at the end of each row.
  int32_t Gap() const { return FGap; }
  uint8_t* Bits() const { return FBits; }
  bool OwnsBits() const { return FOwnsBits; }
  const TBitmapInfo& Info() const { return FInfo; }
  TRGBQuad* Colors() { return FInfo.bmiColors; }
  int32_t RedBits() const { return FRedBits; }
  int32_t GreenBits() const { return FGreenBits; }
  int32_t BlueBits() const { return FBlueBits; }
  // Right shifts that reduce an 8-bit value to each channel width.
  int32_t RedShr() const { return FRedShr; }
  int32_t GreenShr() const { return FGreenShr; }
  int32_t BlueShr() const { return FBlueShr; }
  // Left shifts of green (BlueBits) and red (BlueBits + GreenBits).
  int32_t GreenShl() const { return FGreenShl; }
  int32_t RedShl() const { return FRedShl; }

  // Row pointers in memory order, AbsHeight of them.
  const std::vector<uint8_t*>& Rows() const { return FRows; }
  uint8_t* Row(int32_t I) const { return FRows[static_cast<std::size_t>(I)]; }
  // Typed rows; nil unless the bit count matches (15/16, 24, 32).
  uint16_t* Row16(int32_t I) const;
  TFColor* Row24(int32_t I) const;
  TFColorA* Row32(int32_t I) const;

 private:
  TBitmapInfo FInfo;
  int32_t FBytesPerLine = 0;
  int32_t FAbsHeight = 0;
  int32_t FGap = 0;
  uint8_t* FBits = nullptr;
  bool FOwnsBits = false;
  bool FForOverwrite = false;  // the allocation under way may skip zero-filling the pixels
  int32_t FRedBits = 0, FGreenBits = 0, FBlueBits = 0;
  int32_t FRedShr = 0, FGreenShr = 0, FBlueShr = 0;
  int32_t FGreenShl = 0, FRedShl = 0;
  std::vector<uint8_t*> FRows;

  void FreeBits();
};

// The pixel format of a bit count: 8 "Y8", 15 "B5G5R5X1", 16 "B5G6R5", 24 "R8G8B8",
// 32 "A8R8G8B8"; any other count is an assertion failure.
TPixelFormat* DibPixelFormat(int32_t BitCount);

// A TSysBitmap over a TFastDIB's rows in reverse (row 0 the top row, Pitch -BytesPerLine).
// It takes the row table as it is at construction; a later reallocation of the DIB is not
// seen. With OwnsDIB it takes over one reference to the DIB.
class TDibBitmap : public TSysBitmap {
 public:
  static constexpr TBitmapClassInfo ClassInfo{&TSysBitmap::ClassInfo};
  TBitmapClass BitmapClass() const override { return &ClassInfo; }

  // Format's bits per pixel must be the DIB's bit count ("Pixel Formats Not Compatible"),
  // and the rows must lie BytesPerLine apart, bottom-up ("invalid pitch").
  TDibBitmap(TFastDIB* DIB, bool OwnsDIB, TPixelFormat* Format);
  // The format from DibPixelFormat.
  TDibBitmap(TFastDIB* DIB, bool OwnsDIB);
  void Dispose() override;

  TFastDIB* DIB() const { return FDIB; }
  bool OwnsDIB() const { return FOwnsDIB; }

 private:
  TFastDIB* FDIB = nullptr;
  bool FOwnsDIB = false;
};

// A new DIB of that size and bit count, wrapped by a TDibBitmap that owns it.
TRef<TDibBitmap> CreateDibBitmap(int32_t Width, int32_t Height, int32_t BitCount);

// This unit's handler of the bitmap-class hook: requests for exactly class TDibBitmap in the
// format of its own bit count get a new DIB bitmap (Source copied in, Progress set); every
// other request goes to the handler installed before.
TRef<TBitmap> FastDIBBitmapHandler(int32_t Width, int32_t Height, TPixelFormat* Format, TBitmapClass BitmapClass,
                                   TBitmap* Source, const TProgressEvent& Progress);
// Chains FastDIBBitmapHandler in front of the current handler.
void InitializeFastDIB();
