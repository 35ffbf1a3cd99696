/*
 * Keeps byte strings in a growing array, where a string's position is its id, and finds them
 * through a hash index that IndexOf brings up to date on demand. FHash holds two halves of
 * Capacity entries each: first the next link of every id, then the bucket heads. Links are stored
 * as Id + 1, so 0 ends a chain. FHashedCount tells how many leading strings the index covers;
 * growth, or an Insert or Delete below that count, drops the index.
 */
#include "foundation/IDList.h"

#include <new>
#include <utility>

#include "foundation/Assert.h"
#include "foundation/BlockPool.h"

namespace {

const TByteString EmptyByteString;

bool SameBytes(const TByteString& A, const TByteString& B) noexcept { return A.View() == B.View(); }

// An array of Capacity empty strings, from the pool while it is small.
TByteString* NewIDListStrings(int32_t Capacity) {
  const size_t Bytes = sizeof(TByteString) * static_cast<size_t>(Capacity);
  void* P = PoolOrHeapAllocate(Bytes);
  auto* Strings = static_cast<TByteString*>(P);
  for (int32_t I = 0; I < Capacity; ++I) new (Strings + I) TByteString();
  return Strings;
}

// Releases the strings of an array of NewIDListStrings and gives it back (nil is ignored).
void FreeIDListStrings(TByteString* Strings, int32_t Capacity) noexcept {
  if (!Strings) return;
  for (int32_t I = 0; I < Capacity; ++I) Strings[I].~TByteString();
  // Capacity must be the one the array was made with, as it sets both the strings destroyed and
  // the size given back.
  const size_t Bytes = sizeof(TByteString) * static_cast<size_t>(Capacity);
  PoolOrHeapFree(Strings, Bytes);
}

}  // namespace

TIDList::TIDList(const TIDList& Other)
    : FCount(Other.FCount), FHash(Other.FHash), FHashedCount(Other.FHashedCount) {
  if (Other.FCapacity == 0) return;
  FStrings = NewIDListStrings(Other.FCapacity);
  // The capacity is copied along with the count because the bucket positions in the copied FHash
  // depend on it.
  FCapacity = Other.FCapacity;
  for (int32_t I = 0; I < FCount; ++I) FStrings[I] = Other.FStrings[I];
}

TIDList::TIDList(TIDList&& Other) noexcept { Swap(Other); }

// Other is already a copy or a moved value, so a failed allocation leaves this list unchanged, and
// the old strings go with Other.
TIDList& TIDList::operator=(TIDList Other) noexcept {
  Swap(Other);
  return *this;
}

TIDList::~TIDList() { FreeIDListStrings(FStrings, FCapacity); }

void TIDList::Swap(TIDList& Other) noexcept {
  std::swap(FCount, Other.FCount);
  std::swap(FCapacity, Other.FCapacity);
  std::swap(FStrings, Other.FStrings);
  FHash.swap(Other.FHash);
  std::swap(FHashedCount, Other.FHashedCount);
}

const TByteString& TIDList::Get(int32_t Index) const noexcept {
  return Index >= 0 && Index < FCount ? FStrings[Index] : EmptyByteString;
}

int32_t TIDList::NewSlot() {
  if (FCount == Capacity()) {
    VYK_ASSERT(FCount <= INT32_MAX / 4, "TIDList: too many strings");
    // Capacities run 8, 16, 32 and so on; Link and IndexOf need a power of two for their Cap - 1
    // mask.
    const int32_t Capacity = FCount == 0 ? 8 : FCount * 2;
    TByteString* Strings = NewIDListStrings(Capacity);
    for (int32_t I = 0; I < FCount; ++I) Strings[I] = std::move(FStrings[I]);
    FreeIDListStrings(std::exchange(FStrings, Strings), std::exchange(FCapacity, Capacity));
    DropIndex();
  }
  return FCount++;
}

int32_t TIDList::Add(const TByteString& S) {
  const int32_t Id = NewSlot();
  FStrings[Id] = S;
  return Id;
}

bool TIDList::Insert(int32_t Index, const TByteString& S) {
  if (Index == FCount) {
    Add(S);
    return true;
  }
  if (Index < 0 || Index > FCount) return false;
  // Ids from Index on shift by one. An insertion at or after FHashedCount moves no indexed string,
  // so the index may stay.
  if (Index < FHashedCount) DropIndex();
  const int32_t Last = NewSlot();
  for (int32_t I = Last; I > Index; --I) FStrings[I] = std::move(FStrings[I - 1]);
  FStrings[Index] = S;
  return true;
}

void TIDList::Delete(int32_t Index) {
  // As unsigned, a negative Index becomes huge, so one comparison rejects both ends.
  if (static_cast<uint32_t>(Index) >= static_cast<uint32_t>(FCount)) return;
  if (Index < FHashedCount) DropIndex();
  for (int32_t I = Index; I < FCount - 1; ++I) FStrings[I] = std::move(FStrings[I + 1]);
  FStrings[--FCount] = TByteString();
}

void TIDList::Clear() noexcept {
  FCount = 0;
  FreeIDListStrings(std::exchange(FStrings, nullptr), std::exchange(FCapacity, 0));
  FHash.clear();
  FHashedCount = 0;
}

void TIDList::DropIndex() noexcept {
  FHash.clear();
  FHashedCount = 0;
}

void TIDList::Link(int32_t Id) {
  const int32_t Cap = Capacity();
  // With Cap 8, a hash ending in binary 101 picks head 8 + 5 = 13. Linking id 2 there, then id 6,
  // leaves FHash[13] = 7, FHash[6] = 3 and FHash[2] = 0.
  const int32_t Bucket = Cap + static_cast<int32_t>(FStrings[Id].HashIgnoreCase() & static_cast<uint32_t>(Cap - 1));
  FHash[Id] = FHash[Bucket];
  FHash[Bucket] = Id + 1;
}

void TIDList::UpdateIndex() {
  if (static_cast<int32_t>(FHash.size()) < 2 * Capacity()) {
    FHash.assign(static_cast<size_t>(2) * Capacity(), 0);
    FHashedCount = 0;
  }
  for (; FHashedCount < FCount; ++FHashedCount) {
    // Empty strings count as covered but get no link, since IndexOf answers -1 for them at once.
    if (!FStrings[FHashedCount].IsEmpty()) Link(FHashedCount);
  }
}

int32_t TIDList::IndexOf(const TByteString& S, bool IgnoreCase, bool AddIfMissing) {
  if (S.IsEmpty()) return -1;
  // Returning here also keeps a list of capacity 0 away from the mask and the heads below.
  if (FCount == 0) return AddIfMissing ? Add(S) : -1;
  UpdateIndex();
  const int32_t Cap = Capacity();
  // Strings with equal bytes also share their case-insensitive hash, so one index serves both
  // kinds of search.
  int32_t Next = FHash[Cap + static_cast<int32_t>(S.HashIgnoreCase() & static_cast<uint32_t>(Cap - 1))];
  // A chain runs from the most recently linked string to the oldest, so the whole chain is
  // walked and the last match met is the first identifier.
  int32_t Found = -1;
  while (Next != 0) {
    const int32_t Id = Next - 1;
    VYK_ASSERT(Id < FCount, "TIDList: hash link out of range");
    const TByteString& Candidate = FStrings[Id];
    if (IgnoreCase ? S.CompareTextWith(Candidate) == 0 : SameBytes(S, Candidate)) Found = Id;
    Next = FHash[Id];
  }
  if (Found >= 0 || !AddIfMissing) return Found;
  const int32_t Id = Add(S);
  // When Add had to grow the array, the index is gone and the next search rebuilds it; otherwise
  // the new string is linked right away.
  if (!FHash.empty() && Id == FHashedCount) {
    Link(Id);
    ++FHashedCount;
  }
  return Id;
}
