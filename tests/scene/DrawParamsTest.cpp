// The box and image records and the pure layout of boxes, borders, parallelograms and the
// bands outside the view.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/Assert.h"
#include "scene/DrawParams.h"

namespace drawparams_test {

TEST(DrawParams, DefaultsAndOpacity) {
  EXPECT_EQ(DefaultBoxParams.Mode, 8);
  EXPECT_EQ(DefaultBoxParams.Color1, 0xFF000000u);
  EXPECT_FALSE(DefaultBoxParams.AntialiasLeft || DefaultBoxParams.AntialiasBottom);
  EXPECT_FLOAT_EQ(DefaultBoxParams.Size.X, 1.0f);
  EXPECT_FLOAT_EQ(DefaultBoxParams.Opacity, 100.0f);
  EXPECT_EQ(DefaultBoxParams.Grade.Kind, 0);
  EXPECT_EQ(DefaultImageParams.Filtering, fm_Default);
  EXPECT_EQ(DefaultImageParams.Columns, 1);
  EXPECT_EQ(DefaultImageParams.Color, (TFColor{255, 255, 255}));
  EXPECT_FLOAT_EQ(DefaultImageParams.Opacity, 100.0f);

  struct TCase {
    uint32_t Color;
    float Opacity;
    uint32_t Want;
  };
  // Opacity scales only the alpha byte and is held to 0 to 100 percent. The product is truncated:
  // 255 x 0.999 = 254.7 becomes 254, or 0xFE.
  for (const TCase& C : std::vector<TCase>{{0xC8123456u, 50, 0x64123456u},  // 200 at 50 % is 100
                                           {0xC8123456u, 100, 0xC8123456u},
                                           {0xC8123456u, 150, 0xC8123456u},
                                           {0xFF123456u, 99.9f, 0xFE123456u},
                                           {0xFF123456u, -20, 0x00123456u}})
    EXPECT_EQ(ApplyOpacity(C.Color, C.Opacity), C.Want) << std::hex << C.Color << " at " << C.Opacity;
}

TEST(DrawParams, CornerColoursOfTheNineFillModes) {
  // M is the per-channel mean, rounded down: (255 + 0) / 2 = 127, or 0x7F, with alpha staying at
  // 255.
  const uint32_t Blue = 0xFF0000FFu, Red = 0xFFFF0000u, M = 0xFF7F007Fu;
  // One row per mode, one column per corner. Modes 0 to 3 put the two colours on opposite corners
  // and the mean on the other two, modes 4 to 7 share them out in pairs, and mode 8 uses the first
  // colour alone.
  const uint32_t Want[9][4] = {
      {Blue, M, M, Red}, {M, Blue, Red, M},    {Red, M, M, Blue},    {M, Red, Blue, M},    {Red, Red, Blue, Blue},
      {Blue, Blue, Red, Red}, {Blue, Red, Blue, Red}, {Red, Blue, Red, Blue}, {Blue, Blue, Blue, Blue},
  };
  for (int32_t Mode = 0; Mode < 9; ++Mode) {
    const auto Got = BoxCornerColors(Mode, Blue, Red);
    for (int K = 0; K < 4; ++K) EXPECT_EQ(Got[K], Want[Mode][K]) << "mode " << Mode << " corner " << K;
  }
  // The mean includes alpha.
  EXPECT_EQ(BoxCornerColors(0, 0x80FFFFFFu, 0x00000000u)[1], 0x407F7F7Fu);
  // Only modes 0 to 8 exist; the values just past either end must assert instead of picking a
  // colour.
  EXPECT_THROW(BoxCornerColors(9, Blue, Red), EAssertionFailed);
  EXPECT_THROW(BoxCornerColors(-1, Blue, Red), EAssertionFailed);
}

TEST(DrawParams, BorderBarsAntialiasOnlyTheOuterEdges) {
  // A zero or negative width on one axis is enough to drop all four bars, even when the other axis
  // has a valid width.
  EXPECT_TRUE(BorderBars({0, 0}, {0, 5}, {100, 50}, true).empty());
  EXPECT_TRUE(BorderBars({0, 0}, {5, -1}, {100, 50}, true).empty());
  const auto Bars = BorderBars({10, 20}, {4, 3}, {100, 50}, true);
  ASSERT_EQ(Bars.size(), 4u);
  struct TWant {
    float AX, AY, W, H;
    bool L, T, R, B;
  };
  // Each anchor is the box anchor less the bar's offset inside the box: the right bar starts at
  // 100 - 4 = 96, so 10 - 96 = -86, and the bottom one at 50 - 3 = 47, so 20 - 47 = -27. The side
  // bars take the full height and so own the corners; the top and bottom bars fit between them,
  // 100 - 2 x 4 = 92 wide, and have just one outer edge each.
  const TWant Want[4] = {
      {10, 20, 4, 50, true, true, false, true},     // left
      {-86, 20, 4, 50, false, true, true, true},    // right
      {6, 20, 92, 3, false, true, false, false},    // top
      {6, -27, 92, 3, false, false, false, true},   // bottom
  };
  for (int I = 0; I < 4; ++I) {
    EXPECT_FLOAT_EQ(Bars[I].Anchor.X, Want[I].AX) << I;
    EXPECT_FLOAT_EQ(Bars[I].Anchor.Y, Want[I].AY) << I;
    EXPECT_FLOAT_EQ(Bars[I].Size.X, Want[I].W) << I;
    EXPECT_FLOAT_EQ(Bars[I].Size.Y, Want[I].H) << I;
    EXPECT_EQ(Bars[I].AntialiasLeft, Want[I].L) << I;
    EXPECT_EQ(Bars[I].AntialiasTop, Want[I].T) << I;
    EXPECT_EQ(Bars[I].AntialiasRight, Want[I].R) << I;
    EXPECT_EQ(Bars[I].AntialiasBottom, Want[I].B) << I;
  }
  for (const TBorderBar& B : BorderBars({10, 20}, {4, 3}, {100, 50}, false))
    EXPECT_FALSE(B.AntialiasLeft || B.AntialiasTop || B.AntialiasRight || B.AntialiasBottom);
}

TEST(DrawParams, ParallelogramAppliesItsAlphaOnce) {
  const TDrawBoxParams P = ParallelogramBoxParams(0x80FF0000u);
  EXPECT_EQ(P.Mode, 8);
  EXPECT_FLOAT_EQ(P.Opacity, 100);
  // Alpha 0x80 is 128 and opacity 100 leaves it so. Were the alpha also carried in the opacity, it
  // would be applied twice and come out near 64.
  EXPECT_EQ(ApplyOpacity(P.Color1, P.Opacity) >> 24, 128u);
}

TEST(DrawParams, BandsOutsideTheView) {
  auto Same = [](const TRect& A, const TRect& B) {
    return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
  };
  // The view equal to the screen leaves only one-pixel bands just outside it.
  auto Full = OutsideViewBands({0, 0, 64, 48}, {0, 0, 64, 48});
  // Stops the test here on a wrong count, as the lines below index the bands in the order top,
  // left, right, bottom.
  ASSERT_EQ(Full.size(), 4u);
  EXPECT_TRUE(Same(Full[0], {-1, -1, 65, 0}));
  EXPECT_TRUE(Same(Full[1], {-1, 0, 0, 48}));
  EXPECT_TRUE(Same(Full[2], {64, 0, 65, 48}));
  EXPECT_TRUE(Same(Full[3], {-1, 48, 65, 49}));
  auto Inset = OutsideViewBands({0, 0, 64, 48}, {8, 4, 56, 40});
  ASSERT_EQ(Inset.size(), 4u);
  // The top and bottom bands span the full width with the one-pixel margin, and the side bands
  // fill only the view's rows, 4 to 40. The four therefore meet without overlapping, and no pixel
  // is covered twice.
  EXPECT_TRUE(Same(Inset[0], {-1, -1, 65, 4}));
  EXPECT_TRUE(Same(Inset[1], {-1, 4, 8, 40}));
  EXPECT_TRUE(Same(Inset[2], {56, 4, 65, 40}));
  EXPECT_TRUE(Same(Inset[3], {-1, 40, 65, 49}));
}

}  // namespace drawparams_test
