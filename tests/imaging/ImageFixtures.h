#pragma once
// Builders of image files for the decoder tests: PNG chunks and whole PNG files from sample
// values (every row filter used in turn, interlaced or not), BMP files from their header
// fields and stored rows, and deflate data.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/StringStream.h"
#include "imaging/DirectBitmap.h"

// zlib-wrapped (WindowBits 15) or raw (-15) deflate data.
std::string Deflate(std::string_view Data, int WindowBits = 15);

// A PNG image as sample values: Width x Height pixels, each of Channels() samples at Depth
// bits, rows top to bottom.
struct TPngImage {
  int32_t Width = 0, Height = 0, Depth = 8, ColorType = 0, Interlace = 0;
  std::vector<uint16_t> Samples;
  int32_t Channels() const;
  uint16_t Sample(int32_t X, int32_t Y, int32_t C) const { return Samples[(Y * Width + X) * Channels() + C]; }
};
// The image with samples from a seeded generator (palette indices below PaletteSize).
TPngImage RandomPngImage(int32_t Width, int32_t Height, int32_t Depth, int32_t ColorType, int32_t Interlace,
                         uint32_t Seed, int32_t PaletteSize = 256);

// One chunk: length, name, data and the right CRC (a wrong one with BadCrc).
std::string PngChunk(std::string_view Name, std::string_view Data, bool BadCrc = false);
std::string IhdrChunk(uint32_t Width, uint32_t Height, int32_t Depth, int32_t ColorType, int32_t Interlace = 0);
// The image's rows filtered (filter type = row number mod 5, counted per pass) and deflated.
std::string PngImageData(const TPngImage& Image);
// The filtered rows before deflating.
std::string PngFilteredRows(const TPngImage& Image);
// The signature followed by the chunks.
std::string PngFile(const std::vector<std::string>& Chunks);
// IHDR, the given chunks, one IDAT of the image and IEND.
std::string SimplePng(const TPngImage& Image, const std::vector<std::string>& ChunksBeforeData = {});

// A BMP file: file header, info header of HeaderSize bytes (the masks inside it when it is
// 52 bytes or longer, else after it), the palette, then Rows (stored rows, already padded).
struct TBmpSpec {
  int32_t Width = 1, Height = 1;
  uint16_t BitCount = 24;
  uint32_t Compression = 0;
  uint32_t ClrUsed = 0;
  uint32_t HeaderSize = 40;
  std::vector<uint32_t> Masks;
  std::vector<uint32_t> Palette;
  std::string Rows;
};
// A spec with the given size, bit count and compression and nothing else.
inline TBmpSpec BmpSpec(int32_t Width, int32_t Height, uint16_t BitCount, uint32_t Compression = 0) {
  TBmpSpec S;
  S.Width = Width;
  S.Height = Height;
  S.BitCount = BitCount;
  S.Compression = Compression;
  return S;
}
std::string MakeBmp(const TBmpSpec& Spec);
// The info header, masks and palette without the file header, as icon files hold them.
std::string MakeDibHeader(const TBmpSpec& Spec);

// Little-endian bytes of a value.
std::string LE16(uint32_t V);
std::string LE32(uint32_t V);

// Every pixel of Bitmap converted to "A8R8G8B8", rows top to bottom.
std::vector<TFColorA> PixelsARGB(TBitmap& Bitmap);

// A size as a comparable pair.
inline std::pair<int32_t, int32_t> Dims(TPoint P) { return {P.X, P.Y}; }
inline std::pair<int32_t, int32_t> Dims(int32_t W, int32_t H) { return {W, H}; }

// A string stream over Bytes at position 0.
inline TRef<TStringStream> StreamOf(const std::string& Bytes) { return MakeRef<TStringStream>(Bytes); }
