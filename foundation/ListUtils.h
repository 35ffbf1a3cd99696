#pragma once
// A plain record list of object references that grows by doubling from a minimum capacity.
#include <cstdint>
#include <vector>

class TRefObject;

using TDynObjectArray = std::vector<TRefObject*>;

// Items' length is the capacity; entries 0..Count-1 are in use.
struct TRecordList {
  TDynObjectArray Items;
  int32_t Count = 0;
};

// Adds N (at least 1, else an assertion failure) entries and returns the index of the first.
// A capacity below MinCapacity becomes MinCapacity, then doubles until the entries fit.
int32_t GrowList(TRecordList& List, int32_t N, int32_t MinCapacity);
