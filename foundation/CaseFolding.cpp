#include "foundation/CaseFolding.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {
namespace casefolding_impl {

// Eight UTF-16 code units side by side, and the lanes of a comparison of two such (all ones
// where it holds).
typedef uint16_t TUnits8 __attribute__((vector_size(16)));
typedef int16_t TMask8 __attribute__((vector_size(16)));

inline TUnits8 LoadUnits8(const char16_t* P) {
  TUnits8 V;
  std::memcpy(&V, P, sizeof V);
  return V;
}

// The lane index of the first nonzero lane of M, 8 when none.
inline int32_t FirstSetLane(TMask8 M) {
#if defined(__SSE2__)
  const uint32_t Bits = static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<const __m128i&>(M)));
  return Bits ? std::countr_zero(Bits) / 2 : 8;
#endif
  uint64_t Lo, Hi;
  std::memcpy(&Lo, &M, 8);
  std::memcpy(&Hi, reinterpret_cast<const char*>(&M) + 8, 8);
  if (Lo) return std::countr_zero(Lo) / 16;
  if (Hi) return 4 + std::countr_zero(Hi) / 16;
  return 8;
}

// 'A' .. 'Z' lowered; other units unchanged.
inline TUnits8 FoldASCII8(TUnits8 V) {
  const TMask8 Upper = (V >= static_cast<uint16_t>('A')) & (V <= static_cast<uint16_t>('Z'));
  return V + (reinterpret_cast<const TUnits8&>(Upper) & static_cast<uint16_t>(32));
}

}  // namespace casefolding_impl
}  // namespace

int CompareTextPart(std::u16string_view A, int32_t StartA, int32_t CountA, std::u16string_view B,
                    int32_t StartB, int32_t CountB) {
  using namespace casefolding_impl;
  int32_t OffA, NA, OffB, NB;
  ClampTextPart(static_cast<int32_t>(A.size()), StartA, CountA, OffA, NA);
  ClampTextPart(static_cast<int32_t>(B.size()), StartB, CountB, OffB, NB);
  const char16_t* PA = A.data() + OffA;
  const char16_t* PB = B.data() + OffB;
  const int32_t Common = NA < NB ? NA : NB;
  int32_t I = 0;
  // The equal beginning, eight units at a time.
  while (I + 8 <= Common) {
    const int32_t K = FirstSetLane(LoadUnits8(PA + I) != LoadUnits8(PB + I));
    I += K;
    if (K < 8) break;
  }
  while (I < Common && PA[I] == PB[I]) ++I;
  if (I > 0 && I < Common && IsHighSurrogate(PA[I - 1])) --I;
  int32_t J = I;
  while (I < Common && J < Common) {
    // The last units of sides still in step are taken as the last eight, which overlap units
    // already found equal once folded.
    const int32_t Back = (I == J && I + 8 > Common && Common >= 8) ? I + 8 - Common : 0;
    if ((I + 8 <= Common && J + 8 <= Common) || Back > 0) {
      // Eight ASCII units of each side: equal once folded, or the first pair that differs
      // gives the result the unit-by-unit comparison gives.
      const TUnits8 VA = LoadUnits8(PA + I - Back), VB = LoadUnits8(PB + J - Back);
      const TMask8 NonASCII = (VA | VB) >= static_cast<uint16_t>(0x80);
      if (FirstSetLane(NonASCII) == 8) {
        const TUnits8 FA = FoldASCII8(VA), FB = FoldASCII8(VB);
        const int32_t K = FirstSetLane(FA != FB);
        if (K < 8) return static_cast<int>(FA[K]) - static_cast<int>(FB[K]);
        I += 8 - Back;
        J += 8 - Back;
        continue;
      }
    }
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
