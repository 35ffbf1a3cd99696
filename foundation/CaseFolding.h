#pragma once
// Case folding and the case-insensitive comparisons every name, key and keyword lookup of the
// program uses: the simple case folding of Unicode 6.1 (CaseFolding.txt status C and S, 1,055
// mappings). Turkic and full (multi-character) foldings are not applied: U+0130 and U+00DF
// fold to themselves, U+1E9E folds to U+00DF. UTF-16 positions are 1-based and clamped.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/CaseTables.h"

// The folded code point; values outside U+0000..U+10FFFF (such as -1) come back unchanged.
inline int32_t FoldCodePoint(int32_t Cp) {
  if (static_cast<uint32_t>(Cp) < 0x80) return (Cp >= 'A' && Cp <= 'Z') ? Cp + 32 : Cp;
  return CaseTableLookup(FoldPageIndex, FoldPages, Cp);
}

// Case-folded copy of a part of S (surrogate pairs folded as one code point).
std::u16string FoldCase(std::u16string_view S, int32_t Start = 1, int32_t Count = INT32_MAX);
// True when A and B have the same length and are equal after folding.
bool SameTextFolded(std::u16string_view A, std::u16string_view B);
// Case-insensitive three-way comparison of two parts: the difference of the first pair of
// different folded code points, else CountA - CountB (the shorter part sorts first).
int CompareTextPart(std::u16string_view A, int32_t StartA, int32_t CountA, std::u16string_view B,
                    int32_t StartB, int32_t CountB);
