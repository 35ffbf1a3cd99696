#include "imaging/RasterHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"
#include "imaging/PixelFormat.h"
#include "support/AssertText.h"

namespace {

TPath MakePath(std::initializer_list<TPathItem> Items) {
  TPath P;
  for (const TPathItem& I : Items) P.Items[PathNewItem(P)] = I;
  return P;
}

TPath Rectangle(float X0, float Y0, float X1, float Y1) {
  return MakePath({{X0, Y0, 0}, {X1, Y0, 1}, {X1, Y1, 1}, {X0, Y1, 1}});
}

uint32_t PixelAt(TDirectBitmap& B, int32_t X, int32_t Y) { return std::bit_cast<uint32_t>(B.Rows32()[Y][X]); }

std::vector<uint32_t> AllPixels(TDirectBitmap& B) {
  std::vector<uint32_t> P;
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X) P.push_back(PixelAt(B, X, Y));
  return P;
}

// Pixels whose alpha is at least Min.
int32_t CountAlphaAtLeast(TDirectBitmap& B, uint32_t Min) {
  int32_t N = 0;
  for (uint32_t P : AllPixels(B)) N += (P >> 24) >= Min;
  return N;
}

// The sum of the alpha of all pixels over 255: the painted area in pixels.
double PaintedArea(TDirectBitmap& B) {
  double Sum = 0;
  for (uint32_t P : AllPixels(B)) Sum += P >> 24;
  return Sum / 255;
}

// A circle of radius R round (Cx, Cy) in four cubic curves.
TPath Circle(float Cx, float Cy, float R) {
  const float K = 0.5522847f * R;
  return MakePath({{Cx + R, Cy, 0},
                   {Cx + R, Cy + K, 3}, {Cx + K, Cy + R, 2}, {Cx, Cy + R, 1},
                   {Cx - K, Cy + R, 3}, {Cx - R, Cy + K, 2}, {Cx - R, Cy, 1},
                   {Cx - R, Cy - K, 3}, {Cx - K, Cy - R, 2}, {Cx, Cy - R, 1},
                   {Cx + K, Cy - R, 3}, {Cx + R, Cy - K, 2}, {Cx + R, Cy, 1}});
}

}  // namespace

TEST(RasterHelper, AssertionTexts) {
  auto H = MakeRef<TRasterHelper>();
  auto Rgb = MakeRef<TDirectBitmap>(4, 4, PixelFormatR8G8B8);
  const TPath Square = Rectangle(0, 0, 2, 2);
  struct {
    std::function<void()> Call;
    std::u16string Text;
  } const Cases[] = {
      {[&] { H->EndPaint(); }, u"No Previous Call of TRasterHelper.BeginPaint"},
      {[&] { H->DrawPath(Square, false); }, u"No Previous Call of TRasterHelper.BeginPaint"},
      {[&] { H->BeginPaint(0, 5); }, u"TRasterHelper.BeginPaint: W or H = 0"},
      {[&] { H->BeginPaintColor(5, -1, 0); }, u"TRasterHelper.BeginPaint: W or H = 0"},
      {[&] { H->BeginPaintOn(nullptr); }, u"ABitmap Parameter Not Assigned"},
      {[&] { H->BeginPaintOn(Rgb.Get()); }, u"Ivalid ABitmap PixelFormat"},
      {[&] {
         H->BeginPaint(4, 4);
         H->BeginPaint(4, 4);
       },
       u"Previous TRasterHelper.BeginPaint not Closed"},
      {[&] { H->DrawPath(MakePath({{0, 0, 0}, {1, 1, 5}}), false); }, u"Unknown Path Command"},
      {[&] { H->DrawPath(MakePath({{0, 0, 0}, {1, 1, -1}}), false); }, u"Unknown Path Command"},
      {[&] {
         H->OnTransformPoint = nullptr;
         H->DrawPath(Square, false);
       },
       u"Assertion failed"},
  };
  for (const auto& C : Cases) EXPECT_EQ(AssertTextOf(C.Call), C.Text) << ToUtf8(C.Text);
  EXPECT_NE(H->EndPaint(), nullptr);

  // Letting go of a helper that is still painting fails as well (and frees what it held).
  auto* Painting = new TRasterHelper;
  Painting->BeginPaint(2, 2);
  EXPECT_NE(AssertTextOf([&] { Painting->Free(); }), u"<no assertion>");
}

TEST(RasterHelper, MalformedPathsPaintNothing) {
  const float Nan = std::numeric_limits<float>::quiet_NaN();
  TPath Overlong = Rectangle(1, 1, 6, 6);
  Overlong.Count = static_cast<int32_t>(Overlong.Items.size()) + 1;
  struct {
    const char* Name;
    TPath Path;
  } const Cases[] = {
      {"first item a line", MakePath({{1, 1, 1}, {6, 1, 1}, {6, 6, 1}})},
      {"first item a break", MakePath({{0, 0, 9}, {1, 1, 0}, {6, 1, 1}, {6, 6, 1}})},
      {"line after a figure break", MakePath({{1, 1, 0}, {6, 1, 1}, {6, 6, 1}, {0, 0, 9}, {2, 2, 1}})},
      {"quadratic without its end", MakePath({{1, 1, 0}, {6, 1, 1}, {6, 6, 2}})},
      {"cubic with one point after it", MakePath({{1, 1, 0}, {6, 1, 1}, {6, 6, 3}, {1, 6, 1}})},
      {"NaN coordinate", MakePath({{1, 1, 0}, {6, 1, 1}, {6, Nan, 1}})},
      {"NaN end of a curve", MakePath({{1, 1, 0}, {6, 1, 1}, {6, 6, 2}, {Nan, 6, 1}})},
      {"count beyond the items", Overlong},
  };
  auto H = MakeRef<TRasterHelper>();
  for (const auto& C : Cases) {
    for (const bool Stroke : {false, true}) {
      SCOPED_TRACE(testing::Message() << C.Name << (Stroke ? ", stroked" : ", filled"));
      H->BeginPaintColor(8, 8, 0x80102030);
      const std::vector<uint32_t> Before = AllPixels(*H->Bitmap());
      EXPECT_FALSE(Stroke ? H->StrokePath(C.Path, 2, false) : H->DrawPath(C.Path, false));
      EXPECT_EQ(AllPixels(*H->Bitmap()), Before);
      // What the broken path left in the outline does not reach the next one.
      EXPECT_TRUE(H->DrawPath(Rectangle(0, 0, 1, 1), false));
      EXPECT_EQ(CountAlphaAtLeast(*H->Bitmap(), 0x81), 1);
      H->EndPaint();
    }
  }
}

TEST(RasterHelper, CoverageScalesTheColourAlpha) {
  auto H = MakeRef<TRasterHelper>();
  H->Color = 0xC8336699;  // alpha 200
  H->BeginPaint(12, 12);
  EXPECT_EQ(PixelAt(*H->Bitmap(), 11, 11), 0x00336699u);  // cleared to the colour at alpha 0
  EXPECT_TRUE(H->DrawPath(Rectangle(0.5f, 0.5f, 10.5f, 10.5f), true));
  auto B = H->EndPaint();
  EXPECT_EQ(PixelAt(*B, 5, 5), 0xC8336699u);                    // 256: the colour as it is
  EXPECT_EQ(PixelAt(*B, 0, 5), 0x64336699u);                    // 128: (200 * 128) shr 8
  EXPECT_EQ(PixelAt(*B, 10, 10), 0x32336699u);                  // 64
  EXPECT_EQ(PixelAt(*B, 11, 5), 0x00336699u);
  EXPECT_EQ(H->Bitmap(), nullptr);

  // A point transform maps every item; here a 1 x 1 design scaled by 4 and moved by (2, 3).
  auto Target = MakeRef<TDirectBitmap>(10, 10, PixelFormatA8R8G8B8);
  struct TScale {
    float K, X, Y;
  } Scale{4, 2, 3};
  H->OnTransformPoint = [](void* Data, TRasterHelper&, const TPathItem& I) {
    const auto& S = *static_cast<TScale*>(Data);
    return TFloatPoint{I.X * S.K + S.X, I.Y * S.K + S.Y};
  };
  H->TransformData = &Scale;
  H->Color = 0xFF00FF00;
  H->BeginPaintOn(Target.Get());
  EXPECT_TRUE(H->DrawPath(Rectangle(0, 0, 1, 1), false));
  EXPECT_EQ(H->EndPaint(), Target);
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 10; ++X)
      EXPECT_EQ(PixelAt(*Target, X, Y), X >= 2 && X < 6 && Y >= 3 && Y < 7 ? 0xFF00FF00u : 0u) << X << "," << Y;
  H->ResetTransform();
  H->BeginPaintOn(Target.Get());
  EXPECT_TRUE(H->DrawPath(Rectangle(0, 0, 1, 1), false));
  H->EndPaint();
  EXPECT_EQ(PixelAt(*Target, 0, 0), 0xFF00FF00u);
}

TEST(RasterHelper, PaintingStaysInsideTheClip) {
  auto H = MakeRef<TRasterHelper>();
  H->Color = 0xFFFF0000;
  H->ClipRect = {2, 3, 7, 6};
  H->BeginPaint(10, 10);
  EXPECT_TRUE(H->DrawPath(Rectangle(-5, -5, 20, 20), false));
  auto B = H->EndPaint();
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 10; ++X)
      EXPECT_EQ(PixelAt(*B, X, Y) >> 24, X >= 2 && X < 7 && Y >= 3 && Y < 6 ? 255u : 0u) << X << "," << Y;
}

TEST(RasterHelper, FarPointsAreClampedAndInfinityToo) {
  const float Inf = std::numeric_limits<float>::infinity();
  for (const float Far : {1e30f, Inf, 67108865.0f}) {
    auto H = MakeRef<TRasterHelper>();
    H->BeginPaint(12, 10);
    EXPECT_TRUE(H->DrawPath(Rectangle(2, 2, Far, 8), false));
    EXPECT_TRUE(H->DrawPath(Rectangle(-Far, -Far, 1, 1), false));
    auto B = H->EndPaint();
    for (int32_t Y = 0; Y < 10; ++Y)
      for (int32_t X = 0; X < 12; ++X) {
        const bool Inside = (X >= 2 && Y >= 2 && Y < 8) || (X < 1 && Y < 1);
        EXPECT_EQ(PixelAt(*B, X, Y) >> 24, Inside ? 255u : 0u) << Far << " at " << X << "," << Y;
      }
  }
}

TEST(RasterHelper, Strokes) {
  auto H = MakeRef<TRasterHelper>();
  H->BeginPaint(30, 20);
  // A pen narrower than the limit draws nothing and is no error.
  EXPECT_TRUE(H->StrokePath(MakePath({{5, 10, 0}, {25, 10, 1}}), 0.00005f, false));
  EXPECT_EQ(CountAlphaAtLeast(*H->Bitmap(), 1), 0);
  EXPECT_EQ(H->StrokeMode(), TRasterHelper::Fill);

  // Two points, width 4, along a row boundary: rows 8 to 11 from column 5 to 24, flat ends.
  EXPECT_TRUE(H->StrokePath(MakePath({{5, 10, 0}, {25, 10, 1}}), 4, false));
  auto Bar = H->EndPaint();
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 30; ++X)
      EXPECT_EQ(PixelAt(*Bar, X, Y) >> 24, X >= 5 && X < 25 && Y >= 8 && Y < 12 ? 255u : 0u) << X << "," << Y;
  EXPECT_EQ(H->PenWidth(), 4);

  // A closed square whose last point repeats the first: a ring 2 pixels wide round its edges.
  H->BeginPaint(20, 20);
  EXPECT_TRUE(H->StrokePath(MakePath({{4, 4, 0}, {16, 4, 1}, {16, 16, 1}, {4, 16, 1}, {4, 4, 1}}), 2, true));
  auto Ring = H->EndPaint();
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 20; ++X) {
      const bool Outer = X >= 3 && X < 17 && Y >= 3 && Y < 17, Inner = X >= 5 && X < 15 && Y >= 5 && Y < 15;
      // The joins are bevelled: the outermost corner pixels are at most half covered.
      const bool Corner = (X == 3 || X == 16) && (Y == 3 || Y == 16);
      if (!Corner) {
        EXPECT_EQ(PixelAt(*Ring, X, Y) >> 24, Outer && !Inner ? 255u : 0u) << X << "," << Y;
      }
    }
  EXPECT_EQ(PixelAt(*Ring, 16, 16) >> 24, 127u);  // (255 * 128) shr 8

  // The stroke mode comes back after a failure inside the stroke.
  H->BeginPaint(4, 4);
  EXPECT_EQ(AssertTextOf([&] { H->StrokePath(MakePath({{0, 0, 0}, {1, 1, 7}}), 2, true); }),
            u"Unknown Path Command");
  EXPECT_EQ(H->StrokeMode(), TRasterHelper::Fill);
  H->EndPaint();
}

TEST(RasterHelper, CurvesAreFollowed) {
  auto H = MakeRef<TRasterHelper>();
  H->BeginPaint(64, 64);
  EXPECT_TRUE(H->DrawPath(Circle(32, 32, 25), false));
  auto B = H->EndPaint();
  EXPECT_NEAR(PaintedArea(*B), std::numbers::pi * 25 * 25, 0.005 * std::numbers::pi * 25 * 25);
  EXPECT_EQ(PixelAt(*B, 32, 32) >> 24, 255u);
  EXPECT_EQ(PixelAt(*B, 32 + 19, 32 + 19) >> 24, 0u);  // outside the circle's radius 25 (26.9 away)

  // A parabolic segment: (2/3) x base x height.
  H->BeginPaint(64, 64);
  EXPECT_TRUE(H->DrawPath(MakePath({{2, 60, 0}, {32, -40, 2}, {62, 60, 1}}), false));
  B = H->EndPaint();
  EXPECT_NEAR(PaintedArea(*B), 2.0 / 3 * 60 * 50, 10);

  // A cubic that ends where it started still encloses its loop (area 3/20 of 40 x 40 here).
  H->BeginPaint(64, 64);
  EXPECT_TRUE(H->DrawPath(MakePath({{10, 10, 0}, {50, 10, 3}, {10, 50, 2}, {10, 10, 1}}), false));
  B = H->EndPaint();
  EXPECT_NEAR(PaintedArea(*B), 0.15 * 40 * 40, 10);

  // A figure break ends a figure; a curve starts from the current point. Here a triangle of
  // 50 and the segment between a parabola and its chord, 2/3 of the triangle of its points.
  H->BeginPaint(64, 64);
  EXPECT_TRUE(H->DrawPath(MakePath({{0, 0, 0}, {10, 0, 1}, {10, 10, 1}, {0, 0, 9}, {30, 30, 0}, {40, 30, 2},
                                    {40, 40, 1}}),
                          false));
  B = H->EndPaint();
  EXPECT_NEAR(PaintedArea(*B), 50 + 100.0 / 3, 1);
}

// Painting on each accepted format gives what painting on straight "A8R8G8B8" gives, converted
// to that format: channels in the target's order, premultiplied on a premultiplied target.
TEST(RasterHelper, PaintsInTheTargetsChannelOrderAndAlphaForm) {
  constexpr int32_t W = 24, H = 16;
  auto Background = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t A = X < 4 ? 0 : X < 8 ? 255 : static_cast<uint32_t>(X * 10);
      Background->Rows32()[Y][X] = std::bit_cast<TFColorA>(MakeARGB(200, Y * 15, 40, static_cast<int32_t>(A)));
    }
  auto Gradient = MakeRef<TLinearGradient>();
  Gradient->AddStop(0, 0xFFFF0000);
  Gradient->AddStop(1, 0x600000FF);
  Gradient->SetLine({0, 0}, {W, H});
  Gradient->Build(1);
  auto Paint = [&](TDirectBitmap& Target, uint32_t Color, TLinearGradient* G) {
    auto Helper = MakeRef<TRasterHelper>();
    Helper->Color = Color;
    Helper->Gradient = G;
    Helper->BeginPaintOn(&Target);
    EXPECT_TRUE(Helper->DrawPath(Circle(12, 8, 7.3f), false));
    EXPECT_TRUE(Helper->DrawPath(Rectangle(0.5f, 0.25f, 23.5f, 3.75f), false));
    Helper->EndPaint();
  };
  struct {
    uint32_t Color;
    bool UseGradient;
  } const Paints[] = {{0xFFFF0000, false}, {0xA01080F0, false}, {0, true}};
  for (TPixelFormat* Format : {PixelFormatA8B8G8R8, PixelFormatA8r8g8b8}) {
    for (const auto& P : Paints) {
      SCOPED_TRACE(testing::Message() << Format->Name.View() << std::hex << " colour " << P.Color);
      auto Straight = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
      Straight->AssignFrom(*Background);
      Paint(*Straight, P.Color, P.UseGradient ? Gradient.Get() : nullptr);
      auto Expected = MakeRef<TDirectBitmap>(W, H, Format);
      Expected->AssignFrom(*Straight);

      auto Target = MakeRef<TDirectBitmap>(W, H, Format);
      Target->AssignFrom(*Background);
      Paint(*Target, P.Color, P.UseGradient ? Gradient.Get() : nullptr);
      int32_t Worst = 0;
      for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
          const TFColorA E = Expected->Rows32()[Y][X], G = Target->Rows32()[Y][X];
          for (const auto D : {E.B - G.B, E.G - G.G, E.R - G.R, E.A - G.A}) Worst = std::max(Worst, std::abs(D));
        }
      EXPECT_LE(Worst, 3);
    }
  }
  // Opaque red lands as bytes R, G, B, A on "A8B8G8R8".
  auto Rgba = MakeRef<TDirectBitmap>(4, 4, PixelFormatA8B8G8R8);
  Paint(*Rgba, 0xFFFF0000, nullptr);
  EXPECT_EQ(Rgba->Rows32()[1][1], (TFColorA{0xFF, 0, 0, 0xFF}));
}

TEST(RasterHelper, GradientFillTakesEachPixelsColourFromTheTable) {
  auto G = MakeRef<TLinearGradient>();
  G->AddStop(0, 0xFFFF0000);
  G->AddStop(0.5f, 0x8000FF00);
  G->AddStop(1, 0xFF0000FF);
  G->SetLine({3.5f, 2}, {27, 14.25f});
  G->Build(1);
  auto H = MakeRef<TRasterHelper>();
  H->Gradient = G.Get();
  H->BeginPaint(32, 16);
  EXPECT_TRUE(H->DrawPath(Rectangle(0, 0, 32, 16), false));
  auto B = H->EndPaint();
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 32; ++X)
      EXPECT_EQ(PixelAt(*B, X, Y), G->ColorAt({static_cast<float>(X), static_cast<float>(Y)})) << X << "," << Y;
  EXPECT_EQ(PixelAt(*B, 0, 0), 0xFFFF0000u);   // before the start
  EXPECT_EQ(PixelAt(*B, 31, 15), 0xFF0000FFu);  // beyond the end
}
