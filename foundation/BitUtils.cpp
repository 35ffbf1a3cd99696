/*
 * Implements the bit set and two helpers for 32-bit values. SetSize keeps the bits beyond the size
 * clear, so growing again within a byte already stored exposes no old values.
 */
#include "foundation/BitUtils.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t ParallelBitCount(uint32_t B) {
  // Sums neighbouring bits in pairs, then fours, then the whole byte: 0xFF becomes 0xAA, 0x44,
  // then 8.
  B = B - ((B >> 1) & 0x55);
  B = (B & 0x33) + ((B >> 2) & 0x33);
  return static_cast<uint8_t>((B + (B >> 4)) & 0x0F);
}

constexpr std::array<uint8_t, 256> MakePopulationTable() {
  std::array<uint8_t, 256> T{};
  for (uint32_t B = 0; B < 256; ++B) T[B] = ParallelBitCount(B);
  return T;
}

// Entry B: the number of set bits of the byte B.
constexpr std::array<uint8_t, 256> PopulationTable = MakePopulationTable();

// Bits must be positive: 8 gives 1, 9 gives 2, but 0 would also give 1.
int32_t BytesFor(int32_t Bits) { return (Bits - 1) / 8 + 1; }

}  // namespace

TBitSet::TBitSet(int32_t Size) { SetSize(Size); }

void TBitSet::Clear() {
  std::vector<uint8_t>().swap(FBits);
  FSize = 0;
}

void TBitSet::SetSize(int32_t N) {
  if (N == FSize) return;
  if (N <= 0) {
    Clear();
    return;
  }
  if (N < FSize) {
    // Shrinking from 20 to 10 clears bits 10 to 15 one by one, then byte 2 whole.
    int32_t I = N;
    for (; I < FSize && (I & 7) != 0; ++I) FBits[I >> 3] &= static_cast<uint8_t>(~(1u << (I & 7)));
    const int32_t OldBytes = BytesFor(FSize);
    for (int32_t Byte = I >> 3; Byte < OldBytes; ++Byte) FBits[Byte] = 0;
  } else {
    FBits.resize(static_cast<size_t>(BytesFor(N)), 0);
  }
  FSize = N;
}

void TBitSet::SetBit(int32_t I, bool B) {
  // The unsigned comparison rejects a negative index as well.
  if (static_cast<uint32_t>(I) >= static_cast<uint32_t>(FSize)) return;
  const uint8_t Mask = static_cast<uint8_t>(1u << (I & 7));
  if (B) FBits[I >> 3] |= Mask;
  else FBits[I >> 3] &= static_cast<uint8_t>(~Mask);
}

int32_t TBitSet::Find(bool Value, int32_t Start, int32_t Count) const {
  // 64 bits keep the sums from overflowing. Start -3 with Count 5 leaves 2, so bits 0 and 1 are
  // searched.
  int64_t Remaining = Count;
  if (Start < 0) {
    Remaining += Start;
    Start = 0;
  }
  const int64_t End = Start + std::min<int64_t>(Remaining, static_cast<int64_t>(FSize) - Start);
  if (End <= Start) return Start;
  int32_t I = Start;
  const int32_t Last = static_cast<int32_t>(End);
  auto Bit = [this](int32_t K) { return ((FBits[K >> 3] >> (K & 7)) & 1) != 0; };
  for (; I < Last && (I & 7) != 0; ++I)
    if (Bit(I) == Value) return I;
  // A byte equal to Skip holds no bit of the wanted value, so eight indices are passed at once.
  const uint8_t Skip = Value ? 0x00 : 0xFF;
  while (Last - I >= 8 && FBits[I >> 3] == Skip) I += 8;
  for (; I < Last; ++I)
    if (Bit(I) == Value) return I;
  return Last;
}

int32_t TBitSet::FindLast(bool Value) const {
  for (int32_t I = FSize - 1; I >= 0; --I)
    if (GetBit(I) == Value) return I;
  return FSize;
}

int32_t BitCount(uint32_t X) {
  int32_t N = 0;
  for (; X != 0; X >>= 8) N += PopulationTable[X & 0xFF];
  return N;
}

uint32_t NextPow2(uint32_t X) {
  uint32_t H = X;
  H |= H >> 1;
  H |= H >> 2;
  H |= H >> 4;
  H |= H >> 8;
  H |= H >> 16;
  // For 5, H goes from 7 to 4, which differs from X, so 8 is returned; 8 itself stays 8.
  H &= ~(H >> 1);  // the highest set bit alone
  return H == X ? H : H << 1;
}
