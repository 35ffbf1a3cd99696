// Shadows drawn through the scene drawer on the headless GL device, read back: nothing at
// opacity 0, the offset by angle and distance (on the screen's axes or the object's own), the
// image centred under the object and scaled by the mip level and the downsampling factor.
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/PixelFormat.h"
#include "objects/Shadow.h"
#include "objects/ShadowGenerator.h"
#include "scene/Drawer3D.h"
#include "support/gl/GLTestHarness.h"
#include "support/scene/DrawerGLFixture.h"

namespace shadowdraw_test {

// Where the drawn shadow lies: its red-weighted centre and its width and height at half
// intensity through that centre.
struct TCoverage {
  double X = 0, Y = 0, Mass = 0;
  int32_t Width = 0, Height = 0;
};

class ShadowDrawTest : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override {
    OpenDrawer(160, 120);
    Drawer->SetView2D({0, 0});
    Screen->Clear(0, true);
  }
  // A procedural shadow of a Rect-sized rectangle with a small blur.
  static TRef<TShadow> Shadow(float W, float H, int32_t MipLevel = 0, bool AlongAxes = false) {
    TShadowParams P;
    P.Rect = {0, 0, W, H};
    P.SourceName = u"N\\A";
    P.GradAlpha1 = P.GradAlpha2 = 255;
    P.Size = 2;
    P.MipLevel = MipLevel;
    P.AlongObjectAxes = AlongAxes;
    TRef<TShadow> S = MakeRef<TShadow>();
    S->Params = P;
    S->Image = MakeRef<TShadowGenerator>(TResampleProgress())->MakeShadow(P, nullptr);
    S->DistanceScale = 100;
    return S;
  }
  TCoverage Measure() {
    const scenegl_support::TImage F = ImageOf(*Frame());
    TCoverage C;
    for (int32_t Y = 0; Y < F.H; ++Y)
      for (int32_t X = 0; X < F.W; ++X) {
        const double R = (F.At(X, Y) >> 16) & 255;
        C.X += R * X;
        C.Y += R * Y;
        C.Mass += R;
      }
    if (C.Mass == 0) return C;
    C.X /= C.Mass;
    C.Y /= C.Mass;
    const auto Cx = static_cast<int32_t>(std::lround(C.X)), Cy = static_cast<int32_t>(std::lround(C.Y));
    for (int32_t X = 0; X < F.W; ++X) C.Width += ((F.At(X, Cy) >> 16) & 255) > 127;
    for (int32_t Y = 0; Y < F.H; ++Y) C.Height += ((F.At(Cx, Y) >> 16) & 255) > 127;
    return C;
  }
  TCoverage DrawAndMeasure(TShadow& S, const T3DPoint& Pos, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                           const T3DPoint& AxisY, float Distance, double Angle, float Opacity = 100) {
    Screen->Clear(0, true);
    S.Draw(Drawer.Get(), Pos, Anchor, AxisX, AxisY, Distance, Angle, Opacity, TFColor{0, 0, 255});
    return Measure();
  }
};

TEST_F(ShadowDrawTest, OffsetFollowsAngleAndDistance) {
  TRef<TShadow> S = Shadow(30, 20);
  S->Preload(Drawer.Get());
  EXPECT_EQ(DrawAndMeasure(*S, {60, 50, 0}, {15, 10}, {1, 0, 0}, {0, 1, 0}, 30, 0, 0).Mass, 0);

  // The rectangle's centre (the anchor) lies on the position.
  const TCoverage Still = DrawAndMeasure(*S, {60, 50, 0}, {15, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0);
  EXPECT_NEAR(Still.X, 60, 0.75);
  EXPECT_NEAR(Still.Y, 50, 0.75);
  EXPECT_NEAR(Still.Width, 30, 2);
  EXPECT_NEAR(Still.Height, 20, 2);
  // d = sqrt(|AxisX| |AxisY|) x Distance x DistanceScale x 0.01 along (cos a, sin a).
  for (double Angle : {30.0, 135.0, -90.0}) {
    const TCoverage Moved = DrawAndMeasure(*S, {60, 50, 0}, {15, 10}, {1, 0, 0}, {0, 1, 0}, 20, Angle);
    EXPECT_NEAR(Moved.X - Still.X, 20 * std::cos(Angle * M_PI / 180), 0.75) << Angle;
    EXPECT_NEAR(Moved.Y - Still.Y, 20 * std::sin(Angle * M_PI / 180), 0.75) << Angle;
  }

  // A quarter-turned object: the screen's x, or with AlongObjectAxes the object's own x axis
  // (the screen's y); the axes' lengths (2 x 0.5) scale the distance by 1.
  const T3DPoint Ax{0, 2, 0}, Ay{-0.5f, 0, 0};
  const TCoverage Base = DrawAndMeasure(*S, {80, 60, 0}, {15, 10}, Ax, Ay, 0, 0);
  const TCoverage Screenwise = DrawAndMeasure(*S, {80, 60, 0}, {15, 10}, Ax, Ay, 10, 0);
  EXPECT_NEAR(Screenwise.X - Base.X, 10, 0.75);
  EXPECT_NEAR(Screenwise.Y - Base.Y, 0, 0.75);
  TRef<TShadow> Own = Shadow(30, 20, 0, true);
  const TCoverage Objectwise = DrawAndMeasure(*Own, {80, 60, 0}, {15, 10}, Ax, Ay, 10, 0);
  EXPECT_NEAR(Objectwise.X - Base.X, 0, 0.75);
  EXPECT_NEAR(Objectwise.Y - Base.Y, 10, 0.75);
}

TEST_F(ShadowDrawTest, SizeScalesByMipLevelAndFactor) {
  // Mip level 1: a 20 x 12 rectangle of level 1 covers 40 x 24 pixels of level 0.
  TRef<TShadow> Level1 = Shadow(20, 12, 1);
  const TCoverage L = DrawAndMeasure(*Level1, {80, 60, 0}, {20, 12}, {1, 0, 0}, {0, 1, 0}, 0, 0);
  EXPECT_NEAR(L.Width, 40, 3);
  EXPECT_NEAR(L.Height, 24, 3);
  EXPECT_NEAR(L.X, 80, 1);
  EXPECT_NEAR(L.Y, 60, 1);

  // 1200 x 700 is worked on halved (F = 2); drawn at a tenth it covers 120 x 70.
  TRef<TShadow> Large = Shadow(1200, 700);
  ASSERT_EQ(Large->Image->Params().Size.X, 600 + 2 * 5);
  const TCoverage G = DrawAndMeasure(*Large, {80, 60, 0}, {600, 350}, {0.1f, 0, 0}, {0, 0.1f, 0}, 0, 0);
  EXPECT_NEAR(G.Width, 120, 3);
  EXPECT_NEAR(G.Height, 70, 3);
  EXPECT_NEAR(G.X, 80, 1);
  EXPECT_NEAR(G.Y, 60, 1);

  float Scale = 0;
  TFloatPoint Offset{};
  EXPECT_EQ(Large->GetPlacement(1200, 700, Scale, Offset), Large->Image.Get());
  EXPECT_EQ(Scale, 2);
  EXPECT_EQ(Offset.X, 10);
  EXPECT_EQ(Offset.Y, 10);
}

}  // namespace shadowdraw_test
