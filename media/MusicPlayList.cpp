/*
 * Keeps a play list's entries in an array whose size is the room and whose used part is Count, so
 * GetItem wraps on Count and not on the array's size.
 */
#include "media/MusicPlayList.h"

#include "foundation/Assert.h"

void TPlayList::Grow() {
  // Room for the next entry: 1, then 8, then twice as much.
  if (static_cast<size_t>(Count) < Items.size()) return;
  size_t N = Items.empty() ? 1 : Items.size() < 8 ? 8 : Items.size() * 2;
  Items.resize(N);
}

void TPlayList::Add(const std::u16string& FileName, double Length) {
  TMusicItemInfo Info;
  Info.FileName = FileName;
  Info.Start = Duration;
  Info.FileStart = 0;
  Info.Length = Length;
  AddItem(Info);
}

void TPlayList::AddItem(const TMusicItemInfo& Info) {
  Grow();
  Items[static_cast<size_t>(Count)] = Info;
  ++Count;
  if (Info.Start + Info.Length > Duration) Duration = Info.Start + Info.Length;
}

TMusicItemInfo TPlayList::GetItem(int32_t Index) const {
  VYK_ASSERT(Index >= 0, "TPlayList.GetItem: negative index");
  if (Count <= 0) return TMusicItemInfo();
  TMusicItemInfo Info = Items[static_cast<size_t>(Index % Count)];
  // With three entries and a Duration of 9000, index 7 is entry 1 in the third pass, its Start
  // moved on by 18000.
  Info.Start += static_cast<double>(Index / Count) * Duration;
  return Info;
}
