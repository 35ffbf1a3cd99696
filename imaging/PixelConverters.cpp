/*
 * Converts runs of raw pixels between formats, with general converters driven by a prepared map
 * and plain loops for particular layouts. The four row operations go through ConvertRow, which
 * checks the bounds and then calls the virtual Convert; Convert does no bounds check, so whoever
 * calls it directly must supply enough bytes on both sides. The map-driven classes analyse the two
 * formats in their constructors and only read the map afterwards, which lets threads share them.
 * The word-wise code relies on little-endian byte order.
 */
#include "imaging/PixelConverters.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/TextConv.h"

namespace {

// Copying avoids the alignment and aliasing rules that a cast to a uint32_t pointer would bring
// in; pixel addresses may be odd.
uint32_t Load32(const uint8_t* P) {
  uint32_t V;
  std::memcpy(&V, P, 4);
  return V;
}
void Store32(uint8_t* P, uint32_t V) { std::memcpy(P, &V, 4); }
uint16_t Load16(const uint8_t* P) {
  uint16_t V;
  std::memcpy(&V, P, 2);
  return V;
}

// Up to 32 bits at bit position Pos of a little-endian byte run (reads only the bytes the
// field covers).
uint32_t ReadBits(const uint8_t* P, int64_t Pos, int32_t Bits) {
  const uint8_t* B = P + (Pos >> 3);
  const int Shift = static_cast<int>(Pos & 7);
  // A 6-bit field at position 5 has Shift 5 and covers (5 + 6 + 7) >> 3 = 2 bytes. A 32-bit field
  // at Shift 7 covers 5 bytes, which is why the bytes are gathered in 64 bits.
  const int Bytes = (Shift + Bits + 7) >> 3;
  uint64_t V = 0;
  for (int I = 0; I < Bytes; ++I) V |= static_cast<uint64_t>(B[I]) << (8 * I);
  return static_cast<uint32_t>((V >> Shift) & ((uint64_t{1} << Bits) - 1));
}

// ORs Value (Bits wide, at most 32) into the bits at position Pos.
void OrBits(uint8_t* P, int64_t Pos, int32_t Bits, uint32_t Value) {
  // Bits can only be set here, not cleared, so the target field must be zero beforehand; bits of
  // neighbouring fields in the same bytes survive.
  uint8_t* B = P + (Pos >> 3);
  const int Shift = static_cast<int>(Pos & 7);
  const int Bytes = (Shift + Bits + 7) >> 3;
  const uint64_t V = static_cast<uint64_t>(Value & ((uint64_t{1} << Bits) - 1)) << Shift;
  for (int I = 0; I < Bytes; ++I) B[I] |= static_cast<uint8_t>(V >> (8 * I));
}

// A channel value of SrcBits widened or narrowed to DstBits: narrowing keeps the top bits,
// widening fills the new low bits with ones for every value but 0.
uint32_t ScaleChannel(uint32_t V, int32_t SrcBits, int32_t DstBits) {
  // From 5 to 8 bits, 1 becomes 8 | 7 = 15 and 31 becomes 248 | 7 = 255; from 8 to 5 bits, 255
  // becomes 31. Zero is handled apart because the filled ones would turn it into 7.
  if (V == 0 || SrcBits == DstBits) return V;
  if (DstBits < SrcBits) return V >> (SrcBits - DstBits);
  const int32_t Shift = DstBits - SrcBits;
  return static_cast<uint32_t>((static_cast<uint64_t>(V) << Shift) | ((uint64_t{1} << Shift) - 1));
}

// Bit position of every part, from bit 0 upward.
std::vector<int64_t> PartOffsets(const TConvertFormat& F) {
  // Widths of 5, 6 and 5 give the offsets 0, 5 and 11.
  std::vector<int64_t> Offsets(F.Parts.size());
  int64_t Pos = 0;
  for (int32_t I = 0; I < F.Count(); ++I) {
    Offsets[I] = Pos;
    Pos += F.Parts[I].Bits;
  }
  return Offsets;
}

// 16-bit words to B, G, R bytes by shifting only: blue in bits 0-4, green in the GreenBits
// above them, red in the 5 bits above green.
template <int GreenBits>
void Expand16ToBGR8(void* Dst, const void* Src, int32_t Count) {
  // The low bits stay 0, unlike in ScaleChannel: the word 0xFFFF gives 248, 252, 248 with six
  // green bits and 248, 248, 248 with five, where bit 15 is ignored.
  constexpr uint32_t GreenMask = (1u << GreenBits) - 1;
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  for (int32_t N = 0; N < Count; ++N, S += 2, D += 3) {
    const uint32_t W = Load16(S);
    D[0] = static_cast<uint8_t>((W & 31) << 3);
    D[1] = static_cast<uint8_t>(((W >> 5) & GreenMask) << (8 - GreenBits));
    D[2] = static_cast<uint8_t>(((W >> (5 + GreenBits)) & 31) << 3);
  }
}

}  // namespace

// 65280 is 255 * 256, so alpha 255 gets the factor 256, which keeps a byte after the shift by 8.
// Alpha 128 gets 510, which turns 64 into 127. Entry 0 is set by hand because it has no quotient.
const std::array<uint32_t, 256> UnpremultiplyFactors = [] {
  std::array<uint32_t, 256> T{};
  T[0] = 256;
  for (uint32_t A = 1; A < 256; ++A) T[A] = 65280 / A;
  return T;
}();

TConvertOperator::TConvertOperator(int32_t SrcBytes, int32_t DstBytes) : FSrcBytes(SrcBytes), FDstBytes(DstBytes) {}

void TConvertOperator::ConvertRow(uint8_t* Dst, std::size_t DstLen, std::size_t ElementSize,
                                  std::span<const uint8_t> Src, int32_t DstX, int32_t SrcOffset, int32_t Count,
                                  const char* Operation) const {
  // An empty run returns before the bounds check, so its offsets may have any value.
  if (Count <= 0) return;
  // DstX counts elements of the span, not pixels of the format: element 2 of a 24-bit row starts
  // at byte 6. The length check below uses the pixel size instead, so two 4-byte pixels written
  // through ConvertRow8 at DstX 8 need 16 bytes. The 64-bit products keep large counts from
  // overflowing.
  const int64_t DstStart = static_cast<int64_t>(DstX) * static_cast<int64_t>(ElementSize);
  const bool Inside = DstX >= 0 && SrcOffset >= 0 &&
                      DstStart + static_cast<int64_t>(Count) * FDstBytes <= static_cast<int64_t>(DstLen) &&
                      SrcOffset + static_cast<int64_t>(Count) * FSrcBytes <= static_cast<int64_t>(Src.size());
  if (!Inside) AssertFail(ClassName() + u"." + U16(Operation) + u" - Out of Row Bounds", __FILE__, __LINE__);
  Convert(Dst + DstStart, Src.data() + SrcOffset, Count);
}

void TConvertOperator::ConvertRow8(std::span<uint8_t> Dst, std::span<const uint8_t> Src, int32_t DstX,
                                   int32_t SrcOffset, int32_t Count) const {
  ConvertRow(Dst.data(), Dst.size_bytes(), 1, Src, DstX, SrcOffset, Count, "ConvertRow8");
}

void TConvertOperator::ConvertRow16(std::span<uint16_t> Dst, std::span<const uint8_t> Src, int32_t DstX,
                                    int32_t SrcOffset, int32_t Count) const {
  ConvertRow(reinterpret_cast<uint8_t*>(Dst.data()), Dst.size_bytes(), 2, Src, DstX, SrcOffset, Count,
             "ConvertRow16");
}

void TConvertOperator::ConvertRow24(std::span<TFColor> Dst, std::span<const uint8_t> Src, int32_t DstX,
                                    int32_t SrcOffset, int32_t Count) const {
  ConvertRow(reinterpret_cast<uint8_t*>(Dst.data()), Dst.size_bytes(), 3, Src, DstX, SrcOffset, Count,
             "ConvertRow24");
}

void TConvertOperator::ConvertRow32(std::span<TFColorA> Dst, std::span<const uint8_t> Src, int32_t DstX,
                                    int32_t SrcOffset, int32_t Count) const {
  ConvertRow(reinterpret_cast<uint8_t*>(Dst.data()), Dst.size_bytes(), 4, Src, DstX, SrcOffset, Count,
             "ConvertRow32");
}

void TDirectConvertor::Convert(void* Dst, const void* Src, int32_t Count) const {
  // The test comes before the cast because a negative count would turn into a huge size. memmove
  // permits the two runs to overlap.
  if (Count > 0) std::memmove(Dst, Src, static_cast<std::size_t>(Count) * static_cast<std::size_t>(SrcBytes()));
}

TByteConvertor::TByteConvertor(const TPixelFormat& Src, const TConvertFormat& SrcParts, const TPixelFormat& Dst,
                               const TConvertFormat& DstParts)
    : TConvertOperator(Src.BytesPerPixel, Dst.BytesPerPixel) {
  // The most significant byte of the last source channel of each kind.
  int32_t Source[5] = {-1, -1, -1, -1, -1};
  const std::vector<int64_t> SrcOffsets = PartOffsets(SrcParts);
  for (int32_t I = 0; I < SrcParts.Count(); ++I) {
    const TPixelPart& P = SrcParts.Parts[I];
    // A 16-bit channel at offset 16 gives (16 + 16) / 8 - 1 = 3, its high byte in little-endian
    // order. A later channel of the same kind overwrites the entry, so the last one counts.
    if (P.Kind != TPixelPart::Unused) Source[P.Kind] = static_cast<int32_t>((SrcOffsets[I] + P.Bits) / 8 - 1);
  }
  const std::vector<int64_t> DstOffsets = PartOffsets(DstParts);
  for (int32_t I = 0; I < DstParts.Count(); ++I) {
    const TPixelPart& P = DstParts.Parts[I];
    const int32_t First = static_cast<int32_t>(DstOffsets[I] / 8);
    // Every byte of a wide channel gets the same source byte, so 0xAB becomes 0xABAB in 16 bits.
    // Unused channels are filled with 0, which keeps the output fully defined.
    for (int32_t K = First; K < First + P.Bits / 8; ++K) {
      if (P.Kind != TPixelPart::Unused && Source[P.Kind] >= 0)
        FMap.Copies.push_back({Source[P.Kind], K});
      else
        FMap.Fills.push_back({K, static_cast<uint8_t>(P.Kind == TPixelPart::AlphaOrGrey ? 255 : 0)});
    }
  }
}

void TByteConvertor::Convert(void* Dst, const void* Src, int32_t Count) const {
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  const int32_t SrcStride = SrcBytes(), DstStride = DstBytes();
  // Local views: the byte writes below could otherwise alias the vectors' own pointers.
  const std::span<const TConvertByte::TCopy> Copies(FMap.Copies);
  const std::span<const TConvertByte::TFill> Fills(FMap.Fills);
  for (int32_t N = 0; N < Count; ++N, S += SrcStride, D += DstStride) {
    // Each destination byte is in just one of the two lists, so their order does not matter.
    // Source and destination must not overlap when channels change places, because a byte may be
    // overwritten before it is read.
    for (const TConvertByte::TCopy& C : Copies) D[C.Dst] = S[C.Src];
    for (const TConvertByte::TFill& F : Fills) D[F.Dst] = F.Value;
  }
}

TBitConvertor::TBitConvertor(const TPixelFormat& Src, const TConvertFormat& SrcParts, const TPixelFormat& Dst,
                             const TConvertFormat& DstParts, bool GreyToColor)
    : TConvertOperator(Src.BytesPerPixel, Dst.BytesPerPixel) {
  // The limit keeps a lookup table to at most 65536 entries.
  constexpr int32_t MaxSrcBits = 16;
  constexpr int32_t MaxDstBits = 32;
  const std::vector<int64_t> SrcOffsets = PartOffsets(SrcParts);
  for (int32_t I = 0; I < SrcParts.Count(); ++I) {
    const TPixelPart& P = SrcParts.Parts[I];
    if (P.Kind == TPixelPart::Unused) continue;
    const int32_t Bits = std::min(P.Bits, MaxSrcBits);
    // A 24-bit channel at offset 0 is read as 16 bits at offset 8, which drops its low byte.
    FMap.Src[P.Kind] = {SrcOffsets[I] + P.Bits - Bits, Bits};
  }
  // This runs after the source loop so that the grey field is known; it replaces any colour fields
  // found there. The loop relies on Red, Green and Blue being consecutive kinds.
  if (GreyToColor)
    for (uint8_t K = TPixelPart::Red; K <= TPixelPart::Blue; ++K) FMap.Src[K] = FMap.Src[TPixelPart::AlphaOrGrey];
  const std::vector<int64_t> DstOffsets = PartOffsets(DstParts);
  int32_t DstBits[5] = {};
  for (int32_t I = 0; I < DstParts.Count(); ++I) {
    const TPixelPart& P = DstParts.Parts[I];
    const int32_t Bits = std::min(P.Bits, MaxDstBits);
    FMap.Dst.push_back({P.Kind, {DstOffsets[I] + P.Bits - Bits, Bits}});
    DstBits[P.Kind] = Bits;
  }
  int32_t Used = 0;
  for (uint8_t K = TPixelPart::Red; K <= TPixelPart::AlphaOrGrey; ++K) {
    const int32_t S = FMap.Src[K].Bits;
    const int32_t D = DstBits[K];
    // A kind that the destination lacks needs no table either; for alpha the formula then gives (1
    // << 0) - 1 = 0. A 1-bit alpha without a source gets 1, an 8-bit one 255.
    if (S == 0 || D == 0) {
      // No source: alpha (or grey) is full, colours are 0.
      FMap.Constant[K] = K == TPixelPart::AlphaOrGrey ? static_cast<uint32_t>((uint64_t{1} << D) - 1) : 0;
      continue;
    }
    // Kinds with equal source and destination widths share a table. From 5-6-5 to three 8-bit
    // channels, red builds 32 entries at offset 0, green 64 entries at offset 32, and blue reuses
    // those of red.
    for (uint8_t E = TPixelPart::Red; E < K; ++E)
      if (FMap.TableOffset[E] >= 0 && FMap.Src[E].Bits == S && DstBits[E] == D) FMap.TableOffset[K] = FMap.TableOffset[E];
    if (FMap.TableOffset[K] >= 0) continue;
    const int32_t Size = 1 << S;
    // The vector's size is capacity, and Used marks where the next table begins. Offsets are
    // stored rather than pointers because resizing can move the entries.
    std::size_t Capacity = std::max<std::size_t>(FMap.Table.size(), 256);
    while (Capacity < static_cast<std::size_t>(Used + Size)) Capacity *= 2;
    FMap.Table.resize(Capacity);
    for (int32_t V = 0; V < Size; ++V) FMap.Table[Used + V] = ScaleChannel(static_cast<uint32_t>(V), S, D);
    FMap.TableOffset[K] = Used;
    Used += Size;
  }
}

void TBitConvertor::Convert(void* Dst, const void* Src, int32_t Count) const {
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  uint32_t Values[5] = {};
  const int32_t SrcStride = SrcBytes(), DstStride = DstBytes();
  for (int32_t N = 0; N < Count; ++N, S += SrcStride, D += DstStride) {
    for (uint8_t K = TPixelPart::Red; K <= TPixelPart::AlphaOrGrey; ++K) {
      const TBitConvert::TField& F = FMap.Src[K];
      // ReadBits returns less than 1 << F.Bits, the size of that kind's table, so the index stays
      // within it.
      Values[K] = FMap.TableOffset[K] >= 0 ? FMap.Table[FMap.TableOffset[K] + ReadBits(S, F.Offset, F.Bits)]
                                          : FMap.Constant[K];
    }
    // OrBits needs cleared bytes, and this also leaves unused channels at 0. All source channels
    // are already in Values, so clearing the pixel cannot disturb the reading of one converted
    // onto itself.
    std::memset(D, 0, static_cast<std::size_t>(DstStride));
    for (const TBitConvert::TDstField& F : FMap.Dst)
      if (F.Kind != TPixelPart::Unused) OrBits(D, F.Field.Offset, F.Field.Bits, Values[F.Kind]);
  }
}

void TAYtoRGBConvertor::Convert(void* Dst, const void* Src, int32_t Count) const {
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  for (int32_t N = 0; N < Count; ++N, D += 3) D[0] = D[1] = D[2] = S[N];
}

void TRGBToRGBA::Convert(void* Dst, const void* Src, int32_t Count) const {
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  constexpr uint32_t Opaque = 0xFF000000u;
  int32_t N = 0;
  // Four pixels from three little-endian words: B0G0R0B1 G1R1B2G2 R2B3G3R3.
  for (; N + 4 <= Count; N += 4, S += 12, D += 16) {
    // Three words are exactly the 12 bytes of four pixels; loading a word per pixel would read one
    // byte past the end of the run.
    const uint32_t W0 = Load32(S), W1 = Load32(S + 4), W2 = Load32(S + 8);
    Store32(D, W0 | Opaque);
    // Blue comes from the top byte of W0, green and red from the low half of W1. The blue of the
    // third pixel lands in the top byte, where Opaque covers it.
    Store32(D + 4, (W0 >> 24) | (W1 << 8) | Opaque);
    Store32(D + 8, (W1 >> 16) | (W2 << 16) | Opaque);
    Store32(D + 12, (W2 >> 8) | Opaque);
  }
  // Handles the last one to three pixels, or the whole of a shorter run.
  for (; N < Count; ++N, S += 3, D += 4) {
    D[0] = S[0];
    D[1] = S[1];
    D[2] = S[2];
    D[3] = 255;
  }
}

void TRGBAToRGB::Convert(void* Dst, const void* Src, int32_t Count) const {
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  int32_t N = 0;
  for (; N + 4 <= Count; N += 4, S += 16, D += 12) {
    // The fourth byte must be cleared, or it would be mixed into the blue of the next pixel when
    // the words are joined.
    const uint32_t P0 = Load32(S) & 0xFFFFFF, P1 = Load32(S + 4) & 0xFFFFFF;
    const uint32_t P2 = Load32(S + 8) & 0xFFFFFF, P3 = Load32(S + 12) & 0xFFFFFF;
    // The second pixel straddles two words: its blue ends this one, and its green and red begin
    // the next.
    Store32(D, P0 | (P1 << 24));
    Store32(D + 4, (P1 >> 8) | (P2 << 16));
    Store32(D + 8, (P2 >> 16) | (P3 << 8));
  }
  for (; N < Count; ++N, S += 4, D += 3) {
    D[0] = S[0];
    D[1] = S[1];
    D[2] = S[2];
  }
}

void TR5G6B5ToBGR8::Convert(void* Dst, const void* Src, int32_t Count) const { Expand16ToBGR8<6>(Dst, Src, Count); }

void TX1R5G5B5ToBGR8::Convert(void* Dst, const void* Src, int32_t Count) const { Expand16ToBGR8<5>(Dst, Src, Count); }

void TBGRAToPremulBGRA::Convert(void* Dst, const void* Src, int32_t Count) const {
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  for (int32_t N = 0; N < Count; ++N, S += 4, D += 4) {
    const uint32_t P = Load32(S);
    const uint32_t A = P >> 24;
    // Alpha 255 multiplies by 256, which keeps every byte; alpha 0 clears the colour bytes,
    // and the alpha byte is already 0. Blue and red share one multiplication: each product
    // stays below 2^16 in its half.
    const uint32_t M = A + (A == 255);
    // With alpha 128 a colour byte of 200 becomes 25600 >> 8 = 100. The mask removes the low half
    // of red's product, which the shift leaves between the two results.
    const uint32_t BR = ((P & 0x00FF00FFu) * M >> 8) & 0x00FF00FFu;
    const uint32_t G = ((P & 0x0000FF00u) * M >> 8) & 0x0000FF00u;
    Store32(D, (P & 0xFF000000u) | BR | G);
  }
}

void TPremulBGRAToBGRA::Convert(void* Dst, const void* Src, int32_t Count) const {
  const uint8_t* S = static_cast<const uint8_t*>(Src);
  uint8_t* D = static_cast<uint8_t*>(Dst);
  for (int32_t N = 0; N < Count; ++N, S += 4, D += 4) {
    // Alpha is looked up before the colours are written, so Dst may equal Src. Rounding down means
    // a round trip can lose a little: 200 at alpha 128 is premultiplied to 100 and comes back as
    // 199.
    UnpremultiplyBGR(D, S);
    D[3] = S[3];
  }
}
