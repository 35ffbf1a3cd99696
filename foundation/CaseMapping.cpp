/*
 * Maps text to upper or lower case and orders strings with or without regard to case. The case
 * functions all end in ChangeCase, which picks the tables for the mode once and lets MapCodePoints
 * apply them to a clamped copy. The ASCII tables are built at compile time.
 */
#include "foundation/CaseMapping.h"

#include <array>

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"
#include "foundation/CaseTables.h"

namespace {

constexpr std::array<char16_t, 128> MakeAsciiTable(char16_t From, char16_t Delta) {
  std::array<char16_t, 128> T{};
  for (int I = 0; I < 128; ++I) T[I] = static_cast<char16_t>(I);
  // Overwrites the 26 letters of the identity table. The sum is cut to 16 bits, so a Delta of -32,
  // held as 65504, still subtracts: 97 + 65504 = 65601, which wraps to 65, 'A'.
  for (int I = 0; I < 26; ++I) T[From + I] = static_cast<char16_t>(From + I + Delta);
  return T;
}

constexpr auto AsciiUpper = MakeAsciiTable(u'a', static_cast<char16_t>(-32));
constexpr auto AsciiLower = MakeAsciiTable(u'A', 32);

}  // namespace

std::u16string ChangeCase(std::u16string_view S, int32_t Start, int32_t Count, int Mode) {
  VYK_ASSERT(Mode == caseUpper || Mode == caseLower, "Invalid case mode");
  const auto& Table = Mode == caseUpper ? AsciiUpper : AsciiLower;
  const uint8_t* PageIndex = Mode == caseUpper ? UpperPageIndex : LowerPageIndex;
  const uint16_t(*Pages)[256] = Mode == caseUpper ? UpperPages : LowerPages;
  return MapCodePoints(S, Start, Count, [&](int32_t Cp) {
    return Cp < 0x80 ? static_cast<int32_t>(Table[Cp]) : CaseTableLookup(PageIndex, Pages, Cp);
  });
}

std::u16string StrUpper(std::u16string_view S) { return ChangeCase(S, 1, INT32_MAX, caseUpper); }
std::u16string StrUpperLeft(std::u16string_view S, int32_t N) { return ChangeCase(S, 1, N, caseUpper); }
std::u16string StrUpperPart(std::u16string_view S, int32_t Start, int32_t Count) {
  return ChangeCase(S, Start, Count, caseUpper);
}
std::u16string StrLower(std::u16string_view S) { return ChangeCase(S, 1, INT32_MAX, caseLower); }
std::u16string StrLowerPart(std::u16string_view S, int32_t Start, int32_t Count) {
  return ChangeCase(S, Start, Count, caseLower);
}

int CompareStrings(std::u16string_view A, std::u16string_view B, bool IgnoreCase) {
  const int32_t LA = static_cast<int32_t>(A.size()), LB = static_cast<int32_t>(B.size());
  if (IgnoreCase) return CompareTextPart(A, 1, LA, B, 1, LB);
  const int32_t Common = LA < LB ? LA : LB;
  for (int32_t I = 0; I < Common; ++I) {
    // Code units, not code points, decide here: a surrogate pair (0xD800 and up) sorts before
    // U+FFFD, although its code point is larger.
    if (A[I] != B[I]) return static_cast<int>(A[I]) - static_cast<int>(B[I]);
  }
  return LA - LB;
}
