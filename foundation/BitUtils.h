#pragma once
// TBitSet: a growable array of bits with search for the first or last bit of a value.
// BitCount and NextPow2 work on 32-bit values.
#include <cstdint>
#include <vector>

#include "foundation/RefObject.h"

class TBitSet : public TRefObject {
 public:
  // Size clear bits (no storage for Size <= 0).
  explicit TBitSet(int32_t Size = 0);

  int32_t Size() const { return FSize; }
  // Growing adds clear bits; shrinking clears the dropped bits (the storage keeps its
  // length); N <= 0 is Clear.
  void SetSize(int32_t N);
  // Size 0, storage released.
  void Clear();
  // False outside 0..Size-1.
  bool GetBit(int32_t I) const {
    return static_cast<uint32_t>(I) < static_cast<uint32_t>(FSize) && ((FBits[I >> 3] >> (I & 7)) & 1);
  }
  // Ignored outside 0..Size-1.
  void SetBit(int32_t I, bool B);
  // The first index in [Start, Start + Count) (cut to the set) whose bit is Value, else the
  // end of that range; an empty range gives Start. A negative Start counts from 0.
  int32_t Find(bool Value, int32_t Start, int32_t Count) const;
  // The last index whose bit is Value, else Size.
  int32_t FindLast(bool Value) const;

 private:
  std::vector<uint8_t> FBits;  // bit I in byte I / 8 at position I % 8; bits at Size and above are 0
  int32_t FSize = 0;
};

// Number of set bits.
int32_t BitCount(uint32_t X);
// The smallest power of two >= X; 0 for 0 and for X above 2^31, where none fits.
uint32_t NextPow2(uint32_t X);
