#include "imaging/SysBilinearUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/Assert.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// One destination column: the left source column and the weight (0 to 256) of the one right
// of it. The index is 32 bits wide so that sources wider than 65536 pixels map correctly.
struct TColumnEntry {
  uint32_t Index;
  uint32_t Weight;
};

// A horizontal row operation: Count destination pixels from the source row through the map.
using TRowFunc = void (*)(uint8_t* Dst, const uint8_t* Src, const TColumnEntry* Map, int32_t Count);

// The working state of one typed scaler call.
struct TBilinearParams {
  TRowFunc RowFunc = nullptr;
  TByteDynArray RowBuf;  // one vertically blended source row
  std::vector<TColumnEntry> ColumnMap;
  int32_t MapSrcWidth = -1;
  int32_t MapDstWidth = -1;
};

// Each channel p0 + floor((p1 - p0) * w / 256), which equals (p0 * (256 - w) + p1 * w) shr 8.
template <int B>
void InterpolateRow(uint8_t* Dst, const uint8_t* Src, const TColumnEntry* Map, int32_t Count) {
  for (int32_t I = 0; I < Count; ++I, Dst += B) {
    const uint8_t* P = Src + static_cast<std::size_t>(Map[I].Index) * B;
    const uint32_t W = Map[I].Weight, IW = 256 - W;
    for (int C = 0; C < B; ++C) Dst[C] = static_cast<uint8_t>((P[C] * IW + P[B + C] * W) >> 8);
  }
}

#if defined(__x86_64__)
// Whether the processor has AVX2, asked once.
bool BilinearHasAvx2() {
  static const bool Has = __builtin_cpu_supports("avx2");
  return Has;
}

// InterpolateRow<4>'s arithmetic on eight destination pixels at a time: the eight source
// pixel pairs gathered as 64-bit words, each channel in a 16-bit lane (p0 * (256 - w) +
// p1 * w stays below 256 x 256); the pixels done.
__attribute__((target("avx2"))) int32_t InterpolateRow4Avx2(uint8_t* Dst, const uint8_t* Src,
                                                            const TColumnEntry* Map, int32_t Count) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i Full = _mm256_set1_epi16(256);
  // Indices of the entries' columns to the low half, their weights to the high half.
  const __m256i Split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i LowPixels = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i HighPixels = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const auto* Base = reinterpret_cast<const long long*>(Src);
  int32_t I = 0;
  for (; I + 8 <= Count; I += 8) {
    const __m256i E0 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Map + I)), Split);
    const __m256i E1 =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Map + I + 4)), Split);
    // Pairs (left, right) of pixels 0-3 and 4-7; each index counts 4-byte pixels.
    const __m256i P0 = _mm256_i32gather_epi64(Base, _mm256_castsi256_si128(E0), 4);
    const __m256i P1 = _mm256_i32gather_epi64(Base, _mm256_castsi256_si128(E1), 4);
    // Left pixels in the order 0 1 4 5 | 2 3 6 7, right pixels alike.
    const __m256i L = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(P0), _mm256_castsi256_ps(P1), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i R = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(P0), _mm256_castsi256_ps(P1), _MM_SHUFFLE(3, 1, 3, 1)));
    // Weights 0-7 in order, each in both 16-bit halves of its 32 bits.
    __m256i W = _mm256_permute2x128_si256(E0, E1, 0x31);
    W = _mm256_or_si256(W, _mm256_slli_epi32(W, 16));
    // The unpacked low halves hold pixels 0 1 | 2 3, the high halves 4 5 | 6 7: each weight
    // in the four lanes of its pixel.
    const __m256i WLo = _mm256_permutevar8x32_epi32(W, LowPixels);
    const __m256i WHi = _mm256_permutevar8x32_epi32(W, HighPixels);
    const __m256i Lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(L, Zero), _mm256_sub_epi16(Full, WLo)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(R, Zero), WLo)),
        8);
    const __m256i Hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(L, Zero), _mm256_sub_epi16(Full, WHi)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(R, Zero), WHi)),
        8);
    // Packed as pixels 0 1 4 5 | 2 3 6 7, put in order.
    const __m256i V = _mm256_permute4x64_epi64(_mm256_packus_epi16(Lo, Hi), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + static_cast<std::size_t>(I) * 4), V);
  }
  return I;
}
#endif

// The 32-bit form works on two channels at a time in 16-bit lanes of one word: each lane's
// sum stays below 256 x 256, so no carry crosses into the next lane (eight pixels at a time
// with AVX2).
template <>
void InterpolateRow<4>(uint8_t* Dst, const uint8_t* Src, const TColumnEntry* Map, int32_t Count) {
  constexpr uint32_t Mask = 0x00FF00FFu;
  int32_t I = 0;
#if defined(__x86_64__)
  if (BilinearHasAvx2()) I = InterpolateRow4Avx2(Dst, Src, Map, Count);
#endif
  for (Dst += static_cast<std::size_t>(I) * 4; I < Count; ++I, Dst += 4) {
    uint32_t A, B;
    std::memcpy(&A, Src + static_cast<std::size_t>(Map[I].Index) * 4, 4);
    std::memcpy(&B, Src + static_cast<std::size_t>(Map[I].Index) * 4 + 4, 4);
    const uint32_t W = Map[I].Weight, IW = 256 - W;
    const uint32_t Even = (((A & Mask) * IW + (B & Mask) * W) >> 8) & Mask;
    const uint32_t Odd = (((A >> 8) & Mask) * IW + ((B >> 8) & Mask) * W) & ~Mask;
    const uint32_t V = Even | Odd;
    std::memcpy(Dst, &V, 4);
  }
}

template <int B>
void CopyRow(uint8_t* Dst, const uint8_t* Src, const TColumnEntry*, int32_t Count) {
  std::memcpy(Dst, Src, static_cast<std::size_t>(Count) * B);
}

template <int B>
void FillRow(uint8_t* Dst, const uint8_t* Src, const TColumnEntry*, int32_t Count) {
  for (int32_t I = 0; I < Count; ++I, Dst += B) std::memcpy(Dst, Src, B);
}

#if defined(__x86_64__)
// BlendRows' arithmetic on 32 bytes at a time, each byte in a 16-bit lane (the sum stays
// below 256 x 256); the bytes done.
__attribute__((target("avx2"))) std::size_t BlendRowsAvx2(uint8_t* Dst, const uint8_t* A, const uint8_t* B,
                                                           uint32_t W, std::size_t Count) {
  const __m256i Wv = _mm256_set1_epi16(static_cast<int16_t>(W)), IWv = _mm256_set1_epi16(static_cast<int16_t>(256 - W));
  const __m256i Zero = _mm256_setzero_si256();
  std::size_t I = 0;
  for (; I + 32 <= Count; I += 32) {
    const __m256i X = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + I));
    const __m256i Y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + I));
    const __m256i Lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(X, Zero), IWv),
                                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(Y, Zero), Wv)),
                                         8);
    const __m256i Hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(X, Zero), IWv),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(Y, Zero), Wv)),
                                         8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + I), _mm256_packus_epi16(Lo, Hi));
  }
  return I;
}
#endif

// Dst = A + floor((B - A) * W / 256) for each of Count bytes, eight bytes at a time as four
// 16-bit lanes of a 64-bit word for the even bytes and four for the odd ones (32 at a time
// with AVX2).
void BlendRows(uint8_t* Dst, const uint8_t* A, const uint8_t* B, uint32_t W, std::size_t Count) {
  if (W == 0 || W == 256 || A == B) {
    std::memcpy(Dst, W == 256 ? B : A, Count);
    return;
  }
  constexpr uint64_t Mask = 0x00FF00FF00FF00FFull;
  const uint64_t IW = 256 - W;
  std::size_t I = 0;
#if defined(__x86_64__)
  if (BilinearHasAvx2()) I = BlendRowsAvx2(Dst, A, B, W, Count);
#endif
  for (; I + 8 <= Count; I += 8) {
    uint64_t X, Y;
    std::memcpy(&X, A + I, 8);
    std::memcpy(&Y, B + I, 8);
    const uint64_t Even = (((X & Mask) * IW + (Y & Mask) * W) >> 8) & Mask;
    const uint64_t Odd = (((X >> 8) & Mask) * IW + ((Y >> 8) & Mask) * W) & ~Mask;
    const uint64_t V = Even | Odd;
    std::memcpy(Dst + I, &V, 8);
  }
  for (; I < Count; ++I) Dst[I] = static_cast<uint8_t>((A[I] * IW + B[I] * W) >> 8);
}

// The fraction of X in 256ths, rounded to nearest with ties to even.
inline uint32_t Weight256(double X) { return static_cast<uint32_t>(std::nearbyint((X - std::trunc(X)) * 256.0)); }

void BuildColumnMap(TBilinearParams& St, int32_t SrcWidth, int32_t DstWidth) {
  if (St.MapSrcWidth == SrcWidth && St.MapDstWidth == DstWidth) return;
  St.ColumnMap.resize(static_cast<std::size_t>(DstWidth));
  const double Step = DstWidth > 1 ? static_cast<double>(SrcWidth - 1) / (DstWidth - 1) : 0.0;
  for (int32_t I = 0; I < DstWidth; ++I) {
    const double X = I * Step;
    St.ColumnMap[I] = {static_cast<uint32_t>(X), Weight256(X)};
    // Rounding never lets a column read past the row.
    if (SrcWidth > 1 && St.ColumnMap[I].Index > static_cast<uint32_t>(SrcWidth - 2))
      St.ColumnMap[I] = {static_cast<uint32_t>(SrcWidth - 2), 256};
  }
  // The right edge takes the last source pixel exactly and never reads past it.
  if (SrcWidth > 1) St.ColumnMap[DstWidth - 1] = {static_cast<uint32_t>(SrcWidth - 2), 256};
  St.MapSrcWidth = SrcWidth;
  St.MapDstWidth = DstWidth;
}

// Destination pixels interpolated after each piece of the vertical blend.
constexpr int32_t BlendRun = 128;

template <int B>
void Scale(TBilinearParams& St, const TBitmapParams& Dst, const TBitmapParams& Src) {
  const int32_t SW = Src.Width, SH = Src.Height, DW = Dst.Width, DH = Dst.Height;
  if (SW < 1 || SH < 1 || DW < 1 || DH < 1) return;
  const std::size_t RowBytes = static_cast<std::size_t>(SW) * B;
  // A one-pixel-wide row is interpolated against a zero pixel with weight 0.
  const std::size_t BufBytes = SW == 1 ? 2 * RowBytes : RowBytes;
  if (St.RowBuf.size() < BufBytes) St.RowBuf.assign(BufBytes, 0);
  BuildColumnMap(St, SW, DW);
  const TColumnEntry* Map = St.ColumnMap.data();
  uint8_t* Buf = St.RowBuf.data();
  const double RowStep = DH > 1 ? static_cast<double>(SH - 1) / (DH - 1) : 0.0;
  for (int32_t J = 0; J < DH; ++J) {
    if (J > 0 && SH == 1) {
      St.RowFunc(Dst.Rows[J], Buf, Map, DW);
      continue;
    }
    const double Y = J * RowStep;
    const auto R = static_cast<int32_t>(Y);
    const uint32_t W = Weight256(Y);
    if (W == 0 && SH > 1 && SW > 1) {
      St.RowFunc(Dst.Rows[J], Src.Rows[R], Map, DW);
      continue;
    }
    const int32_t R2 = R < SH - 1 ? R + 1 : R;
    if (St.RowFunc == &InterpolateRow<B> && SH > 1) {
      // A piece of the row at a time: the columns a run of destination pixels reads are
      // blended just before those pixels (the bytes are the same either way; a column at the
      // edge of two runs is blended twice), while the same columns of the next row's source
      // rows are fetched into the cache, so that reading the source overlaps the arithmetic.
      const int32_t NextR = J + 1 < DH ? std::min(static_cast<int32_t>((J + 1) * RowStep), SH - 1) : R;
      const uint8_t* Next1 = Src.Rows[NextR];
      const uint8_t* Next2 = Src.Rows[NextR < SH - 1 ? NextR + 1 : NextR];
      for (int32_t I = 0; I < DW; I += BlendRun) {
        const int32_t N = std::min(BlendRun, DW - I);
        const std::size_t From = std::size_t{Map[I].Index} * B;
        const std::size_t To = std::min(RowBytes, (std::size_t{Map[I + N - 1].Index} + 2) * B);
        for (std::size_t K = From; K < To; K += 64) {
          __builtin_prefetch(Next1 + K);
          __builtin_prefetch(Next2 + K);
        }
        BlendRows(Buf + From, Src.Rows[R] + From, Src.Rows[R2] + From, W, To - From);
        St.RowFunc(Dst.Rows[J] + static_cast<std::size_t>(I) * B, Buf, Map + I, N);
      }
      continue;
    }
    BlendRows(Buf, Src.Rows[R], Src.Rows[R2], W, RowBytes);
    St.RowFunc(Dst.Rows[J], Buf, Map, DW);
  }
}

template <int B>
void TypedResize(const TBitmapParams& Dst, const TBitmapParams& Src) {
  TBilinearParams St;
  if (Src.Height == 1) {
    // One source row is scaled once into a row of the destination's width, then copied down.
    TBitmapParams Row;
    TByteDynArray RowBytes;
    AllocBitmapParams(Row, Dst.Width, 1, Dst.BitsPerPixel, RowBytes);
    St.RowFunc = InterpolateRow<B>;
    Scale<B>(St, Row, Src);
    St.RowFunc = CopyRow<B>;
    Scale<B>(St, Dst, Row);
    return;
  }
  if (Src.Width == Dst.Width) St.RowFunc = CopyRow<B>;
  else if (Src.Width == 1) St.RowFunc = FillRow<B>;
  else St.RowFunc = InterpolateRow<B>;
  Scale<B>(St, Dst, Src);
}

bool InRange(int32_t Bits, int32_t Lo, int32_t Hi) { return Bits >= Lo && Bits <= Hi; }

// Fills Params from a system or plain bitmap; false for any other class.
bool ParamsOf(TBitmap& Bitmap, TBitmapParams& Params) {
  if (auto* Sys = dynamic_cast<TSysBitmap*>(&Bitmap)) {
    InitBitmapParams(Params, *Sys);
    return true;
  }
  if (auto* Direct = dynamic_cast<TDirectBitmap*>(&Bitmap)) {
    DirectBitmapParams(Params, *Direct);
    return true;
  }
  return false;
}

}  // namespace

void InitBitmapParams(TBitmapParams& Params, const TSysBitmap& Bitmap) {
  Params.Width = Bitmap.Width();
  Params.Height = Bitmap.Height();
  Params.BitsPerPixel = Bitmap.PixelFormat()->BitsPerPixel;
  Params.Rows = Bitmap.ScanLines();
}

void DirectBitmapParams(TBitmapParams& Params, TDirectBitmap& Bitmap, const TRect* Rect) {
  TRect R{0, 0, Bitmap.Width(), Bitmap.Height()};
  if (Rect) {
    R.Left = std::max(R.Left, Rect->Left);
    R.Top = std::max(R.Top, Rect->Top);
    R.Right = std::min(R.Right, Rect->Right);
    R.Bottom = std::min(R.Bottom, Rect->Bottom);
  }
  Params.Width = std::max(0, R.Right - R.Left);
  Params.Height = std::max(0, R.Bottom - R.Top);
  Params.BitsPerPixel = Bitmap.PixelFormat()->BitsPerPixel;
  Params.Rows.clear();
  if (Params.Width == 0 || Params.Height == 0) {
    Params.Width = Params.Height = 0;
    return;
  }
  const std::size_t Offset = static_cast<std::size_t>(R.Left) * Bitmap.PixelFormat()->BytesPerPixel;
  Params.Rows.reserve(static_cast<std::size_t>(Params.Height));
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y) Params.Rows.push_back(Bitmap.RowAddress(Y) + Offset);
}

void AllocBitmapParams(TBitmapParams& Params, int32_t Width, int32_t Height, int32_t BitsPerPixel,
                       TByteDynArray& Buffer) {
  Params.Width = std::max(0, Width);
  Params.Height = std::max(0, Height);
  Params.BitsPerPixel = std::max(1, BitsPerPixel);
  const std::size_t Stride = static_cast<std::size_t>(Params.Width) * BytesPerPixelOf(Params);
  Buffer.assign(Stride * static_cast<std::size_t>(Params.Height), 0);
  Params.Rows.resize(static_cast<std::size_t>(Params.Height));
  for (int32_t Y = 0; Y < Params.Height; ++Y) Params.Rows[Y] = Buffer.data() + Stride * static_cast<std::size_t>(Y);
}

bool BilinearResize(TBitmap& Dst, TBitmap& Src) {
  TPixelFormat* Format = Src.PixelFormat();
  if (!Format || Dst.PixelFormat() != Format) return false;
  const int32_t Bits = Format->BitsPerPixel;
  if (Bits != 8 && Bits != 24 && Bits != 32) return false;
  TBitmapParams D, S;
  if (!ParamsOf(Dst, D) || !ParamsOf(Src, S)) return false;
  if (Bits == 8) BilinearResize8(D, S);
  else if (Bits == 24) BilinearResize24(D, S);
  else BilinearResize32(D, S);
  return true;
}

void BilinearResize8(const TBitmapParams& Dst, const TBitmapParams& Src) {
  VYK_ASSERT(InRange(Dst.BitsPerPixel, 1, 8) && InRange(Src.BitsPerPixel, 1, 8), "");
  TypedResize<1>(Dst, Src);
}

void BilinearResize24(const TBitmapParams& Dst, const TBitmapParams& Src) {
  VYK_ASSERT(InRange(Dst.BitsPerPixel, 17, 24) && InRange(Src.BitsPerPixel, 17, 24), "");
  TypedResize<3>(Dst, Src);
}

void BilinearResize32(const TBitmapParams& Dst, const TBitmapParams& Src) {
  VYK_ASSERT(InRange(Dst.BitsPerPixel, 25, 32) && InRange(Src.BitsPerPixel, 25, 32), "");
  TypedResize<4>(Dst, Src);
}
