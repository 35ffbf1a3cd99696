#pragma once
// Upper- and lower-case mapping of UTF-16 text and the plain/case-insensitive string order.
// ASCII goes through two 128-entry tables; other characters through the Unicode simple case
// mappings (generated tables, the same on every machine and locale). UTF-16 positions are
// 1-based and clamped.
#include <cstdint>
#include <string>
#include <string_view>

enum : int { caseUpper = 0, caseLower = 1 };

// Case-mapped copy of a part of S (Mode caseUpper or caseLower; anything else is an assertion).
std::u16string ChangeCase(std::u16string_view S, int32_t Start, int32_t Count, int Mode);
std::u16string StrUpper(std::u16string_view S);
// The first N characters of S, in upper case.
std::u16string StrUpperLeft(std::u16string_view S, int32_t N);
std::u16string StrUpperPart(std::u16string_view S, int32_t Start, int32_t Count);
std::u16string StrLower(std::u16string_view S);
std::u16string StrLowerPart(std::u16string_view S, int32_t Start, int32_t Count);

// < 0, 0 or > 0. With IgnoreCase, CompareTextPart over both strings; otherwise by UTF-16
// code units: the difference of the first differing units, else Length(A) - Length(B).
int CompareStrings(std::u16string_view A, std::u16string_view B, bool IgnoreCase);
