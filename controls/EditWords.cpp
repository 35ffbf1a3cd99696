/*
 * Classifies characters and moves a position by words. Both moves first hold P to the text, so
 * out-of-range positions are accepted. In "foo, bar", left from 8 gives 5 and from 5 gives 0,
 * while right from 0 gives 5 and from 3 gives 8.
 */
#include "controls/EditWords.h"

#include <algorithm>
#include <string>

#include "foundation/CodePages.h"

bool IsWordSeparator(char16_t C) {
  if (C >= 256) return false;
  if (C >= 128) {
    // The code page's byte for it; "?" (a separator) when the page has none.
    const std::string A = WideToAnsi(std::u16string_view(&C, 1));
    // A byte that is still 128 or above counts as a letter; a result that is not exactly one byte
    // counts as a separator.
    C = A.size() == 1 ? static_cast<unsigned char>(A[0]) : u'?';
    if (C >= 128) return false;
  }
  return C <= 47 || (C >= 58 && C <= 64) || (C >= 91 && C <= 96) || (C >= 123 && C <= 127);
}

int32_t WordLeft(std::u16string_view Text, int32_t P) {
  P = std::min<int32_t>(std::max(P, 0), static_cast<int32_t>(Text.size()));
  while (P > 0 && IsWordSeparator(Text[static_cast<size_t>(P - 1)])) --P;
  while (P > 0 && !IsWordSeparator(Text[static_cast<size_t>(P - 1)])) --P;
  return P;
}

int32_t WordRight(std::u16string_view Text, int32_t P) {
  const int32_t Len = static_cast<int32_t>(Text.size());
  P = std::min(std::max(P, 0), Len);
  while (P < Len && IsWordSeparator(Text[static_cast<size_t>(P)])) ++P;
  while (P < Len && !IsWordSeparator(Text[static_cast<size_t>(P)])) ++P;
  while (P < Len && IsWordSeparator(Text[static_cast<size_t>(P)])) ++P;
  return P;
}
