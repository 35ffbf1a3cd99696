#include <gtest/gtest.h>

#include "text/TxtBmpList.h"

namespace txtbmplist_test {

TEST(TxtBmpList, AddsFindsAndReleasesItems) {
  TTxtBmpList List;
  EXPECT_EQ(TxtBmpListItem(List, 0), nullptr);
  std::vector<TRef<TTxtBmpItem>> Made;
  for (int32_t I = 0; I < 17; ++I) {
    Made.push_back(MakeRef<TTxtBmpItem>());
    Made.back()->Glyph = I;
    EXPECT_EQ(TxtBmpListAdd(List, Made.back().Get()), I);
    EXPECT_EQ(List.Items.size(), I < 16 ? 16u : 32u);  // 16 at first, then doubled
  }
  EXPECT_EQ(TxtBmpListCount(List), 17);
  for (int32_t I : {0, 9, 16}) EXPECT_EQ(TxtBmpListItem(List, I)->Glyph, I);
  for (int32_t I : {-1, 17, 31}) EXPECT_EQ(TxtBmpListItem(List, I), nullptr);

  // The list holds references of its own: clearing releases them, not the callers'.
  EXPECT_EQ(Made[3]->RefCount(), 2);
  TxtBmpListClear(List);
  EXPECT_EQ(TxtBmpListCount(List), 0);
  EXPECT_EQ(TxtBmpListItem(List, 0), nullptr);
  EXPECT_EQ(Made[3]->RefCount(), 1);
}

}  // namespace txtbmplist_test
