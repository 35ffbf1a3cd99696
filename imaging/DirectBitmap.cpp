/*
 * Keeps each pixel row in its own vector, with an element type as wide as one pixel for 2, 3 and 4
 * byte formats. The format's byte count picks the table in the constructor, and later accesses
 * have to pick it the same way. CopyFrom pulls rows out of the source bitmap, straight into place
 * when the formats match and otherwise through a one-row buffer and a converter.
 * DirectBitmapHandler builds such a bitmap for CreateBitmapHook and fills it from an optional
 * source.
 */
#include "imaging/DirectBitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"

namespace {

template <class TRow>
void AllocateRows(std::vector<TRow>& Rows, int32_t Height, int32_t Width) {
  Rows.reserve(static_cast<std::size_t>(Height));
  for (int32_t Y = 0; Y < Height; ++Y) Rows.emplace_back(static_cast<std::size_t>(Width));
}

template <class T>
void FillRun(T* Row, int32_t Left, int32_t Right, T Value) {
  std::fill(Row + Left, Row + Right, Value);
}

}  // namespace

TDirectBitmap::TDirectBitmap(int32_t Width, int32_t Height, TPixelFormat* Format) {
  VYK_ASSERT(Width >= 1, "");
  VYK_ASSERT(Height >= 1, "");
  VYK_ASSERT(Format, "");
  // The size check comes before the rows are allocated and before the Width * BytesPerPixel
  // product below is formed.
  CheckBitmapSize(Width, Height, *Format);
  try {
    switch (Format->BytesPerPixel) {
      case 2: AllocateRows(FRows16, Height, Width); break;
      case 3: AllocateRows(FRows24, Height, Width); break;
      case 4: AllocateRows(FRows32, Height, Width); break;
      default: AllocateRows(FRows, Height, Width * Format->BytesPerPixel); break;
    }
  } catch (const std::bad_alloc&) {
    RaiseBitmapAllocError(Width, Height, *Format);
  }
  SetGeometry(Width, Height, Format);
}

// Y is not checked here, so callers must check it first. The address stays good only while the row
// vector is not resized.
const uint8_t* TDirectBitmap::RowBytes(int32_t Y) const {
  switch (PixelFormat()->BytesPerPixel) {
    case 2: return reinterpret_cast<const uint8_t*>(FRows16[Y].data());
    case 3: return reinterpret_cast<const uint8_t*>(FRows24[Y].data());
    case 4: return reinterpret_cast<const uint8_t*>(FRows32[Y].data());
    default: return FRows[Y].data();
  }
}

uint8_t* TDirectBitmap::RowAddress(int32_t Y) { return const_cast<uint8_t*>(RowBytes(Y)); }

int32_t TDirectBitmap::GetPixels(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                 int32_t Count) const {
  // N is the count after cutting at the right edge, and the result is in bytes: at width 10, X 8
  // and Count 5 with 4-byte pixels, 2 pixels are copied and 8 is returned.
  const int32_t N = CheckGetPixelsRun(*this, Buffer.size(), BufferOffset, X, Y, Count, __FILE__, __LINE__);
  if (N < 1) return 0;
  const std::size_t Bytes = static_cast<std::size_t>(N) * PixelFormat()->BytesPerPixel;
  std::memmove(Buffer.data() + BufferOffset, RowBytes(Y) + static_cast<std::size_t>(X) * PixelFormat()->BytesPerPixel,
               Bytes);
  return static_cast<int32_t>(Bytes);
}

// Offsets and counts are in elements of T, but the result is in bytes. The bounds are tested
// before the empty-count return, so even a Count of 0 needs a valid position; the sums use 64 bits
// so that X + Count cannot wrap.
template <class T>
int32_t TDirectBitmap::TypedRead(std::span<T> Buffer, int32_t BufferOffset, int32_t X, int32_t Y, int32_t Count,
                                 const char* Name) const {
  VYK_ASSERT(PixelFormat()->BytesPerPixel == static_cast<int32_t>(sizeof(T)), "");
  if (X < 0 || Y < 0 || int64_t{X} + Count > Width() || Y >= Height())
    AssertFail(ClassName() + u"." + U16(Name) + u" out of Bitmap.Size", __FILE__, __LINE__);
  if (BufferOffset < 0 || int64_t{BufferOffset} + Count > static_cast<int64_t>(Buffer.size()))
    AssertFail(ClassName() + u"." + U16(Name) + u" - Out of Pixel Buffer Bounds", __FILE__, __LINE__);
  if (Count <= 0) return 0;
  // CopyFrom can be given this same bitmap as source, so the two ranges may overlap in one row,
  // which memmove allows.
  std::memmove(Buffer.data() + BufferOffset, RowBytes(Y) + static_cast<std::size_t>(X) * sizeof(T),
               static_cast<std::size_t>(Count) * sizeof(T));
  return static_cast<int32_t>(Count * sizeof(T));
}

int32_t TDirectBitmap::GetPixels8(std::span<uint8_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                  int32_t Count) const {
  return TypedRead(Buffer, BufferOffset, X, Y, Count, "GetPixels8");
}
int32_t TDirectBitmap::GetPixels16(std::span<uint16_t> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                   int32_t Count) const {
  return TypedRead(Buffer, BufferOffset, X, Y, Count, "GetPixels16");
}
int32_t TDirectBitmap::GetPixels24(std::span<TFColor> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                   int32_t Count) const {
  return TypedRead(Buffer, BufferOffset, X, Y, Count, "GetPixels24");
}
int32_t TDirectBitmap::GetPixels32(std::span<TFColorA> Buffer, int32_t BufferOffset, int32_t X, int32_t Y,
                                   int32_t Count) const {
  return TypedRead(Buffer, BufferOffset, X, Y, Count, "GetPixels32");
}

void TDirectBitmap::CopyFrom(const TRect& DstRect, TBitmap& Src, TPoint SrcPos) {
  TCopyBlock B;
  if (!ClipCopyBlock(DstRect, SrcPos, Size(), Src.Size(), B)) return;
  const int32_t Bpp = PixelFormat()->BytesPerPixel;
  // Formats are compared by address. Equal formats wider than 4 bytes have no typed reader here
  // and take the converter path below.
  if (Src.PixelFormat() == PixelFormat() && Bpp >= 1 && Bpp <= 4) {
    for (int32_t I = 0; I < B.H; ++I) {
      const int32_t Y = B.Y + I, Y2 = B.Y2 + I;
      switch (Bpp) {
        case 1: Src.GetPixels8(FRows[Y], B.X, B.X2, Y2, B.W); break;
        case 2: Src.GetPixels16(FRows16[Y], B.X, B.X2, Y2, B.W); break;
        case 3: Src.GetPixels24(FRows24[Y], B.X, B.X2, Y2, B.W); break;
        default: Src.GetPixels32(FRows32[Y], B.X, B.X2, Y2, B.W); break;
      }
    }
    return;
  }
  TByteDynArray Buffer = NewPixelBuffer(B.W, *Src.PixelFormat());
  const TPixelConverter* Converter = GetPixelConverter(PixelFormat(), Src.PixelFormat());
  for (int32_t I = 0; I < B.H; ++I) {
    const int32_t Y = B.Y + I;
    Src.GetPixels(Buffer, 0, B.X2, B.Y2 + I, B.W);
    switch (Bpp) {
      case 2: Converter->ConvertRow16(FRows16[Y], Buffer, B.X, 0, B.W); break;
      case 3: Converter->ConvertRow24(FRows24[Y], Buffer, B.X, 0, B.W); break;
      case 4: Converter->ConvertRow32(FRows32[Y], Buffer, B.X, 0, B.W); break;
      // FRows holds bytes, so the destination offset is scaled by Bpp here, while the typed tables
      // take it in pixels.
      default: Converter->ConvertRow8(FRows[Y], Buffer, B.X * Bpp, 0, B.W); break;
    }
  }
}

void TDirectBitmap::AssignFrom(TBitmap& Src) { CopyFrom({0, 0, Width(), Height()}, Src, {0, 0}); }

void TDirectBitmap::FillRect(const TRect& Rect, uint32_t Color) {
  const int32_t Left = std::max(Rect.Left, 0), Top = std::max(Rect.Top, 0);
  const int32_t Right = std::min(Rect.Right, Width()), Bottom = std::min(Rect.Bottom, Height());
  if (Left >= Right || Top >= Bottom) return;
  const uint32_t B = Color & 0xFF, G = (Color >> 8) & 0xFF, R = (Color >> 16) & 0xFF;
  for (int32_t Y = Top; Y < Bottom; ++Y) {
    switch (PixelFormat()->BytesPerPixel) {
      case 1: FillRun(FRows[Y].data(), Left, Right, static_cast<uint8_t>((B + G + R) / 3)); break;
      case 2: {
        // Red 255, green 128, blue 0 packs to 0xFC00 as 5-6-5 and to 0x7E00 as 5-5-5, whose top
        // bit stays 0.
        const uint32_t W = PixelFormat() == PixelFormatB5G6R5 ? (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3)
                                                             : (R >> 3) << 10 | (G >> 3) << 5 | (B >> 3);
        FillRun(FRows16[Y].data(), Left, Right, static_cast<uint16_t>(W));
        break;
      }
      case 3:
        FillRun(FRows24[Y].data(), Left, Right,
                TFColor{static_cast<uint8_t>(B), static_cast<uint8_t>(G), static_cast<uint8_t>(R)});
        break;
      case 4: FillRun(FRows32[Y].data(), Left, Right, std::bit_cast<TFColorA>(Color)); break;
      default: return;
    }
  }
}

TRef<TBitmap> DirectBitmapHandler(int32_t Width, int32_t Height, TPixelFormat* Format, TBitmapClass BitmapClass,
                                  TBitmap* Source, const TProgressEvent& Progress) {
  // The test asks whether TDirectBitmap descends from the requested class, so a request for plain
  // TBitmap is served here too.
  if (!BitmapClass || !BitmapClassInheritsFrom(&TDirectBitmap::ClassInfo, BitmapClass)) return nullptr;
  auto Bitmap = MakeRef<TDirectBitmap>(Width, Height, Format);
  Bitmap->SetOnProgress(Progress);
  // A source smaller than the new bitmap leaves zero pixels to the right and below; a larger one
  // is cropped.
  if (Source) Bitmap->AssignFrom(*Source);
  return Bitmap;
}

// The hook is overwritten without being saved, so this has to run before InitializeFastDIB, which
// chains to the handler it finds.
void InitializeDirectBitmap() { CreateBitmapHook = DirectBitmapHandler; }
