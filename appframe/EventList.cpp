/*
 * Keeps handler records in hashed chains guarded by one mutex and calls those of an id on request.
 * Adding puts a record at the head of its chain, so chains run newest to oldest and a dispatch
 * walks its own copy backwards. The list owns each record through one reference; removal unlinks
 * under the lock and releases after it. Dispatch takes its references under the lock and calls the
 * handlers without it.
 */
#include "appframe/EventList.h"

#include <algorithm>

#include "foundation/Ref.h"

TEventList::TEventList(int32_t BucketCount, int32_t FirstId)
    : FBucketCount(std::clamp<int32_t>(BucketCount, 1, MaxBuckets)), FIdCounter(FirstId) {}

void TEventList::Dispose() {
  Clear();
  TCustomEventList::Dispose();
}

int32_t TEventList::AllocEventId() {
  // The atomic count spares the lock when nothing was freed; emptiness is tested again under the
  // lock because another thread may have taken the last id in between.
  if (FFreeCount.load(std::memory_order_acquire) != 0) {
    std::lock_guard<std::mutex> G(FLock);
    if (!FFreeIds.empty()) {
      const int32_t Id = FFreeIds.back();
      FFreeIds.pop_back();
      FFreeCount.store(static_cast<int32_t>(FFreeIds.size()), std::memory_order_release);
      return Id;
    }
  }
  return FIdCounter.fetch_add(1, std::memory_order_acq_rel);
}

void TEventList::FreeEventId(int32_t Id) {
  std::lock_guard<std::mutex> G(FLock);
  FFreeIds.push_back(Id);
  FFreeCount.store(static_cast<int32_t>(FFreeIds.size()), std::memory_order_release);
}

TEventListItem* TEventList::GetBucket(int32_t Id) const {
  // The remainder is unsigned, so negative ids work too: with 10 buckets, id -1 is 4294967295 and
  // lands in bucket 5. An index past the array means an empty chain.
  const uint32_t I = BucketIndex(Id);
  return I < FBuckets.size() ? FBuckets[I] : nullptr;
}

void TEventList::SetBucket(int32_t Id, TEventListItem* Head) {
  const uint32_t I = BucketIndex(Id);
  if (I >= FBuckets.size()) FBuckets.resize(I + 1, nullptr);
  FBuckets[I] = Head;
}

int32_t TEventList::BucketArrayLength() {
  std::lock_guard<std::mutex> G(FLock);
  return static_cast<int32_t>(FBuckets.size());
}

void TEventList::AddHandler(int32_t Id, const TEventMethod& Method) {
  auto* Item = new TEventListItem;
  Item->Id = Id;
  Item->Method = Method;
  std::lock_guard<std::mutex> G(FLock);
  Item->Next = GetBucket(Id);
  SetBucket(Id, Item);
}

int32_t TEventList::RegisterHandler(const TEventMethod& Method) {
  const int32_t Id = AllocEventId();
  AddHandler(Id, Method);
  return Id;
}

void TEventList::RemoveHandler(int32_t Id, const TEventMethod& Method) {
  TEventListItem* Removed = nullptr;
  {
    std::lock_guard<std::mutex> G(FLock);
    TEventListItem* Prev = nullptr;
    for (TEventListItem* P = GetBucket(Id); P; Prev = P, P = P->Next) {
      if (P->Id != Id || !(P->Method == Method)) continue;
      if (Prev) {
        Prev->Next = P->Next;
      } else if (P->Next) {
        SetBucket(Id, P->Next);
      } else if (BucketIndex(Id) + 1 == FBuckets.size()) {
        // An emptied last bucket shortens the array by one slot; an emptied inner one must stay as
        // null so that later buckets keep their index.
        FBuckets.pop_back();
      } else {
        SetBucket(Id, nullptr);
      }
      Removed = P;
      break;
    }
  }
  // A dispatch that still holds the record sees its count drop and skips it.
  if (Removed) RefRelease(Removed);
}

void TEventList::Clear() {
  // Gathered first, released after the lock: a release may destroy a record and with it the Next
  // link the walk needs.
  std::vector<TEventListItem*> All;
  {
    std::lock_guard<std::mutex> G(FLock);
    for (TEventListItem* Head : FBuckets)
      for (TEventListItem* P = Head; P; P = P->Next) All.push_back(P);
    FBuckets.clear();
  }
  for (TEventListItem* P : All) RefRelease(P);
}

void TEventList::DispatchEvent(TCustomEventList* Sender, int32_t Id, TRefObject* Param) {
  // The matching records, newest first, each with a reference of this dispatch.
  std::vector<TRef<TEventListItem>> Found;
  {
    std::lock_guard<std::mutex> G(FLock);
    for (TEventListItem* P = GetBucket(Id); P; P = P->Next)
      if (P->Id == Id) Found.push_back(ShareRef(P));
  }
  for (auto It = Found.rbegin(); It != Found.rend(); ++It) {
    TEventListItem* Item = It->Get();
    // Only this dispatch holds a record that was removed meanwhile.
    if (Item->RefCount() > 1 && Item->Method) Item->Method(Sender, Id, Param);
  }
}
