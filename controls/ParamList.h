#pragma once
// TParamList: (name, value) pairs looked up by name without regard to case, by a linear search
// while the list is short and through a hash index once it holds 6 or more names.
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/ByteString.h"

struct TParamListItem {
  TByteString Name;  // UTF-8
  int32_t Value = 0;
};

// A list of named integers with a case-insensitive lookup. The owner fills Items and Count and,
// when it adds entries after an index exists, keeps Index in step.
struct TParamList {
  // The entries; the length is the capacity, a power of two of at least 2 once indexed.
  std::vector<TParamListItem> Items;
  // Entries in use.
  int32_t Count = 0;
  // One pair per slot of Items: First of pair k heads hash chain k, Second of pair i links entry
  // i to the next one of its chain; both hold an entry number plus 1, 0 ending a chain. Empty
  // until first needed.
  struct TLink {
    int32_t First = 0;
    int32_t Second = 0;
  };
  std::vector<TLink> Index;

  // The hash mask (the index's slots - 1, the capacity it was built at), building Index first
  // when it is empty; -1 (no index) while
  // Count is below 6. Building asserts a capacity that is a power of two of at least 2.
  int32_t EnsureIndex();
  // The entry whose Name equals Len characters of Name from Start (1-based, clamped), compared
  // without regard to case; -1 when absent.
  int32_t FindParam(std::u16string_view Name, int32_t Start = 1, int32_t Len = INT32_MAX);
  // The Value of the entry named Name; -1 when absent.
  int32_t ParamValue(std::u16string_view Name);
};
