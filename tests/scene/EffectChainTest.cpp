// The number-driven decisions of the effect chain: passes, radii, blur modes and group alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/BlurFilter.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/EffectChain.h"

namespace effectchain_test {

TEST(EffectChain, BlurValuesChooseThePassAndItsStrength) {
  struct TCase {
    float Blur;
    bool InEffect, Sharpening;
    TEffectPass Want;
  };
  const std::vector<TCase> Cases = {
      {0.000009f, false, false, epNone},  // below the smallest blur that counts
      {0.00001f, false, false, epBlur},
      {20, false, false, epBlur},
      {20, true, false, epNone},   // a child inside a blurred parent is drawn unblurred
      {0, false, false, epNone},
      {-50, false, false, epSharpen},
      {-50, false, true, epNone},  // no sharpening of its own inside a sharpening root
      {-50, true, false, epNone},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(EffectPassOf(C.Blur, C.InEffect, C.Sharpening), C.Want)
        << C.Blur << " in effect " << C.InEffect << " sharpening " << C.Sharpening;
  // 2000 on a view showing 1000 pixels at size 500.
  EXPECT_DOUBLE_EQ(BlurRadiusOf(2000, 1000.0 / 500.0), 4.0);
  EXPECT_DOUBLE_EQ(SharpenAmountOf(-50, 2.0), 1.0);
}

// A damaged show's blur of 3e38 or infinity: the working radius stops at the target's
// diagonal (a non-finite one is no blur), so the passes stay few.
TEST(EffectChain, BlurRadiiAreBoundByTheTarget) {
  const double Diagonal = std::hypot(1920.0, 1080.0);
  struct TCase {
    double Radius, Want;
  } Cases[] = {
      {BlurRadiusOf(3e38f, 1), Diagonal}, {INFINITY, 0}, {-INFINITY, 0}, {NAN, 0}, {20, 20}, {Diagonal + 1, Diagonal},
  };
  for (const TCase& C : Cases) EXPECT_DOUBLE_EQ(ClampedBlurRadius(C.Radius, 1920, 1080), C.Want) << C.Radius;
  EXPECT_DOUBLE_EQ(ClampedBlurRadius(1e30, 0, 0), 1e30);
  // The Gaussian then takes a handful of pass pairs, the directional blur a handful of passes.
  EXPECT_LE(GaussianSchedule(ClampedBlurRadius(BlurRadiusOf(3e38f, 1), 1920, 1080) * 2).Pairs, 10);
  for (uint8_t Mode : {uint8_t{0}, uint8_t{2}, uint8_t{3}, uint8_t{4}})
    EXPECT_LE(DirectionSchedule(Mode, ClampedBlurRadius(INFINITY, 1920, 1080) * 0.5 + Diagonal * 0.5, 0).size(), 40u)
        << int(Mode);
}

TEST(EffectChain, BlurModesPickTheirFilter) {
  struct TCase {
    int32_t Mode;
    TBlurFilterChoice Want;
  };
  const std::vector<TCase> Cases = {
      {0, {false, false, 0, false}}, {1, {false, true, 0, false}}, {2, {true, false, 2, true}},
      {3, {true, false, 0, true}},   {4, {true, false, 3, false}}, {5, {true, false, 4, false}},
      {6, {false, false, 0, false}}, {-3, {false, false, 0, false}}, {1000, {false, false, 0, false}},
  };
  for (const TCase& C : Cases) {
    const TBlurFilterChoice G = BlurFilterOfMode(C.Mode);
    EXPECT_EQ(G.Directional, C.Want.Directional) << C.Mode;
    EXPECT_EQ(G.ClampEdges, C.Want.ClampEdges) << C.Mode;
    EXPECT_EQ(G.K, C.Want.K) << C.Mode;
    EXPECT_EQ(G.ExtendEdges, C.Want.ExtendEdges) << C.Mode;
  }
}

TEST(EffectChain, OpacityGroupsCompositeWithTheirAlpha) {
  EXPECT_EQ(GroupCompositeColor(true, 40), 0x66FFFFFFu);  // trunc(40 x 2.55) = 102
  EXPECT_EQ(GroupCompositeColor(true, 100), 0xFFFFFFFFu);
  EXPECT_EQ(GroupCompositeColor(false, 40), 0xFFFFFFFFu);
  EXPECT_EQ(GroupCompositeColor(true, 0), 0x00FFFFFFu);
}

}  // namespace effectchain_test
