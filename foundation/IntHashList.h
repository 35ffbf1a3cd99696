#pragma once
// TIntHashList: a compact table from byte-string keys to 32-bit integers. One array serves
// as entry store and bucket-head table; its length (0 or a power of two) is the bucket
// count. New entries go to the front of their chain; entries are never removed, the table
// only grows (Clear empties it).
#include <cstdint>
#include <vector>

#include "foundation/ByteString.h"

struct TIntHashEntry {
  TByteString Key;
  int32_t Hash;   // PJWHash of Key
  int32_t Value;
  int32_t Next;   // the next entry of the same chain, -1 at the end
  int32_t Head;   // the first entry of bucket <this index> plus one, 0 when that bucket is empty
};

struct TIntHashList {
  std::vector<TIntHashEntry> Entries;
  int32_t BucketCount = 0;
  int32_t Used = 0;      // entries 0..Used-1 are in use
  int32_t FreeHead = 0;  // always 0: entries are never removed

  // All counts 0 and the array released.
  void Init();
  void Clear() { Init(); }
  // The value stored for Key, or Default.
  int32_t GetValue(const TByteString& Key, int32_t Default) const;
  // Replaces the value of Key, or adds an entry (doubling the table when it is full).
  void SetValue(const TByteString& Key, int32_t Value);

 private:
  // The entry holding Key, -1 when none.
  int32_t IndexOf(const TByteString& Key, int32_t Hash) const;
  // Grows the array to N (a power of two) buckets and rebuilds every chain.
  void Rehash(int32_t N);
};
