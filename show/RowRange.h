#pragma once
// TRowRange: a range [First, End) of animated-field rows or modifier slots held in two bytes.
// The empty range is First 255, End 0, so the union of ranges is a min of the firsts and a
// max of the ends.
#include <algorithm>
#include <cstdint>

struct TRowRange {
  uint8_t First = 255;
  uint8_t End = 0;

  bool IsEmpty() const { return First >= End; }
  bool Contains(int32_t Index) const { return First <= Index && Index < End; }
  // Widens the range to cover Other (an empty Other changes nothing).
  void Unite(TRowRange Other) {
    First = std::min(First, Other.First);
    End = std::max(End, Other.End);
  }
};
