#pragma once
// The Windows bitmap layout shared by the BMP decoder, the BMP writer and TFastDIB: the
// 14-byte file header in front of a BMP file, the BITMAPINFOHEADER, colour-table entries and
// the compression codes.
#include <cstdint>

// "BM", file size, two reserved words and the offset of the pixel rows.
constexpr int32_t BmpFileHeaderSize = 14;

// The Windows BITMAPINFOHEADER (40 bytes).
struct TBitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

// One colour-table entry (or, for bit fields, one mask as a 32-bit number).
struct TRGBQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
};

// The header followed by room for 256 colour entries.
struct TBitmapInfo {
  TBitmapInfoHeader bmiHeader;
  TRGBQuad bmiColors[256];
};
static_assert(sizeof(TBitmapInfo) == 1064);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
