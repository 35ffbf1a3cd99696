// Fitting images into a box: the size computation and the rendered DIB.
#include "appframe/ImageFit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"
#include "support/AssertText.h"

namespace imagefit_test {

// The smaller of the two scales decides. For 640 x 480 in 157 x 160 they are 0.245 and 0.333, so
// the width becomes 157 and the height 480 * 157 / 640 = 117.75, rounded to 118.
TEST(FitSize, KeepsProportionsAndRoundsHalfToEven) {
  struct TCase {
    int32_t SW, SH, MW, MH;
    TPoint Expected;
  };
  // A source side of 0 stays 0 and leaves the scale to the other side: 0 x 50 in 200 x 200 scales
  // by 4 to 0 x 200. The halves come from 5 * 2 / 4 = 2.5 and 7 * 2 / 4 = 3.5. The last case has a
  // result close to the int32_t limit of 2147483647.
  const TCase Cases[] = {
      {1000, 500, 200, 200, {200, 100}},
      {500, 1000, 200, 200, {100, 200}},
      {300, 300, 200, 200, {200, 200}},
      {640, 480, 157, 160, {157, 118}},
      {4, 5, 2, 10, {2, 2}},  // 2.5 rounds to 2
      {4, 7, 2, 10, {2, 4}},  // 3.5 rounds to 4
      {0, 50, 200, 200, {0, 200}},
      {50, 0, 200, 200, {200, 0}},
      {0, 0, 200, 200, {0, 0}},  // no scale at all
      {50, 0, 200, 0, {0, 0}},
      {1, 1, 2000000000, 2000000000, {2000000000, 2000000000}},
  };
  for (const TCase& C : Cases) {
    const TPoint P = FitSize(C.SW, C.SH, C.MW, C.MH);
    EXPECT_EQ(P.X, C.Expected.X) << C.SW << "x" << C.SH << " in " << C.MW << "x" << C.MH;
    EXPECT_EQ(P.Y, C.Expected.Y) << C.SW << "x" << C.SH << " in " << C.MW << "x" << C.MH;
  }
}

class RenderImageToDIBTest : public testing::Test {
 protected:
  void SetUp() override {
    InitializeImaging();
  }
  // A W x H image of one colour; 32-bit with alpha when WithAlpha is set, else 24-bit.
  static TRef<TImage> Plain(int32_t W, int32_t H, TFColorA Color, bool WithAlpha) {
    TRef<TSysBitmap> B = CreateSysBitmap(W, H, WithAlpha ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8);
    const int32_t Bpp = WithAlpha ? 4 : 3;
    // The colour's bytes lie in the order blue, green, red, alpha. Copying only three of them for
    // a 24-bit image drops the alpha.
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) std::memcpy(B->ScanLine(Y) + X * Bpp, &Color, Bpp);
    // Detach gives up B's hold on the bitmap, so B must not be used after this line.
    return SysImageFromBitmap(B.Detach(), true, u"plain");
  }
};

TEST_F(RenderImageToDIBTest, ASmallOpaqueImageIsNotEnlarged) {
  TRef<TImage> Image = Plain(50, 40, {10, 20, 30, 255}, false);
  // The first flag forbids enlarging, the second asks for a 24-bit result without alpha.
  TRef<TFastDIB> D = RenderImageToDIB(Image.Get(), 157, 160, 0xFFFFFF, true, true);
  ASSERT_TRUE(D);
  EXPECT_EQ(D->Width(), 50);
  EXPECT_EQ(D->AbsHeight(), 40);
  EXPECT_EQ(D->BitCount(), 24);
  EXPECT_EQ(D->Row24(20)[25], (TFColor{10, 20, 30}));

  D = RenderImageToDIB(Image.Get(), 157, 160, 0xFFFFFF, false, true);  // enlarged when allowed
  ASSERT_TRUE(D);
  // The scales are 157 / 50 = 3.14 and 160 / 40 = 4, so the width is the limit.
  EXPECT_EQ(D->Width(), 157);
  EXPECT_EQ(D->AbsHeight(), 126);  // 40 * 157 / 50 = 125.6
  EXPECT_EQ(D->Row24(60)[80], (TFColor{10, 20, 30}));

  TRef<TImage> Large = Plain(640, 480, {10, 20, 30, 255}, false);
  D = RenderImageToDIB(Large.Get(), 157, 160, 0, true, true);
  ASSERT_TRUE(D);
  EXPECT_EQ(D->Width(), 157);
  EXPECT_EQ(D->AbsHeight(), 118);
}

TEST_F(RenderImageToDIBTest, AlphaGoesOverTheBackgroundOrStaysIn32Bits) {
  TRef<TImage> Clear = Plain(20, 10, {0, 0, 255, 0}, true);  // transparent red
  TRef<TFastDIB> D = RenderImageToDIB(Clear.Get(), 40, 40, 0x00336699, true, true);
  ASSERT_TRUE(D);
  EXPECT_EQ(D->BitCount(), 24);
  // The background is given as 0xRRGGBB while TFColor lists blue first, hence 0x99, 0x66, 0x33.
  EXPECT_EQ(D->Row24(5)[10], (TFColor{0x99, 0x66, 0x33}));  // the background shows through

  // Despite the variable's name this red has alpha 255, so none of the background may show.
  TRef<TImage> Half = Plain(20, 10, {0, 0, 255, 255}, true);
  D = RenderImageToDIB(Half.Get(), 40, 40, 0x00336699, true, true);
  ASSERT_TRUE(D);
  EXPECT_EQ(D->Row24(5)[10], (TFColor{0, 0, 255}));

  // With the last flag false the result keeps its alpha in 32 bits. 20 x 10 in a 10 x 10 box is
  // halved to 10 x 5.
  D = RenderImageToDIB(Half.Get(), 10, 10, 0x00336699, true, false);
  ASSERT_TRUE(D);
  EXPECT_EQ(D->BitCount(), 32);
  EXPECT_EQ(D->Width(), 10);
  EXPECT_EQ(D->AbsHeight(), 5);
  const TFColorA P = D->Row32(2)[5];
  EXPECT_EQ(P.A, 255);
  EXPECT_EQ(P.R, 255);
}

TEST_F(RenderImageToDIBTest, BadSizesAndNoImage) {
  TRef<TImage> Image = Plain(5, 5, {1, 2, 3, 255}, false);
  // Only the fact that an assertion fires is checked, not its text. A null image is no assertion:
  // it gives a null result.
  EXPECT_NE(AssertTextOf([&] { RenderImageToDIB(Image.Get(), 0, 10, 0, true, true); }), u"<no assertion>");
  EXPECT_NE(AssertTextOf([&] { RenderImageToDIB(Image.Get(), 10, 0, 0, true, true); }), u"<no assertion>");
  EXPECT_EQ(RenderImageToDIB(nullptr, 10, 10, 0, true, true), nullptr);
}

}  // namespace imagefit_test
