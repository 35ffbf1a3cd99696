#include "imaging/loaders/BmpDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/NumberText.h"
#include "foundation/Unaligned.h"
#include "imaging/BmpFormat.h"
#include "imaging/loaders/DecodeLimits.h"

namespace {

constexpr int32_t InfoHeaderSize = sizeof(TBitmapInfoHeader);
// A file must hold at least this part of the pixel data it declares (uncompressed rows, or
// the run-length grid, whose runs reach at most about 128 pixels for two bytes).
constexpr int64_t RowDataShare = 16;
constexpr int64_t RunLengthShare = 256;

// Bytes the stream holds from its position on; -1 when its size is unknown.
int64_t Remaining(TStream* Stream) {
  const int64_t Size = Stream->GetSize();
  return Size < 0 ? -1 : std::max<int64_t>(Size - Stream->GetPosition(), 0);
}

// Reads the 40 bytes of the info header at the stream's position and checks them.
bool ReadInfoHeader(TStream* Stream, TBitmapInfoHeader& H) {
  uint8_t B[InfoHeaderSize];
  if (Stream->Read(B, InfoHeaderSize - 1, 0, InfoHeaderSize) != InfoHeaderSize) return false;
  H.biSize = PeekUInt32(B, 0);
  H.biWidth = PeekInt32(B, 4);
  H.biHeight = PeekInt32(B, 8);
  H.biPlanes = PeekWord(B, 12);
  H.biBitCount = PeekWord(B, 14);
  H.biCompression = PeekUInt32(B, 16);
  H.biSizeImage = PeekUInt32(B, 20);
  H.biXPelsPerMeter = PeekInt32(B, 24);
  H.biYPelsPerMeter = PeekInt32(B, 28);
  H.biClrUsed = PeekUInt32(B, 32);
  H.biClrImportant = PeekUInt32(B, 36);
  if (H.biWidth <= 0 || H.biHeight == 0 || H.biPlanes != 1 || H.biCompression >= 6) return false;
  return H.biBitCount != 0 || H.biCompression == 4 || H.biCompression == 5;
}

// Bytes of one stored row.
int64_t StrideOf(int64_t BitCount, int64_t Width) { return (BitCount * Width + 31) / 32 * 4; }

// The red, green, blue and alpha masks of a BI_BITFIELDS image: inside an info header long
// enough to hold them, else right after it. Raises the stream's read error when cut off.
void ReadMasks(TStream* Stream, int64_t InfoStart, const TBitmapInfoHeader& H, uint32_t Masks[4]) {
  Masks[3] = 0;
  if (H.biSize >= 52) {
    Stream->SetPosition(InfoStart + InfoHeaderSize);
    for (int32_t I = 0; I < (H.biSize >= 56 ? 4 : 3); ++I) Masks[I] = Stream->ReadUInt32();
  } else {
    Stream->SetPosition(InfoStart + H.biSize);
    for (int32_t I = 0; I < 3; ++I) Masks[I] = Stream->ReadUInt32();
  }
}

// The pixel format the masks describe, channels from the high bit down ("X8B8G8R8" for red
// in the low byte); nil when a colour mask is empty, or a mask is not one run of bits or
// overlaps another.
TPixelFormat* MaskFormat(const uint32_t Masks[4]) {
  struct TChannel {
    uint32_t Mask;
    char16_t Letter;
  };
  std::vector<TChannel> Channels;
  uint32_t Seen = 0;
  for (int32_t I = 0; I < 4; ++I) {
    const uint32_t M = Masks[I];
    if (M == 0) {
      if (I < 3) return nullptr;
      continue;
    }
    const uint32_t Run = M >> std::countr_zero(M);
    if ((Run & (Run + 1)) != 0 || (Seen & M) != 0) return nullptr;
    Seen |= M;
    Channels.push_back({M, u"RGBA"[I]});
  }
  std::sort(Channels.begin(), Channels.end(), [](const TChannel& A, const TChannel& B) { return A.Mask > B.Mask; });
  std::u16string Name;
  int32_t Top = 32;
  for (const TChannel& C : Channels) {
    const int32_t Low = std::countr_zero(C.Mask);
    const int32_t High = 32 - std::countl_zero(C.Mask);
    if (Top > High) Name += u"X" + IntToStr(Top - High);
    Name += C.Letter + IntToStr(High - Low);
    Top = Low;
  }
  if (Top > 0) Name += u"X" + IntToStr(Top);
  return FindPixelFormat(Name);
}

// How the pixels of an image are stored and become bitmap pixels.
struct TLayout {
  TPixelFormat* Format = nullptr;  // of the bitmap the rows are read into
  TPixelFormat* Source = nullptr;  // 32-bit bit fields converted into Format; nil: read as is
  bool Indexed = false;            // 1, 4 or 8 bits: indices into Palette
  uint32_t Palette[256] = {};      // blue, green, red, reserved from the low byte up
  int64_t ColorStart = 0;          // where the palette or masks end
};

// The layout of the image (its palette read, or its masks); false when the image cannot be
// decoded. Icons take the palette's reserved byte as alpha and ignore the compression of
// palette images.
bool ChooseLayout(TStream* Stream, int64_t InfoStart, const TBitmapInfoHeader& H, bool Icon, TLayout& L) {
  L.ColorStart = InfoStart + H.biSize;
  switch (H.biBitCount) {
    case 1:
    case 4:
    case 8: {
      const uint32_t Full = 1u << H.biBitCount;
      const uint32_t N = H.biClrUsed == 0 || H.biClrUsed > Full ? Full : H.biClrUsed;
      Stream->SetPosition(L.ColorStart);
      for (uint32_t I = 0; I < N; ++I) L.Palette[I] = Stream->ReadUInt32();
      L.ColorStart += int64_t{N} * 4;
      L.Indexed = true;
      L.Format = Icon ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8;
      return true;
    }
    case 16:
      if (H.biCompression == BI_RGB) {
        L.Format = PixelFormatB5G5R5X1;
        return true;
      }
      if (H.biCompression == BI_BITFIELDS) {
        uint32_t Masks[4];
        ReadMasks(Stream, InfoStart, H, Masks);
        if (H.biSize < 52) L.ColorStart += 12;
        if (Masks[1] == 992) L.Format = PixelFormatB5G5R5X1;
        else if (Masks[1] == 2016) L.Format = PixelFormatB5G6R5;
        return L.Format != nullptr;
      }
      return false;
    case 24:
      L.Format = PixelFormatR8G8B8;
      return true;
    case 32:
      L.Format = PixelFormatA8R8G8B8;
      if (H.biCompression == BI_RGB) return true;
      if (H.biCompression == BI_BITFIELDS) {
        uint32_t Masks[4];
        ReadMasks(Stream, InfoStart, H, Masks);
        if (H.biSize < 52) L.ColorStart += 12;
        // Blue, green, red, alpha from the low byte up is read as it is stored, whether the
        // alpha mask is given or not.
        if (Masks[0] == 0xFF0000 && Masks[1] == 0xFF00 && Masks[2] == 0xFF && (Masks[3] == 0 || Masks[3] == 0xFF000000))
          return true;
        L.Source = MaskFormat(Masks);
        return L.Source != nullptr;
      }
      return false;
    default:
      return false;
  }
}

// True when the stream holds at least 1/Share of Needed bytes from DataStart on (or its
// size is unknown).
bool Covered(TStream* Stream, int64_t DataStart, int64_t Needed, int64_t Share) {
  const int64_t Size = Stream->GetSize();
  if (Size < 0) return true;
  return std::max<int64_t>(Size - DataStart, 0) * Share >= Needed;
}

// Bytes of the indices of one row of Width pixels.
int64_t IndexBytes(int32_t BitCount, int64_t Width) { return (Width * BitCount + 7) / 8; }

// Reads Rows stored rows from RowsStart into Bitmap (stored row i is bitmap row Rows - 1 - i,
// or i when TopDown). A short index row fails; short 16-, 24- and 32-bit rows leave the rest
// zero.
bool ReadRows(TStream* Stream, const TBitmapInfoHeader& H, const TLayout& L, int64_t RowsStart, int32_t Rows,
              bool TopDown, TDirectBitmap& Bitmap) {
  const int32_t W = H.biWidth;
  const int64_t Stride = StrideOf(H.biBitCount, W);
  const int32_t Bpp = H.biBitCount / 8;
  std::vector<uint8_t> Buffer(static_cast<std::size_t>(L.Indexed ? IndexBytes(H.biBitCount, W) : int64_t{W} * 4));
  TPixelConverter* Convert = L.Source ? GetPixelConverter(L.Format, L.Source) : nullptr;
  for (int32_t I = 0; I < Rows; ++I) {
    Stream->SetPosition(RowsStart + I * Stride);
    const int32_t Y = TopDown ? I : Rows - 1 - I;
    if (L.Indexed) {
      const int32_t Need = static_cast<int32_t>(Buffer.size());
      if (Stream->Read(Buffer.data(), Need - 1, 0, Need) != Need) return false;
      const int32_t D = H.biBitCount;
      const uint32_t Mask = (1u << D) - 1;
      auto Index = [&](int32_t X) {
        const int32_t Bit = X * D;
        return L.Palette[(Buffer[static_cast<std::size_t>(Bit >> 3)] >> (8 - D - (Bit & 7))) & Mask];
      };
      if (L.Format == PixelFormatR8G8B8) {
        TFColor* Dst = Bitmap.Rows24()[static_cast<std::size_t>(Y)].data();
        for (int32_t X = 0; X < W; ++X) {
          const uint32_t C = Index(X);
          Dst[X] = {static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16)};
        }
      } else {
        TFColorA* Dst = Bitmap.Rows32()[static_cast<std::size_t>(Y)].data();
        for (int32_t X = 0; X < W; ++X) Dst[X] = std::bit_cast<TFColorA>(Index(X));
      }
    } else if (Convert) {
      const int32_t Got = std::max(Stream->Read(Buffer.data(), W * 4 - 1, 0, W * 4), 0);
      Convert->ConvertRow32(Bitmap.Rows32()[static_cast<std::size_t>(Y)], Buffer, 0, 0, Got / 4);
    } else {
      const int32_t Bytes = W * Bpp;
      Stream->Read(Bitmap.RowAddress(Y), Bytes - 1, 0, Bytes);
    }
  }
  return true;
}

// Run-length data into a grid of palette indices, one byte each, Rows rows of Stride bytes;
// false for data that ends early or would write past the grid.
bool DecodeRunLength(const std::vector<uint8_t>& Data, bool Four, int64_t Stride, int32_t Rows,
                     std::vector<uint8_t>& Grid) {
  const std::size_t N = Data.size();
  std::size_t P = 0;
  int64_t R = 0, X = 0;
  // Room for Count indices at (R, X).
  auto Room = [&](int64_t Count) { return R * Stride + X + Count <= static_cast<int64_t>(Grid.size()); };
  auto At = [&](int64_t K) -> uint8_t& { return Grid[static_cast<std::size_t>(R * Stride + X + K)]; };
  while (R < Rows) {
    if (P + 2 > N) return false;
    const uint8_t Count = Data[P], Value = Data[P + 1];
    P += 2;
    if (Count > 0) {
      if (!Room(Count)) return false;
      for (int32_t K = 0; K < Count; ++K) At(K) = Four ? ((K & 1) ? Value & 15 : Value >> 4) : Value;
      X += Count;
      continue;
    }
    switch (Value) {
      case 0: ++R; X = 0; break;
      case 1: return true;
      case 2:
        if (P + 2 > N) return false;
        X += Data[P];
        R += Data[P + 1];
        P += 2;
        break;
      default: {
        // An absolute run: Value indices, their bytes padded to an even count.
        const std::size_t Bytes = Four ? (Value + 1u) / 2 : Value;
        const std::size_t Padded = Bytes + (Bytes & 1);
        if (P + Padded > N || !Room(Value)) return false;
        for (int32_t K = 0; K < Value; ++K) At(K) = Four ? ((K & 1) ? Data[P + K / 2] & 15 : Data[P + K / 2] >> 4) : Data[P + K];
        // The padding byte of an 8-bit run lands after it when there is room.
        if (!Four && Padded > Bytes && Room(Value + 1)) At(Value) = Data[P + Value];
        X += Value;
        P += Padded;
      }
    }
  }
  return true;
}

// The bytes of the stream from its position to its end.
std::vector<uint8_t> ReadRest(TStream* Stream) {
  std::vector<uint8_t> Data;
  const int64_t Left = Remaining(Stream);
  if (Left >= 0) {
    Data.resize(static_cast<std::size_t>(std::min<int64_t>(Left, MaxInt32)));
    const int32_t Got = Data.empty() ? 0 : Stream->Read(Data.data(), static_cast<int32_t>(Data.size()) - 1, 0, static_cast<int32_t>(Data.size()));
    Data.resize(static_cast<std::size_t>(std::max(Got, 0)));
    return Data;
  }
  uint8_t Block[65536];
  for (int32_t Got; (Got = Stream->Read(Block, sizeof Block - 1, 0, sizeof Block)) > 0;) Data.insert(Data.end(), Block, Block + Got);
  return Data;
}

TRef<TDirectBitmap> DecodeRunLengthImage(TStream* Stream, const TBitmapInfoHeader& H, const TLayout& L,
                                         int64_t DataStart) {
  const bool Four = H.biCompression == BI_RLE4;
  if (H.biBitCount != (Four ? 4 : 8)) return nullptr;
  const int32_t Rows = static_cast<int32_t>(std::abs(int64_t{H.biHeight}));
  const int64_t Stride = StrideOf(8, H.biWidth);
  if (!Covered(Stream, DataStart, Stride * Rows, RunLengthShare)) return nullptr;
  Stream->SetPosition(DataStart);
  const std::vector<uint8_t> Data = ReadRest(Stream);
  std::vector<uint8_t> Grid(static_cast<std::size_t>(Stride * Rows));
  if (!DecodeRunLength(Data, Four, Stride, Rows, Grid)) return nullptr;
  TRef<TDirectBitmap> Bitmap(new TDirectBitmap(H.biWidth, Rows, PixelFormatR8G8B8));
  for (int32_t G = 0; G < Rows; ++G) {
    const int32_t Y = H.biHeight > 0 ? Rows - 1 - G : G;
    TFColor* Dst = Bitmap->Rows24()[static_cast<std::size_t>(Y)].data();
    const uint8_t* Src = Grid.data() + G * Stride;
    for (int32_t X = 0; X < H.biWidth; ++X) {
      const uint32_t C = L.Palette[Src[X]];
      Dst[X] = {static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C >> 16)};
    }
  }
  return Bitmap;
}

void MakeOpaque(TDirectBitmap& Bitmap) {
  for (TFColorALine& Row : Bitmap.Rows32())
    for (TFColorA& P : Row) P.A = 255;
}

}  // namespace

bool AllAlphaZero(const TBitmap& Bitmap) {
  if (Bitmap.PixelFormat()->BytesPerPixel != 4) return false;
  std::vector<TFColorA> Row(static_cast<std::size_t>(Bitmap.Width()));
  for (int32_t Y = 0; Y < Bitmap.Height(); ++Y) {
    Bitmap.GetPixels32(Row, 0, 0, Y, Bitmap.Width());
    for (const TFColorA& P : Row)
      if (P.A != 0) return false;
  }
  return true;
}

TRef<TDirectBitmap> DecodeBmp(TStream* Stream, bool AlphaZeroMeansOpaque) {
  const int64_t S = Stream->GetPosition();
  uint8_t F[BmpFileHeaderSize];
  if (Stream->Read(F, BmpFileHeaderSize - 1, 0, BmpFileHeaderSize) != BmpFileHeaderSize || PeekWord(F, 0) != 19778)
    return nullptr;
  const uint32_t FileSize = PeekUInt32(F, 2);
  const uint32_t OffBits = PeekUInt32(F, 10);
  const int64_t Size = Stream->GetSize();
  if (Size >= 0 && Size - S < FileSize) return nullptr;

  TBitmapInfoHeader H;
  if (!ReadInfoHeader(Stream, H)) return nullptr;
  const int64_t Rows = std::abs(int64_t{H.biHeight});
  if (!DecodeSizeAllowed(H.biWidth, Rows)) return nullptr;
  TLayout L;
  if (!ChooseLayout(Stream, S + BmpFileHeaderSize, H, false, L)) return nullptr;

  const int64_t DataStart = S + OffBits;
  if (H.biCompression == BI_RLE8 || H.biCompression == BI_RLE4) return DecodeRunLengthImage(Stream, H, L, DataStart);
  if (!Covered(Stream, DataStart, StrideOf(H.biBitCount, H.biWidth) * Rows, RowDataShare)) return nullptr;
  TRef<TDirectBitmap> Bitmap(new TDirectBitmap(H.biWidth, static_cast<int32_t>(Rows), L.Format));
  if (!ReadRows(Stream, H, L, DataStart, static_cast<int32_t>(Rows), H.biHeight < 0, *Bitmap)) return nullptr;
  if (AlphaZeroMeansOpaque && L.Format == PixelFormatA8R8G8B8 && AllAlphaZero(*Bitmap)) MakeOpaque(*Bitmap);
  return Bitmap;
}

TRef<TDirectBitmap> DecodeIconDib(TStream* Stream) {
  const int64_t S = Stream->GetPosition();
  TBitmapInfoHeader H;
  if (!ReadInfoHeader(Stream, H)) return nullptr;
  const int32_t Height = H.biHeight / 2;  // colour rows, then as many mask rows
  if (!DecodeSizeAllowed(H.biWidth, Height)) return nullptr;
  TLayout L;
  if (!ChooseLayout(Stream, S, H, true, L)) return nullptr;
  const int64_t Stride = StrideOf(H.biBitCount, H.biWidth);
  if (!Covered(Stream, L.ColorStart, Stride * Height, RowDataShare)) return nullptr;

  TRef<TDirectBitmap> Bitmap(new TDirectBitmap(H.biWidth, Height, L.Format));
  if (!ReadRows(Stream, H, L, L.ColorStart, Height, false, *Bitmap)) return nullptr;
  if (L.Format != PixelFormatA8R8G8B8) {
    TRef<TDirectBitmap> Converted(new TDirectBitmap(H.biWidth, Height, PixelFormatA8R8G8B8));
    Converted->AssignFrom(*Bitmap);
    Bitmap = std::move(Converted);
  }
  const bool SourceAlpha = H.biBitCount == 32 && (!L.Source || L.Source->HasAlpha);
  if (!SourceAlpha || AllAlphaZero(*Bitmap)) {
    const int64_t MaskStride = (int64_t{H.biWidth} + 31) / 32 * 4;
    const int64_t MaskStart = L.ColorStart + Height * Stride;
    std::vector<uint8_t> Mask(static_cast<std::size_t>(MaskStride));
    for (int32_t Row = 0; Row < Height; ++Row) {
      std::fill(Mask.begin(), Mask.end(), 0);
      Stream->SetPosition(MaskStart + Row * MaskStride);
      Stream->Read(Mask.data(), static_cast<int32_t>(MaskStride) - 1, 0, static_cast<int32_t>(MaskStride));
      TFColorA* Dst = Bitmap->Rows32()[static_cast<std::size_t>(Height - 1 - Row)].data();
      for (int32_t X = 0; X < H.biWidth; ++X) Dst[X].A = (Mask[static_cast<std::size_t>(X >> 3)] >> (7 - (X & 7))) & 1 ? 0 : 255;
    }
  }
  return Bitmap;
}
