/*
 * Stores strings in a vector whose room is enlarged by doubling before items are added.
 */
#include "foundation/ByteStringList.h"

void TByteStringList::Reserve(int32_t N) {
  if (static_cast<size_t>(N) <= FItems.capacity()) return;
  size_t Capacity = FItems.capacity() == 0 ? 16 : FItems.capacity();
  while (Capacity < static_cast<size_t>(N)) Capacity *= 2;
  FItems.reserve(Capacity);
}

int32_t TByteStringList::Add(const TByteString& S) {
  Reserve(Count() + 1);
  FItems.push_back(S);
  return Count() - 1;
}

void TByteStringList::SetCount(int32_t N) {
  // A negative count empties the list; cast to size_t it would be huge.
  if (N < 0) N = 0;
  Reserve(N);
  FItems.resize(static_cast<size_t>(N));
}
