#include "foundation/CaseFolding.h"

#include "foundation/UTF8.h"
#include "foundation/UnicodeConverter.h"

std::u16string FoldCase(std::u16string_view S, int32_t Start, int32_t Count) {
  return MapCodePoints(S, Start, Count, FoldCodePoint);
}

bool SameTextFolded(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  const int32_t N = static_cast<int32_t>(A.size());
  int32_t I = 0, J = 0;
  while (I < N && J < N) {
    const char16_t CA = A[I], CB = B[J];
    if (CA == CB && !IsHighSurrogate(CA)) {
      ++I;
      ++J;
      continue;
    }
    if (FoldCodePoint(NextCodePoint(A.data(), I, N)) != FoldCodePoint(NextCodePoint(B.data(), J, N))) return false;
  }
  return I == J;
}

int CompareTextPart(std::u16string_view A, int32_t StartA, int32_t CountA, std::u16string_view B,
                    int32_t StartB, int32_t CountB) {
  int32_t OffA, NA, OffB, NB;
  ClampTextPart(static_cast<int32_t>(A.size()), StartA, CountA, OffA, NA);
  ClampTextPart(static_cast<int32_t>(B.size()), StartB, CountB, OffB, NB);
  const char16_t* PA = A.data() + OffA;
  const char16_t* PB = B.data() + OffB;
  const int32_t Common = NA < NB ? NA : NB;
  int32_t I = 0;
  while (I < Common && PA[I] == PB[I]) ++I;
  if (I > 0 && I < Common && IsHighSurrogate(PA[I - 1])) --I;
  int32_t J = I;
  while (I < Common && J < Common) {
    const char16_t CA = PA[I], CB = PB[J];
    if (CA < 0x80 && CB < 0x80) {
      const int D = FoldCodePoint(CA) - FoldCodePoint(CB);
      if (D != 0) return D;
      ++I;
      ++J;
      continue;
    }
    const int32_t FA = FoldCodePoint(NextCodePoint(PA, I, Common));
    const int32_t FB = FoldCodePoint(NextCodePoint(PB, J, Common));
    if (FA != FB) return FA - FB;
  }
  return NA - NB;
}
