#pragma once
// THashList: text keys, each with a TList of values, in a fixed number of buckets, with a
// cache of the last lookup (misses included). THashItem is one bucket, TKeyItem one key.
// Keys compare exactly (case-sensitive) unless a descendant says otherwise; values are never
// owned by the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/List.h"
#include "foundation/RefObject.h"

class THashList;
class TKeyItem;

// One bucket: the chain of key items whose hash falls on it.
class THashItem : public TRefObject {
 public:
  explicit THashItem(THashList* Owner) : FOwner(Owner) {}
  // Frees the bucket's key items (not their values).
  void Dispose() override;

  THashList* Owner() const { return FOwner; }
  TKeyItem* First() const { return FFirst; }
  TKeyItem* Last() const { return FLast; }

 private:
  friend class TKeyItem;
  friend class THashList;
  THashList* FOwner;
  TKeyItem* FFirst = nullptr;
  TKeyItem* FLast = nullptr;
  // The chain's items in chain order, and beside them (same index) each item's hash and
  // check value as one word, Check << 32 | Hash (0 while unknown), so that a lookup scans a
  // bucket's words in one run of memory, several at a time; FUnhashed items have none yet.
  std::vector<uint64_t> FHashes;
  std::vector<TKeyItem*> FItems;
  int32_t FUnhashed = 0;
};

// One key; its list slots are the values stored under it. Created, it joins the end of its
// bucket's chain; torn down (or removed from the table), it leaves it.
class TKeyItem : public TList {
 public:
  // Bucket must not be nil (assertion failure).
  TKeyItem(THashItem* Bucket, std::u16string_view Key);
  void Dispose() override;

  const std::u16string& Key() const { return FKey; }
  // Nil once the item has left its table.
  THashItem* Bucket() const { return FBucket; }
  TKeyItem* Prev() const { return FPrev; }
  TKeyItem* Next() const { return FNext; }

 protected:
  ~TKeyItem() override;

 private:
  friend class THashItem;
  friend class THashList;
  // Leaves the bucket's chain (a chain end that disagrees with the bucket is an assertion
  // failure) and tells the owner, which forgets it when it is the cached lookup.
  void Unlink();
  // Records the owner's hash of the key (and the lookup's check value), beside the item in
  // its bucket.
  void SetHash(uint32_t Hash, uint32_t Check);
  // Takes the item out of its bucket's array of items and hashes.
  void LeaveBucketArrays();

  THashItem* FBucket;
  TKeyItem* FPrev = nullptr;
  TKeyItem* FNext = nullptr;
  // The owner's HashOf of the key, once the owner made the item (FHashKnown): a lookup
  // compares the keys of the items with the same hash only.
  uint32_t FHash = 0;
  bool FHashKnown = false;
  std::u16string FKey;
};

class THashList : public TRefObject {
 public:
  // max(BucketCount, 1) buckets, each made on first use.
  explicit THashList(int32_t BucketCount);
  // Frees the buckets, last slot first, and with them the key items (not their values).
  void Dispose() override;

  int32_t BucketCount() const { return static_cast<int32_t>(FBuckets.size()); }

  // The PJW hash over the low byte of each code unit.
  virtual uint32_t HashOf(std::u16string_view Key);
  // The bucket at Hash mod the bucket count, made when the slot is empty.
  virtual THashItem* GetBucket(uint32_t Hash);
  // A new key item for Bucket; descendants return their own key-item class.
  virtual TKeyItem* CreateKeyItem(THashItem* Bucket, std::u16string_view Key);
  // Called when KeyItem leaves the table; forgets the cached lookup when it is that item.
  virtual void ItemRemoved(TKeyItem* KeyItem);
  // Exact, case-sensitive equality.
  virtual bool SameKey(std::u16string_view A, std::u16string_view B);
  virtual bool Exists(std::u16string_view Key);
  // The key item for Key, made when there is none.
  virtual TKeyItem* FindOrAdd(std::u16string_view Key);
  virtual TKeyItem* FindOrAddEx(std::u16string_view Key, bool& Added);
  // Item := the key item or nil; true when found.
  virtual bool TryGet(std::u16string_view Key, TKeyItem*& Item);
  // Takes Key's item out of the table and releases it (not its values); false when absent.
  bool Remove(std::u16string_view Key);
  // Frees every key item (buckets last slot first, chains from their first item); with
  // FreeValues each item's values are released first. The buckets stay.
  void Clear(bool FreeValues);

 private:
  // The key item of Key or nil, through the last-lookup cache.
  TKeyItem* Lookup(std::u16string_view Key);
  // Frees every key item of Bucket, releasing their values first when FreeValues.
  static void FreeKeyItems(THashItem* Bucket, bool FreeValues);
  friend class THashItem;
  friend class TKeyItem;

  std::vector<THashItem*> FBuckets;
  // Hash mod the bucket count without a division: the count and its 64-bit reciprocal.
  uint32_t FBucketCount;
  uint64_t FBucketReciprocal;
  std::u16string FLastKey;
  THashItem* FLastBucket = nullptr;  // nil when nothing is cached
  uint32_t FLastHash = 0;            // the hash of the last key looked up
  uint32_t FLastCheck = 0;           // and its check value (0 but in a list of this class)
  int8_t FExactClass = -1;           // 1: this object is a THashList itself; -1: not known yet
  bool FLastIsItemKey = false;       // the cached key is FLastItem's own, not FLastKey
  TKeyItem* FLastItem = nullptr;     // nil with FLastBucket set: a cached miss
};
