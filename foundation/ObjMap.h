#pragma once
// TObjMap: objects by byte-string key, hashed with the case-folding text hash so that one
// table serves exact and case-insensitive lookups. A plain value type over one array: item 0
// is a header whose Head holds the count, items 1..Count the entries; Head of item b + 1 is
// the first item of bucket b. The array has 33 items at the first add and 2L - 1 after each
// growth (L - 1 buckets). The map holds one reference of each object it was given.
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/RefObject.h"

struct TObjMapItem {
  TByteString Key;
  TRefObject* Obj = nullptr;
  int32_t Next = 0;  // the next item of the same bucket, 0 at the end
  int32_t Head = 0;  // item 0: the count; item b + 1: the first item of bucket b
};
using TObjMapItemArray = std::vector<TObjMapItem>;

class TObjMap {
 public:
  TObjMap() = default;
  TObjMap(const TObjMap&) = delete;
  TObjMap& operator=(const TObjMap&) = delete;
  // Releases nothing: call Clear to drop the objects' references.
  ~TObjMap() = default;

  int32_t Count() const { return FItems.empty() ? 0 : FItems[0].Head; }
  // The object of the first entry of Key's bucket whose key matches; nil when none. UTF-16
  // keys hash as their UTF-8 form.
  TRefObject* Find(std::u16string_view Key, bool IgnoreCase) const;
  TRefObject* Find(const TByteString& Key, bool IgnoreCase) const;
  // Replaces the object of an existing Key and answers the old one (not released: the
  // caller now holds its reference); otherwise adds Key and answers nil.
  TRefObject* SetObject(const TByteString& Key, TRefObject* Obj, bool IgnoreCase);
  // Adds an entry (a key already present is added once more).
  void Add(const TByteString& Key, TRefObject* Obj);
  // Releases one reference of every object and empties the map.
  void Clear();
  // The array length (0, 33, 65, 129, ...).
  int32_t ArrayLength() const { return static_cast<int32_t>(FItems.size()); }
  // The key and object of entry I (1..Count).
  const TObjMapItem& Item(int32_t I) const { return FItems[static_cast<size_t>(I)]; }

 private:
  int32_t FindIndex(const TByteString& Key, bool IgnoreCase) const;
  void Push(int32_t I);
  void Grow();
  TObjMapItemArray FItems;
};
