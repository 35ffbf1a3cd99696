/*
 * Checks a drawer that paints an image through an affine basis with bilinear sampling. A test sets
 * opacity and image, calls Prepare with a clip and a basis, which works out the source steps and
 * the marked bands, and then calls Draw on a 24-bit target. Targets are first filled with a known
 * value, so both wrong pixels and writes outside the footprint or clip show up. The last test
 * follows reference counts as images are replaced and the drawer goes away.
 */
#include "imaging/SysBilinearDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "RandomBitmap.h"
#include "support/AssertText.h"

namespace {

// Fills a canvas before drawing; a pixel that must stay untouched is expected to hold it still.
constexpr uint8_t Sentinel = 77;

// Pixel must hold exactly one pixel of Format, 3 bytes for R8G8B8 and 4 for A8R8G8B8, because its
// size also serves as the step from column to column.
TRef<TSysBitmap> Filled(int32_t W, int32_t H, TPixelFormat* Format, const std::vector<uint8_t>& Pixel) {
  TRef<TSysBitmap> B = CreateSysBitmap(W, H, Format);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) std::copy(Pixel.begin(), Pixel.end(), B->ScanLine(Y) + X * Pixel.size());
  return B;
}

TRef<TSysBitmap> Canvas(int32_t W, int32_t H, uint8_t Value = Sentinel) {
  return Filled(W, H, PixelFormatR8G8B8, {Value, Value, Value});
}

std::vector<uint8_t> PixelAt(const TSysBitmap& B, int32_t X, int32_t Y) {
  const int32_t Bpp = B.GetBytesPerPixel();
  return std::vector<uint8_t>(B.ScanLine(Y) + X * Bpp, B.ScanLine(Y) + X * Bpp + Bpp);
}

// Origin is where the outer corner of the image's first pixel lands in the destination. AxisX is
// the destination move for one source column, AxisY for one source row, so {2, 0} and {0, 2}
// double the image.
struct TBasis {
  TFloatPoint Origin;
  TFlatVector AxisX;
  TFlatVector AxisY;
};

// The image is passed as not owned, so the caller has to keep it alive for as long as the drawer
// uses it.
TRef<TBilinearDrawer> DrawerFor(TSysBitmap* Image, int32_t Opacity = 255) {
  auto Drawer = MakeRef<TBilinearDrawer>(8, 8);
  Drawer->SetOpacity(Opacity);
  Drawer->SetImage(Image, false);
  return Drawer;
}

void Draw(TSysBitmap* Image, TSysBitmap& Dst, const TBasis& B, const TRect& Clip, int32_t Opacity = 255) {
  auto Drawer = DrawerFor(Image, Opacity);
  Drawer->Prepare(Clip, B.Origin, B.AxisX, B.AxisY);
  Drawer->Draw(Dst);
}

const TBasis Identity{{0, 0}, {1, 0}, {0, 1}};

TEST(BilinearDrawer, IdentityCopiesAndLeavesTheRestAlone) {
  for (TPixelFormat* Format : {PixelFormatR8G8B8, PixelFormatA8R8G8B8}) {
    TRef<TSysBitmap> Src = RandomBitmap(21, 13, Format, 4);
    // Makes the image opaque through its fourth byte; a lower alpha would mix the sentinel into
    // the result and the copy would not be exact.
    if (Format == PixelFormatA8R8G8B8)
      for (int32_t Y = 0; Y < 13; ++Y)
        for (int32_t X = 0; X < 21; ++X) Src->ScanLine(Y)[4 * X + 3] = 255;
    TRef<TSysBitmap> Dst = Canvas(40, 30);
    Draw(Src.Get(), *Dst, Identity, {0, 0, 40, 30});
    for (int32_t Y = 0; Y < 30; ++Y)
      for (int32_t X = 0; X < 40; ++X) {
        std::vector<uint8_t> Expected(3, Sentinel);
        // Only the three colour bytes are taken, since the destination has no alpha.
        if (X < 21 && Y < 13) Expected = std::vector<uint8_t>(Src->ScanLine(Y) + X * Format->BytesPerPixel,
                                                              Src->ScanLine(Y) + X * Format->BytesPerPixel + 3);
        ASSERT_EQ(PixelAt(*Dst, X, Y), Expected) << Format->BitsPerPixel << " bits at " << X << "," << Y;
      }
  }
}

TEST(BilinearDrawer, StepsOfADoubledImage) {
  TRef<TSysBitmap> Src = RandomBitmap(4, 4, PixelFormatR8G8B8, 1);
  auto Drawer = DrawerFor(Src.Get());
  Drawer->Prepare({0, 0, 20, 20}, {0, 0}, {2, 0}, {0, 2});
  // One destination pixel moves half a source pixel, and 0.5 * 65536 = 32768: steps are 16.16
  // fixed point.
  EXPECT_EQ(Drawer->StepX().X, 32768);
  EXPECT_EQ(Drawer->StepX().Y, 0);
  EXPECT_EQ(Drawer->StepY().X, 0);
  EXPECT_EQ(Drawer->StepY().Y, 32768);
}

// An enlarged image covers its whole footprint: the first destination column and row take the
// first source column and row, as the last ones take the last.
TEST(BilinearDrawer, EnlargedImageFillsItsWholeFootprint) {
  TRef<TSysBitmap> Src = Filled(4, 4, PixelFormatR8G8B8, {10, 20, 30});
  TRef<TSysBitmap> Dst = Canvas(14, 14);
  Draw(Src.Get(), *Dst, {{1, 1}, {3, 0}, {0, 3}}, {0, 0, 14, 14});
  for (int32_t Y = 0; Y < 14; ++Y)
    for (int32_t X = 0; X < 14; ++X) {
      // Four source columns times 3 from origin 1 cover columns 1 to 12. The centre of column 1
      // maps to 0.5 / 3 - 0.5, about -0.33, which lies before the first source centre and still
      // has to be drawn.
      const bool Inside = X >= 1 && X < 13 && Y >= 1 && Y < 13;
      const std::vector<uint8_t> Expected = Inside ? std::vector<uint8_t>{10, 20, 30} : std::vector<uint8_t>(3, Sentinel);
      ASSERT_EQ(PixelAt(*Dst, X, Y), Expected) << X << "," << Y;
    }
}

TEST(BilinearDrawer, DegenerateBasisDrawsNothing) {
  TRef<TSysBitmap> Src = RandomBitmap(8, 8, PixelFormatR8G8B8, 2);
  // The determinant is 0 in each case. The last one has two non-zero axes that are parallel: 1 * 2
  // - 2 * 1 = 0.
  const TBasis Flat[] = {{{0, 0}, {0, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 0}}, {{3, 3}, {1, 1}, {2, 2}}};
  for (const TBasis& B : Flat) {
    TRef<TSysBitmap> Dst = Canvas(16, 16);
    auto Drawer = DrawerFor(Src.Get());
    Drawer->Prepare({0, 0, 16, 16}, B.Origin, B.AxisX, B.AxisY);
    // A flat basis is not an error: Prepare leaves no bands behind, and a Draw that follows
    // changes nothing.
    EXPECT_FALSE(Drawer->Prepared());
    EXPECT_EQ(Drawer->Markers().BandCount, 0);
    Drawer->Draw(*Dst);
    for (int32_t Y = 0; Y < 16; ++Y)
      for (int32_t X = 0; X < 16; ++X) ASSERT_EQ(PixelAt(*Dst, X, Y), std::vector<uint8_t>(3, Sentinel));
  }
}

TEST(BilinearDrawer, RefusesOtherFormatsAndBadTargets) {
  TRef<TSysBitmap> Grey = RandomBitmap(4, 4, PixelFormatY8, 1);
  auto Drawer = MakeRef<TBilinearDrawer>(8, 8);
  EXPECT_EQ(AssertTextOf([&] { Drawer->SetImage(Grey.Get(), false); }), u"Unsupported PixelFormat");

  TRef<TSysBitmap> Src = RandomBitmap(10, 10, PixelFormatR8G8B8, 1);
  Drawer->SetImage(Src.Get(), false);
  // The clip may not start left of the target.
  EXPECT_EQ(AssertTextOf([&] { Drawer->Prepare({-1, 0, 10, 10}, {0, 0}, {1, 0}, {0, 1}); }), u"Assertion failed");
  Drawer->Prepare({0, 0, 10, 10}, {0, 0}, {1, 0}, {0, 1});
  TRef<TSysBitmap> Small = Canvas(9, 10);
  // Prepare does not see the target, so it is Draw that has to notice 9 columns for a clip 10
  // wide.
  EXPECT_EQ(AssertTextOf([&] { Drawer->Draw(*Small); }), u"Assertion failed");
  // Large enough for the clip, so only the 32-bit format can be the reason for refusal.
  TRef<TSysBitmap> Wide = RandomBitmap(10, 10, PixelFormatA8R8G8B8, 1);
  EXPECT_EQ(AssertTextOf([&] { Drawer->Draw(*Wide); }), u"Assertion failed");
}

// A uniform source over a black destination: what the opacity and the source alpha let through.
TEST(BilinearDrawer, OpacityAndAlphaBlend) {
  struct TCase {
    TPixelFormat* Format;
    uint8_t Alpha;
    int32_t Opacity;
    uint8_t Expected;  // source channel 200 over 0
  };
  // Over black the result is 200 scaled by alpha and opacity in turn: 128 for one of them gives
  // about 100, 128 for both about 50.
  const TCase Cases[] = {
      {PixelFormatR8G8B8, 255, 255, 200}, {PixelFormatR8G8B8, 255, 128, 100}, {PixelFormatR8G8B8, 255, 0, 0},
      {PixelFormatA8R8G8B8, 255, 255, 200}, {PixelFormatA8R8G8B8, 128, 255, 100}, {PixelFormatA8R8G8B8, 255, 128, 100},
      {PixelFormatA8R8G8B8, 128, 128, 50},  {PixelFormatA8R8G8B8, 0, 255, 0},      {PixelFormatA8R8G8B8, 0, 128, 0},
  };
  for (const TCase& C : Cases) {
    std::vector<uint8_t> Pixel{200, 200, 200};
    if (C.Format == PixelFormatA8R8G8B8) Pixel.push_back(C.Alpha);
    TRef<TSysBitmap> Src = Filled(20, 20, C.Format, Pixel);
    TRef<TSysBitmap> Dst = Canvas(24, 24, 0);
    Draw(Src.Get(), *Dst, Identity, {0, 0, 24, 24}, C.Opacity);
    for (int32_t Y = 0; Y < 20; ++Y)
      for (int32_t X = 0; X < 20; ++X)
        ASSERT_EQ(PixelAt(*Dst, X, Y), std::vector<uint8_t>(3, C.Expected))
            << C.Format->BitsPerPixel << " bits, alpha " << int(C.Alpha) << ", opacity " << C.Opacity << " at " << X
            << "," << Y;
  }
}

TEST(BilinearDrawer, MirroredImageIsDrawnByTheCheckedBlocksOnly) {
  TRef<TSysBitmap> Src = RandomBitmap(19, 11, PixelFormatR8G8B8, 9);
  TRef<TSysBitmap> Dst = Canvas(30, 20);
  auto Drawer = DrawerFor(Src.Get());
  // Source column 0 spans destination 18 to 19 and the columns run leftwards, so destination X
  // shows source column 18 - X.
  Drawer->Prepare({0, 0, 30, 20}, {19, 0}, {-1, 0}, {0, 1});
  for (int32_t I = 0; I < Drawer->Markers().BandCount; ++I) {
    const TMarkerLine& Line = Drawer->Markers().Lines[I];
    // With a negative AxisX no other marker kind may appear in any band.
    for (int32_t K = 0; K < Line.Count; ++K) EXPECT_EQ(Line.Markers[K].Kind, mkEdge);
  }
  Drawer->Draw(*Dst);
  for (int32_t Y = 0; Y < 11; ++Y)
    for (int32_t X = 0; X < 19; ++X) ASSERT_EQ(PixelAt(*Dst, X, Y), PixelAt(*Src, 18 - X, Y)) << X << "," << Y;
  // The first column to the right of the mirrored footprint.
  EXPECT_EQ(PixelAt(*Dst, 19, 0), std::vector<uint8_t>(3, Sentinel));
}

// Any transform: pixels whose sample lies clearly inside the source get the bilinear sample
// (within fixed-point rounding), pixels clearly outside it or outside the clip stay untouched.
TEST(BilinearDrawer, AgreesWithPlainSamplingUnderAnyTransform) {
  const double C30 = std::cos(std::numbers::pi / 6), S30 = std::sin(std::numbers::pi / 6);
  const double C200 = std::cos(200 * std::numbers::pi / 180), S200 = std::sin(200 * std::numbers::pi / 180);
  auto F = [](double V) { return static_cast<float>(V); };
  // In order: a 30 degree turn enlarged by 1.7, a 200 degree turn shrunk to 0.6, a shear, a
  // horizontal mirror, a turn combined with a mirror, and uneven scaling from a fractional origin.
  const TBasis Bases[] = {
      {{40, 5}, {F(1.7 * C30), F(1.7 * S30)}, {F(-1.7 * S30), F(1.7 * C30)}},
      {{60, 60}, {F(0.6 * C200), F(0.6 * S200)}, {F(-0.6 * S200), F(0.6 * C200)}},
      {{3, 4}, {1.3f, 0}, {0.7f, 1.1f}},
      {{70, 2}, {-1.5f, 0}, {0, 1.5f}},
      {{10, 60}, {0.8f, 0.9f}, {0.9f, -0.8f}},
      {{2.25f, 3.75f}, {2.5f, 0}, {0, 3.5f}},
  };
  // Inset from the 80 by 80 canvas on all four sides, by different amounts, so that a clip that is
  // ignored or has its sides swapped hits sentinel pixels.
  const TRect Clip{3, 5, 77, 71};
  for (TPixelFormat* Format : {PixelFormatR8G8B8, PixelFormatA8R8G8B8}) {
    const int32_t Bpp = Format->BytesPerPixel;
    TRef<TSysBitmap> Src = RandomBitmap(23, 17, Format, 21);
    if (Bpp == 4)
      for (int32_t Y = 0; Y < 17; ++Y)
        for (int32_t X = 0; X < 23; ++X) Src->ScanLine(Y)[4 * X + 3] = 255;
    for (const TBasis& B : Bases) {
      TRef<TSysBitmap> Dst = Canvas(80, 80);
      Draw(Src.Get(), *Dst, B, Clip);
      const double Det = static_cast<double>(B.AxisX.X) * B.AxisY.Y - static_cast<double>(B.AxisY.X) * B.AxisX.Y;
      int32_t Checked = 0;
      for (int32_t Y = 0; Y < 80; ++Y)
        for (int32_t X = 0; X < 80; ++X) {
          const double PX = X + 0.5 - B.Origin.X, PY = Y + 0.5 - B.Origin.Y;
          // Inverts the basis by Cramer's rule at the pixel's centre. The final 0.5 makes whole
          // numbers fall on source pixel centres: under the identity basis X = 0 gives 0.5 - 0.5 =
          // 0.
          const double U = (PX * B.AxisY.Y - PY * B.AxisY.X) / Det - 0.5;
          const double V = (PY * B.AxisX.X - PX * B.AxisX.Y) / Det - 0.5;
          const bool InClip = X >= Clip.Left && X < Clip.Right && Y >= Clip.Top && Y < Clip.Bottom;
          // Within 0.01 source pixels of the edge, fixed-point rounding may decide either way, so
          // such pixels are neither Inside nor Outside and go unchecked.
          constexpr double M = 0.01;
          // The footprint of 23 by 17 pixels reaches half a pixel beyond the outer centres, 0 to
          // 22 and 0 to 16.
          const bool Inside = U >= -0.5 + M && U < 22.5 - M && V >= -0.5 + M && V < 16.5 - M;
          const bool Outside = U < -0.5 - M || U >= 22.5 + M || V < -0.5 - M || V >= 16.5 + M;
          const std::vector<uint8_t> Got = PixelAt(*Dst, X, Y);
          if (!InClip || Outside) {
            ASSERT_EQ(Got, std::vector<uint8_t>(3, Sentinel)) << "untouched at " << X << "," << Y;
          } else if (Inside) {
            const double FU = std::floor(U), FV = std::floor(V), WX = U - FU, WY = V - FV;
            // Neighbours beyond the border repeat the edge pixel: U = -0.3 has neighbours -1 and
            // 0, and both become column 0.
            auto Col = [](double C) { return static_cast<int32_t>(std::clamp(C, 0.0, 22.0)); };
            auto Row = [](double R) { return static_cast<int32_t>(std::clamp(R, 0.0, 16.0)); };
            for (int32_t Ch = 0; Ch < 3; ++Ch) {
              auto P = [&](double C, double R) { return Src->ScanLine(Row(R))[Col(C) * Bpp + Ch]; };
              const double Expected = (1 - WX) * (1 - WY) * P(FU, FV) + WX * (1 - WY) * P(FU + 1, FV) +
                                      (1 - WX) * WY * P(FU, FV + 1) + WX * WY * P(FU + 1, FV + 1);
              ASSERT_NEAR(Got[Ch], Expected, 2.0) << "channel " << Ch << " at " << X << "," << Y;
            }
            ++Checked;
          }
        }
      // Keeps the test from passing with nothing compared, as it would if a basis put the image
      // outside the clip.
      EXPECT_GT(Checked, 50);
    }
  }
}

TEST(BilinearDrawer, OwnedImageIsReleasedWithTheDrawer) {
  TRef<TSysBitmap> Src = RandomBitmap(4, 4, PixelFormatR8G8B8, 1);
  {
    auto Drawer = MakeRef<TBilinearDrawer>(8, 8);
    // Detach gives up the new reference without releasing it, and true hands it to the drawer.
    // Hence the count of 2: one for Src, one for the drawer.
    Drawer->SetImage(ShareRef(Src.Get()).Detach(), true);
    EXPECT_EQ(Src->RefCount(), 2);
    TRef<TSysBitmap> Other = RandomBitmap(4, 4, PixelFormatR8G8B8, 2);
    Drawer->SetImage(ShareRef(Other.Get()).Detach(), true);
    // Setting another image releases the owned one before it.
    EXPECT_EQ(Src->RefCount(), 1);
    EXPECT_EQ(Other->RefCount(), 2);
    // Without ownership the drawer adds no count to Src, but it still has to release Other.
    Drawer->SetImage(Src.Get(), false);
    EXPECT_EQ(Other->RefCount(), 1);
  }
  // Still 1 after the drawer is gone: it must not release an image it does not own.
  EXPECT_EQ(Src->RefCount(), 1);
}

}  // namespace
