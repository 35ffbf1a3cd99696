// The play list: appending, growth of the entry array, and indexes that run past the end of a
// repeating list.
#include <gtest/gtest.h>

#include <iterator>

#include "media/MusicPlayList.h"
#include "support/AssertText.h"

namespace musicplaylist_test {

TEST(MusicPlayList, AddPlacesEntriesOneAfterAnotherAndAddItemKeepsTheLatestEnd) {
  TPlayList L(false);
  L.Add(u"a.mp3", 10000);
  L.Add(u"b.mp3", 5000);
  ASSERT_EQ(L.Count, 2);
  EXPECT_EQ(L.GetItem(1).Start, 10000);
  EXPECT_EQ(L.GetItem(1).FileStart, 0);
  EXPECT_EQ(L.Duration, 15000);
  TMusicItemInfo Early;
  Early.FileName = u"c.mp3";
  Early.Start = 1000;
  Early.Length = 2000;
  L.AddItem(Early);  // ends before the list does: the duration stays
  EXPECT_EQ(L.Duration, 15000);
  EXPECT_EQ(L.GetItem(2).FileName, u"c.mp3");
  L.Clear();
  EXPECT_EQ(L.Count, 0);
  EXPECT_EQ(L.GetItem(7).FileName, u"");  // an empty list gives an empty entry
}

TEST(MusicPlayList, ArrayGrowsToOneThenEightThenDoubles) {
  TPlayList L(false);
  EXPECT_EQ(L.Items.size(), 0u);
  const size_t Expected[] = {1, 8, 8, 8, 8, 8, 8, 8, 16};
  for (size_t I = 0; I < std::size(Expected); ++I) {
    L.Add(u"x", 1);
    EXPECT_EQ(L.Items.size(), Expected[I]) << "after entry " << I + 1;
  }
}

TEST(MusicPlayList, GetItemRepeatsByWholeDurationsAndRefusesNegativeIndexes) {
  TPlayList L(true);
  L.Add(u"a", 10000);
  L.Add(u"b", 10000);
  TMusicItemInfo I5 = L.GetItem(5);
  EXPECT_EQ(I5.FileName, u"b");
  EXPECT_EQ(I5.Start, 50000);
  EXPECT_EQ(L.GetItem(4).Start, 40000);
  EXPECT_EQ(AssertTextOf([&] { L.GetItem(-1); }), u"TPlayList.GetItem: negative index");
}

}  // namespace musicplaylist_test
