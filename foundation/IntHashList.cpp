/*
 * Finds and stores integers by byte-string key, comparing full hashes before bytes. Lookup and
 * storing both hash the key and walk one chain through IndexOf; only SetValue grows the array, and
 * Rehash then relinks the chains from the stored hashes.
 */
#include "foundation/IntHashList.h"

#include "foundation/Assert.h"
#include "foundation/PJWHash.h"

void TIntHashList::Init() {
  std::vector<TIntHashEntry>().swap(Entries);
  BucketCount = 0;
  Used = 0;
  FreeHead = 0;
}

int32_t TIntHashList::IndexOf(const TByteString& Key, int32_t Hash) const {
  if (BucketCount <= 0) return -1;
  // Head counts from one, so an empty bucket gives -1 and ends the loop at once; with 16 buckets,
  // hash 35 starts at bucket 3.
  for (int32_t I = Entries[Hash & (BucketCount - 1)].Head - 1; I >= 0; I = Entries[I].Next) {
    const TIntHashEntry& E = Entries[I];
    if (E.Hash == Hash && E.Key.View() == Key.View()) return I;
  }
  return -1;
}

int32_t TIntHashList::GetValue(const TByteString& Key, int32_t Default) const {
  const int32_t I = IndexOf(Key, static_cast<int32_t>(PJWHash(Key)));
  return I >= 0 ? Entries[I].Value : Default;
}

void TIntHashList::SetValue(const TByteString& Key, int32_t Value) {
  const int32_t Hash = static_cast<int32_t>(PJWHash(Key));
  const int32_t Found = IndexOf(Key, Hash);
  if (Found >= 0) {
    Entries[Found].Value = Value;
    return;
  }
  // Growing comes before any reference into Entries is taken, because it moves the array and
  // changes the mask.
  if (Used >= BucketCount) Rehash(BucketCount > 0 ? BucketCount * 2 : 16);
  const int32_t I = Used++;
  TIntHashEntry& E = Entries[I];
  TIntHashEntry& Bucket = Entries[Hash & (BucketCount - 1)];
  E.Key = Key;
  E.Hash = Hash;
  E.Value = Value;
  E.Next = Bucket.Head - 1;
  Bucket.Head = I + 1;
}

void TIntHashList::Rehash(int32_t N) {
  VYK_ASSERT(N > 0 && (N & (N - 1)) == 0, "");
  for (TIntHashEntry& E : Entries) E.Head = 0;
  Entries.resize(static_cast<size_t>(N), TIntHashEntry{TByteString(), 0, 0, -1, 0});
  BucketCount = N;
  for (int32_t I = 0; I < Used; ++I) {
    TIntHashEntry& Bucket = Entries[Entries[I].Hash & (N - 1)];
    Entries[I].Next = Bucket.Head - 1;
    Bucket.Head = I + 1;
  }
}
