// The drawer's shapes on the headless GL device: box fills and their corner colours, edge
// antialiasing, borders, parallelograms, the bands outside the view, and the touched region a
// blur pass limits itself to.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/Assert.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"

namespace drawerboxes_test {

using scenegl_support::TImage;
using scenegl_support::TRgba;

class DrawerBoxesTest : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override {
    OpenDrawer(100, 60);
    Drawer->SetView2D({0, 0});
    Screen->Clear(0, true);
  }
  // A box of W x H plane units with its top-left corner at (X, Y) on the image plane.
  void Box(float X, float Y, float W, float H, TDrawBoxParams P) {
    P.Size = {W, H};
    Drawer->DrawBox({X, Y, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  }
  static int Channel(uint32_t C, int Shift) { return static_cast<int>((C >> Shift) & 255); }
};

TEST_F(DrawerBoxesTest, FillModesInterpolateTheirCornerColours) {
  const uint32_t Blue = 0xFF0000FF, Red = 0xFFFF0000;
  for (int32_t Mode = 0; Mode <= 8; ++Mode) {
    SCOPED_TRACE(Mode);
    Screen->Clear(0, true);
    TDrawBoxParams P = DefaultBoxParams;
    P.Mode = Mode;
    P.Color1 = Blue;
    P.Color2 = Red;
    Box(10, 10, 40, 20, P);
    const TImage F = ImageOf(*Frame());
    const std::array<uint32_t, 4> C = BoxCornerColors(Mode, Blue, Red);
    int Worst = 0;
    for (int32_t Y = 10; Y < 30; ++Y)
      for (int32_t X = 10; X < 50; ++X) {
        const double U = (X + 0.5 - 10) / 40, V = (Y + 0.5 - 10) / 20;
        for (int S = 0; S < 32; S += 8) {
          const double E = (1 - U) * (1 - V) * Channel(C[0], S) + U * (1 - V) * Channel(C[1], S) +
                           (1 - U) * V * Channel(C[2], S) + U * V * Channel(C[3], S);
          Worst = std::max(Worst, static_cast<int>(std::abs(Channel(F.At(X, Y), S) - E)));
        }
      }
    EXPECT_LE(Worst, 3);
    // Outside the box nothing changed.
    EXPECT_EQ(F.At(9, 20), 0u);
    EXPECT_EQ(F.At(50, 20), 0u);
    EXPECT_EQ(F.At(30, 30), 0u);
  }
  // Mode 0: the mean of blue and red at the top-right and bottom-left corners.
  Screen->Clear(0, true);
  TDrawBoxParams P = DefaultBoxParams;
  P.Mode = 0;
  P.Color1 = Blue;
  P.Color2 = Red;
  Box(10, 10, 40, 20, P);
  const TImage F = ImageOf(*Frame());
  for (uint32_t Px : {F.At(49, 10), F.At(10, 29)}) {
    EXPECT_EQ(Channel(Px, 24), 255);
    EXPECT_NEAR(Channel(Px, 16), 127, 4);
    EXPECT_EQ(Channel(Px, 8), 0);
    EXPECT_NEAR(Channel(Px, 0), 127, 4);
  }
  P.Mode = 9;
  EXPECT_THROW(Box(10, 10, 40, 20, P), EAssertionFailed);
  P.Mode = 8;
  P.Opacity = 0;
  Screen->Clear(0, true);
  Box(10, 10, 40, 20, P);
  EXPECT_EQ(ImageOf(*Frame()).At(20, 20), 0u);
}

TEST_F(DrawerBoxesTest, AntialiasedEdgesFadeOverOnePixelAndTheOthersAreSharp) {
  TDrawBoxParams P = DefaultBoxParams;
  P.Color1 = 0xFFFFFFFF;
  P.AntialiasLeft = true;
  P.AntialiasTop = true;
  Box(10, 10, 40, 20, P);
  const TImage F = ImageOf(*Frame());
  // Half a pixel outside an antialiased edge: partly covered.
  for (uint32_t Px : {F.At(9, 20), F.At(30, 9)}) {
    EXPECT_GT(Channel(Px, 24), 40);
    EXPECT_LT(Channel(Px, 24), 215);
  }
  // Inside: full; outside the sharp edges: untouched.
  EXPECT_EQ(F.At(10, 20), 0xFFFFFFFFu);
  EXPECT_EQ(F.At(49, 29), 0xFFFFFFFFu);
  EXPECT_EQ(F.At(50, 20), 0u);
  EXPECT_EQ(F.At(30, 30), 0u);
  EXPECT_EQ(F.At(8, 20), 0u);
}

TEST_F(DrawerBoxesTest, AGradedBoxWithoutItsShaderDrawsUngradedAndLeavesTheShaderStack) {
  // A drawer whose shaders were never made: the grading has nothing to go through.
  TRef<T3DDrawer> Bare = MakeRef<T3DDrawer>(Screen.Get());
  Bare->View = View2D({0, 0, 100, 60}, {0, 0});
  Bare->SetView2D({0, 0});
  TRef<TShader> Outer = Drawer->Premul4Shader;
  ASSERT_TRUE(Outer);
  Bare->PushShader(Outer.Get());
  TDrawBoxParams P = DefaultBoxParams;
  P.Color1 = 0xFFFFFFFF;
  P.Grade.Kind = 1;
  P.Size = {40, 20};
  Bare->DrawBox({10, 10, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  ASSERT_EQ(Bare->ShaderStack->Count(), 1);
  EXPECT_EQ(Bare->ShaderStack->Last(), Outer.Get());
  Bare->PushShader(nullptr);
  Bare->Dispose();
}

TEST_F(DrawerBoxesTest, BordersDrawFourBarsAndNothingWithoutThickness) {
  T3DBasis Plane{};
  Basis3DInit(Plane, {10, 10, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  Drawer->DrawBorder(Plane, {0, 0}, {0, 5}, {40, 30}, 0xFFFFFFFF, 100, false);
  const TImage Empty = ImageOf(*Frame());
  EXPECT_TRUE(std::all_of(Empty.Px.begin(), Empty.Px.end(), [](uint32_t C) { return C == 0; }));

  Drawer->DrawBorder(Plane, {0, 0}, {3, 4}, {40, 30}, 0xFFFFFFFF, 100, true);
  const TImage F = ImageOf(*Frame());
  // Inside every bar: full.
  for (TPoint Q : {TPoint{11, 25}, TPoint{48, 25}, TPoint{30, 11}, TPoint{30, 38}})
    EXPECT_EQ(F.At(Q.X, Q.Y), 0xFFFFFFFFu) << Q.X << "," << Q.Y;
  // The inner area is untouched: inner edges are not antialiased.
  EXPECT_EQ(F.At(13, 25), 0u);
  EXPECT_EQ(F.At(46, 25), 0u);
  EXPECT_EQ(F.At(30, 14), 0u);
  EXPECT_EQ(F.At(30, 35), 0u);
  // The outer edges fade outward.
  EXPECT_GT(Channel(F.At(9, 25), 24), 0);
  EXPECT_GT(Channel(F.At(50, 25), 24), 0);
}

TEST_F(DrawerBoxesTest, ParallelogramAppliesItsAlphaOnce) {
  Drawer->DrawParallelogram({10, 10}, {50, 10}, {10, 40}, 0x80FF0000);
  const TImage F = ImageOf(*Frame());
  EXPECT_NEAR(Channel(F.At(30, 25), 24), 128, 2);
  EXPECT_EQ(F.At(60, 25), 0u);
}

TEST_F(DrawerBoxesTest, FillOutsideViewFillsTheBandsOpaque) {
  Drawer->FillOutsideView({10, 20, 30});
  const TImage Same = ImageOf(*Frame());
  EXPECT_TRUE(std::all_of(Same.Px.begin(), Same.Px.end(), [](uint32_t C) { return C == 0; }));

  Drawer->View.Area = {10, 5, 90, 55};
  Drawer->FillOutsideView({10, 20, 30});
  const TImage F = ImageOf(*Frame());
  const uint32_t C = FColorToARGB({10, 20, 30}, 255);
  for (TPoint Q : {TPoint{0, 0}, TPoint{99, 4}, TPoint{9, 30}, TPoint{90, 30}, TPoint{50, 55}, TPoint{99, 59}})
    EXPECT_EQ(F.At(Q.X, Q.Y), C) << Q.X << "," << Q.Y;
  for (TPoint Q : {TPoint{10, 5}, TPoint{89, 54}, TPoint{50, 30}}) EXPECT_EQ(F.At(Q.X, Q.Y), 0u) << Q.X << "," << Q.Y;
}

// A view whose viewport does not start at the screen's corner (as inside DrawItem, the
// drawer's view and the screen's agree): its area counts from the viewport's corner, and the
// bands reach the screen's edges outside the viewport too.
TEST_F(DrawerBoxesTest, FillOutsideViewFollowsAViewportAwayFromTheCorner) {
  const uint32_t C = FColorToARGB({10, 20, 30}, 255);
  const struct {
    TRect Viewport;
    TFloatRect Area;
    TRect Inside;  // the view rectangle on the screen
  } Views[] = {
      {{16, 0, 100, 60}, {0, 6, 64, 54}, {16, 6, 80, 54}},
      {{20, 10, 100, 60}, {5, 5, 60, 40}, {25, 15, 80, 50}},
      {{0, 0, 100, 60}, {10, 5, 90, 55}, {10, 5, 90, 55}},
  };
  for (const auto& V : Views) {
    SCOPED_TRACE(::testing::Message() << V.Inside.Left << "," << V.Inside.Top);
    Screen->Clear(0, true);
    T3DViewInfo Info = View2D({0, 0, 100, 60}, {0, 0});
    Info.Viewport = V.Viewport;
    Info.Area = V.Area;
    Info.Size = {V.Area.Right - V.Area.Left, V.Area.Bottom - V.Area.Top};
    Info.Origin = {static_cast<float>(V.Viewport.Left), static_cast<float>(V.Viewport.Top)};
    Drawer->View = Info;
    Screen->SetViewInfo(Info);
    Drawer->FillOutsideView({10, 20, 30});
    T3DViewInfo After{};
    Screen->GetViewInfo(After);
    EXPECT_EQ(After.Viewport.Left, V.Viewport.Left) << "the view is given back";
    EXPECT_EQ(After.Viewport.Top, V.Viewport.Top);
    const TImage F = ImageOf(*Frame());
    const TRect& R = V.Inside;
    int Wrong = 0;
    for (int32_t Y = 0; Y < 60; ++Y)
      for (int32_t X = 0; X < 100; ++X) {
        const bool In = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
        Wrong += F.At(X, Y) != (In ? 0u : C);
      }
    EXPECT_EQ(Wrong, 0);
  }
  Drawer->SetView2D({0, 0});
}

TEST_F(DrawerBoxesTest, TrackDirtyWidensTheRegionOnlyInsideAnEffect) {
  const TRect Start{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
  auto Track = [&](float Z0, float Z1) {
    Drawer->DirtyRect = Start;
    Drawer->TrackDirty({20, 10, Z0}, {60, 10, Z0}, {20, 40, Z1}, {60, 40, Z1});
    return Drawer->DirtyRect;
  };
  // Outside an effect nothing is tracked.
  TRect R = Track(0, 0);
  EXPECT_EQ(R.Left, Start.Left);
  EXPECT_EQ(R.Right, Start.Right);

  Drawer->InEffect = true;
  R = Track(0, 0);
  EXPECT_EQ(R.Left, 20);
  EXPECT_EQ(R.Top, 10);
  EXPECT_EQ(R.Right, 60);
  EXPECT_EQ(R.Bottom, 40);
  // Half way to the camera (Z -30, the camera at -60): the projected bounds, then K = 0.5
  // pulls every side half way on to the screen's edge.
  R = Track(-30, -30);
  const TFloatPoint TL = ProjectPoint({20, 10, -30}, Drawer->Camera, DepthScale);
  const TFloatPoint BR = ProjectPoint({60, 40, -30}, Drawer->Camera, DepthScale);
  EXPECT_LT(TL.X, 20);
  EXPECT_GT(BR.X, 60);
  const int32_t L = static_cast<int32_t>(TL.X), T = static_cast<int32_t>(TL.Y);
  const int32_t Rt = static_cast<int32_t>(std::ceil(BR.X)), B = static_cast<int32_t>(std::ceil(BR.Y));
  EXPECT_EQ(R.Left, static_cast<int32_t>(std::nearbyint(0.5 * L)));
  EXPECT_EQ(R.Top, static_cast<int32_t>(std::nearbyint(0.5 * T)));
  EXPECT_EQ(R.Right, Rt + static_cast<int32_t>(std::nearbyint((100 - Rt) * 0.5)));
  EXPECT_EQ(R.Bottom, B + static_cast<int32_t>(std::nearbyint((60 - B) * 0.5)));
  // Corners behind the camera clamp to the screen sides.
  R = Track(0, -100);
  EXPECT_EQ(R.Right, 100);
  EXPECT_EQ(R.Bottom, 60);
  EXPECT_EQ(R.Left, 0);
  Drawer->InEffect = false;
}

}  // namespace drawerboxes_test
