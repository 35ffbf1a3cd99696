/*
 * Checks a bilinear scaler byte for byte against PlainResize, a slow version that computes each
 * channel on its own. Sizes are chosen to reach single rows and columns, enlarging and shrinking,
 * and the widths around grouped 32-bit processing. Tests enter either through bitmaps, where
 * unsuitable formats return false, or through parameter blocks of row pointers, where a wrong bit
 * depth asserts. The last test covers how those blocks are clipped to a bitmap or laid out in a
 * buffer.
 */
#include "imaging/SysBilinearUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "RandomBitmap.h"
#include "foundation/TextConv.h"
#include "support/AssertText.h"

namespace sys_bilinear_utils_test {  // own scope: other files of the unity batch use the same helper names

namespace {

// Pixels are given row by row and must number at least W * H.
TRef<TSysBitmap> Bitmap8(int32_t W, int32_t H, const std::vector<uint8_t>& Pixels) {
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, PixelFormatY8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) B->ScanLine(Y)[X] = Pixels[static_cast<std::size_t>(Y * W + X)];
  return B;
}

std::vector<uint8_t> Bytes(const TSysBitmap& B) {
  std::vector<uint8_t> V;
  // Only the pixel bytes of each row are collected, so padding between rows never takes part in a
  // comparison.
  const int32_t RowBytes = B.Width() * B.GetBytesPerPixel();
  for (int32_t Y = 0; Y < B.Height(); ++Y) V.insert(V.end(), B.ScanLine(Y), B.ScanLine(Y) + RowBytes);
  return V;
}

// The scaler written plainly from its definition: every channel of every destination pixel
// from its four neighbours, horizontal weights first, all in 8.8 with floor rounding.
std::vector<uint8_t> PlainResize(const TSysBitmap& Src, int32_t DW, int32_t DH) {
  const int32_t SW = Src.Width(), SH = Src.Height(), Bpp = Src.GetBytesPerPixel();
  // The fraction in 256ths, rounded to nearest: 1.5 gives 128. A fraction just below 1 can round
  // up to 256, which selects the next pixel entirely.
  auto Weight = [](double V) { return static_cast<int32_t>(std::nearbyint((V - std::trunc(V)) * 256)); };
  auto Lerp = [](int32_t A, int32_t B, int32_t W) {
    // Division in C++ rounds towards zero, so negative differences are floored by hand. From 255
    // to 0 at weight 128, D is -32640 and the step -128, giving 127; plain division would give
    // 128.
    const int32_t D = (B - A) * W;
    return A + (D >= 0 ? D / 256 : -((-D + 255) / 256));
  };
  std::vector<uint8_t> Out;
  for (int32_t J = 0; J < DH; ++J) {
    // The first and last rows of both images coincide: 3 rows from 5 step by 4 / 2 = 2 and read
    // rows 0, 2 and 4. A single destination row reads row 0.
    const double Y = DH > 1 ? J * (static_cast<double>(SH - 1) / (DH - 1)) : 0;
    const int32_t R = static_cast<int32_t>(Y), R2 = std::min(R + 1, SH - 1), WY = Weight(Y);
    for (int32_t I = 0; I < DW; ++I) {
      const double X = DW > 1 ? I * (static_cast<double>(SW - 1) / (DW - 1)) : 0;
      int32_t K = static_cast<int32_t>(X), WX = Weight(X);
      // The last column takes the last source pixel through weight 256, whatever rounding did to
      // X. This also applies to a single destination column, which therefore shows the last source
      // column and not the first.
      if (SW > 1 && I == DW - 1) K = SW - 2, WX = 256;
      const int32_t K2 = std::min(K + 1, SW - 1);
      for (int32_t C = 0; C < Bpp; ++C) {
        auto At = [&](int32_t Row, int32_t Col) { return Src.ScanLine(Row)[Col * Bpp + C]; };
        // Each of the two columns is blended vertically, then the results are blended across.
        // Every blend floors, so changing the order could change the last bit.
        const int32_t A = Lerp(At(R, K), At(R2, K), WY), B = Lerp(At(R, K2), At(R2, K2), WY);
        // With one source column both neighbours are the same pixel, and weight 0 keeps it as it
        // is.
        Out.push_back(static_cast<uint8_t>(Lerp(A, B, SW > 1 ? WX : 0)));
      }
    }
  }
  return Out;
}

struct TRampCase {
  std::vector<uint8_t> Source;
  int32_t DstLength;
  std::vector<uint8_t> Expected;
  // Empty means that the column gives the same values as the row.
  std::vector<uint8_t> ColumnExpected;  // when down a column differs
};

TEST(BilinearResize, RampsAlongARowAndDownAColumn) {
  // Between 0 and 255 the middle of three pixels has weight 128: 255 * 128 / 256 = 127.5, floored
  // to 127.
  const TRampCase Cases[] = {
      {{0, 255}, 3, {0, 127, 255}, {}},
      {{200, 100, 0}, 5, {200, 150, 100, 50, 0}, {}},
      {{10, 20, 30, 40, 50}, 3, {10, 30, 50}, {}},
      // One destination column is the last source column, one destination row the first row.
      {{7, 99}, 1, {99}, {7}},
  };
  for (const TRampCase& C : Cases) {
    const auto N = static_cast<int32_t>(C.Source.size());
    TRef<TSysBitmap> Row = Bitmap8(N, 1, C.Source), RowDst = CreateSysBitmap(C.DstLength, 1, PixelFormatY8);
    ASSERT_TRUE(BilinearResize(*RowDst, *Row));
    EXPECT_EQ(Bytes(*RowDst), C.Expected) << "row of " << N;
    // The same ramp down a column goes through the vertical blend.
    TRef<TSysBitmap> Col = Bitmap8(1, N, C.Source), ColDst = CreateSysBitmap(1, C.DstLength, PixelFormatY8);
    ASSERT_TRUE(BilinearResize(*ColDst, *Col));
    EXPECT_EQ(Bytes(*ColDst), C.ColumnExpected.empty() ? C.Expected : C.ColumnExpected) << "column of " << N;
  }
}

TEST(BilinearResize, OnePixelBecomesEveryPixel) {
  TRef<TSysBitmap> Src = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
  // Four different channel values, so swapped channels would show.
  const uint8_t Pixel[4] = {1, 2, 3, 4};
  std::copy(Pixel, Pixel + 4, Src->ScanLine(0));
  TRef<TSysBitmap> Dst = CreateSysBitmap(4, 3, PixelFormatA8R8G8B8);
  ASSERT_TRUE(BilinearResize(*Dst, *Src));
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(std::vector<uint8_t>(Dst->ScanLine(Y) + 4 * X, Dst->ScanLine(Y) + 4 * X + 4),
                                              std::vector<uint8_t>(Pixel, Pixel + 4));
}

TEST(BilinearResize, OneSourceRowGivesIdenticalRows) {
  TRef<TSysBitmap> Src = RandomBitmap(4, 1, PixelFormatR8G8B8, 5);
  TRef<TSysBitmap> Dst = CreateSysBitmap(8, 5, PixelFormatR8G8B8);
  ASSERT_TRUE(BilinearResize(*Dst, *Src));
  // One row of the plain scaler is enough, as there is nothing to blend vertically; 8 pixels of 3
  // bytes make the 24 compared below.
  const std::vector<uint8_t> Expected = PlainResize(*Src, 8, 1);
  for (int32_t Y = 0; Y < 5; ++Y) EXPECT_EQ(std::vector<uint8_t>(Dst->ScanLine(Y), Dst->ScanLine(Y) + 24), Expected);
}

TEST(BilinearResize, SameSizeCopiesExactly) {
  for (TPixelFormat* Format : {PixelFormatY8, PixelFormatR8G8B8, PixelFormatA8R8G8B8}) {
    // At equal size the step is 1 and the fractions are 0, except in the last column, where weight
    // 256 must give the right-hand pixel exactly. The one-pixel-wide and one-pixel-high sizes have
    // no second neighbour.
    for (TPoint Size : {TPoint{37, 23}, TPoint{1, 9}, TPoint{9, 1}}) {
      TRef<TSysBitmap> Src = RandomBitmap(Size.X, Size.Y, Format, 7);
      TRef<TSysBitmap> Dst = CreateSysBitmap(Size.X, Size.Y, Format);
      ASSERT_TRUE(BilinearResize(*Dst, *Src));
      EXPECT_EQ(Bytes(*Dst), Bytes(*Src)) << Format->BitsPerPixel << " bits, " << Size.X << " x " << Size.Y;
    }
  }
}

// Every channel, the packed 32-bit paths included, matches the plain scaler.
TEST(BilinearResize, MatchesThePlainScalerUpAndDown) {
  // Source size first, then destination. Some pairs grow in one direction and shrink in the other,
  // such as 90 by 3 to 7 by 11.
  const TPoint Sizes[][2] = {{{61, 47}, {150, 90}}, {{150, 90}, {61, 47}}, {{33, 17}, {33, 40}},
                             {{2, 2}, {17, 3}},     {{1, 7}, {5, 12}},     {{90, 3}, {7, 11}},
                             {{257, 31}, {130, 61}}, {{131, 97}, {262, 30}}};
  for (TPixelFormat* Format : {PixelFormatY8, PixelFormatR8G8B8, PixelFormatA8R8G8B8}) {
    for (const auto& S : Sizes) {
      TRef<TSysBitmap> Src = RandomBitmap(S[0].X, S[0].Y, Format, 11);
      TRef<TSysBitmap> Dst = CreateSysBitmap(S[1].X, S[1].Y, Format);
      ASSERT_TRUE(BilinearResize(*Dst, *Src));
      EXPECT_EQ(Bytes(*Dst), PlainResize(*Src, S[1].X, S[1].Y))
          << Format->BitsPerPixel << " bits, " << S[0].X << "x" << S[0].Y << " -> " << S[1].X << "x" << S[1].Y;
    }
  }
}

// The 32-bit rows are interpolated eight pixels at a time where the processor allows: every
// width around those groups, the right edge (weight 256), exact columns (weight 0), up and down,
// and a source that is a part of a larger bitmap (so a read past its last column would show),
// all against the plain scaler.
TEST(BilinearResize, ThirtyTwoBitRowsMatchThePlainScalerAtEveryWidth) {
  struct TCase {
    TPoint Src, Dst;
  };
  std::vector<TCase> Cases = {{{2, 3}, {7, 2}},    {{2, 3}, {8, 2}},    {{3, 2}, {9, 3}},     {{9, 4}, {16, 5}},
                              {{17, 2}, {17, 2}},  {{17, 3}, {9, 3}},   {{33, 5}, {17, 4}},   {{100, 3}, {31, 2}},
                              {{16, 2}, {63, 3}},  {{65, 2}, {33, 2}},  {{1000, 2}, {15, 3}}, {{15, 2}, {1000, 2}},
                              {{3841, 3}, {1921, 2}}, {{5, 1}, {24, 3}}, {{40, 6}, {25, 1}}};
  // The seed is fixed and the generator's sequence is set by the C++ standard, so the raw numbers
  // are the same on every run.
  std::mt19937 Random(85);
  for (int32_t I = 0; I < 40; ++I)
    Cases.push_back({{static_cast<int32_t>(2 + Random() % 90), static_cast<int32_t>(1 + Random() % 6)},
                     {static_cast<int32_t>(1 + Random() % 90), static_cast<int32_t>(1 + Random() % 6)}});
  // Raised before each use, so the source and the noise around it never share a seed.
  uint32_t Seed = 100;
  for (const TCase& C : Cases) {
    // The source is a part of a bitmap wider than it: three columns left of it, two right.
    TRef<TDirectBitmap> Whole = MakeRef<TDirectBitmap>(C.Src.X + 5, C.Src.Y, PixelFormatA8R8G8B8);
    TRef<TSysBitmap> Part = RandomBitmap(C.Src.X, C.Src.Y, PixelFormatA8R8G8B8, ++Seed);
    TRef<TSysBitmap> Noise = RandomBitmap(C.Src.X + 5, C.Src.Y, PixelFormatA8R8G8B8, ++Seed);
    for (int32_t Y = 0; Y < C.Src.Y; ++Y) {
      // Noise fills the whole row first and the source then overwrites columns 3 onwards. In the
      // other order the source would be lost.
      std::copy(Noise->ScanLine(Y), Noise->ScanLine(Y) + (C.Src.X + 5) * 4, Whole->RowAddress(Y));
      std::copy(Part->ScanLine(Y), Part->ScanLine(Y) + C.Src.X * 4, Whole->RowAddress(Y) + 3 * 4);
    }
    TBitmapParams S, D;
    // The right side is exclusive, so the view is exactly as wide as the source and begins 12
    // bytes into each row.
    const TRect Inside{3, 0, 3 + C.Src.X, C.Src.Y};
    // S points into the rows of Whole and D into Out, so both must stay alive until the scaler
    // returns.
    DirectBitmapParams(S, *Whole, &Inside);
    TByteDynArray Out;
    AllocBitmapParams(D, C.Dst.X, C.Dst.Y, 32, Out);
    BilinearResize32(D, S);
    // Out holds the rows without padding, which allows comparing it directly with the plain
    // result.
    EXPECT_EQ(std::vector<uint8_t>(Out.begin(), Out.end()), PlainResize(*Part, C.Dst.X, C.Dst.Y))
        << C.Src.X << "x" << C.Src.Y << " -> " << C.Dst.X << "x" << C.Dst.Y;
  }
}

TEST(BilinearResize, PlainBitmapsAndSystemBitmapsMix) {
  TRef<TSysBitmap> Src = RandomBitmap(20, 10, PixelFormatR8G8B8, 3);
  TRef<TDirectBitmap> Dst = MakeRef<TDirectBitmap>(7, 9, PixelFormatR8G8B8);
  ASSERT_TRUE(BilinearResize(*Dst, *Src));
  const std::vector<uint8_t> Expected = PlainResize(*Src, 7, 9);
  for (int32_t Y = 0; Y < 9; ++Y)
    EXPECT_EQ(std::vector<uint8_t>(Dst->RowAddress(Y), Dst->RowAddress(Y) + 21),
              std::vector<uint8_t>(Expected.begin() + 21 * Y, Expected.begin() + 21 * (Y + 1)));
}

TEST(BilinearResize, RefusesMismatchedAndUnsupportedFormats) {
  struct TCase {
    TPixelFormat* Dst;
    TPixelFormat* Src;
  };
  // Equal pixel size is not enough, the formats must be the same. The last pair is the same on
  // both sides and refused for the format itself.
  const TCase Cases[] = {{PixelFormatR8G8B8, PixelFormatA8R8G8B8},
                         {PixelFormatA8R8G8B8, PixelFormatR8G8B8},
                         {PixelFormatB8G8R8, PixelFormatR8G8B8},  // same size, another format
                         {PixelFormatY8, PixelFormatA8},
                         {PixelFormatB5G6R5, PixelFormatB5G6R5}};
  for (const TCase& C : Cases) {
    TRef<TSysBitmap> Src = RandomBitmap(4, 4, C.Src, 1);
    TRef<TSysBitmap> Dst = RandomBitmap(6, 6, C.Dst, 2);
    // Taken beforehand to show that a refusal comes before the first write to the destination.
    const std::vector<uint8_t> Before = Bytes(*Dst);
    EXPECT_FALSE(BilinearResize(*Dst, *Src)) << ToUtf8(C.Dst->Name.ToUnicode()) << " <- " << ToUtf8(C.Src->Name.ToUnicode());
    EXPECT_EQ(Bytes(*Dst), Before);
  }
}

TEST(BilinearResize, TypedScalerChecksBitsPerPixel) {
  TBitmapParams A, B;
  TByteDynArray BufA, BufB;
  AllocBitmapParams(A, 4, 4, 32, BufA);
  AllocBitmapParams(B, 4, 4, 24, BufB);
  // A has 32 bits and B has 24, so both mixed calls fail whichever side is wrong. The last call
  // has matching sides, but not 8 bits.
  EXPECT_EQ(AssertTextOf([&] { BilinearResize24(A, B); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { BilinearResize32(A, B); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { BilinearResize8(B, B); }), u"Assertion failed");
}

TEST(BitmapParams, ViewsAndBuffers) {
  TRef<TDirectBitmap> D = MakeRef<TDirectBitmap>(10, 8, PixelFormatR8G8B8);
  TBitmapParams P;
  // Clipped to the 10 by 8 bitmap, columns -3 to 4 become 0 to 4 and rows 2 to 100 become 2 to 8,
  // hence 4 by 6.
  const TRect Part{-3, 2, 4, 100};
  DirectBitmapParams(P, *D, &Part);
  EXPECT_EQ(P.Width, 4);
  EXPECT_EQ(P.Height, 6);
  EXPECT_EQ(P.BitsPerPixel, 24);
  ASSERT_EQ(P.Rows.size(), 6u);
  // The view starts at column 0 after clipping, so its first row pointer is the bitmap's own row
  // 2: nothing is copied.
  EXPECT_EQ(P.Rows[0], D->RowAddress(2));
  const TRect Outside{20, 0, 30, 5};
  DirectBitmapParams(P, *D, &Outside);
  // The product is tested because it is enough for either dimension to be zero.
  EXPECT_EQ(P.Width * P.Height, 0);

  TByteDynArray Buffer;
  // A negative width becomes 0, and a bit depth of 0 is raised to 1.
  AllocBitmapParams(P, -5, 3, 0, Buffer);
  EXPECT_EQ(P.Width, 0);
  EXPECT_EQ(P.Height, 3);
  EXPECT_EQ(P.BitsPerPixel, 1);
  AllocBitmapParams(P, 3, 2, 24, Buffer);
  // Rows are packed: 3 pixels of 3 bytes make 9 per row and 18 in all, so row 1 begins at byte 9.
  EXPECT_EQ(Buffer.size(), 18u);
  EXPECT_EQ(P.Rows[1], Buffer.data() + 9);
}

}  // namespace
}  // namespace sys_bilinear_utils_test
