#include "foundation/ByteStringUtils.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "foundation/CaseFolding.h"
#include "foundation/UTF8.h"
#include "foundation/UnicodeConverter.h"

namespace {

inline bool IsCont(uint8_t B) { return (B & 0xC0) == 0x80; }

// One sequence, surrogates not joined.
int32_t DecodeSequence(const uint8_t* Buf, int32_t Len, int32_t& Pos) {
  if (Pos >= Len) return -1;
  const uint8_t B = Buf[Pos];
  if (B < 0x80) {
    ++Pos;
    return B;
  }
  if (B < 0xC0 || B >= 0xFE) {
    ++Pos;
    while (Pos < Len && IsCont(Buf[Pos])) ++Pos;
    return -1;
  }
  int N;
  uint32_t V;
  if (B < 0xE0) { N = 2; V = B & 0x1F; }
  else if (B < 0xF0) { N = 3; V = B & 0x0F; }
  else if (B < 0xF8) { N = 4; V = B & 0x07; }
  else if (B < 0xFC) { N = 5; V = B & 0x03; }
  else { N = 6; V = B & 0x01; }
  if (Len - Pos < N) {
    Pos += N;
    return -1;
  }
  for (int I = 1; I < N; ++I) {
    const uint8_t C = Buf[Pos + I];
    if (!IsCont(C)) {
      Pos += I;
      return -1;
    }
    V = (V << 6) | (C & 0x3F);
  }
  Pos += N;
  return static_cast<int32_t>(V);
}

inline uint32_t Mix3(uint32_t H, uint32_t C) {
  H = HashMix(H, static_cast<uint8_t>(0xE0 | (C >> 12)));
  H = HashMix(H, static_cast<uint8_t>(0x80 | ((C >> 6) & 0x3F)));
  return HashMix(H, static_cast<uint8_t>(0x80 | (C & 0x3F)));
}

// Reads code points from a byte range.
struct TByteCursor {
  const uint8_t* Buf;
  int32_t Pos, End;
  bool More() const { return Pos < End; }
  int32_t Next() {
    const uint8_t B = Buf[Pos];
    if (B < 0x80) {
      ++Pos;
      return B;
    }
    return DecodeUTF8Char(Buf, End, Pos);
  }
};

// Reads code points from a part of a UTF-16 text, surrogate pairs joined.
struct TWideCursor {
  const char16_t* S;
  int32_t Pos, End;
  bool More() const { return Pos < End; }
  int32_t Next() { return NextCodePoint(S, Pos, End); }
};

template <class TA, class TB>
int CompareCursors(TA A, TB B, bool IgnoreCase) {
  for (;;) {
    const bool EndA = !A.More(), EndB = !B.More();
    if (EndA || EndB) return EndA == EndB ? 0 : (EndA ? -1 : 1);
    int32_t CA = A.Next(), CB = B.Next();
    if (CA == CB) continue;
    if (IgnoreCase) {
      CA = FoldCodePoint(CA);
      CB = FoldCodePoint(CB);
      if (CA == CB) continue;
    }
    const int64_t D = static_cast<int64_t>(CA) - CB;
    if (D > INT32_MAX) return INT32_MAX;
    if (D < INT32_MIN) return INT32_MIN;
    return static_cast<int>(D);
  }
}

TByteCursor ByteRange(const uint8_t* Buf, int32_t Start, int32_t End) {
  if (Start < 0) Start = 0;
  if (End < Start) End = Start;
  return {Buf, Start, End};
}

TWideCursor WidePart(std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  return {S.data(), Off, Off + N};
}

}  // namespace

int32_t IntToDigits(int32_t N, uint8_t* Buf, int32_t BufLen, int32_t Pos, int32_t Limit) {
  char Digits[12];
  const int32_t L = static_cast<int32_t>(std::to_chars(Digits, Digits + sizeof Digits, N).ptr - Digits);
  const int32_t Lim = Limit < BufLen ? Limit : BufLen;
  if (Pos < 0 || Pos > Lim - L) return -L;
  std::memcpy(Buf + Pos, Digits, static_cast<size_t>(L));
  return L;
}

int32_t DecodeUTF8Char(const uint8_t* Buf, int32_t Len, int32_t& Pos) {
  if (Pos < 0) Pos = 0;
  const int32_t V = DecodeSequence(Buf, Len, Pos);
  if (V >= 0xD800 && V <= 0xDBFF && Pos < Len && Buf[Pos] >= 0xE0 && Buf[Pos] <= 0xFD) {
    int32_t P = Pos;
    const int32_t Low = DecodeSequence(Buf, Len, P);
    if (Low >= 0xDC00 && Low <= 0xDFFF) {
      Pos = P;
      return 0x10000 + ((V - 0xD800) << 10) + (Low - 0xDC00);
    }
  }
  return V;
}

uint32_t HashBytes(uint32_t H, const uint8_t* Buf, int32_t Len, int32_t Start, int32_t End) {
  if (Start < 0) Start = 0;
  if (End > Len) End = Len;
  for (int32_t I = Start; I < End; ++I) H = HashMix(H, Buf[I]);
  return H;
}

uint32_t HashCodePoint(uint32_t H, int32_t Cp) {
  if (Cp < 0) return H;
  const uint32_t C = static_cast<uint32_t>(Cp);
  if (C < 0x80) return HashMix(H, static_cast<uint8_t>(C));
  if (C < 0x800) {
    H = HashMix(H, static_cast<uint8_t>(0xC0 | (C >> 6)));
    return HashMix(H, static_cast<uint8_t>(0x80 | (C & 0x3F)));
  }
  if (C <= 0xFFFF) return Mix3(H, C);
  if (C <= 0x10FFFF) {
    H = Mix3(H, 0xD800 + ((C - 0x10000) >> 10));
    return Mix3(H, 0xDC00 + (C & 0x3FF));
  }
  return H;
}

namespace {

// 'A' .. 'Z' of the ASCII bytes of W before its first byte of 0x80 or above given their 0x20
// bit (as + 32 would), without a branch per byte; bytes from that one on may change (a carry
// moves only towards later bytes).
inline uint64_t FoldASCIIBytes(uint64_t W) {
  constexpr uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
  const uint64_t AtLeastA = (W + Ones * (0x80 - 'A')) & Highs;
  const uint64_t AboveZ = (W + Ones * (0x80 - 'Z' - 1)) & Highs;
  return W | ((AtLeastA & ~AboveZ) >> 2);
}

// H mixed with the N low bytes of W, the lowest first.
inline uint32_t MixLowBytes(uint32_t H, uint64_t W, int32_t N) {
  for (int32_t K = 0; K < N; ++K, W >>= 8) H = HashMix(H, static_cast<uint8_t>(W));
  return H;
}

// The text hash of a byte range, folded or not. Runs of ASCII bytes are read eight at a time
// (the last ones of the range as the eight bytes that end it, which is never before the
// buffer), folded without a branch per byte and mixed in order; each other sequence is
// decoded where it stands.
template <bool Fold>
uint32_t HashRange(const uint8_t* Buf, int32_t Len, int32_t Start, int32_t End) {
  if (End > Len) End = Len;
  const TByteCursor Range = ByteRange(Buf, Start, End);
  const int32_t Stop = Range.End;
  int32_t Pos = Range.Pos;
  uint32_t H = 0;
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  constexpr uint64_t Highs = 0x8080808080808080ull;
  while (Pos < Stop) {
    const int32_t Left = Stop - Pos;
    if (Left >= 8 || Stop >= 8) {
      uint64_t W;
      int32_t Count = 8;
      if (Left >= 8) {
        std::memcpy(&W, Buf + Pos, 8);
      } else {
        std::memcpy(&W, Buf + Stop - 8, 8);
        W >>= 8 * (8 - Left);
        Count = Left;
      }
      // The ASCII bytes before the first other one (the bytes shifted in are 0).
      const uint64_t High = W & Highs;
      const int32_t Run = High ? std::countr_zero(High) / 8 : Count;
      if (Fold) W = FoldASCIIBytes(W);
      if (Run == 8) {
        for (int K = 0; K < 8; ++K) H = HashMix(H, static_cast<uint8_t>(W >> (8 * K)));
      } else {
        H = MixLowBytes(H, W, Run);
      }
      Pos += Run;
      if (Pos >= Stop || Run == 8) continue;
    } else if (Buf[Pos] < 0x80) {
      const uint8_t B = Buf[Pos++];
      H = HashMix(H, (Fold && B >= 'A' && B <= 'Z') ? B + 32 : B);
      continue;
    }
    // A byte of 0x80 or above at Pos.
    const uint8_t B = Buf[Pos];
    if (B >= 0xC0 && B < 0xE0 && Stop - Pos >= 2 && IsCont(Buf[Pos + 1])) {
      // A two-byte sequence, decoded here as DecodeUTF8Char decodes it.
      const int32_t Cp = ((B & 0x1F) << 6) | (Buf[Pos + 1] & 0x3F);
      Pos += 2;
      const int32_t F = Fold ? FoldCodePoint(Cp) : Cp;
      // HashCodePoint's one- and two-byte forms in place.
      if (F < 0x80) {
        H = HashMix(H, static_cast<uint8_t>(F));
      } else if (F < 0x800) {
        H = HashMix(H, static_cast<uint8_t>(0xC0 | (F >> 6)));
        H = HashMix(H, static_cast<uint8_t>(0x80 | (F & 0x3F)));
      } else {
        H = HashCodePoint(H, F);
      }
      continue;
    }
    // (Through a copy, so that Pos itself never needs an address.)
    int32_t At = Pos;
    const int32_t Cp = DecodeUTF8Char(Buf, Stop, At);
    Pos = At;
    H = HashCodePoint(H, Fold ? FoldCodePoint(Cp) : Cp);
  }
  return H;
}

}  // namespace

uint32_t HashUTF8(const uint8_t* Buf, int32_t Len, int32_t Start, int32_t End) {
  return HashRange<false>(Buf, Len, Start, End);
}

uint32_t HashUTF8IgnoreCase(const uint8_t* Buf, int32_t Len, int32_t Start, int32_t End) {
  return HashRange<true>(Buf, Len, Start, End);
}

uint32_t HashUnicodeIgnoreCase(std::u16string_view S, int32_t Start, int32_t Count) {
  TWideCursor C = WidePart(S, Start, Count);
  uint32_t H = 0;
  while (C.More()) {
    const char16_t U = S[C.Pos];
    if (U < 0x80) {
      H = HashMix(H, static_cast<uint8_t>((U >= 'A' && U <= 'Z') ? U + 32 : U));
      ++C.Pos;
    } else {
      H = HashCodePoint(H, FoldCodePoint(C.Next()));
    }
  }
  return H;
}

int CompareTextBytes(const uint8_t* A, int32_t StartA, int32_t EndA, const uint8_t* B, int32_t StartB, int32_t EndB) {
  return CompareCursors(ByteRange(A, StartA, EndA), ByteRange(B, StartB, EndB), true);
}

int CompareStrBytesWide(const uint8_t* A, int32_t Start, int32_t End, std::u16string_view S, int32_t SStart,
                        int32_t SCount) {
  return CompareCursors(ByteRange(A, Start, End), WidePart(S, SStart, SCount), false);
}

int CompareTextBytesWide(const uint8_t* A, int32_t Start, int32_t End, std::u16string_view S, int32_t SStart,
                         int32_t SCount) {
  return CompareCursors(ByteRange(A, Start, End), WidePart(S, SStart, SCount), true);
}
