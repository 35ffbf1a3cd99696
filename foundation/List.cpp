/*
 * Keeps raw item pointers in one heap array whose slots from Count up to Capacity hold nil.
 * Appending and inserting pass through Grow, which enlarges the array and raises Count; deleting
 * and shrinking refill the slots they free with nil, so Grow can expose slots without clearing
 * them. Storing an item takes no reference on it, and only the two freeing methods release items.
 */
#include "foundation/List.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/Assert.h"

void TList::Dispose() {
  Clear();
  TRefObject::Dispose();
}

void TList::SetCapacity(int32_t N) {
  if (N == FCapacity) return;
  std::unique_ptr<TRefObject*[]> Slots;
  if (N > 0) {
    Slots.reset(new TRefObject*[N]);
    const int32_t Kept = std::min(N, FCapacity);
    if (Kept > 0) std::memcpy(Slots.get(), FItems.get(), sizeof(TRefObject*) * Kept);
    std::fill(Slots.get() + Kept, Slots.get() + N, nullptr);
  }
  FItems = std::move(Slots);
  FCapacity = N;
}

bool TList::Grow(int32_t N) {
  if (N <= 0) return false;
  // Summed in 64 bits, so a large N is refused by the limit instead of overflowing.
  const int64_t NewCount = static_cast<int64_t>(FCount) + N;
  if (NewCount >= MaxCount) return false;
  int32_t Capacity = FCapacity;
  // From an empty array the capacities run 4, 8, 12, 28, 44, 60, 76, 152: small steps first, then
  // doubling. Counts below MaxCount keep the doubling within 32 bits.
  while (Capacity < NewCount) {
    if (Capacity > 64) Capacity *= 2;
    else if (Capacity > 8) Capacity += 16;
    else Capacity += 4;
  }
  SetCapacity(Capacity);
  FCount = static_cast<int32_t>(NewCount);
  return true;
}

void TList::Put(int32_t Index, TRefObject* Item) {
  // The unsigned casts turn a negative index into a huge one, so one comparison checks both ends.
  VYK_ASSERT(static_cast<uint32_t>(Index) < static_cast<uint32_t>(FCount), "");
  FItems[Index] = Item;
}

void TList::PutGrow(int32_t Index, TRefObject* Item) {
  VYK_ASSERT(Index >= 0, "");
  if (Index >= FCount) VYK_ASSERT(Grow(Index + 1 - FCount), "");
  FItems[Index] = Item;
}

int32_t TList::Add(TRefObject* Item) {
  if (!Grow(1)) return -1;
  FItems[FCount - 1] = Item;
  return FCount - 1;
}

bool TList::Insert(int32_t Index, TRefObject* Item) {
  if (Index < 0 || Index > FCount) return false;
  if (!Grow(1)) return false;
  TRefObject** Slots = FItems.get();
  // Grow has already raised FCount, hence the minus one: inserting at 2 in a list of 5 makes
  // FCount 6 and moves 3 items.
  std::memmove(Slots + Index + 1, Slots + Index, sizeof(TRefObject*) * (FCount - 1 - Index));
  Slots[Index] = Item;
  return true;
}

void TList::Delete(int32_t Index) {
  if (static_cast<uint32_t>(Index) >= static_cast<uint32_t>(FCount)) return;
  TRefObject** Slots = FItems.get();
  std::memmove(Slots + Index, Slots + Index + 1, sizeof(TRefObject*) * (FCount - 1 - Index));
  --FCount;
  Slots[FCount] = nullptr;
}

TRefObject* TList::Extract(int32_t Index) {
  TRefObject* Item = Get(Index);
  Delete(Index);
  return Item;
}

int32_t TList::Remove(TRefObject* Item) {
  const int32_t Index = IndexOf(Item);
  if (Index >= 0) Delete(Index);
  return Index;
}

int32_t TList::IndexOf(const TRefObject* Item) const {
  for (int32_t I = 0; I < FCount; ++I)
    if (FItems[I] == Item) return I;
  return -1;
}

void TList::Exchange(int32_t I, int32_t J) {
  VYK_ASSERT(static_cast<uint32_t>(I) < static_cast<uint32_t>(FCount) &&
                 static_cast<uint32_t>(J) < static_cast<uint32_t>(FCount),
             "");
  std::swap(FItems[I], FItems[J]);
}

void TList::SetCount(int32_t N) {
  if (N == FCount || N < 0 || N >= MaxCount) return;
  if (FCapacity < N) SetCapacity(N);
  // Dropped slots are emptied because a later Grow takes them over as they are.
  if (N < FCount) std::fill(FItems.get() + N, FItems.get() + FCount, nullptr);
  FCount = N;
}

void TList::Clear() {
  FItems.reset();
  FCount = 0;
  FCapacity = 0;
}

void TList::FreeItems() {
  // Count and slots are read again each turn: an item's teardown may change the list. Each
  // slot is emptied before its item goes, so a failed teardown leaves no freed item behind.
  for (int32_t I = 0; I < FCount; ++I) {
    if (TRefObject* Item = std::exchange(FItems[I], nullptr)) RefRelease(Item);
  }
  Clear();
}

void TList::FreeItemsDetached() {
  // The list is already empty when the first item is released, so additions go to a new array
  // while Old keeps the former one alive for the loop.
  std::unique_ptr<TRefObject*[]> Old = std::move(FItems);
  const int32_t OldCount = FCount;
  FCount = 0;
  FCapacity = 0;
  for (int32_t I = 0; I < OldCount; ++I) {
    if (TRefObject* Item = Old[I]) RefRelease(Item);
  }
}

TListSorter2::TListSorter2(TList* List, TListCompare CompareItems)
    : FList(ShareRef(List)), FCompareItems(std::move(CompareItems)) {
  VYK_ASSERT(FList, "");
}

void TListSorter2::Dispose() {
  FList = nullptr;
  TRefObject::Dispose();
}

void TListSorter2::Exchange(int32_t I, int32_t J) { FList->Exchange(I, J); }
