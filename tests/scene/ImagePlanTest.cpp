// Where an image's quad lies for its own texture and for a mip level's tiles, its opacity as
// a vertex alpha, and the shader it is drawn with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scene/ImagePlan.h"

namespace imageplan_test {

// Every comparison is a non-fatal EXPECT_FLOAT_EQ, so one call reports all fields that differ. The
// allowed gap is four units in the last place, enough for scaled values such as 0.5f * 2.
void ExpectPlan(const TImageQuadPlan& Q, const TFloatRect& Src, const TFloatPoint& Anchor, const T3DPoint& AxisX,
                const T3DPoint& AxisY) {
  EXPECT_FLOAT_EQ(Q.Src.Left, Src.Left);
  EXPECT_FLOAT_EQ(Q.Src.Top, Src.Top);
  EXPECT_FLOAT_EQ(Q.Src.Right, Src.Right);
  EXPECT_FLOAT_EQ(Q.Src.Bottom, Src.Bottom);
  EXPECT_FLOAT_EQ(Q.Anchor.X, Anchor.X);
  EXPECT_FLOAT_EQ(Q.Anchor.Y, Anchor.Y);
  EXPECT_FLOAT_EQ(Q.AxisX.X, AxisX.X);
  EXPECT_FLOAT_EQ(Q.AxisX.Y, AxisX.Y);
  EXPECT_FLOAT_EQ(Q.AxisX.Z, AxisX.Z);
  EXPECT_FLOAT_EQ(Q.AxisY.X, AxisY.X);
  EXPECT_FLOAT_EQ(Q.AxisY.Y, AxisY.Y);
  EXPECT_FLOAT_EQ(Q.AxisY.Z, AxisY.Z);
}

TEST(ImagePlan, AnAttachedTextureTakesTheCropAndAnchorAtTheContentScale) {
  TDrawImageParams P = DefaultImageParams;
  // The Z of 0.5 shows that a scale multiplies the whole axis vector, depth included: at 2.0 the
  // expected X axis is {2, 0, 1}.
  const T3DPoint AX{1, 0, 0.5f}, AY{0, 1, 0};
  // No crop: the whole image in texture pixels; the anchor still scaled.
  ExpectPlan(AttachedTexturePlan(P, {40, 30}, {10, 6}, AX, AY, 2.0, 1.5), {0, 0, 40, 30}, {5, 4}, {2, 0, 1},
             {0, 1.5f, 0});
  P.Crop = {20, 15, 60, 45};
  // Source coordinates are divided by the scale and the axes multiplied by it, so their product,
  // the place on the page, does not move. With scales 2.0 and 1.5 the crop {20, 15, 60, 45}
  // becomes {10, 10, 30, 30} and the anchor {10, 6} becomes {5, 4}.
  ExpectPlan(AttachedTexturePlan(P, {40, 30}, {10, 6}, AX, AY, 2.0, 1.5), {10, 10, 30, 30}, {5, 4}, {2, 0, 1},
             {0, 1.5f, 0});
  // The crop reaches 60 x 45 although the size passed in is 40 x 30: a crop replaces that size and
  // is not clipped to it.
  ExpectPlan(AttachedTexturePlan(P, {40, 30}, {10, 6}, AX, AY, 1.0, 1.0), {20, 15, 60, 45}, {10, 6}, AX, AY);
}

TEST(ImagePlan, EveryLevelCoversTheAreaOfLevelZero) {
  TDrawImageParams P = DefaultImageParams;
  const T3DPoint AX{1, 0, 0}, AY{0, -1, 0};
  ExpectPlan(LevelTilesPlan(P, {0, 0, 200, 150}, {8, 4}, AX, AY), {0, 0, 200, 150}, {8, 4}, AX, AY);
  P.Level = 1;
  ExpectPlan(LevelTilesPlan(P, {0, 0, 100, 75}, {8, 4}, AX, AY), {0, 0, 100, 75}, {4, 2}, {2, 0, 0}, {0, -2, 0});
  P.Level = 3;
  P.Crop = {16, 8, 80, 40};
  // Level 3 divides by 2^3 = 8: crop {16, 8, 80, 40} gives {2, 1, 10, 5}, the anchor {8, 4} gives
  // {1, 0.5}, and the axes grow eightfold to make up for it.
  ExpectPlan(LevelTilesPlan(P, {0, 0, 25, 19}, {8, 4}, AX, AY), {2, 1, 10, 5}, {1, 0.5f}, {8, 0, 0}, {0, -8, 0});
  // Each corner of the quad lands where level 0 puts it.
  for (int32_t Level : {0, 1, 2, 5}) {
    P.Level = Level;
    P.Crop = {16, 8, 80, 40};
    // With a crop set the tile area has no say in the source rectangle, so a dummy {0, 0, 1, 1}
    // will do. At level 5 the right edge is 80 / 32 = 2.5 and the anchor 0.25; 32 * 2.25 is again
    // 72.
    const TImageQuadPlan Q = LevelTilesPlan(P, {0, 0, 1, 1}, {8, 4}, AX, AY);
    EXPECT_FLOAT_EQ(Q.AxisX.X * (Q.Src.Right - Q.Anchor.X), 80 - 8) << Level;
    EXPECT_FLOAT_EQ(Q.AxisY.Y * (Q.Src.Top - Q.Anchor.Y), -(8 - 4)) << Level;
  }
}

TEST(ImagePlan, OpacityAsAVertexAlpha) {
  // The two conversions differ on halves: opacity 50 is 127.5, truncated to 127 for the vertex
  // alpha but rounded to the even 128 for tiles.
  struct TCase {
    float Opacity;
    int Alpha;  // truncated
    int Tiles;  // rounded, halves to even
  };
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  for (const TCase& C : std::vector<TCase>{{100, 255, 255},  // a double product would give 254.99...
                                           {40, 102, 102},
                                           {50, 127, 128},
                                           {10, 25, 26},
                                           {0, 0, 0},
                                           // Outside 0 ... 100 the alpha is clamped, never wrapped.
                                           {110, 255, 255},
                                           {1e30f, 255, 255},
                                           {-10, 0, 0},
                                           {NaN, 0, 0}}) {
    // 1e30 and NaN have no int value, and converting them directly is undefined in C++, so the
    // range check has to come before the conversion.
    EXPECT_EQ(ImageAlphaOf(C.Opacity), C.Alpha) << C.Opacity;
    EXPECT_EQ(ImageTilesOpacityOf(C.Opacity), C.Tiles) << C.Opacity;
  }
}

TEST(ImagePlan, TheShaderFollowsGradingAlphaAndMode) {
  struct TCase {
    uint8_t GradeKind;
    bool Premultiplied;
    int32_t Mode;
    const char* Want;
  };
  // The rows fix the precedence. Grading wins over the mode (kind 2 with mode 2 is still a grading
  // shader), premultiplied alpha wins over mode 2, and only then does mode 2 choose the heightmap.
  // A null name means that no special shader is asked for.
  for (const TCase& C : std::vector<TCase>{{1, false, 0, "color_grading"},
                                           {1, true, 0, "color_grade_prem"},
                                           {2, false, 2, "color_grade_linear"},
                                           {3, true, 0, "color_grade_linear_prem"},
                                           {0, true, 2, "premul4"},
                                           {0, false, 2, "heightmap"},
                                           {0, false, 0, nullptr},
                                           {0, false, 1, nullptr}}) {
    TDrawImageParams P = DefaultImageParams;
    P.Grade.Kind = C.GradeKind;
    P.Mode = C.Mode;
    const char* Got = ImageShaderName(P, C.Premultiplied);
    // The uint8_t is widened to int because a stream would print it as a character.
    SCOPED_TRACE(testing::Message() << int{C.GradeKind} << " " << C.Premultiplied << " " << C.Mode);
    if (C.Want)
      EXPECT_STREQ(Got, C.Want);
    else
      EXPECT_EQ(Got, nullptr);
  }
}

}  // namespace imageplan_test
