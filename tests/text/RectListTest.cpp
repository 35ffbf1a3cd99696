/*
 * Exercises rectangle lists through adding, copying into a wrapper, clearing and point lookup,
 * then moves a single rectangle and turns it into a path. Each test builds its own values, so none
 * depends on another.
 */
#include <gtest/gtest.h>

#include "text/RectList.h"

namespace rectlist_test {

TEST(RectList, AddsOnlyRectanglesWithArea) {
  TRectList List;
  const struct {
    TRect R;
    // The cases share one list, so their order matters: an accepted rectangle gets the next index,
    // while one with zero width, zero height or right below left gives -1 and uses up no index.
    int32_t Index;
  } Cases[] = {
      {{0, 0, 10, 5}, 0},   {{3, 3, 3, 9}, -1},  {{3, 9, 8, 9}, -1}, {{5, 5, 4, 9}, -1},
      {{0, 10, 10, 20}, 1}, {{-5, -5, 0, 0}, 2}, {{1, 1, 2, 2}, 3},  {{20, 0, 30, 5}, 4},
  };
  for (const auto& C : Cases) EXPECT_EQ(RectListAdd(List, C.R), C.Index);
  // Count gives the entries in use; the size of Items is capacity and may be larger.
  EXPECT_EQ(List.Count, 5);
  EXPECT_EQ(List.Items.size(), 8u);  // grown to 4, then doubled
  EXPECT_EQ(List.Items[4].Left, 20);

  // Must be built before the clear, while the five rectangles are still there to copy.
  TRectListWrapper Wrapper(List);
  RectListClear(List);
  EXPECT_EQ(List.Count, 0);
  EXPECT_FALSE(RectListContains(List, 0, 0));
  EXPECT_EQ(Wrapper.List.Count, 5);  // the wrapper keeps its own copy
  EXPECT_TRUE(RectListContains(Wrapper.List, 0, 0));
}

TEST(RectList, ContainsExcludesRightAndBottomEdges) {
  TRectList List;
  RectListAdd(List, {0, 0, 10, 5});
  RectListAdd(List, {2, 10, 4, 12});
  // Point (3, 7) lies in the gap between the rectangles, so a test against their joint bounds
  // would wrongly accept it.
  const struct {
    int32_t X, Y;
    bool Inside;
  } Cases[] = {
      {0, 0, true}, {9, 4, true},  {10, 0, false}, {0, 5, false},  {-1, 0, false},
      {3, 7, false}, {2, 10, true}, {3, 11, true},  {4, 11, false}, {3, 12, false},
  };
  for (const auto& C : Cases) EXPECT_EQ(RectListContains(List, C.X, C.Y), C.Inside) << C.X << "," << C.Y;
}

TEST(RectList, OffsetsAndTracesRectangles) {
  TRect R{1, 2, 5, 7};
  RectOffset(R, -3, 4);
  EXPECT_EQ(R.Left, -2);
  EXPECT_EQ(R.Top, 6);
  EXPECT_EQ(R.Right, 2);
  EXPECT_EQ(R.Bottom, 11);

  TPath Path;
  PathAddPoint(Path, 99, 99, PathKindBreak);  // replaced, not appended to
  PathFromRect(Path, R);
  ASSERT_EQ(Path.Count, 4);
  // Corners run from left-top through right-top and right-bottom to left-bottom, without repeating
  // the first point.
  const TPathItem Expected[] = {{-2, 6, PathKindMove}, {2, 6, PathKindLine}, {2, 11, PathKindLine}, {-2, 11, PathKindLine}};
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(Path.Items[I].X, Expected[I].X);
    EXPECT_EQ(Path.Items[I].Y, Expected[I].Y);
    EXPECT_EQ(Path.Items[I].Kind, Expected[I].Kind);
  }
}

}  // namespace rectlist_test
