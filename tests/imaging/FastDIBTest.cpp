/*
 * Checks a device-independent bitmap down to its bytes: row layout, channel masks, ownership of
 * the pixels, alpha drawing and run-length decoding. SetSize, Allocate and SetFormat fix the
 * format; the tests then write or decode pixels and read them back through Row and Bits.
 * TDibBitmap is a view over the same pixels whose scan lines run in the opposite order to the
 * rows, so the two numberings must not be mixed.
 */
#include "imaging/FastDIB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/Assert.h"
#include "support/AssertText.h"

namespace {

// A size as a comparable pair.
std::pair<int32_t, int32_t> XY(TPoint P) { return {P.X, P.Y}; }

// Bit-field masks are stored where palette entries otherwise are: entry 0 is red, 1 green, 2 blue.
// The bytes are copied because an entry is not itself a uint32_t.
uint32_t Mask(const TFastDIB& D, int I) {
  uint32_t M;
  std::memcpy(&M, &D.Info().bmiColors[I], 4);
  return M;
}

// Row Y of an 8-bit DIB in memory order, as numbers.
std::vector<int> RowBytes(const TFastDIB& D, int32_t Y, int32_t Count) {
  return std::vector<int>(D.Row(Y), D.Row(Y) + Count);
}

}  // namespace

TEST(FastDIB, RowLayoutByBitCount) {
  struct TCase {
    int32_t Width, Height, BitCount, Stride, Gap;
  };
  // Rows are padded to a multiple of 4 bytes and Gap is the padding. 10 pixels of 24 bits take 30
  // bytes, so the stride is 32 and the gap 2; 33 pixels of 1 bit take 5 bytes, so 8 and 3. Part
  // bytes are rounded up first: 5 pixels of 4 bits take 3 bytes, leaving a gap of 1.
  const TCase Cases[] = {
      {10, 4, 24, 32, 2}, {10, 4, 1, 4, 2},  {3, 1, 8, 4, 1},   {8, 2, 24, 24, 0}, {33, 2, 1, 8, 3},
      {5, 2, 4, 4, 1},    {8, 2, 4, 4, 0},   {3, 2, 16, 8, 2},  {3, 2, 15, 8, 2},  {3, 3, 32, 12, 0},
      {0, 2, 24, 0, 0},   {7, -3, 8, 8, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Width << " x " << C.Height << " at " << C.BitCount);
    auto D = MakeRef<TFastDIB>();
    D->SetSize(C.Width, C.Height, C.BitCount);
    EXPECT_EQ(D->BytesPerLine(), C.Stride);
    EXPECT_EQ(D->Gap(), C.Gap);
    // A negative height still means that many rows: -3 gives 3 rows and, with a stride of 8, an
    // image size of 24.
    const int32_t Rows = C.Height < 0 ? -C.Height : C.Height;
    EXPECT_EQ(D->AbsHeight(), Rows);
    EXPECT_EQ(D->Info().bmiHeader.biSizeImage, static_cast<uint32_t>(Rows * C.Stride));
    ASSERT_EQ(D->Rows().size(), static_cast<std::size_t>(Rows));
    // Row numbers rise with the address, also for the negative height.
    for (int32_t I = 1; I < Rows; ++I) EXPECT_EQ(D->Row(I) - D->Row(I - 1), C.Stride);
  }
}

TEST(FastDIB, ChannelMasksAndCompression) {
  struct TCase {
    const char* Name;
    int32_t BitCount, Red, Green, Blue;
    uint32_t Compression, RedMask, GreenMask, BlueMask;
  };
  // Channels are packed from blue upwards. For 5-6-5 blue takes bits 0 to 4, green is 0x3F shifted
  // by 5 (0x07E0) and red is 0x1F shifted by 11 (0xF800). Widths of 0 select the default layout
  // and leave the compression at BI_RGB. In the last case red reaches bit 31, so the mask needs
  // unsigned arithmetic.
  const TCase Cases[] = {
      {"16 bits, no widths: 5-5-5", 16, 0, 0, 0, BI_RGB, 0x7C00, 0x03E0, 0x001F},
      {"16 bits, 5-6-5", 16, 5, 6, 5, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F},
      {"32 bits, no widths: 8-8-8", 32, 0, 0, 0, BI_RGB, 0xFF0000, 0xFF00, 0xFF},
      {"32 bits, 10-10-10", 32, 10, 10, 10, BI_BITFIELDS, 0x3FF00000, 0xFFC00, 0x3FF},
      {"32 bits, all 32 bits used", 32, 16, 8, 8, BI_BITFIELDS, 0xFFFF0000, 0xFF00, 0xFF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto D = MakeRef<TFastDIB>();
    D->Allocate(nullptr, 4, 2, C.BitCount, C.Red, C.Green, C.Blue);
    EXPECT_EQ(D->Info().bmiHeader.biCompression, C.Compression);
    EXPECT_EQ(Mask(*D, 0), C.RedMask);
    EXPECT_EQ(Mask(*D, 1), C.GreenMask);
    EXPECT_EQ(Mask(*D, 2), C.BlueMask);
  }

  // A bit-field header gives its widths back: the number of bits in each mask.
  TBitmapInfo Format{};
  Format.bmiHeader.biWidth = 3;
  Format.bmiHeader.biHeight = 2;
  Format.bmiHeader.biBitCount = 16;
  Format.bmiHeader.biCompression = BI_BITFIELDS;
  const uint32_t Masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(Format.bmiColors, Masks, sizeof Masks);
  auto D = MakeRef<TFastDIB>();
  D->SetFormat(Format);
  EXPECT_EQ(D->RedBits(), 5);
  EXPECT_EQ(D->GreenBits(), 6);
  EXPECT_EQ(D->BlueBits(), 5);
  // Shr is 8 minus the channel's width and Shl is the position of its lowest bit. A red of 255
  // becomes 255 >> 3 = 31, and 31 << 11 is 0xF800, the full red mask.
  EXPECT_EQ(D->RedShr(), 3);
  EXPECT_EQ(D->GreenShr(), 2);
  EXPECT_EQ(D->GreenShl(), 5);
  EXPECT_EQ(D->RedShl(), 11);
}

TEST(FastDIB, ReallocatesOnlyWhenSomethingChanged) {
  auto D = MakeRef<TFastDIB>();
  int Changes = 0;
  D->OnChange = [&Changes](TFastDIB*) { ++Changes; };
  D->SetSize(10, 4, 24);
  uint8_t* First = D->Bits();
  // A marker to show that the repeated request below keeps the pixels as well as the address, and
  // raises no second change event.
  D->Bits()[5] = 77;
  D->SetSize(10, 4, 24);
  EXPECT_EQ(D->Bits(), First);
  EXPECT_EQ(D->Bits()[5], 77);
  EXPECT_EQ(Changes, 1);
  D->SetSize(10, 5, 24);
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(D->AbsHeight(), 5);

  // Outside pixels are used in place and never kept for a later size request.
  std::vector<uint8_t> Outside(32 * 4, 9);
  D->Allocate(Outside.data(), 10, 4, 24, 0, 0, 0);
  EXPECT_EQ(D->Bits(), Outside.data());
  EXPECT_FALSE(D->OwnsBits());
  // The size equals the current one, yet new memory is required, because the present pixels belong
  // to the caller.
  D->SetSize(10, 4, 24);
  EXPECT_NE(D->Bits(), Outside.data());
  EXPECT_TRUE(D->OwnsBits());
  EXPECT_EQ(D->Bits()[0], 0);
}

TEST(FastDIB, SizeForOverwriteHasTheLayoutOfSetSizeWithZeroRowEnds) {
  struct TCase {
    int32_t Width, Height, BitCount;
  };
  for (const TCase& C : {TCase{5, 3, 24}, TCase{7, 4, 8}, TCase{4, 2, 24}, TCase{1, 6, 8}}) {
    SCOPED_TRACE(testing::Message() << C.Width << " x " << C.Height << " x " << C.BitCount);
    auto Plain = MakeRef<TFastDIB>();
    Plain->SetSize(C.Width, C.Height, C.BitCount);
    auto D = MakeRef<TFastDIB>();
    D->SetSizeForOverwrite(C.Width, C.Height, C.BitCount);
    EXPECT_TRUE(D->OwnsBits());
    EXPECT_EQ(D->BytesPerLine(), Plain->BytesPerLine());
    EXPECT_EQ(D->Gap(), Plain->Gap());
    ASSERT_EQ(D->Rows().size(), static_cast<std::size_t>(C.Height));
    for (int32_t Y = 0; Y < C.Height; ++Y) {
      EXPECT_EQ(D->Row(Y), D->Bits() + static_cast<std::ptrdiff_t>(Y) * D->BytesPerLine());
      // Only the padding at the end of each row is examined. The pixels themselves have no
      // promised value until they are written, so nothing may be expected of them here.
      for (int32_t I = D->BytesPerLine() - D->Gap(); I < D->BytesPerLine(); ++I) EXPECT_EQ(D->Row(Y)[I], 0) << Y;
    }
    // A later plain request of another size zero-fills again.
    D->SetSize(C.Width + 1, C.Height, C.BitCount);
    // The width differs from the first request on purpose: an unchanged size would keep the
    // existing memory and its contents.
    for (int32_t I = 0; I < D->BytesPerLine() * C.Height; ++I) ASSERT_EQ(D->Bits()[I], 0) << I;
  }
}

TEST(FastDIB, DibBitmapSeesTheRowsTopDown) {
  TRef<TDibBitmap> B = CreateDibBitmap(3, 4, 24);
  TFastDIB* D = B->DIB();
  EXPECT_EQ(B->PixelFormat(), PixelFormatR8G8B8);
  EXPECT_EQ(XY(B->Size()), XY({3, 4}));
  EXPECT_EQ(B->Pitch(), -D->BytesPerLine());
  for (int32_t Y = 0; Y < 4; ++Y) EXPECT_EQ(B->ScanLine(Y), D->Row(3 - Y));
  // The format follows from the bit count alone, so 15 stands for 5-5-5 and 16 for 5-6-5.
  EXPECT_EQ(DibPixelFormat(8), PixelFormatY8);
  EXPECT_EQ(DibPixelFormat(15), PixelFormatB5G5R5X1);
  EXPECT_EQ(DibPixelFormat(16), PixelFormatB5G6R5);
  EXPECT_EQ(DibPixelFormat(32), PixelFormatA8R8G8B8);
}

TEST(FastDIB, AssertionTexts) {
  // 4 bits are valid for a DIB, as the row layout cases show, but have no pixel format for a
  // bitmap view.
  EXPECT_EQ(AssertTextOf([] { DibPixelFormat(4); }), u"Assertion failed");
  auto D = MakeRef<TFastDIB>();
  D->SetSize(2, 2, 24);
  EXPECT_EQ(AssertTextOf([&] { TRef<TDibBitmap> B(new TDibBitmap(D.Get(), false, PixelFormatA8R8G8B8)); }),
            u"Pixel Formats Not Compatible");
  EXPECT_EQ(AssertTextOf([&] { D->SetSize(2, 2, 7); }), u"Assertion failed");
}

TEST(FastDIB, DrawAlphaBlendsByAlpha) {
  // Source pixels (B, G, R, A) over a background of blue 200, green 100, red 50.
  struct TCase {
    TFColorA Src;
    TFColor Expected;
  };
  // For white at alpha 128 over blue 200: 128 * (200 - 255) = -7040, shifted right by 8 gives -28,
  // and 200 + 28 = 228. Alpha 255 has to be a case of its own: the formula would give 200 - (255 *
  // 190 >> 8) = 11 for a blue of 10.
  const TCase Cases[] = {
      {{0, 0, 0, 128}, {100, 50, 25}},  // d - (a (d - s)) shr 8
      {{255, 255, 255, 128}, {228, 178, 153}},
      {{10, 20, 30, 0}, {200, 100, 50}},   // alpha 0 keeps the background
      {{10, 20, 30, 255}, {10, 20, 30}},   // alpha 255 copies
      {{201, 0, 0, 1}, {201, 100, 50}},    // the shift rounds towards minus infinity
  };
  TRef<TDibBitmap> Src = CreateDibBitmap(static_cast<int32_t>(std::size(Cases)), 1, 32);
  for (std::size_t I = 0; I < std::size(Cases); ++I) Src->Line32(0)[I] = Cases[I].Src;
  TRef<TDibBitmap> Dst = CreateDibBitmap(static_cast<int32_t>(std::size(Cases)), 1, 24);
  for (std::size_t I = 0; I < std::size(Cases); ++I) Dst->Line24(0)[I] = {200, 100, 50};
  ASSERT_TRUE(Src->DIB()->DrawAlpha(*Dst, 0, 0, Src->Width(), 1, 0, 0));
  for (std::size_t I = 0; I < std::size(Cases); ++I) EXPECT_EQ(Dst->Line24(0)[I], Cases[I].Expected) << I;
}

TEST(FastDIB, DrawAlphaClipsToBothBitmaps) {
  TRef<TDibBitmap> Src = CreateDibBitmap(4, 4, 32);
  // Blue encodes the source position as 10 * row + column, so a value in the destination tells
  // where it came from. Alpha 255 makes the draw copy it unchanged.
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) Src->Line32(Y)[X] = {static_cast<uint8_t>(10 * Y + X), 0, 0, 255};
  TRef<TDibBitmap> Dst = CreateDibBitmap(3, 3, 24);
  // (-1, -1) to (2, 2) of the destination from (0, 0): pixels (1, 1) .. (2, 2) of the source land
  // at (0, 0) .. (1, 1).
  ASSERT_TRUE(Src->DIB()->DrawAlpha(*Dst, -1, -1, 3, 3, 0, 0));
  EXPECT_EQ(Dst->Line24(0)[0].B, 11);
  EXPECT_EQ(Dst->Line24(1)[1].B, 22);
  // Three columns starting at -1 end at column 1, so column 2 and row 2 stay black.
  EXPECT_EQ(Dst->Line24(0)[2].B, 0);
  EXPECT_EQ(Dst->Line24(2)[0].B, 0);
  // Source block running off the source's right edge.
  ASSERT_TRUE(Src->DIB()->DrawAlpha(*Dst, 0, 2, 3, 1, 2, 3));
  // The block starts at column 2 of row 3, where the source has only two columns left: 32 and 33
  // arrive and the third pixel is not touched.
  EXPECT_EQ(Dst->Line24(2)[0].B, 32);
  EXPECT_EQ(Dst->Line24(2)[1].B, 33);
  EXPECT_EQ(Dst->Line24(2)[2].B, 0);
  // Nothing remains after clipping in these three calls: x = 3 is past the destination, x = 4 is
  // past the source, and the last has no width. The result is then false.
  EXPECT_FALSE(Src->DIB()->DrawAlpha(*Dst, 3, 0, 2, 2, 0, 0));
  EXPECT_FALSE(Src->DIB()->DrawAlpha(*Dst, 0, 0, 2, 2, 4, 0));
  EXPECT_FALSE(Src->DIB()->DrawAlpha(*Dst, 0, 0, 0, 2, 0, 0));

  // Other bit counts are copied as they are.
  TRef<TDibBitmap> Plain = CreateDibBitmap(2, 1, 24);
  Plain->Line24(0)[0] = {1, 2, 3};
  Plain->Line24(0)[1] = {4, 5, 6};
  ASSERT_TRUE(Plain->DIB()->DrawAlpha(*Dst, 1, 0, 2, 1, 0, 0));
  EXPECT_EQ(Dst->Line24(0)[1], (TFColor{1, 2, 3}));
  EXPECT_EQ(Dst->Line24(0)[2], (TFColor{4, 5, 6}));
}

TEST(FastDIB, DecodeRLE8) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
    std::vector<int> Row0, Row1;
  };
  // Data comes in pairs of count and value; a count of 0 introduces a code: 0 ends the line, 1
  // ends the bitmap, 2 moves by the next two bytes, and 3 or more copies that many values, padded
  // to an even number. In the delta case the run leaves x at 1, the move of (2, 1) leads to column
  // 3 of row 1, and two 8s fill columns 3 and 4.
  const TCase Cases[] = {
      {"runs, end of line, absolute run with its pad byte, end of bitmap",
       {3, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1, 5, 5},
       {7, 7, 7, 0, 0},
       {1, 2, 3, 0, 0}},
      {"delta", {1, 9, 0, 2, 2, 1, 2, 8, 0, 1}, {9, 0, 0, 0, 0}, {0, 0, 0, 8, 8}},
      {"a run passing the row's end is cut there", {9, 4, 0, 1}, {4, 4, 4, 4, 4}, {0, 0, 0, 0, 0}},
      {"an absolute run passing the row's end is cut there", {0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 0, 1},
       {0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}},
      {"data ending without an end code", {2, 3}, {3, 3, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"data ending inside an absolute run", {0, 4, 1, 2}, {1, 2, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"data ending inside a delta", {1, 6, 0, 2, 1}, {6, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"a delta below the last row stops", {0, 2, 0, 9, 4, 4}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto D = MakeRef<TFastDIB>();
    // 5 pixels in a stride of 8 leave three spare bytes per row, where a run that was not cut
    // would show.
    D->SetSize(5, 2, 8);
    // Exactly the data: reading past it is caught by the address sanitizer.
    const std::vector<uint8_t> Data(C.Data);
    D->DecodeRLE8(Data);
    EXPECT_EQ(RowBytes(*D, 0, 5), C.Row0);
    EXPECT_EQ(RowBytes(*D, 1, 5), C.Row1);
    EXPECT_EQ(D->Row(0)[5], 0);  // the gap stays untouched
  }
}

TEST(FastDIB, DecodeRLE4) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
    uint8_t Start;  // every byte of row 0 before decoding
    std::vector<int> Row0;
  };
  // Each byte holds two pixels, the high half first, and a run alternates between the halves of
  // its value. In the first case the delta moves to x = 1, then five pixels 1, 2, 1, 2, 1 fill
  // columns 1 to 5. The row F0 F0 F0 F0 becomes F1 21 21 F0: the first and last halves keep their
  // old value.
  const TCase Cases[] = {
      {"run at x = 1 leaves column 0 alone", {0, 2, 1, 0, 5, 0x12, 0, 1}, 0xF0, {0xF1, 0x21, 0x21, 0xF0}},
      {"absolute run of 5 pixels in 3 bytes and a pad byte, then a run",
       {0, 5, 0x12, 0x34, 0x50, 0x00, 2, 0x77, 0, 1},
       0, {0x12, 0x34, 0x57, 0x70}},
      {"a run passing the row's end is cut there", {9, 0xAB, 0, 1}, 0, {0xAB, 0xAB, 0xAB, 0xA0}},
      {"data ending inside an absolute run", {0, 6, 0x12}, 0, {0x12, 0, 0, 0}},
      {"odd start of an absolute run", {0, 2, 1, 0, 0, 3, 0x9A, 0xB0}, 0x55, {0x59, 0xAB, 0x55, 0x55}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto D = MakeRef<TFastDIB>();
    D->SetSize(7, 1, 4);
    // 7 pixels of 4 bits fill exactly four bytes, with the last half byte unused. Filling them
    // beforehand reveals writes to a neighbouring half.
    std::memset(D->Row(0), C.Start, 4);
    const std::vector<uint8_t> Data(C.Data);
    D->DecodeRLE4(Data);
    EXPECT_EQ(RowBytes(*D, 0, 4), C.Row0);
  }
}

TEST(FastDIB, BitmapHookServesDibBitmapsOfTheirOwnFormat) {
  TRef<TDibBitmap> Source = CreateDibBitmap(2, 2, 24);
  // One marked pixel away from the origin proves that the source's contents are copied, not just
  // its size and format.
  Source->Line24(1)[1] = {9, 8, 7};
  int Calls = 0;
  TProgressEvent Progress = [&Calls](float) {
    ++Calls;
    return true;
  };
  TRef<TBitmap> Made = CreateBitmapHook(2, 2, PixelFormatR8G8B8, &TDibBitmap::ClassInfo, Source.Get(), Progress);
  auto* Dib = dynamic_cast<TDibBitmap*>(Made.Get());
  ASSERT_NE(Dib, nullptr);
  EXPECT_EQ(Dib->DIB()->BitCount(), 24);
  EXPECT_EQ(Dib->Line24(1)[1], (TFColor{9, 8, 7}));
  EXPECT_GT(Calls, 0);

  // A format that is not its bit count's, or another class, goes to the handlers before.
  EXPECT_EQ(CreateBitmapHook(2, 2, PixelFormatB5G5R5X1, &TDibBitmap::ClassInfo, nullptr, {}), nullptr);
  // The same format as above but another class: an earlier handler must supply the bitmap, where
  // the request before this one found none.
  TRef<TBitmap> Other = CreateBitmapHook(2, 2, PixelFormatR8G8B8, &TSysBitmap::ClassInfo, nullptr, {});
  ASSERT_NE(Other, nullptr);
  EXPECT_EQ(dynamic_cast<TDibBitmap*>(Other.Get()), nullptr);
}
