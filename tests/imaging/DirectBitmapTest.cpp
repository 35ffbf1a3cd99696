/*
 * Exercises bitmaps whose pixels live in one of four row tables chosen by pixel size: creation,
 * bounded reads, filling, copying with conversion, and sizes too large to hold. Numbered supplies
 * a source whose pixels encode their own coordinates, so a misplaced copy shows where its data
 * came from. PixelBytes reads through the row address, so one check serves the different tables.
 * Failures come in two kinds: broken preconditions raise assertions compared by text, while a size
 * that cannot be allocated raises EBitmapAllocError.
 */
#include "imaging/DirectBitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "imaging/SysBitmap.h"
#include "support/AssertText.h"
#include "support/HexBytes.h"

namespace {

// The bytes of pixel (X, Y), whichever row table holds it.
std::string PixelBytes(TDirectBitmap& B, int32_t X, int32_t Y) {
  const int32_t Bpp = B.PixelFormat()->BytesPerPixel;
  return BytesToHex(B.RowAddress(Y) + X * Bpp, static_cast<std::size_t>(Bpp));
}

// A bitmap whose 4-byte pixel (X, Y) is (X, Y, 7, 9).
TRef<TDirectBitmap> Numbered(int32_t W, int32_t H) {
  auto B = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) B->Rows32()[Y][X] = {static_cast<uint8_t>(X), static_cast<uint8_t>(Y), 7, 9};
  return B;
}

}  // namespace

TEST(DirectBitmap, NewBitmapsAreZeroedInTheTableOfTheirPixelSize) {
  // Rows to Rows32 give the expected number of rows in each table, and just one of them is 3.
  // RowLength counts that table's elements: pixels for the 2, 3 and 4-byte formats, but bytes in
  // the plain table, so four 8-byte pixels make 32.
  struct {
    TPixelFormat* const* Format;
    std::size_t Rows, Rows16, Rows24, Rows32, RowLength;
  } const Cases[] = {
      {&PixelFormatA8R8G8B8, 0, 0, 0, 3, 4}, {&PixelFormatR8G8B8, 0, 0, 3, 0, 4},
      {&PixelFormatB5G6R5, 0, 3, 0, 0, 4},   {&PixelFormatY8, 3, 0, 0, 0, 4},
      {&PixelFormatA16R16G16B16, 3, 0, 0, 0, 32},
  };
  for (const auto& C : Cases) {
    auto B = MakeRef<TDirectBitmap>(4, 3, *C.Format);
    const std::string Name(B->PixelFormat()->Name.View());
    EXPECT_EQ(B->Rows().size(), C.Rows) << Name;
    EXPECT_EQ(B->Rows16().size(), C.Rows16) << Name;
    EXPECT_EQ(B->Rows24().size(), C.Rows24) << Name;
    EXPECT_EQ(B->Rows32().size(), C.Rows32) << Name;
    const std::size_t RowBytes = 4 * static_cast<std::size_t>(B->PixelFormat()->BytesPerPixel);
    for (int32_t Y = 0; Y < 3; ++Y) {
      // Picks the one table that has rows, since indexing an empty one would be out of range.
      const std::size_t Length = C.Rows ? B->Rows()[Y].size() : C.Rows16 ? B->Rows16()[Y].size()
                                 : C.Rows24                   ? B->Rows24()[Y].size()
                                                              : B->Rows32()[Y].size();
      EXPECT_EQ(Length, C.RowLength) << Name;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(B->RowAddress(Y)), RowBytes), std::string(RowBytes, '\0'));
    }
  }
  EXPECT_EQ(AssertTextOf([] { MakeRef<TDirectBitmap>(0, 3, PixelFormatA8); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([] { MakeRef<TDirectBitmap>(3, 0, PixelFormatA8); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([] { MakeRef<TDirectBitmap>(3, 3, nullptr); }), u"Assertion failed");
}

TEST(DirectBitmap, ReadsAndTheirBoundsAssertions) {
  auto B = Numbered(4, 3);
  std::vector<uint8_t> Bytes(40);
  // Ten pixels are asked for from column 2 of a 4-pixel row, so two are read. The result counts
  // bytes, not pixels: 2 * 4 = 8.
  EXPECT_EQ(B->GetPixels(Bytes, 0, 2, 1, 10), 8);  // clipped to the row
  EXPECT_EQ(BytesToHex(Bytes.data(), 8), "02 01 07 09 03 01 07 09");
  EXPECT_EQ(B->GetPixels(Bytes, 0, 3, 0, 0), 0);
  std::vector<TFColorA> Pixels(4);
  // The second argument is an index into the buffer, so three pixels fill entries 1 to 3 and entry
  // 0 keeps its initial value. The final check of this test relies on that.
  EXPECT_EQ(B->GetPixels32(Pixels, 1, 1, 2, 3), 12);
  EXPECT_EQ(Pixels[1], (TFColorA{1, 2, 7, 9}));
  EXPECT_EQ(Pixels[3], (TFColorA{3, 2, 7, 9}));

  // One byte short of the 8 that two 4-byte pixels need.
  std::vector<uint8_t> Small(7);
  std::vector<TFColor> Colors(4);
  // The messages are compared letter for letter, so a changed wording in the bitmap class must be
  // changed here too. GetPixels clips a long count to the row, but GetPixels32 refuses it: 4
  // pixels from column 1 would end at 5 in a row of 4. GetPixels also checks the space in bytes:
  // offset 36 plus 8 exceeds the 40 available.
  struct {
    std::function<void()> Read;
    std::u16string Text;
  } const Cases[] = {
      {[&] { B->GetPixels(Bytes, 0, 4, 0, 1); }, u"TDirectBitmap.GetPixels (X,Y) out of Bitmap.Size"},
      {[&] { B->GetPixels(Bytes, 0, -1, 0, 1); }, u"TDirectBitmap.GetPixels (X,Y) out of Bitmap.Size"},
      {[&] { B->GetPixels(Bytes, 0, 0, 3, 1); }, u"TDirectBitmap.GetPixels (X,Y) out of Bitmap.Size"},
      {[&] { B->GetPixels(Bytes, -1, 0, 0, 1); }, u"TDirectBitmap.GetPixels - Offset out of Bounds"},
      {[&] { B->GetPixels(Small, 0, 0, 0, 2); }, u"TDirectBitmap.GetPixels - Not Enought Pixel Buffer Space"},
      {[&] { B->GetPixels(Bytes, 36, 0, 0, 2); }, u"TDirectBitmap.GetPixels - Not Enought Pixel Buffer Space"},
      {[&] { B->GetPixels32(Pixels, 0, 1, 0, 4); }, u"TDirectBitmap.GetPixels32 out of Bitmap.Size"},
      {[&] { B->GetPixels32(Pixels, 0, 0, 3, 1); }, u"TDirectBitmap.GetPixels32 out of Bitmap.Size"},
      {[&] { B->GetPixels32(Pixels, 0, -1, 0, 1); }, u"TDirectBitmap.GetPixels32 out of Bitmap.Size"},
      {[&] { B->GetPixels32(Pixels, 2, 0, 0, 3); }, u"TDirectBitmap.GetPixels32 - Out of Pixel Buffer Bounds"},
      {[&] { B->GetPixels32(Pixels, -1, 0, 0, 1); }, u"TDirectBitmap.GetPixels32 - Out of Pixel Buffer Bounds"},
      {[&] { B->GetPixels24(Colors, 0, 0, 0, 1); }, u"Assertion failed"},  // not a 3-byte format
      {[&] { B->GetPixels8(Bytes, 0, 0, 0, 1); }, u"Assertion failed"},
  };
  for (const auto& C : Cases) EXPECT_EQ(AssertTextOf(C.Read), C.Text);
  EXPECT_EQ(Pixels[0], TFColorA{}) << "a failed read writes nothing";
}

TEST(DirectBitmap, FillRectWritesByPixelSize) {
  // The components are 0x33, 0x66 and 0x99, which 32-bit pixels store as 99 66 33 FF. For 5-6-5
  // they shrink to 6, 25 and 19, and 6 * 2048 + 25 * 32 + 19 = 13107, or 0x3333. With five bits
  // for green it becomes 12, giving 6 * 1024 + 12 * 32 + 19 = 0x1993, low byte first.
  const uint32_t Color = MakeARGB(51, 102, 153, 255);
  struct {
    TPixelFormat* const* Format;
    const char* Pixel;
  } const Cases[] = {
      {&PixelFormatA8R8G8B8, "99 66 33 FF"},
      {&PixelFormatR8G8B8, "99 66 33"},
      {&PixelFormatB5G6R5, "33 33"},  // 13107
      {&PixelFormatB5G5R5X1, "93 19"},
      {&PixelFormatY8, "66"},          // (blue + green + red) div 3
      {&PixelFormatA16R16G16B16, "00 00 00 00 00 00 00 00"},  // other sizes: nothing
  };
  for (const auto& C : Cases) {
    auto B = MakeRef<TDirectBitmap>(4, 3, *C.Format);
    // Clipping leaves columns 0 and 1 of rows 0 and 1, so the loop below expects the colour there
    // and zeros elsewhere.
    B->FillRect({-1, -5, 2, 2}, Color);
    const std::string Zero = BytesToHex(std::string(static_cast<std::size_t>(B->PixelFormat()->BytesPerPixel), '\0'));
    for (int32_t Y = 0; Y < 3; ++Y)
      for (int32_t X = 0; X < 4; ++X)
        EXPECT_EQ(PixelBytes(*B, X, Y), X < 2 && Y < 2 ? C.Pixel : Zero) << B->PixelFormat()->Name.View() << " " << X << "," << Y;
    B->FillRect({3, 1, 3, 9}, Color);  // empty after clipping
    EXPECT_EQ(PixelBytes(*B, 3, 1), Zero);
  }
}

TEST(DirectBitmap, CopyFromClipsAndConverts) {
  auto Src = Numbered(4, 3);
  auto Dst = MakeRef<TDirectBitmap>(4, 3, PixelFormatA8R8G8B8);
  // Partly left of and below the bitmap: the source position moves right by the clipped amount.
  Dst->CopyFrom({-2, 1, 2, 9}, *Src, {0, 0});
  // Two columns are cut off on the left, so column 0 takes source column 2. Row 1 is the
  // rectangle's own top and takes source row 0.
  EXPECT_EQ(Dst->Rows32()[1][0], (TFColorA{2, 0, 7, 9}));
  EXPECT_EQ(Dst->Rows32()[2][1], (TFColorA{3, 1, 7, 9}));
  EXPECT_EQ(Dst->Rows32()[1][2], TFColorA{});
  EXPECT_EQ(Dst->Rows32()[0][0], TFColorA{});

  auto Rgb = MakeRef<TDirectBitmap>(2, 2, PixelFormatR8G8B8);
  Rgb->Rows24()[1][1] = {10, 20, 30};
  auto Argb = MakeRef<TDirectBitmap>(3, 3, PixelFormatA8R8G8B8);
  Argb->CopyFrom({1, 1, 3, 3}, *Rgb, {0, 0});
  // The 24-bit source has no alpha, so copied pixels become opaque, even the black one at (1, 1).
  // Pixels outside the rectangle stay zero in all four bytes, which tells the two apart.
  EXPECT_EQ(Argb->Rows32()[2][2], (TFColorA{10, 20, 30, 255}));
  EXPECT_EQ(Argb->Rows32()[1][1], (TFColorA{0, 0, 0, 255}));
  EXPECT_EQ(Argb->Rows32()[0][0], TFColorA{});

  // Into a format of another pixel size, and from a wrapper.
  auto Grey = MakeRef<TDirectBitmap>(2, 1, PixelFormatA8);
  auto Wrapped = CreateSysBitmap(2, 1, PixelFormatA8R8G8B8);
  Wrapped->Line32(0)[1] = {1, 2, 3, 200};
  Grey->AssignFrom(*Wrapped);
  // An alpha-only target takes the source's alpha, 200 = 0xC8, and ignores its colours.
  EXPECT_EQ(BytesToHex(Grey->Rows()[0].data(), 2), "00 C8");
  auto Wide = MakeRef<TDirectBitmap>(1, 1, PixelFormatA16R16G16B16);
  Wide->CopyFrom({0, 0, 1, 1}, *Src, {1, 2});
  // Source pixel (1, 2) is 01 02 07 09. Widening to 16 bits repeats each byte, so 7 becomes
  // 0x0707.
  EXPECT_EQ(BytesToHex(Wide->Rows()[0].data(), 8), "01 01 02 02 07 07 09 09");

  Dst->CopyFrom({0, 0, 4, 3}, *Src, {4, 0});  // nothing left of the source
  // The first copy wrote rows 1 and 2 alone, so this pixel is still zero unless the empty copy
  // wrote something.
  EXPECT_EQ(Dst->Rows32()[0][0], TFColorA{});
}

TEST(ClipCopyRects, Cases) {
  // X, Y is the destination, X2, Y2 the source position, and the R fields are the values expected
  // after clipping. A cut at the left or top of one side must shift the other by the same amount:
  // destination X = -2 with width 4 becomes X = 0, width 2 and source X = 2. The cases near
  // INT32_MIN and INT32_MAX have differences or sums that do not fit in 32 bits.
  struct {
    int32_t X, Y, W, H, X2, Y2;
    bool Result;
    int32_t RX, RY, RW, RH, RX2, RY2;
  } const Cases[] = {
      {0, 0, 4, 3, 0, 0, true, 0, 0, 4, 3, 0, 0},
      {-2, -1, 4, 3, 0, 0, true, 0, 0, 2, 2, 2, 1},     // destination clipped: source moves along
      {1, 1, 10, 10, 0, 0, true, 1, 1, 3, 2, 0, 0},
      {0, 0, 4, 3, -1, 2, true, 1, 0, 3, 1, 0, 2},       // source clipped: destination moves along
      {4, 0, 1, 1, 0, 0, false, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 3, 0, 0, false, 0, 0, 0, 0, 0, 0},
      {-4, 0, 4, 3, 0, 0, false, 0, 0, 0, 0, 0, 0},
      {0, 0, 4, 3, 5, 0, false, 0, 0, 0, 0, 0, 0},
      {INT32_MIN, 0, INT32_MAX, 1, INT32_MAX, 0, false, 0, 0, 0, 0, 0, 0},
      {-10, 0, INT32_MAX, 1, INT32_MIN + 20, 0, false, 0, 0, 0, 0, 0, 0},
      {2, 0, INT32_MAX, 1, -2, 0, false, 0, 0, 0, 0, 0, 0},  // clipped to nothing in width
      {2, 0, INT32_MAX, 1, -1, 0, true, 3, 0, 1, 1, 0, 0},
  };
  for (const auto& C : Cases) {
    int32_t X = C.X, Y = C.Y, W = C.W, H = C.H, X2 = C.X2, Y2 = C.Y2;
    // The destination is 4 x 3 and the source 5 x 3. The differing widths show which limit was
    // applied: source X = 4 would still be valid, 5 is not.
    const bool R = ClipCopyRects(X, Y, W, H, X2, Y2, {4, 3}, {5, 3});
    const std::string Where = std::to_string(C.X) + "," + std::to_string(C.Y) + " " + std::to_string(C.W) + "x" +
                              std::to_string(C.H) + " from " + std::to_string(C.X2) + "," + std::to_string(C.Y2);
    ASSERT_EQ(R, C.Result) << Where;
    // On false the six values are not checked, so the zeros in those rows are mere fillers.
    if (R) {
      EXPECT_EQ(std::vector<int32_t>({X, Y, W, H, X2, Y2}),
                std::vector<int32_t>({C.RX, C.RY, C.RW, C.RH, C.RX2, C.RY2}))
          << Where;
    }
  }
}

TEST(DirectBitmap, SizesThatCannotBeHeldRaiseTheBitmapError) {
  // The sizes fail at different steps: the first needs about 2^65 bytes, and the second has a
  // single row of 2^29 * 8 = 2^32 bytes. The others have modest rows but terabytes in total.
  struct {
    int32_t Width, Height;
    TPixelFormat* const* Format;
  } const Cases[] = {
      {INT32_MAX, INT32_MAX, &PixelFormatA16R16G16B16},  // beyond 64 bits when multiplied naively
      {1 << 29, 1, &PixelFormatA16R16G16B16},            // one row beyond 32-bit offsets
      {1000000, 1000000, &PixelFormatA8R8G8B8},          // 4 TB
      {1000, INT32_MAX, &PixelFormatY8},
  };
  for (const auto& C : Cases) {
    const std::u16string Text = u"Cannot allocate a bitmap of " + U16(std::to_string(C.Width)) + u" x " +
                                U16(std::to_string(C.Height)) + u" pixels in format " +
                                (*C.Format)->Name.ToUnicode();
    try {
      MakeRef<TDirectBitmap>(C.Width, C.Height, *C.Format);
      // Reached only if the constructor returned, which means that no error was raised for this
      // size.
      ADD_FAILURE() << C.Width << " x " << C.Height;
    } catch (const EBitmapAllocError& E) {
      EXPECT_EQ(E.Message(), Text);
    }
    // Through the hook the caller sees the same error, never a nil bitmap.
    EXPECT_THROW(CreateSysBitmap(C.Width, C.Height, *C.Format), EBitmapAllocError);
  }
}
