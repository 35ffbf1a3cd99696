#include "foundation/CaseMapping.h"

#include <array>

#include "foundation/Assert.h"
#include "foundation/CaseFolding.h"
#include "foundation/CaseTables.h"
#include "foundation/UTF8.h"
#include "foundation/UnicodeConverter.h"

namespace {

constexpr std::array<char16_t, 128> MakeAsciiTable(char16_t From, char16_t Delta) {
  std::array<char16_t, 128> T{};
  for (int I = 0; I < 128; ++I) T[I] = static_cast<char16_t>(I);
  for (int I = 0; I < 26; ++I) T[From + I] = static_cast<char16_t>(From + I + Delta);
  return T;
}

constexpr auto AsciiUpper = MakeAsciiTable(u'a', static_cast<char16_t>(-32));
constexpr auto AsciiLower = MakeAsciiTable(u'A', 32);

}  // namespace

std::u16string ChangeCase(std::u16string_view S, int32_t Start, int32_t Count, int Mode) {
  VYK_ASSERT(Mode == caseUpper || Mode == caseLower, "Invalid case mode");
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  std::u16string R(S.substr(Off, N));
  char16_t* P = R.data();
  const auto& Table = Mode == caseUpper ? AsciiUpper : AsciiLower;
  const uint8_t* PageIndex = Mode == caseUpper ? UpperPageIndex : LowerPageIndex;
  const uint16_t(*Pages)[256] = Mode == caseUpper ? UpperPages : LowerPages;
  for (int32_t I = 0; I < N;) {
    const char16_t C = P[I];
    if (C < 0x80) {
      P[I++] = Table[C];
    } else if (IsHighSurrogate(C) && I + 1 < N && IsLowSurrogate(P[I + 1])) {
      const int32_t M = CaseTableLookup(PageIndex, Pages, JoinSurrogates(C, P[I + 1]));
      SplitSurrogates(M, P[I], P[I + 1]);  // the mappings keep the plane
      I += 2;
    } else {
      P[I++] = static_cast<char16_t>(CaseTableLookup(PageIndex, Pages, C));
    }
  }
  return R;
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
    if (A[I] != B[I]) return static_cast<int>(A[I]) - static_cast<int>(B[I]);
  }
  return LA - LB;
}
