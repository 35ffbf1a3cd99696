#pragma once
// Index ranges (Start, Count) used by text layout; a Count <= 0 is empty.
#include <cstdint>

struct TRange {
  int32_t Start;
  int32_t Count;
};

inline TRange MakeRange(int32_t Start, int32_t Count) { return {Start, Count}; }
inline TRange MakeRangeFromTo(int32_t First, int32_t Last) { return {First, Last - First + 1}; }
inline int32_t RangeLast(const TRange& R) { return R.Start + R.Count - 1; }
// R becomes the overlap of R and Other; its Count may come out 0 or negative.
void RangeIntersect(TRange& R, const TRange& Other);
// An empty R becomes Index..Index; otherwise R grows to cover Index.
void RangeInclude(TRange& R, int32_t Index);
