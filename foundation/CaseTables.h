#pragma once
// Generated Unicode case tables (foundation/gen/case_tables.py, built from the Unicode data
// files) and their lookups. Each table is two-level: a page index over the 0x1100 blocks of
// 256 code points (0: nothing in the block maps) and pages of 256 entries holding the low 16
// bits of the mapped code point; mappings never leave their plane.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/UTF8.h"
#include "foundation/UnicodeConverter.h"

extern const uint8_t FoldPageIndex[0x1100];
extern const uint16_t FoldPages[][256];
extern const uint8_t UpperPageIndex[0x1100];
extern const uint16_t UpperPages[][256];
extern const uint8_t LowerPageIndex[0x1100];
extern const uint16_t LowerPages[][256];
// Number of simple case foldings in the folding table.
extern const int CaseFoldingMappingCount;

// Maps Cp through one table; values outside U+0000..U+10FFFF (such as -1) come back unchanged.
inline int32_t CaseTableLookup(const uint8_t* PageIndex, const uint16_t (*Pages)[256], int32_t Cp) {
  const uint32_t U = static_cast<uint32_t>(Cp);
  if (U > 0x10FFFF) return Cp;
  const uint8_t Slot = PageIndex[U >> 8];
  if (Slot == 0) return Cp;
  return static_cast<int32_t>(Pages[Slot][U & 0xFF] | (U & 0xFF0000));
}

// A copy of the 1-based part (Start, Count) of S, clamped, with every code point replaced by
// Map(code point); a surrogate pair is mapped as one code point. Map keeps the plane, as the
// tables do, so a pair stays a pair and the text keeps its length.
template <class TMap>
std::u16string MapCodePoints(std::u16string_view S, int32_t Start, int32_t Count, TMap Map) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  std::u16string R(S.substr(Off, N));
  char16_t* P = R.data();
  for (int32_t I = 0; I < N;) {
    const int32_t At = I;
    const int32_t M = Map(NextCodePoint(P, I, N));
    if (M > 0xFFFF) SplitSurrogates(M, P[At], P[At + 1]);
    else P[At] = static_cast<char16_t>(M);
  }
  return R;
}
