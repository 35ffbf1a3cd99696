/*
 * Builds PNG and BMP files in memory, byte by byte, so that decoder tests know exactly which
 * samples went in. For a PNG, samples are packed into rows, filtered, deflated and wrapped in
 * chunks with a CRC; each stage is also callable alone, so a test can swap in a damaged or unusual
 * piece. For a BMP, the header fields and stored rows are written as given, without checking that
 * they agree. PixelsARGB serves the other end, turning a decoded bitmap into a plain list to
 * compare.
 */
#include "ImageFixtures.h"

#include <zlib.h>

#include <cstdlib>
#include <random>

#include "support/DeflateData.h"

std::string Deflate(std::string_view Data, int WindowBits) { return DeflateData(Data, WindowBits); }

std::string LE16(uint32_t V) { return {static_cast<char>(V), static_cast<char>(V >> 8)}; }
// LE16 keeps only the low 16 bits, so the halves need no masking: 0x12345678 becomes 78 56 34 12.
std::string LE32(uint32_t V) { return LE16(V) + LE16(V >> 16); }

namespace {

std::string BE32(uint32_t V) {
  return {static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8), static_cast<char>(V)};
}

// Textbook Paeth predictor.
int PaethPredictor(int A, int B, int C) {
  const int P = A + B - C;
  const int Pa = std::abs(P - A), Pb = std::abs(P - B), Pc = std::abs(P - C);
  // Ties go to A, then B, and a decoder must choose the same way or its rows come out wrong. For A
  // 10, B 20, C 15, P is 15 and the distances are 5, 5 and 0, so C is returned.
  if (Pa <= Pb && Pa <= Pc) return A;
  if (Pb <= Pc) return B;
  return C;
}

// One pass's pixel columns X0, X0 + DX, ... of row Y packed into bytes.
std::string PackRow(const TPngImage& Image, int32_t Y, int32_t X0, int32_t DX) {
  std::string Row;
  int32_t Acc = 0, Bits = 0;
  for (int32_t X = X0; X < Image.Width; X += DX) {
    for (int32_t C = 0; C < Image.Channels(); ++C) {
      const uint16_t V = Image.Sample(X, Y, C);
      if (Image.Depth == 16) {
        Row += static_cast<char>(V >> 8);
        Row += static_cast<char>(V);
      } else if (Image.Depth == 8) {
        Row += static_cast<char>(V);
      } else {
        // Samples below 8 bits fill a byte from its high end. Depths 1, 2 and 4 divide 8, so Bits
        // meets 8 exactly; a sample too large for Depth would spill into its neighbours.
        Acc = (Acc << Image.Depth) | V;
        Bits += Image.Depth;
        if (Bits == 8) {
          Row += static_cast<char>(Acc);
          Acc = Bits = 0;
        }
      }
    }
  }
  // Each row ends on a whole byte, padded with zero bits: samples 1, 2, 3 at depth 2 make 011011
  // and are stored as 0x6C.
  if (Bits > 0) Row += static_cast<char>(Acc << (8 - Bits));
  return Row;
}

// Filters Row against Prev with filter type F.
std::string FilterRow(const std::string& Row, const std::string& Prev, int F, int Bpp) {
  std::string Out(1, static_cast<char>(F));
  for (std::size_t I = 0; I < Row.size(); ++I) {
    const int X = static_cast<uint8_t>(Row[I]);
    // A is the matching byte of the pixel to the left, not simply the byte before; left of the
    // first pixel it counts as 0.
    const int A = I >= static_cast<std::size_t>(Bpp) ? static_cast<uint8_t>(Row[I - Bpp]) : 0;
    const int B = static_cast<uint8_t>(Prev[I]);
    const int C = I >= static_cast<std::size_t>(Bpp) ? static_cast<uint8_t>(Prev[I - Bpp]) : 0;
    // Stays 0 for filter type 0, which stores the bytes unchanged.
    int Predicted = 0;
    switch (F) {
      case 1: Predicted = A; break;
      case 2: Predicted = B; break;
      case 3: Predicted = (A + B) / 2; break;
      case 4: Predicted = PaethPredictor(A, B, C); break;
    }
    // The difference wraps modulo 256, as the decoder's addition does: 5 predicted as 10 is stored
    // as 251.
    Out += static_cast<char>(X - Predicted);
  }
  return Out;
}

}  // namespace

int32_t TPngImage::Channels() const {
  switch (ColorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// The same seed gives the same image on every platform. For ColorType 3, PaletteSize must be above
// 0 and no more than 1 << Depth, or the indices do not fit their bits.
TPngImage RandomPngImage(int32_t Width, int32_t Height, int32_t Depth, int32_t ColorType, int32_t Interlace,
                         uint32_t Seed, int32_t PaletteSize) {
  TPngImage Image{Width, Height, Depth, ColorType, Interlace, {}};
  std::mt19937 Random(Seed);
  const uint32_t Limit = ColorType == 3 ? static_cast<uint32_t>(PaletteSize) : 1u << Depth;
  Image.Samples.resize(static_cast<std::size_t>(Width * Height * Image.Channels()));
  for (uint16_t& S : Image.Samples) S = static_cast<uint16_t>(Random() % Limit);
  return Image;
}

std::string PngChunk(std::string_view Name, std::string_view Data, bool BadCrc) {
  std::string Body = std::string(Name) + std::string(Data);
  // The CRC covers the name and data but not the length, so those two are joined first.
  uint32_t Crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(Body.data()), static_cast<uInt>(Body.size())));
  if (BadCrc) Crc ^= 0x5A5A5A5A;
  return BE32(static_cast<uint32_t>(Data.size())) + Body + BE32(Crc);
}

std::string IhdrChunk(uint32_t Width, uint32_t Height, int32_t Depth, int32_t ColorType, int32_t Interlace) {
  std::string D = BE32(Width) + BE32(Height);
  D += static_cast<char>(Depth);
  D += static_cast<char>(ColorType);
  // The compression and filter methods, for which PNG defines only 0.
  D += std::string(2, '\0');
  D += static_cast<char>(Interlace);
  return PngChunk("IHDR", D);
}

std::string PngFilteredRows(const TPngImage& Image) {
  struct TPass {
    int32_t X0, Y0, DX, DY;
  };
  static constexpr TPass Whole[] = {{0, 0, 1, 1}};
  static constexpr TPass Adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  // Filters work on whole bytes, so pixels smaller than a byte count as 1; three 16 bit channels
  // give 6.
  const int Bpp = std::max(1, Image.Channels() * Image.Depth / 8);
  std::string Out;
  auto Passes = Image.Interlace ? std::vector<TPass>(std::begin(Adam7), std::end(Adam7))
                                : std::vector<TPass>(std::begin(Whole), std::end(Whole));
  for (const TPass& P : Passes) {
    // A pass without pixels must add nothing, not even filter bytes. An image 3 pixels wide has no
    // second pass, which starts at column 4.
    if (P.X0 >= Image.Width || P.Y0 >= Image.Height) continue;
    std::string Prev;
    int RowNumber = 0;
    for (int32_t Y = P.Y0; Y < Image.Height; Y += P.DY, ++RowNumber) {
      const std::string Row = PackRow(Image, Y, P.X0, P.DX);
      // The row above a pass's first row counts as zeros. Prev starts afresh for each pass because
      // row lengths differ between passes.
      if (Prev.empty()) Prev.assign(Row.size(), '\0');
      Out += FilterRow(Row, Prev, RowNumber % 5, Bpp);
      // Keeps the unfiltered row, since prediction works on the original bytes.
      Prev = Row;
    }
  }
  return Out;
}

std::string PngImageData(const TPngImage& Image) { return Deflate(PngFilteredRows(Image)); }

std::string PngFile(const std::vector<std::string>& Chunks) {
  std::string File("\x89PNG\r\n\x1a\n", 8);
  for (const std::string& C : Chunks) File += C;
  return File;
}

std::string SimplePng(const TPngImage& Image, const std::vector<std::string>& ChunksBeforeData) {
  std::vector<std::string> Chunks{IhdrChunk(Image.Width, Image.Height, Image.Depth, Image.ColorType, Image.Interlace)};
  // Extra chunks land between IHDR and IDAT, where a palette has to stand.
  Chunks.insert(Chunks.end(), ChunksBeforeData.begin(), ChunksBeforeData.end());
  Chunks.push_back(PngChunk("IDAT", PngImageData(Image)));
  Chunks.push_back(PngChunk("IEND", ""));
  return PngFile(Chunks);
}

std::string MakeDibHeader(const TBmpSpec& Spec) {
  std::string H = LE32(Spec.HeaderSize) + LE32(static_cast<uint32_t>(Spec.Width)) +
                  LE32(static_cast<uint32_t>(Spec.Height)) + LE16(1) + LE16(Spec.BitCount) + LE32(Spec.Compression) +
                  LE32(static_cast<uint32_t>(Spec.Rows.size())) + LE32(2835) + LE32(2835) + LE32(Spec.ClrUsed) + LE32(0);
  std::string Masks;
  for (uint32_t M : Spec.Masks) Masks += LE32(M);
  // 52 is the 40 byte header plus three 4 byte masks. The resize pads a longer header with zeros
  // and cuts off whatever exceeds HeaderSize.
  if (Spec.HeaderSize >= 52) {
    H += Masks;
    H.resize(Spec.HeaderSize, '\0');
  } else {
    H.resize(Spec.HeaderSize, '\0');
    H += Masks;
  }
  for (uint32_t P : Spec.Palette) H += LE32(P);
  return H;
}

std::string MakeBmp(const TBmpSpec& Spec) {
  const std::string Dib = MakeDibHeader(Spec);
  // The file header takes 14 bytes, so a 40 byte info header without masks or palette puts the
  // rows at offset 54.
  const uint32_t Off = static_cast<uint32_t>(14 + Dib.size());
  return "BM" + LE32(static_cast<uint32_t>(Off + Spec.Rows.size())) + LE32(0) + LE32(Off) + Dib + Spec.Rows;
}

std::vector<TFColorA> PixelsARGB(TBitmap& Bitmap) {
  // Converting into a 32 bit copy lets bitmaps of different pixel formats be compared in one form.
  TDirectBitmap Copy(Bitmap.Width(), Bitmap.Height(), PixelFormatA8R8G8B8);
  Copy.AssignFrom(Bitmap);
  std::vector<TFColorA> All;
  for (const TFColorALine& Row : Copy.Rows32()) All.insert(All.end(), Row.begin(), Row.end());
  return All;
}
