#include "imaging/loaders/PngUnfilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define VYK_PNG_UNFILTER_SSE2 1
#endif

namespace png_unfilter {

// ---- The plain routines. The loops hold no per-pixel branches.

void ScalarUp(uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  for (int32_t I = 0; I < Len; ++I) Row[I] = static_cast<uint8_t>(Row[I] + Prev[I]);
}

template <int Bpp>
void ScalarSub(uint8_t* Row, int32_t Len) {
  for (int32_t I = Bpp; I < Len; ++I) Row[I] = static_cast<uint8_t>(Row[I] + Row[I - Bpp]);
}

template <int Bpp>
void ScalarAverage(uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  const int32_t First = std::min(Bpp, Len);
  for (int32_t I = 0; I < First; ++I) Row[I] = static_cast<uint8_t>(Row[I] + (Prev[I] >> 1));
  for (int32_t I = Bpp; I < Len; ++I) Row[I] = static_cast<uint8_t>(Row[I] + ((Row[I - Bpp] + Prev[I]) >> 1));
}

// The Paeth predictor with selects in place of branches; ties prefer A, then B.
inline uint8_t PaethPredictor(int32_t A, int32_t B, int32_t C) {
  const int32_t Pa = std::abs(B - C);
  const int32_t Pb = std::abs(A - C);
  const int32_t Pc = std::abs(A + B - 2 * C);
  const int32_t BorC = Pb <= Pc ? B : C;
  return static_cast<uint8_t>((Pa <= Pb && Pa <= Pc) ? A : BorC);
}

template <int Bpp>
void ScalarPaeth(uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  const int32_t First = std::min(Bpp, Len);
  // Left of the first pixel A and C are 0, so the predictor is B.
  for (int32_t I = 0; I < First; ++I) Row[I] = static_cast<uint8_t>(Row[I] + Prev[I]);
  for (int32_t I = Bpp; I < Len; I += Bpp) {
    for (int32_t K = 0; K < Bpp && I + K < Len; ++K)
      Row[I + K] = static_cast<uint8_t>(Row[I + K] + PaethPredictor(Row[I + K - Bpp], Prev[I + K], Prev[I + K - Bpp]));
  }
}

template <int Bpp>
void ScalarRow(uint8_t Filter, uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  switch (Filter) {
    case 1: ScalarSub<Bpp>(Row, Len); break;
    case 2: ScalarUp(Row, Prev, Len); break;
    case 3: ScalarAverage<Bpp>(Row, Prev, Len); break;
    case 4: ScalarPaeth<Bpp>(Row, Prev, Len); break;
    default: break;  // 0 none; an unknown filter leaves the row as it is
  }
}

#if VYK_PNG_UNFILTER_SSE2

// ---- SSE2. Up adds 16 bytes at a time. Sub, Average and Paeth depend on the pixel to the
// left, so they go one pixel at a time, all its bytes at once: a pixel of up to 8 bytes is
// loaded into the low half of a register, widened to 16-bit lanes where a sum needs 9 bits.

void Sse2Up(uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  int32_t I = 0;
  for (; I + 16 <= Len; I += 16) {
    const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + I));
    const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Prev + I));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + I), _mm_add_epi8(X, B));
  }
  ScalarUp(Row + I, Prev + I, Len - I);
}

// A pixel's bytes are gathered in a general register and moved across in one step: copied
// into a variable on the stack, 3 or 6 bytes would be stored in parts and read back whole,
// which stalls the store-to-load forwarding on every pixel of the chain.
template <int Bpp>
inline __m128i LoadPixel(const uint8_t* P) {
  if constexpr (Bpp == 3) {
    uint16_t Low;
    std::memcpy(&Low, P, 2);
    return _mm_cvtsi32_si128(static_cast<int>(Low | uint32_t{P[2]} << 16));
  } else if constexpr (Bpp == 6) {
    uint32_t Low;
    uint16_t High;
    std::memcpy(&Low, P, 4);
    std::memcpy(&High, P + 4, 2);
    return _mm_cvtsi64_si128(static_cast<long long>(Low | uint64_t{High} << 32));
  } else if constexpr (Bpp == 4) {
    uint32_t V;
    std::memcpy(&V, P, 4);
    return _mm_cvtsi32_si128(static_cast<int>(V));
  } else {
    uint64_t V = 0;
    std::memcpy(&V, P, Bpp);
    return _mm_cvtsi64_si128(static_cast<long long>(V));
  }
}

template <int Bpp>
inline void StorePixel(uint8_t* P, __m128i V) {
  if constexpr (Bpp == 3) {
    const auto Bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(V));
    const auto Low = static_cast<uint16_t>(Bytes);
    std::memcpy(P, &Low, 2);
    P[2] = static_cast<uint8_t>(Bytes >> 16);
  } else if constexpr (Bpp == 4) {
    const auto Bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(V));
    std::memcpy(P, &Bytes, 4);
  } else {
    const uint64_t Bytes = static_cast<uint64_t>(_mm_cvtsi128_si64(V));
    std::memcpy(P, &Bytes, Bpp);
  }
}

template <int Bpp>
void Sse2Sub(uint8_t* Row, int32_t Len) {
  __m128i A = _mm_setzero_si128();
  for (int32_t I = 0; I < Len; I += Bpp) {
    A = _mm_add_epi8(A, LoadPixel<Bpp>(Row + I));
    StorePixel<Bpp>(Row + I, A);
  }
}

template <int Bpp>
void Sse2Average(uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  const __m128i One = _mm_set1_epi8(1);
  __m128i A = _mm_setzero_si128();
  for (int32_t I = 0; I < Len; I += Bpp) {
    const __m128i B = LoadPixel<Bpp>(Prev + I);
    // (A + B) >> 1 without 9 bits: the rounded-up mean less the carried-in half.
    const __m128i Mean = _mm_sub_epi8(_mm_avg_epu8(A, B), _mm_and_si128(_mm_xor_si128(A, B), One));
    A = _mm_add_epi8(Mean, LoadPixel<Bpp>(Row + I));
    StorePixel<Bpp>(Row + I, A);
  }
}

inline __m128i Abs16(__m128i X) { return _mm_max_epi16(X, _mm_sub_epi16(_mm_setzero_si128(), X)); }

// Where Mask is set, X, else Y.
inline __m128i Select(__m128i Mask, __m128i X, __m128i Y) {
  return _mm_or_si128(_mm_and_si128(Mask, X), _mm_andnot_si128(Mask, Y));
}

// The chain from one pixel to the next is kept short: only Pb and Pc depend on the pixel
// to the left (A), and the choice is made from comparisons, not from the smallest distance
// found first.
template <int Bpp>
void Sse2Paeth(uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  const __m128i Zero = _mm_setzero_si128();
  __m128i A = Zero, C = Zero;  // 16-bit lanes
  for (int32_t I = 0; I < Len; I += Bpp) {
    const __m128i B = _mm_unpacklo_epi8(LoadPixel<Bpp>(Prev + I), Zero);
    const __m128i X = _mm_unpacklo_epi8(LoadPixel<Bpp>(Row + I), Zero);
    const __m128i BC = _mm_sub_epi16(B, C), Pa = Abs16(BC);
    const __m128i AC = _mm_sub_epi16(A, C);
    const __m128i Pb = Abs16(AC), Pc = Abs16(_mm_add_epi16(BC, AC));
    // A unless Pa is larger than Pb or Pc; else B unless Pb is larger than Pc; else C.
    const __m128i NotA = _mm_or_si128(_mm_cmpgt_epi16(Pa, Pb), _mm_cmpgt_epi16(Pa, Pc));
    const __m128i BOrC = Select(_mm_cmpgt_epi16(Pb, Pc), C, B);
    // Every high byte is zero: a byte-wise sum keeps them so and wraps at 256.
    A = _mm_add_epi8(Select(NotA, BOrC, A), X);
    C = B;
    StorePixel<Bpp>(Row + I, _mm_packus_epi16(A, A));
  }
}

template <int Bpp>
void Sse2Row(uint8_t Filter, uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  switch (Filter) {
    case 1: Sse2Sub<Bpp>(Row, Len); break;
    case 2: Sse2Up(Row, Prev, Len); break;
    case 3: Sse2Average<Bpp>(Row, Prev, Len); break;
    case 4: Sse2Paeth<Bpp>(Row, Prev, Len); break;
    default: break;
  }
}

// Pixels of 1 or 2 bytes gain nothing from a register per pixel: only Up is vectorised.
template <int Bpp>
void Sse2UpOnlyRow(uint8_t Filter, uint8_t* Row, const uint8_t* Prev, int32_t Len) {
  if (Filter == 2) Sse2Up(Row, Prev, Len);
  else ScalarRow<Bpp>(Filter, Row, Prev, Len);
}

#endif

}  // namespace png_unfilter

TPngUnfilter PngScalarUnfilterFor(int32_t Bpp) {
  using namespace png_unfilter;
  switch (Bpp) {
    case 2: return ScalarRow<2>;
    case 3: return ScalarRow<3>;
    case 4: return ScalarRow<4>;
    case 6: return ScalarRow<6>;
    case 8: return ScalarRow<8>;
    default: return ScalarRow<1>;
  }
}

TPngUnfilter PngUnfilterFor(int32_t Bpp) {
#if VYK_PNG_UNFILTER_SSE2
  using namespace png_unfilter;
  switch (Bpp) {
    case 2: return Sse2UpOnlyRow<2>;
    case 3: return Sse2Row<3>;
    case 4: return Sse2Row<4>;
    case 6: return Sse2Row<6>;
    case 8: return Sse2Row<8>;
    default: return Sse2UpOnlyRow<1>;
  }
#else
  return PngScalarUnfilterFor(Bpp);
#endif
}

#undef VYK_PNG_UNFILTER_SSE2
