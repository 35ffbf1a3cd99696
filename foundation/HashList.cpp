#include "foundation/HashList.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/Assert.h"
#include "foundation/PJWHash.h"

void THashItem::Dispose() {
  THashList::FreeKeyItems(this, false);
  TRefObject::Dispose();
}

TKeyItem::TKeyItem(THashItem* Bucket, std::u16string_view Key) : FBucket(Bucket), FKey(Key) {
  VYK_ASSERT(Bucket != nullptr, "");
  // Into the arrays first, so that nothing is linked when that fails.
  Bucket->FItems.push_back(this);
  try {
    Bucket->FHashes.push_back(0);
  } catch (...) {
    Bucket->FItems.pop_back();
    throw;
  }
  ++Bucket->FUnhashed;
  FPrev = Bucket->FLast;
  if (FPrev) FPrev->FNext = this;
  else Bucket->FFirst = this;
  Bucket->FLast = this;
}

TKeyItem::~TKeyItem() {
  // Only a descendant whose constructor failed gets here still linked: leave the chain
  // quietly so that no bucket points at freed memory.
  if (!FBucket) return;
  LeaveBucketArrays();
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

void TKeyItem::SetHash(uint32_t Hash, uint32_t Check) {
  auto& Items = FBucket->FItems;
  for (size_t I = Items.size(); I-- > 0;)
    if (Items[I] == this) {
      FBucket->FHashes[I] = static_cast<uint64_t>(Check) << 32 | Hash;
      if (!FHashKnown) --FBucket->FUnhashed;
      break;
    }
  FHash = Hash;
  FHashKnown = true;
}

void TKeyItem::LeaveBucketArrays() {
  auto& Items = FBucket->FItems;
  for (size_t I = Items.size(); I-- > 0;)
    if (Items[I] == this) {
      Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(I));
      FBucket->FHashes.erase(FBucket->FHashes.begin() + static_cast<std::ptrdiff_t>(I));
      if (!FHashKnown) --FBucket->FUnhashed;
      return;
    }
}

void TKeyItem::Unlink() {
  THashItem* Bucket = FBucket;
  LeaveBucketArrays();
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

THashList::THashList(int32_t BucketCount)
    : FBuckets(static_cast<size_t>(std::max(BucketCount, 1)), nullptr),
      FBucketCount(static_cast<uint32_t>(FBuckets.size())),
      FBucketReciprocal(UINT64_MAX / FBucketCount + 1) {}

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
  // Hash mod the count from the fraction Hash / count held in 64 bits, exact for every
  // 32-bit hash and count (the reciprocal is rounded up; one bucket: it wraps to 0, and so
  // does the index). The index is the high half of Fraction * count.
  const uint64_t Fraction = FBucketReciprocal * Hash;
#if defined(__SIZEOF_INT128__)
  const auto Index = static_cast<size_t>((static_cast<unsigned __int128>(Fraction) * FBucketCount) >> 64);
#else
  // Without a 128-bit type: the two 32-bit halves of Fraction times the count (under 2^32),
  // the low product's carry added before the last shift.
  const uint64_t High = (Fraction >> 32) * FBucketCount + ((Fraction & 0xffffffffu) * FBucketCount >> 32);
  const auto Index = static_cast<size_t>(High >> 32);
#endif
  THashItem*& Slot = FBuckets[Index];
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

namespace {
namespace hashlist_impl {

// The PJW hash of Key (as PJWHashWide) and, in the same pass, a check value over every bit of
// every code unit, which tells most keys of one PJW hash apart.
// The PJW step H = ((X >> 24) & 0xF0) ^ X) & 0x0FFFFFFF with X = (H << 4) + unit is carried
// as G = H << 4 = (X << 4) ^ ((X >> 20) & 0xF00), which takes fewer dependent steps per unit.
inline void HashAndCheck(std::u16string_view Key, uint32_t& Hash, uint32_t& Check) {
  uint32_t G = 0, X = 0, C = static_cast<uint32_t>(Key.size()) * 0x9E3779B1u;
  for (const char16_t U : Key) {
    X = G + static_cast<uint8_t>(U);
    G = (X << 4) ^ ((X >> 20) & 0xF00u);
    C = (C ^ U) * 0x01000193u;
  }
  Hash = ((X >> 24) & 0xF0u) ^ (X & 0x0FFFFFFFu);
  Check = C;
}

template <class TWord>
inline TWord LoadKeyWord(const char* P) {
  TWord W;
  std::memcpy(&W, P, sizeof W);
  return W;
}

// Exact equality of two keys, inline and a word at a time: the last eight bytes first (keys
// of one table tend to share their beginnings), then the rest from the front; the words of
// a key under four code units overlap.
inline bool SameKeyBytes(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  const size_t Bytes = A.size() * sizeof(char16_t);
  const char* P = reinterpret_cast<const char*>(A.data());
  const char* Q = reinterpret_cast<const char*>(B.data());
  if (Bytes >= 8) {
    if (LoadKeyWord<uint64_t>(P + Bytes - 8) != LoadKeyWord<uint64_t>(Q + Bytes - 8)) return false;
    for (size_t I = 0; I + 8 < Bytes; I += 8)
      if (LoadKeyWord<uint64_t>(P + I) != LoadKeyWord<uint64_t>(Q + I)) return false;
    return true;
  }
  if (Bytes >= 4)
    return LoadKeyWord<uint32_t>(P) == LoadKeyWord<uint32_t>(Q) &&
           LoadKeyWord<uint32_t>(P + Bytes - 4) == LoadKeyWord<uint32_t>(Q + Bytes - 4);
  return Bytes == 0 || LoadKeyWord<uint16_t>(P) == LoadKeyWord<uint16_t>(Q);
}

// The first item of Items (N of them) whose word in Hashes is Want and whose
// key is Key, in chain order; nil when none. Two words are compared at a time as four 32-bit
// halves: a word matches where both its halves do.
inline TKeyItem* FindByWord(const uint64_t* Hashes, TKeyItem* const* Items, size_t N, uint64_t Want,
                            std::u16string_view Key) {
  size_t I = 0;
#if defined(__SSE2__)
  const __m128i W = _mm_set1_epi64x(static_cast<long long>(Want));
  for (; I + 4 <= N; I += 4) {
    __m128i A = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Hashes + I)), W);
    __m128i B = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Hashes + I + 2)), W);
    A = _mm_and_si128(A, _mm_shuffle_epi32(A, _MM_SHUFFLE(2, 3, 0, 1)));
    B = _mm_and_si128(B, _mm_shuffle_epi32(B, _MM_SHUFFLE(2, 3, 0, 1)));
    unsigned Mask = static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(A)) |
                                          _mm_movemask_pd(_mm_castsi128_pd(B)) << 2);
    while (Mask) {
      const size_t J = I + static_cast<size_t>(__builtin_ctz(Mask));
      if (SameKeyBytes(Items[J]->Key(), Key)) return Items[J];
      Mask &= Mask - 1;
    }
  }
#endif
  for (; I < N; ++I)
    if (Hashes[I] == Want && SameKeyBytes(Items[I]->Key(), Key)) return Items[I];
  return nullptr;
}

}  // namespace hashlist_impl
}  // namespace

TKeyItem* THashList::Lookup(std::u16string_view Key) {
  // The last key is FLastKey, or the found item's own key when it was found exactly.
  if (FLastBucket &&
      hashlist_impl::SameKeyBytes(Key, FLastIsItemKey ? std::u16string_view(FLastItem->Key()) : FLastKey))
    return FLastItem;
  // The cache is cleared first, so that a failure half-way leaves no stale answer.
  FLastBucket = nullptr;
  FLastItem = nullptr;
  FLastIsItemKey = false;
  // A list of this very class hashes with PJWHashWide and compares keys exactly, so the
  // check value may tell keys apart; a descendant's own hash and comparison are called.
  if (FExactClass < 0) FExactClass = typeid(*this) == typeid(THashList) ? 1 : 0;
  const bool Exact = FExactClass == 1;
  uint32_t Hash, Check = 0;
  if (Exact) hashlist_impl::HashAndCheck(Key, Hash, Check);
  else Hash = HashOf(Key);
  THashItem* Bucket = Exact ? THashList::GetBucket(Hash) : GetBucket(Hash);
  FLastHash = Hash;
  FLastCheck = Check;
  TKeyItem* Found = nullptr;
  if (Bucket->FUnhashed == 0 && Exact) {
    Found = hashlist_impl::FindByWord(Bucket->FHashes.data(), Bucket->FItems.data(), Bucket->FItems.size(),
                                      static_cast<uint64_t>(Check) << 32 | Hash, Key);
  } else if (Bucket->FUnhashed == 0) {
    // Keys that are the same have the same hash: only items of this hash are compared, in
    // chain order.
    for (size_t I = 0; I < Bucket->FItems.size(); ++I) {
      if (static_cast<uint32_t>(Bucket->FHashes[I]) != Hash) continue;
      TKeyItem* K = Bucket->FItems[I];
      if (SameKey(K->Key(), Key)) {
        Found = K;
        break;
      }
    }
  } else {
    for (TKeyItem* K = Bucket->First(); K; K = K->Next()) {
      if (K->FHashKnown && K->FHash != Hash) continue;
      if (SameKey(K->Key(), Key)) {
        Found = K;
        break;
      }
    }
  }
  FLastIsItemKey = Found && Exact;
  if (FLastIsItemKey) FLastKey.clear();
  else FLastKey.assign(Key);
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
    if (Item && Item->FBucket == FLastBucket) Item->SetHash(FLastHash, FLastCheck);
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
  // Every item goes: the arrays are dropped at once (not item by item from the front), and
  // lookups meanwhile walk the chain.
  Bucket->FItems.clear();
  Bucket->FHashes.clear();
  Bucket->FUnhashed = 1;
  struct TRearm {
    THashItem* B;
    ~TRearm() {
      if (!B->FFirst) B->FUnhashed = 0;
    }
  } Rearm{Bucket};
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
