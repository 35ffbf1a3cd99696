#include "imaging/SysBitmapUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/Assert.h"
#include "imaging/PixelConverters.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The halving filters hold the channels of one pixel in 16-bit lanes of a 64-bit word
// (channel c in bits 16c to 16c + 15): the 16 weighted taps of a channel sum to at most
// 16 x 255, so all channels are added at once without carries between lanes.
template <int Bpp>
inline uint64_t Lanes(const uint8_t* P) {
  uint64_t V = 0;
  for (int C = 0; C < Bpp; ++C) V |= static_cast<uint64_t>(P[C]) << (16 * C);
  return V;
}

template <int Bpp>
inline void StoreLanes(uint8_t* P, uint64_t Sum) {
  for (int C = 0; C < Bpp; ++C) P[C] = static_cast<uint8_t>(Sum >> (16 * C + 4));
}

// The column sum (1, 2, 1 down the three rows) of source column X.
template <int Bpp>
inline uint64_t ColumnSum(const uint8_t* R0, const uint8_t* R1, const uint8_t* R2, int32_t X) {
  const std::size_t O = static_cast<std::size_t>(X) * Bpp;
  return Lanes<Bpp>(R0 + O) + 2 * Lanes<Bpp>(R1 + O) + Lanes<Bpp>(R2 + O);
}

// Destination pixel X of a row with every source column clamped to [0, SrcWidth).
template <int Bpp>
inline void EdgePixel(uint8_t* D, const uint8_t* R0, const uint8_t* R1, const uint8_t* R2, int32_t X,
                      int32_t SrcWidth) {
  auto Col = [SrcWidth](int64_t C) { return static_cast<int32_t>(std::clamp<int64_t>(C, 0, SrcWidth - 1)); };
  const int64_t C = 2 * static_cast<int64_t>(X);
  const uint64_t Sum = ColumnSum<Bpp>(R0, R1, R2, Col(C - 1)) + 2 * ColumnSum<Bpp>(R0, R1, R2, Col(C)) +
                       ColumnSum<Bpp>(R0, R1, R2, Col(C + 1));
  StoreLanes<Bpp>(D + static_cast<std::size_t>(X) * Bpp, Sum);
}

template <int Bpp>
void DownsampleHalf(TSysBitmap& Src, TSysBitmap& Dst) {
  VYK_ASSERT(Src.GetBytesPerPixel() == Bpp, "");
  VYK_ASSERT(Dst.GetBytesPerPixel() == Bpp, "");
  const int32_t SW = Src.Width(), SH = Src.Height(), DW = Dst.Width(), DH = Dst.Height();
  if (SW < 1 || SH < 1 || DW < 1 || DH < 1) {
    Src.Progress(1.0f);
    return;
  }
  const int32_t A = std::min(DW, SW / 2), B = std::min(DH, SH / 2);
  const float Step = 1.0f / static_cast<float>(DH + B);
  float Fraction = 0;
  // The interior: every tap inside the source.
  for (int32_t Y = 1; Y < B; ++Y, Fraction += Step) {
    if (!Src.Progress(Fraction)) return;
    const uint8_t* R0 = Src.ScanLine(2 * Y - 1);
    const uint8_t* R1 = Src.ScanLine(2 * Y);
    const uint8_t* R2 = Src.ScanLine(2 * Y + 1);
    uint8_t* D = Dst.ScanLine(Y);
    uint64_t Left = A > 1 ? ColumnSum<Bpp>(R0, R1, R2, 1) : 0;  // column 2x - 1 for x = 1
    for (int32_t X = 1; X < A; ++X) {
      const uint64_t Mid = ColumnSum<Bpp>(R0, R1, R2, 2 * X);
      const uint64_t Right = ColumnSum<Bpp>(R0, R1, R2, 2 * X + 1);
      StoreLanes<Bpp>(D + static_cast<std::size_t>(X) * Bpp, Left + 2 * Mid + Right);
      Left = Right;
    }
  }
  // Row 0, column 0, the columns from A on and the rows from B on, with clamping.
  auto Row = [&Src, SH](int64_t Y) { return Src.ScanLine(static_cast<int32_t>(std::clamp<int64_t>(Y, 0, SH - 1))); };
  for (int32_t Y = 0; Y < DH; ++Y, Fraction += Step) {
    if (!Src.Progress(Fraction)) return;
    const uint8_t* R0 = Row(2 * static_cast<int64_t>(Y) - 1);
    const uint8_t* R1 = Row(2 * static_cast<int64_t>(Y));
    const uint8_t* R2 = Row(2 * static_cast<int64_t>(Y) + 1);
    uint8_t* D = Dst.ScanLine(Y);
    const bool WholeRow = Y == 0 || Y >= B;
    if (!WholeRow) EdgePixel<Bpp>(D, R0, R1, R2, 0, SW);
    for (int32_t X = WholeRow ? 0 : std::max(A, 1); X < DW; ++X) EdgePixel<Bpp>(D, R0, R1, R2, X, SW);
  }
  Src.Progress(1.0f);
}

template <class TPixel>
TPixel* PixelRow(TSysBitmap& Bitmap, int32_t Y) {
  return reinterpret_cast<TPixel*>(Bitmap.ScanLine(Y));
}

void CheckQuarterTurn(TSysBitmap& Src, TSysBitmap& Dst, int32_t Bits) {
  VYK_ASSERT(Dst.Width() == Src.Height() && Dst.Height() == Src.Width(), "");
  VYK_ASSERT(Src.PixelFormat()->BitsPerPixel == Bits && Dst.PixelFormat()->BitsPerPixel == Bits, "");
}

template <class TPixel>
void Rotate90(TSysBitmap& Src, TSysBitmap& Dst, bool Clockwise) {
  CheckQuarterTurn(Src, Dst, 8 * static_cast<int32_t>(sizeof(TPixel)));
  const int32_t SW = Src.Width(), SH = Src.Height();
  const float Step = SH > 0 ? 1.0f / static_cast<float>(SH) : 0;
  float Fraction = 0;
  for (int32_t SY = 0; SY < SH; ++SY, Fraction += Step) {
    if (!Src.Progress(Fraction)) return;
    const TPixel* S = PixelRow<TPixel>(Src, SY);
    if (Clockwise) {
      const int32_t X = SH - 1 - SY;  // Dst(SH - 1 - sy, sx) = Src(sx, sy)
      for (int32_t SX = 0; SX < SW; ++SX) PixelRow<TPixel>(Dst, SX)[X] = S[SX];
    } else {
      for (int32_t SX = 0; SX < SW; ++SX) PixelRow<TPixel>(Dst, SW - 1 - SX)[SY] = S[SX];  // Dst(sy, SW - 1 - sx)
    }
  }
  Src.Progress(1.0f);
}

template <class TPixel>
void Rotate180(TSysBitmap& Bitmap) {
  VYK_ASSERT(Bitmap.PixelFormat()->BitsPerPixel == 8 * static_cast<int32_t>(sizeof(TPixel)), "");
  const int32_t W = Bitmap.Width(), H = Bitmap.Height();
  const float Step = H > 0 ? 2.0f / static_cast<float>(H) : 0;
  float Fraction = 0;
  for (int32_t Top = 0, Bottom = H - 1; Top <= Bottom; ++Top, --Bottom, Fraction += Step) {
    if (!Bitmap.Progress(Fraction)) return;
    TPixel* A = PixelRow<TPixel>(Bitmap, Top);
    TPixel* B = PixelRow<TPixel>(Bitmap, Bottom);
    if (Top == Bottom) {
      std::reverse(A, A + W);
    } else {
      for (int32_t X = 0; X < W; ++X) std::swap(A[X], B[W - 1 - X]);
    }
  }
  Bitmap.Progress(1.0f);
}

// Formats whose four bytes hold alpha in the last one.
bool AlphaInByte3(TPixelFormat* Format) {
  return Format == PixelFormatA8R8G8B8 || Format == PixelFormatA8r8g8b8 || Format == PixelFormatA8B8G8R8 ||
         Format == PixelFormatA8b8g8r8;
}

template <class TChange>
void ForEachPixel32(TSysBitmap* Bitmap, TChange&& Change) {
  if (!Bitmap || Bitmap->GetBytesPerPixel() != 4) return;
  for (int32_t Y = 0; Y < Bitmap->Height(); ++Y) {
    TFColorA* P = Bitmap->Line32(Y);
    for (int32_t X = 0; X < Bitmap->Width(); ++X) Change(P[X]);
  }
}

void ToGrey(TFColorA& P) {
  const uint8_t Grey = static_cast<uint8_t>((P.B + P.G + P.R) / 3);
  P.B = P.G = P.R = Grey;
}

// One entry of the compositing table, by (destination alpha, source alpha).
struct TBlendEntry {
  uint8_t OutAlpha;
  uint8_t DstWeight;
  uint32_t Reciprocal;  // 2^20 / OutAlpha, rounded; 0 when OutAlpha is 0
};

struct TBlendTable {
  TBlendEntry Entries[256][256];
  TBlendTable() {
    for (uint32_t Da = 0; Da < 256; ++Da) {
      for (uint32_t Sa = 0; Sa < 256; ++Sa) {
        TBlendEntry& E = Entries[Da][Sa];
        E.OutAlpha = static_cast<uint8_t>(255 - (255 - Da) * (255 - Sa) / 255);
        E.DstWeight = static_cast<uint8_t>((255 - Sa) * Da / 255);
        E.Reciprocal = 0;
        if (E.OutAlpha) {
          E.Reciprocal = ((1u << 20) + E.OutAlpha / 2) / E.OutAlpha;
          // 4112 would turn 255 x 255 back into 254.
          if (E.Reciprocal == 4112) E.Reciprocal = 4113;
        }
      }
    }
  }
};

// Built by the first caller, kept to the end of the process.
const TBlendTable& BlendTable() {
  static const TBlendTable Table;
  return Table;
}

#if defined(__x86_64__)
// Whether the processor has AVX2, asked once.
bool BlendHasAvx2() {
  static const bool Has = __builtin_cpu_supports("avx2");
  return Has;
}

// x / 255 for 0 <= x <= 255 x 255, in each 32-bit lane.
__attribute__((target("avx2"))) inline __m256i BlendDiv255(__m256i X) {
  const __m256i Plus = _mm256_add_epi32(_mm256_add_epi32(X, _mm256_set1_epi32(1)), _mm256_srli_epi32(X, 8));
  return _mm256_srli_epi32(Plus, 8);
}

// A x B in each 32-bit lane for A, B and their product below 2^16: the 16-bit multiply of
// the low halves (the high halves are 0).
__attribute__((target("avx2"))) inline __m256i BlendMul16(__m256i A, __m256i B) { return _mm256_mullo_epi16(A, B); }

// The bytes of a shuffle that puts the 16-bit value at byte First of each pixel of a 128-bit
// part into the four 16-bit lanes of that pixel's channels: the part's pixels 0 and 1 for
// Pixel 0, 2 and 3 for Pixel 2 (the pixels the unpacking of low and high bytes widens). A byte
// value (Wide false) is zero-extended. Parts 128-bit parts, alike.
void BlendSpreadBytes(int8_t* M, int Parts, int First, int Pixel, bool Wide) {
  for (int Part = 0; Part < Parts; ++Part)
    for (int Lane = 0; Lane < 8; ++Lane) {
      const int From = (Pixel + Lane / 4) * 4 + First;
      M[Part * 16 + Lane * 2] = static_cast<int8_t>(From);
      M[Part * 16 + Lane * 2 + 1] = static_cast<int8_t>(Wide ? From + 1 : -1);
    }
}

__attribute__((target("avx2"))) inline __m256i BlendSpread(int First, int Pixel, bool Wide) {
  int8_t M[32];
  BlendSpreadBytes(M, 2, First, Pixel, Wide);
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(M));
}

// (Dc x DstW + Sc x Sa) x R >> 20, the low byte, in 16-bit lanes (R's halves in RLow, RHigh).
__attribute__((target("avx2"))) inline __m256i BlendMixChannels(__m256i Dc, __m256i Sc, __m256i DstW, __m256i Sa,
                                                                __m256i RLow, __m256i RHigh) {
  const __m256i Sum = _mm256_add_epi16(_mm256_mullo_epi16(Dc, DstW), _mm256_mullo_epi16(Sc, Sa));
  const __m256i Product = _mm256_add_epi16(_mm256_mullo_epi16(Sum, RHigh), _mm256_mulhi_epu16(Sum, RLow));
  return _mm256_and_si256(_mm256_srli_epi16(Product, 4), _mm256_set1_epi16(255));
}

// BlendOver32's pixels eight at a time with the table's arithmetic, its entries computed here,
// the same result for every pair of alphas; the pixels done. The reciprocal 2^20 / OutAlpha
// (rounded) comes from a float division, which truncated gives the table's integer quotient
// for every output alpha (rounding to nearest, the processor's default); the colour channels are worked in 16-bit lanes: the sum
// Dc x DstWeight + Sc x Sa stays below 2^16, and its product with the reciprocal R shifted
// by 16, Sum x (R >> 16) + (Sum x (R & 0xFFFF) >> 16), stays below 2^13.
__attribute__((target("avx2"))) int32_t BlendOverRowAvx2(TFColorA* D, const TFColorA* S, int32_t W) {
  const __m256i K255 = _mm256_set1_epi32(255), Zero = _mm256_setzero_si256(), One = _mm256_set1_epi32(1);
  const __m256i Bias = _mm256_set1_epi32(1 << 20), Fixed = _mm256_set1_epi32(4112), Fix = _mm256_set1_epi32(4113);
  const __m256i Colours = _mm256_set1_epi32(0x00FFFFFF);
  // Weights: byte 0 the destination weight, byte 2 the source alpha; the reciprocal's 16-bit
  // halves at bytes 0 and 2.
  const __m256i DstWLo = BlendSpread(0, 0, false), DstWHi = BlendSpread(0, 2, false);
  const __m256i SaLo = BlendSpread(2, 0, false), SaHi = BlendSpread(2, 2, false);
  const __m256i RLowLo = BlendSpread(0, 0, true), RLowHi = BlendSpread(0, 2, true);
  const __m256i RHighLo = BlendSpread(2, 0, true), RHighHi = BlendSpread(2, 2, true);
  int32_t J = 0;
  for (; J + 8 <= W; J += 8) {
    const __m256i Sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(S + J));
    const __m256i Dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(D + J));
    const __m256i Sa = _mm256_srli_epi32(Sp, 24), Da = _mm256_srli_epi32(Dp, 24);
    const __m256i NotSa = _mm256_sub_epi32(K255, Sa);
    const __m256i OutA =
        _mm256_sub_epi32(K255, BlendDiv255(BlendMul16(_mm256_sub_epi32(K255, Da), NotSa)));
    const __m256i DstW = BlendDiv255(BlendMul16(NotSa, Da));
    // (2^20 + OutA / 2) / OutA, 4112 made 4113; the pixels of output alpha 0 (both
    // transparent) are replaced below, whatever is computed for them here.
    const __m256 Quotient = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(Bias, _mm256_srli_epi32(OutA, 1))),
                                          _mm256_cvtepi32_ps(_mm256_max_epi32(OutA, One)));
    __m256i Recip = _mm256_cvttps_epi32(Quotient);
    Recip = _mm256_blendv_epi8(Recip, Fix, _mm256_cmpeq_epi32(Recip, Fixed));
    const __m256i Weights = _mm256_or_si256(DstW, _mm256_slli_epi32(Sa, 16));
    const __m256i Lo = BlendMixChannels(_mm256_unpacklo_epi8(Dp, Zero), _mm256_unpacklo_epi8(Sp, Zero),
                                        _mm256_shuffle_epi8(Weights, DstWLo), _mm256_shuffle_epi8(Weights, SaLo),
                                        _mm256_shuffle_epi8(Recip, RLowLo), _mm256_shuffle_epi8(Recip, RHighLo));
    const __m256i Hi = BlendMixChannels(_mm256_unpackhi_epi8(Dp, Zero), _mm256_unpackhi_epi8(Sp, Zero),
                                        _mm256_shuffle_epi8(Weights, DstWHi), _mm256_shuffle_epi8(Weights, SaHi),
                                        _mm256_shuffle_epi8(Recip, RLowHi), _mm256_shuffle_epi8(Recip, RHighHi));
    __m256i Out = _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(Lo, Hi), Colours), _mm256_slli_epi32(OutA, 24));
    // An opaque source, or a transparent destination, takes the source; a transparent source
    // keeps the destination.
    const __m256i TakeSrc = _mm256_or_si256(_mm256_cmpeq_epi32(Sa, K255), _mm256_cmpeq_epi32(Da, Zero));
    Out = _mm256_blendv_epi8(Out, Sp, TakeSrc);
    Out = _mm256_blendv_epi8(Out, Dp, _mm256_cmpeq_epi32(Sa, Zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + J), Out);
  }
  return J;
}

// Whether the processor has AVX-512 with byte and word operations, asked once.
bool BlendHasAvx512() {
  static const bool Has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return Has;
}

#define VYK_BLEND_AVX512 __attribute__((target("avx512f,avx512bw")))
// The compiler's AVX-512 intrinsics start some results from an undefined value on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

VYK_BLEND_AVX512 inline __m512i BlendSpread512(int First, int Pixel, bool Wide) {
  int8_t M[64];
  BlendSpreadBytes(M, 4, First, Pixel, Wide);
  return _mm512_loadu_si512(M);
}

VYK_BLEND_AVX512 inline __m512i BlendDiv255x16(__m512i X) {
  const __m512i Plus = _mm512_add_epi32(_mm512_add_epi32(X, _mm512_set1_epi32(1)), _mm512_srli_epi32(X, 8));
  return _mm512_srli_epi32(Plus, 8);
}

VYK_BLEND_AVX512 inline __m512i BlendMixChannels512(__m512i Dc, __m512i Sc, __m512i DstW, __m512i Sa, __m512i RLow,
                                                    __m512i RHigh) {
  const __m512i Sum = _mm512_add_epi16(_mm512_mullo_epi16(Dc, DstW), _mm512_mullo_epi16(Sc, Sa));
  const __m512i Product = _mm512_add_epi16(_mm512_mullo_epi16(Sum, RHigh), _mm512_mulhi_epu16(Sum, RLow));
  return _mm512_and_si512(_mm512_srli_epi16(Product, 4), _mm512_set1_epi16(255));
}

// BlendOverRowAvx2 sixteen pixels at a time.
VYK_BLEND_AVX512 int32_t BlendOverRowAvx512(TFColorA* D, const TFColorA* S, int32_t W) {
  const __m512i K255 = _mm512_set1_epi32(255), Zero = _mm512_setzero_si512(), One = _mm512_set1_epi32(1);
  const __m512i Bias = _mm512_set1_epi32(1 << 20), Fixed = _mm512_set1_epi32(4112), Fix = _mm512_set1_epi32(4113);
  const __m512i Colours = _mm512_set1_epi32(0x00FFFFFF);
  const __m512i DstWLo = BlendSpread512(0, 0, false), DstWHi = BlendSpread512(0, 2, false);
  const __m512i SaLo = BlendSpread512(2, 0, false), SaHi = BlendSpread512(2, 2, false);
  const __m512i RLowLo = BlendSpread512(0, 0, true), RLowHi = BlendSpread512(0, 2, true);
  const __m512i RHighLo = BlendSpread512(2, 0, true), RHighHi = BlendSpread512(2, 2, true);
  int32_t J = 0;
  for (; J + 16 <= W; J += 16) {
    const __m512i Sp = _mm512_loadu_si512(S + J);
    const __m512i Dp = _mm512_loadu_si512(D + J);
    const __m512i Sa = _mm512_srli_epi32(Sp, 24), Da = _mm512_srli_epi32(Dp, 24);
    const __m512i NotSa = _mm512_sub_epi32(K255, Sa);
    const __m512i OutA =
        _mm512_sub_epi32(K255, BlendDiv255x16(_mm512_mullo_epi16(_mm512_sub_epi32(K255, Da), NotSa)));
    const __m512i DstW = BlendDiv255x16(_mm512_mullo_epi16(NotSa, Da));
    const __m512 Quotient = _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_add_epi32(Bias, _mm512_srli_epi32(OutA, 1))),
                                          _mm512_cvtepi32_ps(_mm512_max_epi32(OutA, One)));
    __m512i Recip = _mm512_cvttps_epi32(Quotient);
    Recip = _mm512_mask_mov_epi32(Recip, _mm512_cmpeq_epi32_mask(Recip, Fixed), Fix);
    const __m512i Weights = _mm512_or_si512(DstW, _mm512_slli_epi32(Sa, 16));
    const __m512i Lo =
        BlendMixChannels512(_mm512_unpacklo_epi8(Dp, Zero), _mm512_unpacklo_epi8(Sp, Zero),
                            _mm512_shuffle_epi8(Weights, DstWLo), _mm512_shuffle_epi8(Weights, SaLo),
                            _mm512_shuffle_epi8(Recip, RLowLo), _mm512_shuffle_epi8(Recip, RHighLo));
    const __m512i Hi =
        BlendMixChannels512(_mm512_unpackhi_epi8(Dp, Zero), _mm512_unpackhi_epi8(Sp, Zero),
                            _mm512_shuffle_epi8(Weights, DstWHi), _mm512_shuffle_epi8(Weights, SaHi),
                            _mm512_shuffle_epi8(Recip, RLowHi), _mm512_shuffle_epi8(Recip, RHighHi));
    __m512i Out = _mm512_or_si512(_mm512_and_si512(_mm512_packus_epi16(Lo, Hi), Colours), _mm512_slli_epi32(OutA, 24));
    const __mmask16 TakeSrc = _mm512_cmpeq_epi32_mask(Sa, K255) | _mm512_cmpeq_epi32_mask(Da, Zero);
    Out = _mm512_mask_mov_epi32(Out, TakeSrc, Sp);
    Out = _mm512_mask_mov_epi32(Out, _mm512_cmpeq_epi32_mask(Sa, Zero), Dp);
    _mm512_storeu_si512(D + J, Out);
  }
  return J;
}
#pragma GCC diagnostic pop
#undef VYK_BLEND_AVX512
#endif

}  // namespace

void DownsampleHalf24(TSysBitmap& Src, TSysBitmap& Dst) { DownsampleHalf<3>(Src, Dst); }
void DownsampleHalf32(TSysBitmap& Src, TSysBitmap& Dst) { DownsampleHalf<4>(Src, Dst); }

void Rotate90CW24(TSysBitmap& Src, TSysBitmap& Dst) { Rotate90<TFColor>(Src, Dst, true); }
void Rotate90CW32(TSysBitmap& Src, TSysBitmap& Dst) { Rotate90<TFColorA>(Src, Dst, true); }
void Rotate90CCW24(TSysBitmap& Src, TSysBitmap& Dst) { Rotate90<TFColor>(Src, Dst, false); }
void Rotate90CCW32(TSysBitmap& Src, TSysBitmap& Dst) { Rotate90<TFColorA>(Src, Dst, false); }
void Rotate180_24(TSysBitmap& Bitmap) { Rotate180<TFColor>(Bitmap); }
void Rotate180_32(TSysBitmap& Bitmap) { Rotate180<TFColorA>(Bitmap); }

void SetAlphaRect(TSysBitmap& Bitmap, const TRect& Rect, uint8_t Alpha) {
  VYK_ASSERT(Bitmap.GetBytesPerPixel() == 4, "");
  const int32_t Left = std::max(Rect.Left, 0), Top = std::max(Rect.Top, 0);
  const int32_t Right = std::min(Rect.Right, Bitmap.Width()), Bottom = std::min(Rect.Bottom, Bitmap.Height());
  if (Left >= Right || Top >= Bottom) return;
  const float Step = 1.0f / static_cast<float>(Bottom - Top);
  float Fraction = 0;
  for (int32_t Y = Top; Y < Bottom; ++Y, Fraction += Step) {
    if (!Bitmap.Progress(Fraction)) return;
    TFColorA* P = Bitmap.Line32(Y);
    for (int32_t X = Left; X < Right; ++X) P[X].A = Alpha;
  }
}

bool IsFullyOpaque(TBitmap* Bitmap) {
  if (!Bitmap) return false;
  TPixelFormat* Format = Bitmap->PixelFormat();
  if (!Format->HasAlpha || Bitmap->Width() < 1 || Bitmap->Height() < 1) return true;
  auto* Sys = dynamic_cast<TSysBitmap*>(Bitmap);
  if (Sys && AlphaInByte3(Format)) {
    for (int32_t Y = 0; Y < Sys->Height(); ++Y) {
      const TFColorA* P = Sys->Line32(Y);
      for (int32_t X = 0; X < Sys->Width(); ++X)
        if (P[X].A != 255) return false;
    }
    return true;
  }
  // Any other layout: each row read and converted to B, G, R, A.
  const auto* Op = static_cast<const TConvertOperator*>(GetPixelConverter(PixelFormatA8R8G8B8, Format));
  TByteDynArray Raw = NewPixelBuffer(Bitmap->Width(), *Format);
  std::vector<TFColorA> Row(static_cast<std::size_t>(Bitmap->Width()));
  for (int32_t Y = 0; Y < Bitmap->Height(); ++Y) {
    Bitmap->GetPixels(Raw, 0, 0, Y, Bitmap->Width());
    Op->Convert(Row.data(), Raw.data(), Bitmap->Width());
    for (const TFColorA& P : Row)
      if (P.A != 255) return false;
  }
  return true;
}

void AlphaFromMaxChannel(TSysBitmap& Bitmap) {
  VYK_ASSERT(Bitmap.PixelFormat() == PixelFormatA8R8G8B8, "");
  const int32_t H = Bitmap.Height();
  const float Step = H > 0 ? 1.0f / static_cast<float>(H) : 0;
  float Fraction = 0;
  for (int32_t Y = 0; Y < H; ++Y, Fraction += Step) {
    if (!Bitmap.Progress(Fraction)) return;
    TFColorA* Row = Bitmap.Line32(Y);
    for (int32_t X = 0; X < Bitmap.Width(); ++X) {
      TFColorA& P = Row[X];
      P.A = std::max({P.B, P.G, P.R});
      const uint32_t Pd = static_cast<uint32_t>(std::abs(P.B - P.G));
      const uint32_t Qd = static_cast<uint32_t>(std::abs(P.G - P.R));
      if (Pd + Qd == 0) {
        P.B = P.G = P.R = 255;
        continue;
      }
      const uint32_t Sd = static_cast<uint32_t>(std::abs(P.R - P.B));
      const uint32_t K = (255 - Sd) * (255 - Pd) * (255 - Qd);  // at most 255^3
      for (uint8_t* C : {&P.B, &P.G, &P.R}) *C = static_cast<uint8_t>(*C + (255u - *C) * K / 16581375u);
    }
  }
  Bitmap.Progress(1.0f);
}

void GrayscaleBitmap32(TSysBitmap* Bitmap) { ForEachPixel32(Bitmap, ToGrey); }

void GrayscaleDim32(TSysBitmap* Bitmap) {
  ForEachPixel32(Bitmap, [](TFColorA& P) {
    ToGrey(P);
    P.A >>= 2;
  });
}

void TileRect(TSysBitmap& Dst, TSysBitmap& Src, const TRect& DstRect, const TRect& SrcRect, const TRect& ClipRect) {
  VYK_ASSERT(Dst.GetBytesPerPixel() == 4, "");
  VYK_ASSERT(Src.GetBytesPerPixel() == 4, "");
  const int64_t TW = int64_t{SrcRect.Right} - SrcRect.Left, TH = int64_t{SrcRect.Bottom} - SrcRect.Top;
  VYK_ASSERT(TW > 0 && TH > 0, "");
  // Only the tiles that can show: inside DstRect, ClipRect and the bitmap.
  const int64_t Left = std::max<int64_t>({DstRect.Left, ClipRect.Left, 0});
  const int64_t Top = std::max<int64_t>({DstRect.Top, ClipRect.Top, 0});
  const int64_t Right = std::min<int64_t>({DstRect.Right, ClipRect.Right, Dst.Width()});
  const int64_t Bottom = std::min<int64_t>({DstRect.Bottom, ClipRect.Bottom, Dst.Height()});
  if (Left >= Right || Top >= Bottom) return;
  for (int64_t TileTop = DstRect.Top + (Top - DstRect.Top) / TH * TH; TileTop < Bottom; TileTop += TH) {
    const int64_t PieceTop = std::max(TileTop, Top), PieceBottom = std::min(TileTop + TH, Bottom);
    for (int64_t TileLeft = DstRect.Left + (Left - DstRect.Left) / TW * TW; TileLeft < Right; TileLeft += TW) {
      const int64_t PieceLeft = std::max(TileLeft, Left), PieceRight = std::min(TileLeft + TW, Right);
      const TRect Piece{static_cast<int32_t>(PieceLeft), static_cast<int32_t>(PieceTop),
                        static_cast<int32_t>(PieceRight), static_cast<int32_t>(PieceBottom)};
      const TPoint From{static_cast<int32_t>(SrcRect.Left + (PieceLeft - TileLeft)),
                        static_cast<int32_t>(SrcRect.Top + (PieceTop - TileTop))};
      Dst.CopyFrom(Piece, Src, From, 0);
    }
  }
}

bool BlendOver32(TSysBitmap& Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TSysBitmap& Src, int32_t SrcX,
                 int32_t SrcY) {
  VYK_ASSERT(Dst.GetBytesPerPixel() == 4, "");
  VYK_ASSERT(Src.GetBytesPerPixel() == 4, "");
  if (!ClipCopyRects(X, Y, W, H, SrcX, SrcY, Dst.Size(), Src.Size())) return false;
  const TBlendTable& Table = BlendTable();
#if defined(__x86_64__)
  const bool Wide = BlendHasAvx2(), Wider = Wide && BlendHasAvx512();
#endif
  for (int32_t I = 0; I < H; ++I) {
    TFColorA* D = Dst.Line32(Y + I) + X;
    const TFColorA* S = Src.Line32(SrcY + I) + SrcX;
    int32_t J = 0;
#if defined(__x86_64__)
    if (Wider) J = BlendOverRowAvx512(D, S, W);
    if (Wide) J += BlendOverRowAvx2(D + J, S + J, W - J);
#endif
    for (; J < W; ++J) {
      const TFColorA Sp = S[J];
      TFColorA& Dp = D[J];
      if (Sp.A == 0) continue;
      if (Sp.A == 255 || Dp.A == 0) {
        Dp = Sp;
        continue;
      }
      const TBlendEntry& E = Table.Entries[Dp.A][Sp.A];
      auto Mix = [&E, &Sp](uint8_t DstC, uint8_t SrcC) {
        return static_cast<uint8_t>((uint32_t{DstC} * E.DstWeight + uint32_t{SrcC} * Sp.A) * E.Reciprocal >> 20);
      };
      Dp = {Mix(Dp.B, Sp.B), Mix(Dp.G, Sp.G), Mix(Dp.R, Sp.R), E.OutAlpha};
    }
  }
  return true;
}
