/*
 * Allocates and describes DIB pixels, decodes run-length data into them and draws them. Allocate
 * does the work behind SetSize, SetSizeForOverwrite and SetFormat: it settles the channel widths,
 * checks the size, frees the old memory and rebuilds FRows. FRows runs in memory order, and
 * TDibBitmap presents the same memory with the rows reversed, so the last row in memory is the top
 * of the picture. Such a view copies the row pointers, so its TFastDIB must not be reallocated
 * while the view is in use.
 */
#include "imaging/FastDIB.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/NumberText.h"

namespace {

TCreateBitmapProc SavedBitmapHandler = nullptr;

// The screen's depth where a caller asks for it (bit count 0): true colour.
constexpr int32_t ScreenBitCount = 32;

bool ValidBitCount(int32_t BitCount) {
  switch (BitCount) {
    case 1:
    case 4:
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

// The format of a bit count, nil when it has none.
TPixelFormat* FindDibPixelFormat(int32_t BitCount) {
  switch (BitCount) {
    case 8:
      return PixelFormatY8;
    case 15:
      return PixelFormatB5G5R5X1;
    case 16:
      return PixelFormatB5G6R5;
    case 24:
      return PixelFormatR8G8B8;
    case 32:
      return PixelFormatA8R8G8B8;
    default:
      return nullptr;
  }
}

uint32_t ReadMask(const TRGBQuad& Entry) {
  uint32_t M;
  std::memcpy(&M, &Entry, 4);
  return M;
}
void WriteMask(TRGBQuad& Entry, uint64_t Mask) {
  const auto M = static_cast<uint32_t>(Mask);
  std::memcpy(static_cast<void*>(&Entry), &M, 4);
}
// 2^Bits - 1, all 32 bits from 32 on.
uint64_t LowBits(int32_t Bits) { return Bits >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << Bits) - 1; }

int32_t ShrFor(int32_t Bits) { return Bits >= 8 ? 0 : 8 - Bits; }

// Row stride and gap of the DIB layout.
void RowLayout(int64_t Width, int32_t BitCount, int64_t& Stride, int64_t& Gap) {
  switch (BitCount) {
    case 1:
    case 4: {
      // Rows are rounded up to whole bytes and then to 4 bytes: 10 pixels of 1 bit use 2 bytes,
      // giving a stride of 4 and a gap of 2.
      const int64_t Used = (BitCount * Width + 7) / 8;
      Stride = (Used + 3) / 4 * 4;
      Gap = Stride - Used;
      break;
    }
    case 24:
      Stride = (3 * Width + 3) / 4 * 4;
      Gap = Stride - 3 * Width;
      break;
    case 32:
      Stride = 4 * Width;
      Gap = 0;
      break;
    default: {  // 8, 15 and 16: 15 is laid out as 16
      const int64_t Bits = BitCount == 15 ? 16 : BitCount;
      Stride = (Bits * Width + 31) / 32 * 4;
      Gap = Stride - Width * Bits / 8;
    }
  }
}

[[noreturn]] void RaiseDibAllocError(int64_t Width, int64_t Height, int32_t BitCount) {
  throw EBitmapAllocError(u"Cannot allocate a DIB of " + IntToStr(Width) + u" x " + IntToStr(Height) + u" pixels at " +
                          IntToStr(BitCount) + u" bits per pixel");
}

}  // namespace

TPixelFormat* DibPixelFormat(int32_t BitCount) {
  TPixelFormat* Format = FindDibPixelFormat(BitCount);
  VYK_ASSERT(Format, "");
  return Format;
}

TFastDIB::TFastDIB() {
  FInfo.bmiHeader.biSize = sizeof(TBitmapInfoHeader);
  FInfo.bmiHeader.biPlanes = 1;
}

// Memory from malloc or calloc is freed, while a buffer passed in by a caller stays with that
// caller. The rows are cleared in both cases, since they point into it.
void TFastDIB::FreeBits() {
  FRows.clear();
  if (FOwnsBits) std::free(FBits);
  FBits = nullptr;
  FOwnsBits = false;
}

void TFastDIB::Dispose() {
  FreeBits();
  TRefObject::Dispose();
}

// Zero for all three channel widths means a plain format with default widths; other values make a
// bit-field format, and so does BitCount 0, which becomes 32 with 8 bits a channel. Data, when
// given, is used in place and not freed here; it must hold Stride * AbsHeight bytes and outlive
// its use.
void TFastDIB::Allocate(uint8_t* Data, int32_t Width, int32_t Height, int32_t BitCount, int32_t RedBits,
                        int32_t GreenBits, int32_t BlueBits) {
  if (BitCount == 0) {
    BitCount = ScreenBitCount;
    RedBits = GreenBits = BlueBits = 8;
  }
  VYK_ASSERT(ValidBitCount(BitCount), "");
  VYK_ASSERT(Width >= 0 && Height != INT32_MIN, "");
  TBitmapInfoHeader& H = FInfo.bmiHeader;
  const bool WordPixels = BitCount == 15 || BitCount == 16;
  H.biCompression = (RedBits || GreenBits || BlueBits) ? BI_BITFIELDS : BI_RGB;
  if (H.biCompression == BI_RGB) {
    if (WordPixels) RedBits = GreenBits = BlueBits = 5;
    if (BitCount == 32) RedBits = GreenBits = BlueBits = 8;
  }
  if (WordPixels || BitCount == 32) {
    // The masks are packed from bit 0 upwards, blue lowest: widths 5-6-5 give blue 0x001F, green
    // 0x07E0 and red 0xF800.
    const uint64_t Blue = LowBits(BlueBits);
    const uint64_t Green = LowBits(BlueBits + GreenBits) & ~Blue;
    const uint64_t Red = LowBits(RedBits + GreenBits + BlueBits) & ~(Blue | Green);
    WriteMask(FInfo.bmiColors[0], Red);
    WriteMask(FInfo.bmiColors[1], Green);
    WriteMask(FInfo.bmiColors[2], Blue);
  }
  // Nothing changed: keep the pixels (only memory of our own; outside data may have gone).
  if (!Data && FOwnsBits && Width == H.biWidth && Height == H.biHeight && BitCount == H.biBitCount &&
      RedBits == FRedBits && GreenBits == FGreenBits && BlueBits == FBlueBits)
    return;

  const int32_t AbsHeight = Height < 0 ? -Height : Height;
  int64_t Stride = 0, Gap = 0;
  RowLayout(Width, BitCount, Stride, Gap);
  if (Stride > INT32_MAX) RaiseDibAllocError(Width, AbsHeight, BitCount);
  if (!Data) {
    try {
      CheckBitmapSize(Stride, AbsHeight, *PixelFormatY8);  // as bytes
    } catch (const EBitmapAllocError&) {
      RaiseDibAllocError(Width, AbsHeight, BitCount);
    }
  }
  const auto ImageSize = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(AbsHeight);

  // The size checks are done by now, so a refused size leaves the old pixels in place. If the
  // allocation below fails, they are gone.
  FreeBits();
  H.biWidth = Width;
  H.biHeight = Height;
  H.biBitCount = static_cast<uint16_t>(BitCount);
  H.biSizeImage = static_cast<uint32_t>(ImageSize);
  FAbsHeight = AbsHeight;
  FBytesPerLine = static_cast<int32_t>(Stride);
  FGap = static_cast<int32_t>(Gap);
  FRedBits = RedBits;
  FGreenBits = GreenBits;
  FBlueBits = BlueBits;
  FRedShr = ShrFor(RedBits);
  FGreenShr = ShrFor(GreenBits);
  FBlueShr = ShrFor(BlueBits);
  FGreenShl = BlueBits;
  FRedShl = BlueBits + GreenBits;
  if (Data) {
    FBits = Data;
  } else {
    if (ImageSize > 0) {
      // calloc gives zeroed pixels; the overwrite path skips that and clears just the gap at the
      // end of each row, which belongs to no pixel.
      FBits = static_cast<uint8_t*>(FForOverwrite ? std::malloc(ImageSize) : std::calloc(ImageSize, 1));
      if (!FBits) RaiseDibAllocError(Width, AbsHeight, BitCount);
      if (FForOverwrite && Gap > 0)
        for (int32_t I = 0; I < AbsHeight; ++I)
          std::memset(FBits + static_cast<std::size_t>(I + 1) * Stride - Gap, 0, static_cast<std::size_t>(Gap));
    }
    FOwnsBits = true;
  }
  FRows.resize(static_cast<std::size_t>(AbsHeight));
  for (int32_t I = 0; I < AbsHeight; ++I) FRows[I] = FBits ? FBits + static_cast<std::size_t>(I) * Stride : nullptr;
  if (OnChange) OnChange(this);
}

// When the size and format are unchanged and the memory is our own, the old pixels stay uncleared
// and OnChange is not called.
void TFastDIB::SetSize(int32_t Width, int32_t Height, int32_t BitCount) {
  Allocate(nullptr, Width, Height, BitCount, 0, 0, 0);
}

void TFastDIB::SetSizeForOverwrite(int32_t Width, int32_t Height, int32_t BitCount) {
  struct TReset {
    bool& Flag;
    // The flag is reset even when Allocate raises, so a later SetSize gets zeroed pixels again.
    ~TReset() { Flag = false; }
  } Reset{FForOverwrite};
  FForOverwrite = true;
  Allocate(nullptr, Width, Height, BitCount, 0, 0, 0);
}

void TFastDIB::SetFormat(const TBitmapInfo& Format) {
  const TBitmapInfoHeader& H = Format.bmiHeader;
  int32_t Red = 0, Green = 0, Blue = 0;
  if ((H.biBitCount == 16 || H.biBitCount == 32) && H.biCompression == BI_BITFIELDS) {
    // Only the number of bits in each mask is kept. Allocate rebuilds the masks side by side with
    // red on top, whatever their places in Format.
    Red = std::popcount(ReadMask(Format.bmiColors[0]));
    Green = std::popcount(ReadMask(Format.bmiColors[1]));
    Blue = std::popcount(ReadMask(Format.bmiColors[2]));
  }
  // The palette is copied outside Allocate, which can return early for an unchanged size; new
  // colours arrive either way.
  if (H.biBitCount <= 8) std::memcpy(FInfo.bmiColors, Format.bmiColors, sizeof(FInfo.bmiColors));
  Allocate(nullptr, H.biWidth, H.biHeight, H.biBitCount, Red, Green, Blue);
}

uint16_t* TFastDIB::Row16(int32_t I) const {
  return BitCount() == 15 || BitCount() == 16 ? reinterpret_cast<uint16_t*>(Row(I)) : nullptr;
}
TFColor* TFastDIB::Row24(int32_t I) const { return BitCount() == 24 ? reinterpret_cast<TFColor*>(Row(I)) : nullptr; }
TFColorA* TFastDIB::Row32(int32_t I) const {
  return BitCount() == 32 ? reinterpret_cast<TFColorA*>(Row(I)) : nullptr;
}

void TFastDIB::Draw(TSysBitmap& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcX, int32_t SrcY) {
  if (!ClipCopyRects(X, Y, W, H, SrcX, SrcY, Dst.Size(), {Width(), AbsHeight()})) return;
  // The view does not own this DIB, so releasing it leaves the pixels alone. It numbers rows from
  // the top, as SrcY does.
  TRef<TDibBitmap> View(new TDibBitmap(this, false));
  Dst.CopyFrom({X, Y, X + W, Y + H}, *View, {SrcX, SrcY}, 0);
}

bool TFastDIB::DrawAlpha(TSysBitmap& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcX, int32_t SrcY) {
  if (!ClipCopyRects(X, Y, W, H, SrcX, SrcY, Dst.Size(), {Width(), AbsHeight()})) return false;
  if (BitCount() != 32) {
    Draw(Dst, X, Y, W, H, SrcX, SrcY);
    return true;
  }
  // The background, blended in memory and written back in one copy.
  TRef<TDibBitmap> Back = CreateDibBitmap(W, H, 24);
  Back->CopyFrom({0, 0, W, H}, Dst, {X, Y}, 0);
  for (int32_t I = 0; I < H; ++I) {
    // Row32 counts in memory order and Back from the top, hence the mirrored index: with AbsHeight
    // 10, picture row 0 is memory row 9.
    const TFColorA* S = Row32(AbsHeight() - 1 - (SrcY + I)) + SrcX;
    TFColor* D = Back->Line24(I);
    for (int32_t C = 0; C < W; ++C, ++S, ++D) {
      const int32_t A = S->A;
      if (A == 0) continue;
      // Full alpha is copied directly because the shift below divides by 256: destination 200 and
      // source 100 would give 200 - 99 = 101.
      if (A == 255) {
        D->B = S->B;
        D->G = S->G;
        D->R = S->R;
        continue;
      }
      // d - (a (d - s)) shr 8, the shift rounding towards minus infinity
      D->B = static_cast<uint8_t>(D->B - ((A * (D->B - S->B)) >> 8));
      D->G = static_cast<uint8_t>(D->G - ((A * (D->G - S->G)) >> 8));
      D->R = static_cast<uint8_t>(D->R - ((A * (D->R - S->R)) >> 8));
    }
  }
  Dst.CopyFrom({X, Y, X + W, Y + H}, *Back, {0, 0}, 0);
  return true;
}

// Each step reads a pair of bytes: 3, 7 sets three pixels to 7, and 0, 0 moves to the next row in
// memory order. Pixels passed over by a delta or an early end keep what they held, and data that
// stops short ends the decoding without an error. X may run past Limit; writes are then dropped
// until an end of line resets it.
void TFastDIB::DecodeRLE8(std::span<const uint8_t> Data) {
  // Bytes of pixels in a row: writes never pass them.
  const int64_t Limit = int64_t{FBytesPerLine} - FGap;
  const std::size_t N = Data.size();
  std::size_t P = 0;
  int64_t X = 0, Y = 0;
  while (Y < FAbsHeight && P + 2 <= N) {
    const uint8_t Count = Data[P], Value = Data[P + 1];
    P += 2;
    uint8_t* Row = FRows[static_cast<std::size_t>(Y)];
    if (Count > 0) {
      const int64_t End = std::min<int64_t>(X + Count, Limit);
      if (X < End) std::memset(Row + X, Value, static_cast<std::size_t>(End - X));
      X += Count;
      continue;
    }
    switch (Value) {
      case 0:  // end of line
        X = 0;
        ++Y;
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // delta
        if (P + 2 > N) return;
        X += Data[P];
        Y += Data[P + 1];
        P += 2;
        break;
      default: {  // absolute run of Value bytes, padded to a word
        const std::size_t Avail = std::min<std::size_t>(Value, N - P);
        const int64_t End = std::min<int64_t>(X + static_cast<int64_t>(Avail), Limit);
        if (X < End) std::memcpy(Row + X, Data.data() + P, static_cast<std::size_t>(End - X));
        if (Avail < Value) return;
        X += Value;
        // A run of 3 bytes takes 4; if the pad byte is missing, P passes N and the loop ends.
        P += Value + (Value & 1u);
      }
    }
  }
}

void TFastDIB::DecodeRLE4(std::span<const uint8_t> Data) {
  // Pixels in a row: the width, and never past the row's bytes.
  const int64_t Limit = std::min<int64_t>(Width(), 2 * (int64_t{FBytesPerLine} - FGap));
  const std::size_t N = Data.size();
  std::size_t P = 0;
  int64_t X = 0, Y = 0;
  // Pixel X of Row becomes Nibble; the other nibble of its byte stays.
  auto Put = [Limit](uint8_t* Row, int64_t X, uint8_t Nibble) {
    if (X < 0 || X >= Limit) return;
    uint8_t& B = Row[X >> 1];
    B = (X & 1) ? static_cast<uint8_t>((B & 0xF0) | Nibble) : static_cast<uint8_t>((B & 0x0F) | (Nibble << 4));
  };
  while (Y < FAbsHeight && P + 2 <= N) {
    const uint8_t Count = Data[P], Value = Data[P + 1];
    P += 2;
    uint8_t* Row = FRows[static_cast<std::size_t>(Y)];
    if (Count > 0) {
      // The nibbles alternate by position in the run, not by X: Count 3 with Value 0x5A gives 5,
      // 10, 5 even from an odd X.
      for (int32_t K = 0; K < Count && X + K < Limit; ++K)
        Put(Row, X + K, (K & 1) ? (Value & 0x0F) : (Value >> 4));
      X += Count;
      continue;
    }
    switch (Value) {
      case 0:
        X = 0;
        ++Y;
        break;
      case 1:
        return;
      case 2:
        if (P + 2 > N) return;
        X += Data[P];
        Y += Data[P + 1];
        P += 2;
        break;
      default: {  // absolute run of Value pixels in (Value + 1) div 2 bytes, padded to a word
        // Five pixels take 3 bytes plus 1 of padding.
        const std::size_t Bytes = (Value + 1u) / 2;
        for (int32_t K = 0; K < Value && X + K < Limit; ++K) {
          const std::size_t At = P + static_cast<std::size_t>(K / 2);
          if (At >= N) break;
          Put(Row, X + K, (K & 1) ? (Data[At] & 0x0F) : (Data[At] >> 4));
        }
        if (P + Bytes > N) return;
        X += Value;
        P += Bytes + (Bytes & 1u);
      }
    }
  }
}

TDibBitmap::TDibBitmap(TFastDIB* DIB, bool OwnsDIB, TPixelFormat* Format) {
  VYK_ASSERT(DIB && Format, "");
  VYK_ASSERT(Format->BitsPerPixel == DIB->BitCount(), "Pixel Formats Not Compatible");
  const std::vector<uint8_t*>& Rows = DIB->Rows();
  if (Rows.size() >= 2)
    VYK_ASSERT(Rows[Rows.size() - 1] - Rows[Rows.size() - 2] == DIB->BytesPerLine(), "invalid pitch");
  // Reversed rows go with a negated pitch: stepping one line down the picture moves back one
  // stride in memory.
  TScanLines Lines(Rows.rbegin(), Rows.rend());
  SetRows({DIB->Width(), DIB->AbsHeight()}, Format, std::move(Lines), -DIB->BytesPerLine());
  FDIB = DIB;
  FOwnsDIB = OwnsDIB;
}

TDibBitmap::TDibBitmap(TFastDIB* DIB, bool OwnsDIB)
    : TDibBitmap(DIB, OwnsDIB, DibPixelFormat(DIB ? DIB->BitCount() : 0)) {}

void TDibBitmap::Dispose() {
  TFastDIB* DIB = std::exchange(FDIB, nullptr);
  if (FOwnsDIB && DIB) DIB->Free();
  TSysBitmap::Dispose();
}

TRef<TDibBitmap> CreateDibBitmap(int32_t Width, int32_t Height, int32_t BitCount) {
  auto DIB = MakeRef<TFastDIB>();
  DIB->SetSize(Width, Height, BitCount);
  // DIB still holds its reference while the constructor runs, so a failure there frees it;
  // afterwards TDibBitmap::Dispose releases that reference.
  TRef<TDibBitmap> Bitmap(new TDibBitmap(DIB.Get(), true));
  DIB.Detach();  // now the bitmap's reference
  return Bitmap;
}

TRef<TBitmap> FastDIBBitmapHandler(int32_t Width, int32_t Height, TPixelFormat* Format, TBitmapClass BitmapClass,
                                   TBitmap* Source, const TProgressEvent& Progress) {
  // Unlike DirectBitmapHandler this wants the exact class, and the format must be the very one
  // FindDibPixelFormat gives for its depth.
  if (BitmapClass != &TDibBitmap::ClassInfo || !Format || FindDibPixelFormat(Format->BitsPerPixel) != Format)
    return SavedBitmapHandler ? SavedBitmapHandler(Width, Height, Format, BitmapClass, Source, Progress) : nullptr;
  TRef<TDibBitmap> Bitmap = CreateDibBitmap(Width, Height, Format->BitsPerPixel);
  Bitmap->SetOnProgress(Progress);
  if (Source) Bitmap->AssignFrom(*Source);
  return Bitmap;
}

// Has to run once, after InitializeDirectBitmap: a second call would save FastDIBBitmapHandler as
// its own fallback, and a request it does not serve would recurse without end.
void InitializeFastDIB() {
  SavedBitmapHandler = CreateBitmapHook;
  CreateBitmapHook = FastDIBBitmapHandler;
}
