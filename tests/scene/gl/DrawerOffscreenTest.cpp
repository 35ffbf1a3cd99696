// Motion blur and offscreen slides on the headless GL device: sub-frames accumulated in the
// 16-bit pool, a group target composited with one opacity, and every target given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/Assert.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/RenderTargetPool.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"

namespace draweroffscreen_test {

using scenegl_support::TImage;
using scenegl_support::TRgba;

class DrawerOffscreenTest : public scenegl_support::TDrawerGLFixture {
 protected:
  static constexpr int32_t W = 100, H = 60;
  void SetUp() override {
    OpenDrawer(W, H);
    Drawer->SetView2D({0, 0});
    Screen->Clear(0, true);
  }
  // Draws I 1:1 at the top-left corner of the current target.
  void DrawImage1To1(const TImage& I) {
    Drawer->SetView2D({0, 0});
    TRef<scenegl_support::TArrayTexture> T = Texture(I);
    Screen->DrawTexture(T.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0},
                        {0, 0, static_cast<float>(I.W), static_cast<float>(I.H)});
  }
  // Every target of Pool lies in it again.
  static void ExpectAllBack(const TRenderTargetManager& Pool, std::size_t Count) {
    EXPECT_EQ(Pool.Targets.size(), Count);
    for (const TRef<TRenderTargetTexture>& T : Pool.Targets) EXPECT_EQ(T->Owner, nullptr);
  }
};

TEST_F(DrawerOffscreenTest, EndMotionBlurRightAfterBeginShowsTheSingleSubFrame) {
  const TImage A = scenegl_support::RandomImage(W, H, 11, 255);
  Drawer->BeginMotionBlur();
  ASSERT_NE(Drawer->MotionTarget, nullptr);
  EXPECT_TRUE(Drawer->MotionTarget->HighPrecision);
  DrawImage1To1(A);
  // Nothing reaches the screen before the end.
  const TImage Before = ImageOf(*Frame());
  EXPECT_TRUE(std::all_of(Before.Px.begin(), Before.Px.end(), [](uint32_t C) { return C == 0; }));
  Drawer->EndMotionBlur();
  EXPECT_LE(MaxDifference(ImageOf(*Frame()), A), 1);
  EXPECT_EQ(Drawer->MotionTarget, nullptr);
  EXPECT_EQ(Drawer->AccumTarget, nullptr);
  ExpectAllBack(*Drawer->HighPrecisionPool, 1);
}

TEST_F(DrawerOffscreenTest, TwoAccumulatedSubFramesGiveTheirAverage) {
  const TImage A = scenegl_support::RandomImage(W, H, 21, 255);
  const TImage B = scenegl_support::RandomImage(W, H, 22, 255);
  Drawer->BeginMotionBlur();
  DrawImage1To1(A);
  Drawer->AccumulateMotionBlur(1, 1);
  ASSERT_NE(Drawer->AccumTarget, nullptr);
  EXPECT_TRUE(Drawer->AccumTarget->HighPrecision);
  DrawImage1To1(B);
  Drawer->AccumulateMotionBlur(1, 0.5);
  Drawer->EndMotionBlur();
  const TImage F = ImageOf(*Frame());
  TImage Expected{W, H, {}};
  for (std::size_t I = 0; I < A.Px.size(); ++I) {
    uint32_t P = 0xFF000000u;
    for (int S = 0; S < 24; S += 8)
      P |= static_cast<uint32_t>(std::lround((((A.Px[I] >> S) & 255) + ((B.Px[I] >> S) & 255)) / 2.0)) << S;
    Expected.Px.push_back(P);
  }
  EXPECT_LE(MaxDifference(F, Expected), 1);
  // The sub-frame target, the first accumulation and its successor: all back in the 16-bit pool.
  EXPECT_EQ(Drawer->MotionTarget, nullptr);
  EXPECT_EQ(Drawer->AccumTarget, nullptr);
  ExpectAllBack(*Drawer->HighPrecisionPool, 3);
  EXPECT_TRUE(Drawer->GroupPool->Targets.empty());
}

TEST_F(DrawerOffscreenTest, SixteenBitAccumulationKeepsWhatEightBitsWouldRoundAway) {
  // Eight sub-frames of one level, each weighted 1/8 and summed: an 8-bit accumulation would
  // lose the fraction of every step, the 16-bit one keeps the level.
  const TImage A = scenegl_support::FlatImage(W, H, 0xFF0B0B0Bu);
  Drawer->BeginMotionBlur();
  for (int I = 0; I < 8; ++I) {
    DrawImage1To1(A);
    Drawer->AccumulateMotionBlur(1.0 / 8, 1);
  }
  Drawer->EndMotionBlur();
  const uint32_t C = ImageOf(*Frame()).At(50, 30);
  EXPECT_NEAR(static_cast<int>(C & 255), 11, 1);
}

TEST_F(DrawerOffscreenTest, MotionBlurCallsOutOfOrderAreAssertions) {
  EXPECT_THROW(Drawer->AccumulateMotionBlur(1, 1), EAssertionFailed);
  EXPECT_THROW(Drawer->EndMotionBlur(), EAssertionFailed);
}

TEST_F(DrawerOffscreenTest, DrawOffscreenCompositesWithItsOpacityAndGivesTheTargetBack) {
  const uint32_t Background = 0xFF204060u;
  const TImage Content = scenegl_support::Premultiplied(scenegl_support::RandomImage(W, H, 31, 40));
  struct TCase {
    uint8_t Opacity;
  };
  for (const TCase C : {TCase{0}, TCase{128}, TCase{255}}) {
    SCOPED_TRACE(static_cast<int>(C.Opacity));
    Screen->Clear(Background, true);
    TRef<TRenderTargetTexture> T = Drawer->BeginOffscreen();
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->Owner.Get(), Drawer->GroupPool.Get());
    DrawImage1To1(Content);
    Drawer->EndOffscreen();
    T->Opacity = 200;
    T3DViewInfo V = Drawer->View;
    Drawer->DrawOffscreen(T.Get(), C.Opacity, V);
    EXPECT_EQ(T->Opacity, 200);
    EXPECT_EQ(T->Owner, nullptr);
    ExpectAllBack(*Drawer->GroupPool, 1);
    T = nullptr;
    const TImage F = ImageOf(*Frame());
    // premul4 at opacity o: the premultiplied content scaled by o over the background.
    const double O = C.Opacity / 255.0;
    TImage Expected{W, H, {}};
    for (uint32_t P : Content.Px) {
      const TRgba S = scenegl_support::RgbaOf(P), D = scenegl_support::RgbaOf(Background);
      const double A = S[3] * O;
      Expected.Px.push_back(scenegl_support::ArgbOf(
          {S[0] * O + D[0] * (1 - A), S[1] * O + D[1] * (1 - A), S[2] * O + D[2] * (1 - A), A + D[3] * (1 - A)}));
    }
    EXPECT_LE(MaxDifference(F, Expected), 3);
  }
}

}  // namespace draweroffscreen_test
