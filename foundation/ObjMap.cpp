/*
 * Stores entries in one array that is also the hash table: they fill it from index 1 in the order
 * of adding, and index links chain those of one bucket. Lookups walk a chain; adding appends an
 * entry, then links it in. Index 0 is the header, so 0 can also mean end of chain and not found.
 */
#include "foundation/ObjMap.h"

#include "foundation/ByteStringUtils.h"

namespace {

// Array lengths are a power of two plus one, so Length - 2 is a full bit mask: 33 gives 31, which
// selects buckets 0 to 31.
uint32_t ObjMapBucketOf(uint32_t Hash, size_t Length) { return Hash & static_cast<uint32_t>(Length - 2); }

}  // namespace

int32_t TObjMap::FindIndex(const TByteString& Key, bool IgnoreCase) const {
  if (FItems.empty()) return 0;
  // Entries are filed under the case-folded hash, so an exact lookup must use it too.
  const uint32_t B = ObjMapBucketOf(Key.HashIgnoreCase(), FItems.size());
  for (int32_t I = FItems[B + 1].Head; I != 0; I = FItems[static_cast<size_t>(I)].Next) {
    const TByteString& K = FItems[static_cast<size_t>(I)].Key;
    const bool Match = IgnoreCase ? CompareTextBytes(K.Data(), 0, K.Length(), Key.Data(), 0, Key.Length()) == 0
                                  : K.View() == Key.View();
    if (Match) return I;
  }
  return 0;
}

TRefObject* TObjMap::Find(const TByteString& Key, bool IgnoreCase) const {
  const int32_t I = FindIndex(Key, IgnoreCase);
  return I ? FItems[static_cast<size_t>(I)].Obj : nullptr;
}

TRefObject* TObjMap::Find(std::u16string_view Key, bool IgnoreCase) const {
  if (FItems.empty()) return nullptr;
  // This must equal HashIgnoreCase of the same text, or the wrong chain is searched.
  const uint32_t B = ObjMapBucketOf(HashUnicodeIgnoreCase(Key, 1, INT32_MAX), FItems.size());
  const auto Len = static_cast<int32_t>(Key.size());
  for (int32_t I = FItems[B + 1].Head; I != 0; I = FItems[static_cast<size_t>(I)].Next) {
    const TObjMapItem& It = FItems[static_cast<size_t>(I)];
    const int C = IgnoreCase ? CompareTextBytesWide(It.Key.Data(), 0, It.Key.Length(), Key, 1, Len)
                             : CompareStrBytesWide(It.Key.Data(), 0, It.Key.Length(), Key, 1, Len);
    if (C == 0) return It.Obj;
  }
  return nullptr;
}

TRefObject* TObjMap::SetObject(const TByteString& Key, TRefObject* Obj, bool IgnoreCase) {
  const int32_t I = FindIndex(Key, IgnoreCase);
  if (I == 0) {
    Add(Key, Obj);
    return nullptr;
  }
  TRefObject* Old = FItems[static_cast<size_t>(I)].Obj;
  FItems[static_cast<size_t>(I)].Obj = Obj;
  return Old;
}

void TObjMap::Push(int32_t I) {
  TObjMapItem& It = FItems[static_cast<size_t>(I)];
  const uint32_t B = ObjMapBucketOf(It.Key.HashIgnoreCase(), FItems.size());
  // Linking at the front makes the latest of several equal keys the first one found.
  It.Next = FItems[B + 1].Head;
  FItems[B + 1].Head = I;
}

void TObjMap::Grow() {
  const size_t L = FItems.size();
  TObjMapItemArray N(2 * L - 1);
  const int32_t Count = FItems[0].Head;
  for (int32_t I = 1; I <= Count; ++I) {
    N[static_cast<size_t>(I)].Key = std::move(FItems[static_cast<size_t>(I)].Key);
    N[static_cast<size_t>(I)].Obj = FItems[static_cast<size_t>(I)].Obj;
  }
  N[0].Head = Count;
  FItems.swap(N);
  // Entries keep their indexes, but the wider mask changes their buckets, so all chains are
  // rebuilt, in ascending order to keep the latest first.
  for (int32_t I = 1; I <= Count; ++I) Push(I);
}

void TObjMap::Add(const TByteString& Key, TRefObject* Obj) {
  if (FItems.empty()) FItems.resize(33);
  else if (FItems[0].Head >= static_cast<int32_t>(FItems.size()) - 1) Grow();
  const int32_t I = ++FItems[0].Head;
  FItems[static_cast<size_t>(I)].Key = Key;
  // No reference is added: the map takes over the caller's, and Clear releases it.
  FItems[static_cast<size_t>(I)].Obj = Obj;
  Push(I);
}

void TObjMap::Clear() {
  TObjMapItemArray Old;
  // Detached first, so code run by a release finds an empty map.
  Old.swap(FItems);
  const int32_t Count = Old.empty() ? 0 : Old[0].Head;
  for (int32_t I = 1; I <= Count; ++I)
    if (TRefObject* O = Old[static_cast<size_t>(I)].Obj) RefRelease(O);
}
