/*
 * Intersects and extends ranges through their inclusive last indexes.
 */
#include "foundation/Range.h"

#include <algorithm>

void RangeIntersect(TRange& R, const TRange& Other) {
  // Taken before Start changes, since RangeLast depends on it. Ranges 0..2 and 5..6 give Count -2.
  const int32_t Last = std::min(RangeLast(R), RangeLast(Other));
  R.Start = std::max(R.Start, Other.Start);
  R.Count = Last - R.Start + 1;
}

void RangeInclude(TRange& R, int32_t Index) {
  if (R.Count <= 0) {
    R = {Index, 1};
    return;
  }
  const int32_t Last = std::max(RangeLast(R), Index);
  R.Start = std::min(R.Start, Index);
  R.Count = Last - R.Start + 1;
}
