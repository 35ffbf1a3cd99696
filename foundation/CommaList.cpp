/*
 * Splits a byte text by remembering only where its separators are: Init finds them, Record stores
 * their positions, and the getters turn a field index into a byte range through GetRange.
 * Positions live packed in FPacked or, once they no longer fit, in FPositions; SeparatorCount and
 * SeparatorAt hide which. Reading before Init finds an empty text and so no fields.
 */
#include "foundation/CommaList.h"

#include <cstring>

namespace {

constexpr int PackedMax = 5;           // positions one integer holds
constexpr int32_t PackedLimit = 62;    // the largest position a 6-bit field holds (as + 1)
constexpr uint32_t PackedFlag = 0x80000000u;

}  // namespace

void TCommaList::Init(const TByteString& Text, uint8_t Sep) {
  FText = Text;
  FPacked = 0;
  FPositions.clear();
  const uint8_t* P = Text.Data();
  const int32_t L = Text.Length();
  for (int32_t I = 0; I < L; ++I) {
    const void* Hit = std::memchr(P + I, Sep, static_cast<size_t>(L - I));
    if (!Hit) break;
    // The loop's own step then moves past the separator, so two in a row give two positions.
    I = static_cast<int32_t>(static_cast<const uint8_t*>(Hit) - P);
    Record(I);
  }
}

void TCommaList::InitUnicode(std::u16string_view S, uint8_t Sep) { Init(TByteString::FromUnicode(S), Sep); }

void TCommaList::Record(int32_t P) {
  if (FPacked > 0) {
    if (FPositions.capacity() == 0) FPositions.reserve(8);
    FPositions.push_back(P);
    FPacked = static_cast<int32_t>(FPositions.size());
    return;
  }
  const int32_t N = SeparatorCount();
  // A sixth separator, or one past position 62, moves the whole list to FPositions. FPacked
  // changes last because SeparatorAt still decodes the packed form in the copy loop.
  if (N == PackedMax || P > PackedLimit) {
    FPositions.reserve(8);
    for (int32_t I = 0; I < N; ++I) FPositions.push_back(SeparatorAt(I));
    FPositions.push_back(P);
    FPacked = static_cast<int32_t>(FPositions.size());
    return;
  }
  // Separators at 1 and 3 give the fields 2 and 4, so FPacked becomes 0x80000102.
  FPacked = static_cast<int32_t>(static_cast<uint32_t>(FPacked) | PackedFlag |
                                 (static_cast<uint32_t>(P + 1) << (6 * N)));
}

int32_t TCommaList::SeparatorCount() const noexcept {
  if (FPacked >= 0) return FPacked;
  // A zero field marks the end, which is why positions are stored plus one: a separator at 0 must
  // still count.
  int32_t N = 0;
  while (N < PackedMax && ((static_cast<uint32_t>(FPacked) >> (6 * N)) & 63) != 0) ++N;
  return N;
}

int32_t TCommaList::SeparatorAt(int32_t I) const noexcept {
  if (FPacked > 0) return FPositions[I];
  return static_cast<int32_t>((static_cast<uint32_t>(FPacked) >> (6 * I)) & 63) - 1;
}

int32_t TCommaList::Count() const noexcept { return FText.IsEmpty() ? 0 : SeparatorCount() + 1; }

bool TCommaList::GetRange(int32_t Index, int32_t& Start, int32_t& Len) const noexcept {
  Start = 0;
  Len = 0;
  if (FText.IsEmpty()) return false;
  const int32_t N = SeparatorCount();
  if (Index < 0 || Index > N) return false;
  // In "12,,7" field 1 runs from 3 to 3 and gives false, field 2 from 4 to 5.
  Start = Index == 0 ? 0 : SeparatorAt(Index - 1) + 1;
  const int32_t End = Index < N ? SeparatorAt(Index) : FText.Length();
  Len = End - Start;
  return Len > 0;
}

TByteString TCommaList::GetItem(int32_t Index) const {
  int32_t Start, Len;
  return GetRange(Index, Start, Len) ? FText.Copy(Start, Len) : TByteString();
}

std::u16string TCommaList::GetUnicode(int32_t Index) const {
  int32_t Start, Len;
  return GetRange(Index, Start, Len) ? FText.ToUnicode(Start, Len) : std::u16string();
}

int32_t TCommaList::GetInt(int32_t Index, int32_t Default) const noexcept {
  int32_t Start, Len;
  return GetRange(Index, Start, Len) ? FText.ToIntDef(Default, Start, Len) : Default;
}

double TCommaList::GetFloat(int32_t Index, double Default) const noexcept {
  int32_t Start, Len;
  return GetRange(Index, Start, Len) ? FText.ToFloatDef(Default, Start, Len) : Default;
}
