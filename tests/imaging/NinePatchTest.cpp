#include "imaging/NinePatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/Ref.h"
#include "imaging/Colors.h"
#include "imaging/PixelFormat.h"
#include "support/AssertText.h"

namespace {

uint32_t At(const TDirectBitmap& B, int32_t X, int32_t Y) { return std::bit_cast<uint32_t>(B.Rows32()[Y][X]); }
void Set(TDirectBitmap& B, int32_t X, int32_t Y, uint32_t C) { B.Rows32()[Y][X] = std::bit_cast<TFColorA>(C); }

std::vector<uint32_t> Pixels(const TDirectBitmap& B) {
  std::vector<uint32_t> P;
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X) P.push_back(At(B, X, Y));
  return P;
}

// Colour of band (Column, Row); not opaque, so a band drawn twice over a pixel shows.
uint32_t BandColor(int32_t Column, int32_t Row) { return MakeARGB(40 + 50 * Column, 40 + 50 * Row, 7, 200); }

// 30 x 30 cut by margins (10 each unless given): each band one colour.
TRef<TDirectBitmap> Bands(int32_t L = 10, int32_t T = 10, int32_t R = 10, int32_t B = 10) {
  auto Bmp = MakeRef<TDirectBitmap>(30, 30, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < 30; ++Y)
    for (int32_t X = 0; X < 30; ++X)
      Set(*Bmp, X, Y, BandColor(X < L ? 0 : X < 30 - R ? 1 : 2, Y < T ? 0 : Y < 30 - B ? 1 : 2));
  return Bmp;
}

// Every pixel of D has the colour of its band, the middle bands being X1..X2-1 and Y1..Y2-1.
void ExpectBands(const TDirectBitmap& D, int32_t X1, int32_t X2, int32_t Y1, int32_t Y2) {
  for (int32_t Y = 0; Y < D.Height(); ++Y)
    for (int32_t X = 0; X < D.Width(); ++X) {
      const int32_t Column = X < X1 ? 0 : X < X2 ? 1 : 2, Row = Y < Y1 ? 0 : Y < Y2 ? 1 : 2;
      ASSERT_EQ(At(D, X, Y), BandColor(Column, Row)) << X << "," << Y;
    }
}

}  // namespace

TEST(NinePatch, NaturalSizeCopiesEveryPixel) {
  auto Src = MakeRef<TDirectBitmap>(30, 30, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < 30; ++Y)
    for (int32_t X = 0; X < 30; ++X) Set(*Src, X, Y, MakeARGB(X * 8, Y * 8, X ^ Y, 55 + X * 6));
  T9Patch NP;
  NinePatchSetup(NP, Src.Get(), 10, 10, 10, 10);
  EXPECT_EQ(NP.Flags, 0);
  EXPECT_EQ(NP.Bitmap->PixelFormat(), PixelFormatA8R8G8B8);
  auto Dest = MakeRef<TDirectBitmap>(30, 30, PixelFormatA8R8G8B8);
  NinePatchDraw(*Dest, {0, 0, 30, 30}, NP);
  EXPECT_EQ(Pixels(*Dest), Pixels(*Src));
}

TEST(NinePatch, StretchedAndShrunkBands) {
  T9Patch NP;
  NinePatchSetup(NP, Bands().Get(), 10, 10, 10, 10);
  EXPECT_EQ(NP.Flags, NinePatchUniformCenter);
  // Corners 10 x 10, top and bottom edges 80 wide, left and right edges 20 high, centre 80 x 20.
  auto Wide = MakeRef<TDirectBitmap>(100, 40, PixelFormatA8R8G8B8);
  NinePatchDraw(*Wide, {0, 0, 100, 40}, NP);
  ExpectBands(*Wide, 10, 90, 10, 30);
  // The margins do not fit 15 x 15: the inner edges meet at 7, corners 7 and 8 wide, no centre.
  auto Small = MakeRef<TDirectBitmap>(15, 15, PixelFormatA8R8G8B8);
  NinePatchDraw(*Small, {0, 0, 15, 15}, NP);
  ExpectBands(*Small, 7, 7, 7, 7);
  // Unequal margins.
  T9Patch Uneven;
  NinePatchSetup(Uneven, Bands(5, 12, 8, 3).Get(), 5, 12, 8, 3);
  auto Placed = MakeRef<TDirectBitmap>(60, 50, PixelFormatA8R8G8B8);
  NinePatchDraw(*Placed, {0, 0, 60, 50}, Uneven);
  ExpectBands(*Placed, 5, 52, 12, 47);
}

TEST(NinePatch, StretchingMatchesEndPixelsAndInterpolatesBetween) {
  // The top edge band is a ramp of red over its 10 columns (0, 20, ... 180).
  auto Src = Bands();
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 10; X < 20; ++X) Set(*Src, X, Y, MakeARGB((X - 10) * 20, 0, 0, 255));
  T9Patch NP;
  NinePatchSetup(NP, Src.Get(), 10, 10, 10, 10);
  auto Dest = MakeRef<TDirectBitmap>(100, 40, PixelFormatA8R8G8B8);
  NinePatchDraw(*Dest, {0, 0, 100, 40}, NP);
  int32_t Previous = -1;
  for (int32_t X = 10; X < 90; ++X) {
    const int32_t Red = static_cast<int32_t>((At(*Dest, X, 4) >> 16) & 0xFF);
    EXPECT_GE(Red, Previous) << X;
    Previous = Red;
  }
  EXPECT_EQ(At(*Dest, 10, 4), 0xFF000000u);
  EXPECT_EQ(At(*Dest, 89, 4), 0xFFB40000u);
  // Offset 40 of 80 sits at 40 * 9 / 79 = 4.56 of the ramp: between 80 and 100.
  EXPECT_NEAR(static_cast<int32_t>((At(*Dest, 50, 4) >> 16) & 0xFF), 91, 1);
}

TEST(NinePatch, UniformCentreIsBlendedNotStretched) {
  auto Src = Bands();
  for (int32_t Y = 10; Y < 20; ++Y)
    for (int32_t X = 10; X < 20; ++X) Set(*Src, X, Y, 0x80FF0000);
  T9Patch NP;
  NinePatchSetup(NP, Src.Get(), 10, 10, 10, 10);
  EXPECT_EQ(NP.Flags, NinePatchUniformCenter);
  auto Dest = MakeRef<TDirectBitmap>(50, 50, PixelFormatA8R8G8B8);
  Dest->FillRect({0, 0, 50, 50}, 0xFF0000FF);
  NinePatchDraw(*Dest, {0, 0, 50, 50}, NP);
  TFColorA Expected = std::bit_cast<TFColorA>(0xFF0000FFu);
  BlendARGBOnto(Expected, 0x80FF0000);
  for (int32_t Y = 10; Y < 40; ++Y)
    for (int32_t X = 10; X < 40; ++X) ASSERT_EQ(Dest->Rows32()[Y][X], Expected) << X << "," << Y;

  // One different pixel in the centre: no flag.
  Set(*Src, 15, 15, 0x80FF0001);
  NinePatchSetup(NP, Src.Get(), 10, 10, 10, 10);
  EXPECT_EQ(NP.Flags, 0);
}

TEST(NinePatch, ClippingKeepsTheStretchedImageInPlace) {
  T9Patch NP;
  auto Src = Bands();
  for (int32_t Y = 10; Y < 20; ++Y)
    for (int32_t X = 0; X < 30; ++X) Set(*Src, X, Y, MakeARGB(X * 8, Y * 8, 99, 255));  // stretched, not filled
  NinePatchSetup(NP, Src.Get(), 10, 10, 10, 10);
  auto Whole = MakeRef<TDirectBitmap>(100, 40, PixelFormatA8R8G8B8);
  NinePatchDraw(*Whole, {0, 0, 100, 40}, NP);

  // Starting 10 pixels left of the target: the first 10 columns are cut off.
  auto Shifted = MakeRef<TDirectBitmap>(80, 40, PixelFormatA8R8G8B8);
  NinePatchDraw(*Shifted, {-10, 0, 90, 40}, NP);
  for (int32_t Y = 0; Y < 40; ++Y)
    for (int32_t X = 0; X < 80; ++X) ASSERT_EQ(At(*Shifted, X, Y), At(*Whole, X + 10, Y)) << X << "," << Y;

  // A clip rectangle: the same pixels inside it, none outside.
  auto Clipped = MakeRef<TDirectBitmap>(100, 40, PixelFormatA8R8G8B8);
  NinePatchDrawClipped(*Clipped, {0, 0, 100, 40}, {5, 8, 60, 33}, NP);
  for (int32_t Y = 0; Y < 40; ++Y)
    for (int32_t X = 0; X < 100; ++X) {
      const bool Inside = X >= 5 && X < 60 && Y >= 8 && Y < 33;
      ASSERT_EQ(At(*Clipped, X, Y), Inside ? At(*Whole, X, Y) : 0u) << X << "," << Y;
    }
}

TEST(NinePatch, EmptyPatchesAndWrongFormats) {
  auto Dest = MakeRef<TDirectBitmap>(20, 20, PixelFormatA8R8G8B8);
  Dest->FillRect({0, 0, 20, 20}, 0x12345678);
  const std::vector<uint32_t> Before = Pixels(*Dest);
  T9Patch NP;
  NinePatchSetup(NP, Bands().Get(), 3, 3, 3, 3);
  NinePatchReset(NP);
  EXPECT_EQ(NP.Bitmap, nullptr);
  EXPECT_EQ(NP.Margins.Left, 0);
  NinePatchDraw(*Dest, {0, 0, 20, 20}, NP);
  NinePatchInit(NP, Bands().Get(), {5, 5, 5, 9}, 1, 1, 1, 1);  // an empty rectangle
  EXPECT_EQ(NP.Bitmap, nullptr);
  NinePatchDraw(*Dest, {0, 0, 20, 20}, NP);
  NinePatchSetup(NP, Bands().Get(), 10, 10, 10, 10);
  NinePatchDrawClipped(*Dest, {0, 0, 20, 20}, {20, 0, 40, 20}, NP);  // clip beside the target
  EXPECT_EQ(Pixels(*Dest), Before);

  auto Rgb = MakeRef<TDirectBitmap>(20, 20, PixelFormatR8G8B8);
  EXPECT_EQ(AssertTextOf([&] { NinePatchDraw(*Rgb, {0, 0, 20, 20}, NP); }), u"Assertion failed");

  // A source rectangle reaching past the image: the part outside stays transparent.
  NinePatchInit(NP, Bands().Get(), {20, 25, 40, 35}, 0, 0, 0, 0);
  EXPECT_EQ(NP.SourceRect.Right, 20);
  EXPECT_EQ(NP.SourceRect.Bottom, 10);
  EXPECT_EQ(At(*NP.Bitmap, 9, 4), BandColor(2, 2));
  EXPECT_EQ(At(*NP.Bitmap, 10, 4), 0u);
  EXPECT_EQ(At(*NP.Bitmap, 9, 5), 0u);
}

// Margins from a skin file may be anything; drawing never reaches outside the two images (the
// sanitizer watches) nor outside the destination rectangle.
TEST(NinePatch, ExtremeMarginsStayInsideTheImages) {
  const int32_t Cases[][4] = {
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {-50, 3, INT32_MAX, -7},
      {40, 40, 0, 0},
  };
  for (const auto& M : Cases) {
    T9Patch NP;
    NinePatchSetup(NP, Bands().Get(), M[0], M[1], M[2], M[3]);
    auto Dest = MakeRef<TDirectBitmap>(50, 40, PixelFormatA8R8G8B8);
    NinePatchDraw(*Dest, {5, 5, 45, 35}, NP);
    for (int32_t Y = 0; Y < 40; ++Y)
      for (int32_t X = 0; X < 50; ++X)
        if (X < 5 || X >= 45 || Y < 5 || Y >= 35) {
          ASSERT_EQ(At(*Dest, X, Y), 0u) << M[0] << " at " << X << "," << Y;
        }
  }
}
