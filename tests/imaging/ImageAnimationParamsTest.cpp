/*
 * Checks the helpers for sprite sheet animations: reading frame durations from text, comparing two
 * parameter sets, and finding the rectangle of one cell. The tests share no state, and two of them
 * run through tables of cases.
 */
#include "imaging/ImageAnimationParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(ImageAnimationParams, ParseFrameDurations) {
  // The last duration repeats until Count is reached and surplus ones are dropped: "40,80" with
  // Count 4 gives 40, 80, 80, 80. An entry that is no number becomes 0, while an empty text gives
  // 100 for each frame.
  struct {
    std::string Text;
    int32_t Count;
    std::vector<int32_t> Durations;
  } const Cases[] = {
      {"40,80", 4, {40, 80, 80, 80}}, {"", 3, {100, 100, 100}}, {"x", 2, {0, 0}},
      {"10,20,30", 2, {10, 20}},      {"10,,30", 3, {10, 0, 30}}, {" 7", 2, {7, 7}},
      {"5", 0, {}},                  {"5", -2, {}},
  };
  for (const auto& C : Cases) {
    TImageAnimationParams P;
    P.Count = C.Count;
    // Longer than any Count in the table, so leftovers of an old list would show.
    P.Durations = {1, 2, 3, 4, 5, 6};
    ParseFrameDurations(TByteString::FromString(C.Text), P);
    EXPECT_EQ(P.Durations, C.Durations) << C.Text << " " << C.Count;
  }
}

TEST(ImageAnimationParams, Equality) {
  TImageAnimationParams A;
  EXPECT_FALSE(A.Enabled);
  EXPECT_EQ(A.Columns, 1);
  EXPECT_EQ(A.Rows, 1);
  EXPECT_EQ(A.Count, 1);
  A.Durations = {40, 80, 80};
  A.Offset = 0.5;
  TImageAnimationParams B = A;
  EXPECT_TRUE(AnimationParamsEqual(A, B));
  B.Durations.back() = 81;
  EXPECT_FALSE(AnimationParamsEqual(A, B));
  B = A;
  B.Durations.pop_back();
  EXPECT_FALSE(AnimationParamsEqual(A, B));
  B = A;
  B.RepCount = 2;
  EXPECT_FALSE(AnimationParamsEqual(A, B));
  // NaN never equals itself, so sets holding it differ even when all else matches; RepCount is put
  // back to leave that the only cause.
  A.Offset = B.Offset = std::nan("");
  B.RepCount = A.RepCount;
  EXPECT_FALSE(AnimationParamsEqual(A, B));
}

TEST(ImageAnimationParams, SpriteCellRect) {
  struct {
    int32_t W, H, Columns, Rows, Col, Row;
    TFloatRect R;
  } const Cases[] = {
      {100, 50, 4, 2, 1, 1, {25, 25, 50, 50}},
      {100, 30, 3, 1, 2, 0, {static_cast<float>(2 * (100.0 / 3)), 0, 100, 30}},
      {10, 10, 1, 1, 0, 0, {0, 0, 10, 10}},
  };
  for (const auto& C : Cases) {
    const TFloatRect R = SpriteCellRect(C.W, C.H, C.Columns, C.Rows, C.Col, C.Row);
    // Compared exactly, so the expected 2 * (100.0 / 3) is worked out in double and narrowed to
    // float last.
    EXPECT_EQ(R.Left, C.R.Left);
    EXPECT_EQ(R.Top, C.R.Top);
    EXPECT_EQ(R.Right, C.R.Right);
    EXPECT_EQ(R.Bottom, C.R.Bottom);
  }
}
