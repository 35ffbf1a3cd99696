#include "foundation/HashList.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/PJWHash.h"

void THashItem::Dispose() {
  THashList::FreeKeyItems(this, false);
  TRefObject::Dispose();
}

TKeyItem::TKeyItem(THashItem* Bucket, std::u16string_view Key) : FBucket(Bucket), FKey(Key) {
  VYK_ASSERT(Bucket != nullptr, "");
  FPrev = Bucket->FLast;
  if (FPrev) FPrev->FNext = this;
  else Bucket->FFirst = this;
  Bucket->FLast = this;
}

TKeyItem::~TKeyItem() {
  // Only a descendant whose constructor failed gets here still linked: leave the chain
  // quietly so that no bucket points at freed memory.
  if (!FBucket) return;
  if (FPrev) FPrev->FNext = FNext;
  else if (FBucket->FFirst == this) FBucket->FFirst = FNext;
  if (FNext) FNext->FPrev = FPrev;
  else if (FBucket->FLast == this) FBucket->FLast = FPrev;
  // The owner's own cache only: a descendant never learned of this item.
  if (THashList* Owner = FBucket->FOwner) Owner->THashList::ItemRemoved(this);
}

void TKeyItem::Dispose() {
  if (FBucket) Unlink();
  TList::Dispose();
}

void TKeyItem::Unlink() {
  THashItem* Bucket = FBucket;
  if (FPrev) FPrev->FNext = FNext;
  else {
    VYK_ASSERT(Bucket->FFirst == this, "");
    Bucket->FFirst = FNext;
  }
  if (FNext) FNext->FPrev = FPrev;
  else {
    VYK_ASSERT(Bucket->FLast == this, "");
    Bucket->FLast = FPrev;
  }
  FPrev = FNext = nullptr;
  FBucket = nullptr;
  if (Bucket->FOwner) Bucket->FOwner->ItemRemoved(this);
}

THashList::THashList(int32_t BucketCount) : FBuckets(static_cast<size_t>(std::max(BucketCount, 1)), nullptr) {}

void THashList::Dispose() {
  FLastBucket = nullptr;
  FLastItem = nullptr;
  for (size_t I = FBuckets.size(); I-- > 0;) {
    if (THashItem* Bucket = FBuckets[I]) {
      FBuckets[I] = nullptr;
      RefRelease(Bucket);
    }
  }
  TRefObject::Dispose();
}

uint32_t THashList::HashOf(std::u16string_view Key) { return PJWHashWide(Key); }

THashItem* THashList::GetBucket(uint32_t Hash) {
  THashItem*& Slot = FBuckets[Hash % FBuckets.size()];
  if (!Slot) Slot = new THashItem(this);
  return Slot;
}

TKeyItem* THashList::CreateKeyItem(THashItem* Bucket, std::u16string_view Key) { return new TKeyItem(Bucket, Key); }

void THashList::ItemRemoved(TKeyItem* KeyItem) {
  if (KeyItem != FLastItem) return;
  FLastItem = nullptr;
  FLastBucket = nullptr;
  FLastKey.clear();
}

bool THashList::SameKey(std::u16string_view A, std::u16string_view B) { return A == B; }

TKeyItem* THashList::Lookup(std::u16string_view Key) {
  if (FLastBucket && Key == FLastKey) return FLastItem;
  // The cache is cleared first, so that a failure half-way leaves no stale answer.
  FLastBucket = nullptr;
  FLastItem = nullptr;
  THashItem* Bucket = GetBucket(HashOf(Key));
  TKeyItem* Found = nullptr;
  for (TKeyItem* K = Bucket->First(); K; K = K->Next()) {
    if (SameKey(K->Key(), Key)) {
      Found = K;
      break;
    }
  }
  FLastKey.assign(Key);
  FLastItem = Found;
  FLastBucket = Bucket;
  return Found;
}

bool THashList::Exists(std::u16string_view Key) { return Lookup(Key) != nullptr; }

TKeyItem* THashList::FindOrAdd(std::u16string_view Key) {
  bool Added;
  return FindOrAddEx(Key, Added);
}

TKeyItem* THashList::FindOrAddEx(std::u16string_view Key, bool& Added) {
  TKeyItem* Item = Lookup(Key);
  Added = Item == nullptr;
  if (Added) {
    Item = CreateKeyItem(FLastBucket, Key);
    FLastItem = Item;
  }
  return Item;
}

bool THashList::TryGet(std::u16string_view Key, TKeyItem*& Item) {
  Item = Lookup(Key);
  return Item != nullptr;
}

bool THashList::Remove(std::u16string_view Key) {
  TKeyItem* Item = Lookup(Key);
  if (!Item) return false;
  // Out of the table first: a holder of an extra reference keeps the item, not the key.
  Item->Unlink();
  RefRelease(Item);
  return true;
}

void THashList::FreeKeyItems(THashItem* Bucket, bool FreeValues) {
  while (TKeyItem* K = Bucket->First()) {
    if (FreeValues) K->FreeItems();
    if (K != Bucket->First()) continue;  // a value's teardown took the key out already
    K->Unlink();
    RefRelease(K);
  }
}

void THashList::Clear(bool FreeValues) {
  for (size_t I = FBuckets.size(); I-- > 0;)
    if (FBuckets[I]) FreeKeyItems(FBuckets[I], FreeValues);
}
