#pragma once
// TPListParser: reads parameter texts of key and value pairs ("name: x; type: y") into value
// slots by registered key names. Keys match without regard to case and must appear in the
// order of their registration (a key may repeat).
#include <cstdint>
#include <string_view>

#include "foundation/ByteStringList.h"
#include "foundation/DynArrays.h"

class TPListParser {
 public:
  // Registers Key for Slot; slots must be registered in strictly increasing order.
  void AddKey(std::u16string_view Key, int32_t Slot);
  // Clears Values to one empty string per slot and stores each non-empty value of Text in its
  // key's slot. Returns the number of pairs read, or -(P + 1) for the pair at byte P that has
  // no KeySep or whose key is unknown or out of order (values stored before it stay).
  int32_t Parse(TByteStringList& Values, const TByteString& Text, uint8_t KeySep, uint8_t PairSep) const;

 private:
  int32_t SlotOf(int32_t K) const noexcept { return FSlotMap.empty() ? K : FSlotMap[K]; }

  TByteStringList FKeys;
  // The slot of each key; empty while every key's slot equals its position.
  TIntegerDynArray FSlotMap;
};
