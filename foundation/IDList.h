#pragma once
// TIDList: byte strings whose position in the list is their identifier, with a hash index
// over them that is built on the first lookup and brought up to date lazily. One table
// serves case-sensitive and case-insensitive lookups, since it hashes the case-folded text.
// A plain value type; the JSON lists keep their member names in one.
#include <cstdint>
#include <vector>

#include "foundation/ByteString.h"

class TIDList {
 public:
  TIDList() noexcept = default;
  TIDList(const TIDList& Other);
  TIDList(TIDList&& Other) noexcept;
  TIDList& operator=(TIDList Other) noexcept;
  ~TIDList();
  void Swap(TIDList& Other) noexcept;

  // Number of strings; 0 for a list that was never filled.
  int32_t Count() const noexcept { return FCount; }
  // The string with identifier Index; empty when there is none.
  const TByteString& Get(int32_t Index) const noexcept;

  // Appends S and returns its identifier. The array starts with room for 8 strings and
  // doubles when full; growing drops the hash index.
  int32_t Add(const TByteString& S);
  // Index below Count: the strings from Index on move up by one and S takes Index.
  // Index equal to Count: appends. Any other Index: false, nothing changes.
  bool Insert(int32_t Index, const TByteString& S);
  // Removes the string at Index (the later ones move down); nothing for an Index outside.
  void Delete(int32_t Index);
  // The first identifier whose string equals S (byte for byte, or ignoring letter case);
  // -1 for an empty S or when none matches, unless AddIfMissing appends S.
  int32_t IndexOf(const TByteString& S, bool IgnoreCase, bool AddIfMissing);
  // Empties the strings and the hash index.
  void Clear() noexcept;

  // For tests: the room for strings and the length of the hash array (0 while dropped).
  int32_t CapacityForTest() const noexcept { return FCapacity; }
  int32_t HashLengthForTest() const noexcept { return static_cast<int32_t>(FHash.size()); }

 private:
  int32_t Capacity() const noexcept { return FCapacity; }
  // A slot for one more string (growing the array when full); returns its identifier.
  int32_t NewSlot();
  void DropIndex() noexcept;
  // Rebuilds the index when it is missing and adds the strings not yet in it.
  void UpdateIndex();
  // Puts the string with identifier Id at the head of its bucket's chain.
  void Link(int32_t Id);

  int32_t FCount = 0;
  int32_t FCapacity = 0;
  // The strings, FCapacity of them (empty from FCount on). Small arrays come from the block
  // pool, as the lists that hold them are made and freed by the thousand.
  TByteString* FStrings = nullptr;
  // 2 x capacity entries: chain links (identifier + 1 of the next string in the bucket, 0 at
  // the end), then the bucket heads (identifier + 1 of the first string).
  std::vector<int32_t> FHash;
  // Strings 0 .. FHashedCount - 1 are in the index.
  int32_t FHashedCount = 0;
};
