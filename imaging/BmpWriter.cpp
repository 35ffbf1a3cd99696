/*
 * Writes a 16-, 24- or 32-bit bitmap as a BMP: headers first, then the rows from the bottom up.
 * FileFormat decides the layout of the rows; if it differs from the bitmap's, each row is read in
 * its own format and converted into a second buffer. WriteBitmapBMP answers false for unsuitable
 * input before it writes a byte, whereas a short write raises EStreamWriteError.
 */
#include "imaging/BmpWriter.h"

#include <cstring>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/Unaligned.h"
#include "imaging/BmpFormat.h"
#include "imaging/SysPixelFormat.h"

namespace {

constexpr int32_t HeadersSize = BmpFileHeaderSize + sizeof(TBitmapInfoHeader);
// The red, green and blue masks of "B5G6R5".
constexpr uint32_t Masks565[3] = {0xF800, 0x07E0, 0x001F};

// Bit offset and width of the last channel of Kind in Format; width 0 when it has none.
struct TChannelPos {
  int32_t Offset = 0, Bits = 0;
};
// Parts are taken from the lowest bit up, so widths of 5, 6 and 5 give offsets 0, 5 and 11.
TChannelPos ChannelOf(TPixelFormat* Format, uint8_t Kind) {
  TChannelPos Pos;
  auto* Common = dynamic_cast<TCommonPixelFormat*>(Format);
  // Such a format reports width 0 for each channel, fails InBmpOrder and is therefore converted.
  if (!Common) return Pos;
  int32_t Offset = 0;
  for (const TPixelPart& P : Common->Format().Parts) {
    if (P.Kind == Kind) Pos = {Offset, P.Bits};
    Offset += P.Bits;
  }
  return Pos;
}

// True when blue, green and red sit where a BMP reader takes them: from bit 0 up, each
// Bits[i] wide.
bool InBmpOrder(TPixelFormat* Format, int32_t BlueBits, int32_t GreenBits, int32_t RedBits) {
  const TChannelPos B = ChannelOf(Format, TPixelPart::Blue), G = ChannelOf(Format, TPixelPart::Green),
                    R = ChannelOf(Format, TPixelPart::Red);
  // Bits above red are not looked at, so a 32-bit format passes with or without alpha there.
  return B.Offset == 0 && B.Bits == BlueBits && G.Offset == BlueBits && G.Bits == GreenBits &&
         R.Offset == BlueBits + GreenBits && R.Bits == RedBits;
}

// The format the rows are written in: the bitmap's own unless it holds colour in another
// layout than the file's.
TPixelFormat* FileFormat(TPixelFormat* Format) {
  // Formats without colour are written as they are. B5G6R5 is kept because the header can carry
  // its masks.
  if (!Format->HasColor || Format == PixelFormatB5G6R5) return Format;
  switch (Format->BitsPerPixel) {
    case 16: return InBmpOrder(Format, 5, 5, 5) ? Format : PixelFormatB5G5R5X1;
    case 24: return InBmpOrder(Format, 8, 8, 8) ? Format : PixelFormatR8G8B8;
    default: return InBmpOrder(Format, 8, 8, 8) ? Format : PixelFormatA8R8G8B8;
  }
}

void WriteAll(TStream* Stream, const void* Buffer, int64_t Count) {
  // The count is tested first, so that Write is never given -1 as its second argument.
  if (Count > 0 && Stream->Write(Buffer, static_cast<int32_t>(Count) - 1, 0, static_cast<int32_t>(Count)) != Count)
    throw EStreamWriteError();
}

}  // namespace

bool WriteBitmapBMP(TBitmap* Bitmap, TStream* Stream) {
  if (!Bitmap || !Stream) return false;
  TPixelFormat* Format = Bitmap->PixelFormat();
  const int32_t Bits = Format->BitsPerPixel;
  if (Bits != 16 && Bits != 24 && Bits != 32) return false;
  TPixelFormat* Out = FileFormat(Format);
  const bool Fields = Out == PixelFormatB5G6R5;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const int32_t Bpp = Bits / 8;
  const int64_t RowBytes = int64_t{W} * Bpp;
  // Rows are padded to 4 bytes: 15 bytes become (15 + 3) / 4 * 4 = 16.
  const int64_t Padded = (RowBytes + 3) / 4 * 4;
  // The three masks lie between header and rows, which moves the pixels from byte 54 to byte 66.
  const int32_t DataOffset = HeadersSize + (Fields ? 12 : 0);
  const int64_t ImageSize = Padded * H;
  // The size fields are unsigned 32-bit numbers; the casts below keep the bits of sizes above
  // INT32_MAX.
  if (DataOffset + ImageSize > UINT32_MAX) return false;

  uint8_t Head[HeadersSize + 12] = {};
  PokeWord(Head, 0, 0x4D42);
  PokeInt32(Head, 2, static_cast<int32_t>(DataOffset + ImageSize));
  PokeInt32(Head, 10, DataOffset);
  PokeInt32(Head, 14, sizeof(TBitmapInfoHeader));
  PokeInt32(Head, 18, W);
  // A positive height declares rows stored bottom up, so it must agree with the direction of the
  // row loop.
  PokeInt32(Head, 22, H);
  PokeWord(Head, 26, 1);
  PokeWord(Head, 28, static_cast<uint16_t>(Bits));
  PokeInt32(Head, 30, static_cast<int32_t>(Fields ? BI_BITFIELDS : BI_RGB));
  PokeInt32(Head, 34, static_cast<int32_t>(ImageSize));
  if (Fields)
    for (int32_t I = 0; I < 3; ++I) PokeInt32(Head, HeadersSize + 4 * I, static_cast<int32_t>(Masks565[I]));
  WriteAll(Stream, Head, DataOffset);

  // Both buffers start zeroed and only W pixels of them are filled per row, so the padding is
  // written as zeros.
  std::vector<uint8_t> Row(static_cast<std::size_t>(Padded));
  std::vector<uint8_t> Converted(Out != Format ? static_cast<std::size_t>(Padded) : 0);
  TPixelConverter* Convert = Out != Format ? GetPixelConverter(Out, Format) : nullptr;
  for (int32_t Y = H - 1; Y >= 0; --Y) {
    if (W > 0) Bitmap->GetPixels(Row, 0, 0, Y, W);
    const uint8_t* Bytes = Row.data();
    if (Convert && W > 0) {
      // FileFormat keeps the bytes per pixel, so Bpp selects the element type and both buffers
      // have the same size.
      switch (Bpp) {
        case 2: Convert->ConvertRow16({reinterpret_cast<uint16_t*>(Converted.data()), static_cast<std::size_t>(W)}, Row, 0, 0, W); break;
        case 3: Convert->ConvertRow24({reinterpret_cast<TFColor*>(Converted.data()), static_cast<std::size_t>(W)}, Row, 0, 0, W); break;
        default: Convert->ConvertRow32({reinterpret_cast<TFColorA*>(Converted.data()), static_cast<std::size_t>(W)}, Row, 0, 0, W); break;
      }
      Bytes = Converted.data();
    }
    WriteAll(Stream, Bytes, Padded);
  }
  return true;
}

bool SaveBitmapToBMP(TBitmap* Bitmap, const std::u16string& FileName) {
  TRef<TFileStream> File(new TFileStream(FileName, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
  // False means the bitmap was refused; a failed write reaches the caller as an exception instead.
  const bool Written = WriteBitmapBMP(Bitmap, File.Get());
  File->Close();
  return Written;
}
