// The draw-transform record: classification of the axes and the integer bounds of a mapped
// image for each kind.
#include "appframe/DrawTransform.h"

#include <gtest/gtest.h>

#include <limits>

#include "appframe/DrawRect.h"

namespace drawtransformtest {

// A deviation of 0.0000005 from the unit axes still counts as a translation, while a cross
// component of 0.00001 already makes the kind general. The mirrored axis (-1, 0) has no cross
// component but is not 1, so it is a scale.
TEST(DrawTransform, AxesClassifyWithTheMillionthTolerance) {
  struct TCase {
    TFloatPoint X, Y;
    uint8_t Kind;
  } Cases[] = {
      {{1, 0}, {0, 1}, dtkTranslate},          {{2, 0}, {0, 2}, dtkScale},
      {{1, 0.0000005f}, {0, 1}, dtkTranslate},  {{1.0000005f, 0}, {0, 0.9999995f}, dtkTranslate},
      {{0.7f, 0.7f}, {-0.7f, 0.7f}, dtkGeneral}, {{1, 0}, {0.00001f, 1}, dtkGeneral},
      {{-1, 0}, {0, 1}, dtkScale},
  };
  for (const TCase& C : Cases) {
    TDrawTransform T;
    DrawTransformInit(T);
    // A nonzero offset goes in before the axes change, so the check after the reset can tell a
    // kept offset from a cleared one.
    T.OffsetX = 3;
    DrawTransformSetAxes(T, C.X, C.Y);
    EXPECT_EQ(T.Kind, C.Kind) << C.X.X << "," << C.X.Y << " / " << C.Y.X << "," << C.Y.Y;
    DrawTransformReset(T);
    EXPECT_EQ(T.Kind, dtkTranslate);
    EXPECT_EQ(T.OffsetX, 3.0f);  // the offset stays
    EXPECT_EQ(T.AxisX.X, 1.0f);
    EXPECT_EQ(T.AxisY.Y, 1.0f);
  }
}

// A corner maps to offset + X * width + Y * height, and the bounds enclose all four corners,
// rounded outwards: 0.5 .. 10.5 becomes 0 .. 11. In the quarter turn x runs from 20 - 5 = 15 to 20
// and y from 0 to 10, so width and height change places.
TEST(DrawTransform, BoundsOfEachKind) {
  struct TCase {
    float Ox, Oy;
    TFloatPoint X, Y;
    int32_t W, H;
    TRect Want;
  } Cases[] = {
      {0.5f, 0.5f, {1, 0}, {0, 1}, 10, 10, {0, 0, 11, 11}},
      {20, 0, {-1, 0}, {0, 1}, 10, 4, {10, 0, 20, 4}},       // mirrored: one width to the left
      {0, 0, {2, 0}, {0, 0.5f}, 10, 10, {0, 0, 20, 5}},
      {5, 30, {1.5f, 0}, {0, -2}, 4, 5, {5, 20, 11, 30}},
      {20, 0, {0, 1}, {-1, 0}, 10, 5, {15, 0, 20, 10}},      // a quarter turn
      {0, 0, {0.7f, 0.7f}, {-0.7f, 0.7f}, 10, 10, {-7, 0, 7, 14}},
  };
  for (const TCase& C : Cases) {
    TDrawTransform T;
    DrawTransformInit(T);
    DrawTransformOffset(T, C.Ox, C.Oy);
    DrawTransformSetAxes(T, C.X, C.Y);
    const TRect R = DrawTransformBounds(T, C.W, C.H);
    EXPECT_TRUE(DrawSameRect(R, C.Want)) << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom;
  }
}

// Coordinates past int32 reach are held at +-2^30 (a huge image still covers what it covers);
// a coordinate that is not finite maps the image nowhere. UBSan stops an unguarded cast here.
TEST(DrawTransform, BoundsStayInReachForFarOrNonFiniteTransforms) {
  constexpr int32_t Reach = 1 << 30;
  const float Inf = std::numeric_limits<float>::infinity(), NaN = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    float Ox, Oy;
    TFloatPoint X, Y;
    TRect Want;
  } Cases[] = {
      {3e9f, -3e9f, {1, 0}, {0, 1}, {Reach, -Reach, Reach, -Reach}},           // translation
      {0, 0, {1e30f, 0}, {0, 1}, {0, 0, Reach, 10}},                          // scale
      {-5, 0, {-3e38f, 0}, {0, 1}, {-Reach, 0, -5, 10}},                      // mirrored scale
      {0, 0, {3e38f, 3e38f}, {-3e38f, 3e38f}, {-Reach, 0, Reach, Reach}},     // general
      {NaN, 0, {1, 0}, {0, 1}, {0, 0, 0, 0}},
      {0, Inf, {1, 0}, {0, 1}, {0, 0, 0, 0}},
      {0, 0, {2, 0}, {0, NaN}, {0, 0, 0, 0}},
      {0, 0, {2, 1}, {Inf, 2}, {0, 0, 0, 0}},
  };
  // Finite input can still overflow float on the way: -3e38 * 10 lies past its range, yet the edge
  // is held at -Reach. The zero rectangle is kept for an infinite or NaN offset or axis.
  for (const TCase& C : Cases) {
    TDrawTransform T;
    DrawTransformInit(T);
    DrawTransformOffset(T, C.Ox, C.Oy);
    DrawTransformSetAxes(T, C.X, C.Y);
    const TRect R = DrawTransformBounds(T, 10, 10);
    // The edges are compared one by one because the translation case expects a rectangle without
    // area, whose position still matters.
    EXPECT_TRUE(R.Left == C.Want.Left && R.Top == C.Want.Top && R.Right == C.Want.Right && R.Bottom == C.Want.Bottom)
        << C.Ox << "," << C.Oy << " / " << C.X.X << "," << C.X.Y << " / " << C.Y.X << "," << C.Y.Y << " -> "
        << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom;
  }
}

TEST(DrawTransform, DoneReleasesTheAttachedObject) {
  struct TCounted : TRefObject {
    int* Gone;
    explicit TCounted(int* G) : Gone(G) {}
    // Counts first, since the object may no longer exist once the base Dispose returns.
    void Dispose() override {
      ++*Gone;
      TRefObject::Dispose();
    }
  };
  int Gone = 0;
  TDrawTransform T;
  DrawTransformInit(T);
  // The test keeps no pointer of its own, so the record decides how long the object lives.
  DrawTransformAttach(T, new TCounted(&Gone));
  DrawTransformAttach(T, new TCounted(&Gone));  // the first one goes
  EXPECT_EQ(Gone, 1);
  DrawTransformDone(T);
  EXPECT_EQ(Gone, 2);
  EXPECT_EQ(T.Attached, nullptr);
}

}  // namespace drawtransformtest
