#pragma once
// The play lists of the show's music: timed entries (a file name or a composite description
// each) on one timeline, which the music player plays one after another and, when the list
// repeats, again and again.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/RefObject.h"

// One entry of a play list (times in ms).
struct TMusicItemInfo {
  std::u16string FileName;  // a file name or a composite description
  double Start = 0;         // where the entry starts on the list's timeline
  double FileStart = 0;     // where playing starts inside the sound
  double Length = 0;
};

// The entries of a play list, Count of them in use (the array keeps spare room).
using TMusicItemList = std::vector<TMusicItemInfo>;

// A list of entries with its duration and repeat flag.
class TPlayList : public TRefObject {
 public:
  explicit TPlayList(bool Repeat) : Repeat(Repeat ? 1 : 0) {}
  // Appends an entry at the current Duration, playing from the sound's start.
  void Add(const std::u16string& FileName, double Length);
  // Appends a copy; Duration grows to the entry's end when that is later.
  void AddItem(const TMusicItemInfo& Info);
  // Entry Index mod Count, its Start moved on by (Index div Count) whole durations, so index
  // by index the list plays again and again; an empty entry for an empty list. Index must
  // not be negative (assertion).
  TMusicItemInfo GetItem(int32_t Index) const;
  void Clear() { Count = 0; }

  TMusicItemList Items;
  int32_t Count = 0;
  double Duration = 0;  // the latest end of the entries
  uint8_t Repeat = 0;

 private:
  void Grow();
};
