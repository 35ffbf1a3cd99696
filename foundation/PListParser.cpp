/*
 * Scans the text once from left to right, matching each pair's key against the registered keys and
 * moving forward only through that list.
 */
#include "foundation/PListParser.h"

#include "foundation/Assert.h"

void TPListParser::AddKey(std::u16string_view Key, int32_t Slot) {
  const int32_t K = FKeys.Count();
  VYK_ASSERT(Slot >= 0 && (K == 0 || Slot > SlotOf(K - 1)), "Key slots must increase");
  // The first slot that differs from its position fills in the map for the earlier keys: slots 0,
  // 1, 3 give {0, 1} here, then 3.
  if (FSlotMap.empty() && Slot != K) {
    for (int32_t I = 0; I < K; ++I) FSlotMap.push_back(I);
  }
  if (!FSlotMap.empty()) FSlotMap.push_back(Slot);
  FKeys.Add(TByteString::FromUnicode(Key));
}

int32_t TPListParser::Parse(TByteStringList& Values, const TByteString& Text, uint8_t KeySep, uint8_t PairSep) const {
  const int32_t Keys = FKeys.Count();
  const int32_t Slots = Keys == 0 ? 0 : SlotOf(Keys - 1) + 1;
  Values.Clear();
  Values.SetCount(Slots);

  const uint8_t* P = Text.Data();
  const int32_t Len = Text.Length();
  // K is kept between pairs, which enforces the key order yet lets a key repeat.
  int32_t L = 0, K = 0, N = 0;
  while (L < Len) {
    while (L < Len && P[L] <= 0x20) ++L;
    if (L == Len) break;  // blanks after the last pair end the text
    int32_t Sep = L;
    while (Sep < Len && P[Sep] != KeySep) ++Sep;
    // ~L equals -(L + 1), so an error at byte 0 is still negative.
    if (Sep == Len) return ~L;
    int32_t KeyEnd = Sep;
    while (KeyEnd > L && P[KeyEnd - 1] <= 0x20) --KeyEnd;
    while (K < Keys && FKeys[K].CompareTextWith(Text, L, KeyEnd - L) != 0) ++K;
    if (K == Keys) return ~L;

    int32_t V = Sep + 1;
    while (V < Len && P[V] <= 0x20 && P[V] != PairSep) ++V;
    int32_t End = V;
    while (End < Len && P[End] != PairSep) ++End;
    // Taken before End is trimmed, while End still marks the separator.
    L = End < Len ? End + 1 : Len;
    while (End > V && P[End - 1] <= 0x20) --End;
    if (End > V) Values[SlotOf(K)] = Text.Copy(V, End - V);
    ++N;
  }
  return N;
}
