#pragma once
// TByteStringList: a growable array of shared byte strings (room for 16 at first, then doubling).
#include <cstdint>

#include "foundation/ByteString.h"

class TByteStringList {
 public:
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  // Stores S (shared) at the end; returns its index.
  int32_t Add(const TByteString& S);
  // Cuts the list or pads it with empty strings to N items.
  void SetCount(int32_t N);
  void Clear() noexcept { FItems.clear(); }
  // Unchecked.
  TByteString& operator[](int32_t I) noexcept { return FItems[I]; }
  const TByteString& operator[](int32_t I) const noexcept { return FItems[I]; }
  const TByteStringArray& Items() const noexcept { return FItems; }

 private:
  void Reserve(int32_t N);
  TByteStringArray FItems;
};
