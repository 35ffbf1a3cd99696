// Combining marks and the clusters they make with their base characters.
#include <gtest/gtest.h>

#include "text/Clusters.h"
#include "text/Text.h"

namespace clusters_test {

class Clusters : public testing::Test {
 protected:
  void SetUp() override { InitializeText(); }
};

TEST_F(Clusters, ClusterLength) {
  struct TCase {
    std::u16string Text;
    int32_t Pos, Last, Want;
  } Cases[] = {
      {u"e\u0301\u0302x", 1, 4, 3},
      {u"\U0001D400\u20D0a", 1, 4, 3},   // surrogate pair + a mark
      {u"ab\u0301", 2, 2, 1},             // base at Last, a mark beyond it
      {u"ab\u0301", 1, 3, 1},
      {u"\xD800\u0301\u0302b", 1, 4, 3},  // lone high surrogate and its marks
      {u"\xDC00\xD800", 1, 2, 1},         // low then high: no pair
      {u"\xD800", 1, 1, 1},
      {u"a\u0301\u0301", 1, 2, 2},        // marks stop at Last
  };
  for (const TCase& C : Cases) EXPECT_EQ(ClusterLength(C.Text, C.Pos, C.Last), C.Want) << C.Pos << " " << C.Last;
}

TEST_F(Clusters, TheMarkTable) {
  EXPECT_TRUE(IsCombiningMark(0x0300));
  EXPECT_TRUE(IsCombiningMark(0x034E));
  EXPECT_FALSE(IsCombiningMark(0x034F));
  EXPECT_FALSE(IsCombiningMark(0x1AB0));
  EXPECT_FALSE(IsCombiningMark(0x1DC0));
  EXPECT_TRUE(IsCombiningMark(0x20E3));
  EXPECT_FALSE(IsCombiningMark(0x20E4));
  EXPECT_TRUE(IsCombiningMark(0xFE23));
  EXPECT_FALSE(IsCombiningMark(0xD800));
  EXPECT_FALSE(IsCombiningMark(u'a'));
  EXPECT_EQ(CombiningMarkCount(), 575);
}

}  // namespace clusters_test
