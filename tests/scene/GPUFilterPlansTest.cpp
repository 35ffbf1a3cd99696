// The GPU filters without a GPU: the Gaussian and directional pass schedules by radius, the
// working radius, and which border strips the clamped-edge blur and the border extension draw
// (counted on the recording renderer).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "device3d/Screen3DTestSupport.h"
#include "scene/BlurFilter.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/NormalMapEnlargeFilter.h"
#include "scene/Scene.h"
#include "support/scene/FilterSize.h"

namespace gpufilterplans_test {

constexpr double Pi = std::numbers::pi;

TEST(GaussianSchedule, PassesByRadius) {
  struct TCase {
    double Radius;
    bool MixOnly;
    double MixFactor;
    int32_t Pairs;
    double Strength, Spacing;
  };
  const TCase Cases[] = {
      {1.5, true, (0.75 - 1e-5) / 0.99999, 0, 0, 1},
      {2, false, 0, 0, 0, 1},                              // the half-size copy scaled up unchanged
      {14, false, 0, 0, 1, 1},
      {28, false, 0, 1, 1, 2},
      {40, false, 0, 2, std::log2(20.0 / 7) - 1, 4},       // about 0.5146
      {112, false, 0, 3, 1, 8},
      {0, false, 0, 0, 0, 1},                              // below 1e-5: the pass branch
      {8, false, 0, 0, 3.0 / 6, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Radius);
    const TGaussianSchedule S = GaussianSchedule(C.Radius);
    EXPECT_EQ(S.MixOnly, C.MixOnly);
    if (C.MixOnly) {
      EXPECT_NEAR(S.MixFactor, C.MixFactor, 1e-12);
      continue;
    }
    EXPECT_EQ(S.Pairs, C.Pairs);
    EXPECT_NEAR(S.FinalStrength, C.Strength, 1e-9);
    EXPECT_EQ(S.FinalSpacing, C.Spacing);
  }
  EXPECT_NEAR(GaussianSchedule(40).FinalStrength, 0.5146, 1e-4);
}

TEST(GaussianSchedule, PassWeightsSumToOneAndStrengthZeroKeepsTheImage) {
  for (double S : {0.0, 0.5, 1.0}) {
    float W[4];
    GaussianPassWeights(S, W);
    EXPECT_NEAR(2 * (W[0] + W[1] + W[2]) + W[3], 1.0, 1e-6) << S;
    EXPECT_FLOAT_EQ(W[0], static_cast<float>(S * 0.065722));
    EXPECT_FLOAT_EQ(W[3], static_cast<float>(1 - S + S * 0.294544));
  }
  float W[4];
  GaussianPassWeights(0, W);
  EXPECT_EQ(W[0] + W[1] + W[2], 0.0f);
  EXPECT_EQ(W[3], 1.0f);
}

TEST(DirectionSchedule, PassesByModeAndWorkingRadius) {
  const double A = 0.4;
  struct TCase {
    const char* Label;
    uint8_t Mode;
    double Radius;
    std::vector<TLinePass> Passes;
  };
  const double Late = 2 + std::sqrt(0.3);
  const TCase Cases[] = {
      {"mode 0 at 5: forward and backward, kernel 5, spacing 1", 0, 5, {{A, 1, 5, 5, false}, {A + Pi, 1, 5, 5, false}}},
      {"mode 0 at 0.5: kernel and spacing 0.5", 0, 0.5, {{A, 0.5, 0.5, 0.5, false}, {A + Pi, 0.5, 0.5, 0.5, false}}},
      {"mode 0 at 20: still one pass each way", 0, 20, {{A, 1, 20, 20, false}, {A + Pi, 1, 20, 20, false}}},
      {"mode 0 at 45: the cascade, each way",
       0,
       45,
       {{A, 1, 20, 20, true}, {A, 20, 2.3, Late, true}, {A + Pi, 1, 20, 20, true}, {A + Pi, 20, 2.3, Late, true}}},
      {"mode 3 at 30: the hexagon, kernel 15, spacing radius / 15",
       3,
       30,
       {{Pi / 2, 2, 15, 15, false}, {-Pi / 6, 2, 15, 15, false}, {-5 * Pi / 6, 2, 15, 15, false}}},
      {"mode 4 at 50: short and long passes of kernel 5 per direction",
       4,
       50,
       {{Pi / 2, 2, 5, 5, false},
        {Pi / 2, 10, 5, 5, false},
        {-Pi / 6, 2, 5, 5, false},
        {-Pi / 6, 10, 5, 5, false},
        {-5 * Pi / 6, 2, 5, 5, false},
        {-5 * Pi / 6, 10, 5, 5, false}}},
      {"mode 2 is not a line schedule", 2, 10, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    const std::vector<TLinePass> P = DirectionSchedule(C.Mode, C.Radius, A);
    ASSERT_EQ(P.size(), C.Passes.size());
    for (std::size_t I = 0; I < P.size(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_NEAR(P[I].Phi, C.Passes[I].Phi, 1e-12);
      EXPECT_NEAR(P[I].Step, C.Passes[I].Step, 1e-9);
      EXPECT_NEAR(P[I].KSizeX, C.Passes[I].KSizeX, 1e-9);
      EXPECT_NEAR(P[I].KSizeY, C.Passes[I].KSizeY, 1e-9);
      EXPECT_EQ(P[I].SpanEdges, C.Passes[I].SpanEdges);
    }
  }
}

TEST(DirectionSchedule, CascadesStopWhereTheSpacingReachesTheLength) {
  // 46 = 20 x 2.3: two passes, the spacing ends at 46.
  EXPECT_EQ(CascadeSchedule(46, 0).size(), 2u);
  // 400 = 20 x 20: the second pass is whole (its late tap at 20 + sqrt(0)).
  const std::vector<TLinePass> P = CascadeSchedule(400, 0);
  ASSERT_EQ(P.size(), 2u);
  EXPECT_DOUBLE_EQ(P[1].KSizeX, 20);
  EXPECT_DOUBLE_EQ(P[1].KSizeY, 20);
  // 4000: three passes, spacings 1, 20, 400; the last kernel 4000 / 400.
  const std::vector<TLinePass> Q = CascadeSchedule(4000, 0);
  ASSERT_EQ(Q.size(), 3u);
  EXPECT_DOUBLE_EQ(Q[2].Step, 400);
  EXPECT_NEAR(Q[2].KSizeX, 10, 1e-12);
  // 8001: a fourth pass of a kernel just above 1 at spacing 8000.
  const std::vector<TLinePass> R = CascadeSchedule(8001, 0);
  ASSERT_EQ(R.size(), 4u);
  EXPECT_DOUBLE_EQ(R[3].Step, 8000);
  EXPECT_NEAR(R[3].KSizeX, 8001.0 / 8000, 1e-12);
  // Nothing to cascade for a length of one texel or less.
  EXPECT_TRUE(CascadeSchedule(1, 0).empty());
  EXPECT_TRUE(CascadeSchedule(1.0005, 0).empty());
}

TEST(DirectionSchedule, TheWorkingRadiusIsAHalfOrAQuarterInMode2) {
  TRef<TDirectionBlurFilter> F(new TDirectionBlurFilter(nullptr));
  for (uint8_t Mode : {0, 2, 3, 4}) {
    F->SetParams(40, {0, 0, 10, 10}, {0, 0, 10, 10}, Mode, 0.5, 1, false, false);
    EXPECT_DOUBLE_EQ(F->Radius, Mode == 2 ? 10 : 20) << int(Mode);
  }
}

// Strips counted on the recording renderer: each strip and corner is one draw of its own.
class FilterStrips : public screen3d_support::TRecScreenFixture {
 protected:
  void SetUp() override {
    TRecScreenFixture::SetUp();
    InitializeScene();
    Source = NewTexture(800, 600);
  }
  void TearDown() override {
    Source = nullptr;
    TRecScreenFixture::TearDown();
  }
  T3DViewInfo CurrentView() {
    T3DViewInfo V;
    Screen->GetViewInfo(V);
    return V;
  }
  TRef<screen3d_support::TPatternTexture> Source;
};

TEST_F(FilterStrips, BorderExtensionDrawsTheStripsOfEdgesWithinTheMargin) {
  TRef<TNormalMapEnlargeFilter> F(new TNormalMapEnlargeFilter(Screen.Get()));
  ResizeToViewport(*F);
  const TFloatRect Outer{100, 100, 500, 400};
  struct TCase {
    const char* Label;
    TFloatRect Inner;
    std::size_t Strips;
  };
  // Amount 20: a margin of 10.
  const TCase Cases[] = {
      {"inner equal to outer: four strips, four corners", Outer, 8},
      {"inner well inside: four strips, four corners", {150, 150, 450, 350}, 8},
      {"left edge exactly the margin outside: no left strip, no left corners", {90, 150, 450, 350}, 5},
      {"left edge just inside the margin: all", {90.5f, 150, 450, 350}, 8},
      {"every edge the margin or more outside: nothing", {80, 90, 510, 420}, 0},
      {"top and right outside: left and bottom with their corner", {150, 80, 520, 350}, 3},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    F->SetParams(20, Outer, C.Inner);
    const std::size_t Before = Rec()->Draws.size();
    F->Apply(Source.Get(), CurrentView());
    // The copy and the final draw besides the strips.
    EXPECT_EQ(Rec()->Draws.size() - Before, C.Strips + 2);
  }
}

TEST_F(FilterStrips, ClampedBlurDrawsTheStripsOfAreaEdgesWithinTheRadius) {
  TRef<TBlurFilter> F(new TBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  const TRect Dirty{100, 100, 500, 400};
  // Radius 28: r 14 in half-size pixels, 28 screen pixels; two pass pairs.
  struct TCase {
    const char* Label;
    TFloatRect Area;
    std::size_t Strips;
  };
  const TCase Cases[] = {
      {"area edges r or more outside: none", {72, 72, 528, 428}, 0},
      {"area inside the dirty rectangle: four strips and the corners", {150, 150, 450, 350}, 8},
      {"area equal to the dirty rectangle", {100, 100, 500, 400}, 8},
      {"area edges less than r outside: all", {73, 73, 527, 427}, 8},
      {"only the right edge r outside", {150, 150, 528, 350}, 5},
  };
  std::size_t Base = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    F->SetParams(28, Dirty, C.Area, true, false);
    const std::size_t Before = Rec()->Draws.size();
    F->Apply(Source.Get(), CurrentView());
    const std::size_t Draws = Rec()->Draws.size() - Before;
    if (C.Strips == 0) Base = Draws;
    EXPECT_EQ(Draws - Base, C.Strips);
    EXPECT_DOUBLE_EQ(F->Radius, 14);
  }
  ASSERT_NE(Base, 0u);
  // Without strips: the half-size copy, the centre block, the copy back, two pass pairs.
  EXPECT_EQ(Base, 3u + 4u);
}

TEST_F(FilterStrips, Mode2TakesTheBinomialTheBokehOrTheLongTwoTargetPath) {
  TRef<TDirectionBlurFilter> F(new TDirectionBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  struct TCase {
    const char* Label;
    double Radius;  // as given; the working radius is a quarter
    std::size_t Draws, TwoTargetPasses;
  };
  const TCase Cases[] = {
      // The copy, the vertical binomial into the pool, the horizontal one into the target.
      {"working radius 0.6: only the binomial", 2.4, 3, 0},
      // The copy (blurred vertically), the horizontal binomial, three bokeh passes.
      {"working radius 20: single-pass bokeh", 80, 5, 0},
      // Each direction: two mean-and-maximum passes (kernels 20 and 1.25), then the mix.
      {"working radius 25: the long path", 100, 2 + 3 * 3, 6},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    F->SetParams(C.Radius, {100, 100, 300, 200}, {100, 100, 300, 200}, 2, 0.5, 0.3, false, false);
    const std::size_t Draws = Rec()->Draws.size(), Multi = Rec()->MultiTargets.size();
    F->Apply(Source.Get(), CurrentView());
    EXPECT_EQ(Rec()->Draws.size() - Draws, C.Draws);
    EXPECT_EQ(Rec()->MultiTargets.size() - Multi, C.TwoTargetPasses);
    for (std::size_t I = Multi; I < Rec()->MultiTargets.size(); ++I) EXPECT_EQ(Rec()->MultiTargets[I], 2);
  }
  // Every target goes back to the pool: two buffers, and three more for the long path.
  EXPECT_EQ(F->Pool->Targets.size(), 5u);
}

TEST_F(FilterStrips, ModesThreeAndFourDrawThreeAndSixPasses) {
  TRef<TDirectionBlurFilter> F(new TDirectionBlurFilter(Screen.Get()));
  ResizeToViewport(*F);
  for (const auto& [Mode, Passes] : {std::pair<uint8_t, std::size_t>{3, 3}, {4, 6}, {0, 2}}) {
    SCOPED_TRACE(int(Mode));
    F->SetParams(20, {100, 100, 300, 200}, {100, 100, 300, 200}, Mode, 0, 0.3, false, false);
    const std::size_t Draws = Rec()->Draws.size();
    F->Apply(Source.Get(), CurrentView());
    EXPECT_EQ(Rec()->Draws.size() - Draws, 1 + Passes);
  }
  // Mode 0 above 20: two cascades of two passes, and the copy into the target.
  F->SetParams(90, {100, 100, 300, 200}, {100, 100, 300, 200}, 0, 0, 0.3, false, false);
  const std::size_t Draws = Rec()->Draws.size();
  F->Apply(Source.Get(), CurrentView());
  EXPECT_EQ(Rec()->Draws.size() - Draws, 1u + 4u + 1u);
}

TEST_F(FilterStrips, TheAreaViewRoundsItsViewportHalvesToEven) {
  struct TCase {
    TFloatRect R;
    TFloatPoint Offset;
    TRect Viewport;
  };
  const TCase Cases[] = {
      {{10.5f, 3.5f, 20.5f, 9.5f}, {2, 0}, {12, 4, 22, 10}},    // 12.5 to 12, 3.5 to 4
      {{0.25f, 0.75f, 11.75f, 5.25f}, {0, 0}, {0, 1, 12, 5}},   // width 11.5 to 12, height 4.5 to 4
      {{-3.5f, 7, 4.5f, 17}, {100, 50}, {96, 57, 104, 67}},
  };
  for (const TCase& C : Cases) {
    SetAreaView(Screen.Get(), C.R, C.Offset);
    T3DViewInfo V;
    Screen->GetViewInfo(V);
    EXPECT_EQ(V.Viewport.Left, C.Viewport.Left);
    EXPECT_EQ(V.Viewport.Top, C.Viewport.Top);
    EXPECT_EQ(V.Viewport.Right, C.Viewport.Right);
    EXPECT_EQ(V.Viewport.Bottom, C.Viewport.Bottom);
    EXPECT_FLOAT_EQ(V.Area.Right, C.R.Right - C.R.Left);
    EXPECT_FLOAT_EQ(V.Size.Y, C.R.Bottom - C.R.Top);
    EXPECT_FLOAT_EQ(V.Origin.X, C.Offset.X);
  }
  // A view size of 0 or less takes the rectangle's.
  SetFilterView(Screen.Get(), {0, 0, 300, 200}, {5, 5, 305, 205}, {0, 0, 300, 200}, {5, 5}, {1, 2}, {0, -1});
  T3DViewInfo V;
  Screen->GetViewInfo(V);
  EXPECT_FLOAT_EQ(V.Size.X, 300);
  EXPECT_FLOAT_EQ(V.Size.Y, 200);
  EXPECT_DOUBLE_EQ(V.ShiftX, 1);
  EXPECT_DOUBLE_EQ(V.ShiftY, 2);
}

}  // namespace gpufilterplans_test
