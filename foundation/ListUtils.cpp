/*
 * Reserves entries at the end of a record list, enlarging its vector geometrically and filling new
 * slots with null.
 */
#include "foundation/ListUtils.h"

#include <algorithm>

#include "foundation/Assert.h"

int32_t GrowList(TRecordList& List, int32_t N, int32_t MinCapacity) {
  VYK_ASSERT(N >= 1, "");
  VYK_ASSERT(static_cast<int64_t>(List.Count) + N <= INT32_MAX, "");
  List.Count += N;
  int64_t Capacity = static_cast<int64_t>(List.Items.size());
  if (Capacity < List.Count) {
    // A minimum below 1 would double an empty list forever.
    const int64_t Min = std::max(MinCapacity, 1);
    // An empty list with N 10 and minimum 4 goes through 4 and 8 to 16.
    do {
      Capacity = Capacity < Min ? Min : Capacity * 2;
    } while (Capacity < List.Count);
    List.Items.resize(static_cast<size_t>(Capacity), nullptr);
  }
  return List.Count - N;
}
