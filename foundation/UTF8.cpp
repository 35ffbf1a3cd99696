#include "foundation/UTF8.h"

#include <cstring>

#include "foundation/Assert.h"

namespace {

inline int UnitUTF8Size(char16_t C) { return C < 0x80 ? 1 : (C < 0x800 ? 2 : 3); }

inline uint8_t* PutUnit(uint8_t* P, char16_t C) {
  if (C < 0x80) {
    *P++ = static_cast<uint8_t>(C);
  } else if (C < 0x800) {
    *P++ = static_cast<uint8_t>(0xC0 | (C >> 6));
    *P++ = static_cast<uint8_t>(0x80 | (C & 0x3F));
  } else {
    *P++ = static_cast<uint8_t>(0xE0 | (C >> 12));
    *P++ = static_cast<uint8_t>(0x80 | ((C >> 6) & 0x3F));
    *P++ = static_cast<uint8_t>(0x80 | (C & 0x3F));
  }
  return P;
}

inline bool IsCont(uint8_t B) { return (B & 0xC0) == 0x80; }

// Encodes Count units of S from Offset into Out, which holds exactly their UTF-8 length.
void EncodeUnits(const char16_t* S, int32_t Count, uint8_t* Out) {
  for (int32_t I = 0; I < Count; ++I) Out = PutUnit(Out, S[I]);
}

// Decodes bytes that ScanUTF8 found valid (kind 1 or 2) into Out, which has room for the
// counted units. Returns the units written, or -1 for a value above U+10FFFF. An over-long
// four-byte sequence of a value below U+10000 writes one unit where two were counted.
int32_t DecodeScanned(const uint8_t* P, const uint8_t* End, char16_t* Out) {
  char16_t* O = Out;
  while (P < End) {
    const uint8_t B = *P;
    if (B < 0x80) {
      *O++ = B;
      ++P;
    } else if (B < 0xE0) {
      *O++ = static_cast<char16_t>(((B ^ 0xC0) << 6) | (P[1] & 0x3F));
      P += 2;
    } else if (B < 0xF0) {
      *O++ = static_cast<char16_t>(((B ^ 0xE0) << 12) | ((P[1] & 0x3F) << 6) | (P[2] & 0x3F));
      P += 3;
    } else {
      const uint32_t V =
          ((B ^ 0xF0u) << 18) | ((P[1] & 0x3Fu) << 12) | ((P[2] & 0x3Fu) << 6) | (P[3] & 0x3Fu);
      P += 4;
      if (V > 0x10FFFF) return -1;
      if (V >= 0x10000) {
        *O++ = static_cast<char16_t>(0xD800 + ((V - 0x10000) >> 10));
        *O++ = static_cast<char16_t>(0xDC00 + (V & 0x3FF));
      } else {
        *O++ = static_cast<char16_t>(V);
      }
    }
  }
  return static_cast<int32_t>(O - Out);
}

enum class TDecodeFailure { Raise, Quiet };

// Decodes Buf[Offset, Offset + Count) (already clamped). Raises or returns false by Mode.
bool DecodeRange(const uint8_t* Buf, int32_t Offset, int32_t Count, std::u16string& S, TDecodeFailure Mode) {
  S.clear();
  int32_t Pos = Offset, Units = 0;
  const int Kind = ScanUTF8(Buf, Offset + Count, Pos, Units, Offset + Count);
  switch (Kind) {
    case utf8Empty:
      return true;
    case utf8Ascii:
      S.resize(Count);
      for (int32_t I = 0; I < Count; ++I) S[I] = Buf[Offset + I];
      return true;
    case utf8Multi: {
      S.resize(Units);
      const int32_t Written = DecodeScanned(Buf + Offset, Buf + Offset + Count, S.data());
      if (Written < 0) {
        S.clear();
        if (Mode == TDecodeFailure::Raise) VYK_FAIL("Invalud Unicode Range");
        return false;
      }
      S.resize(Written);
      return true;
    }
    case utf8Invalid:
      if (Mode == TDecodeFailure::Raise) VYK_FAIL("Invalid UTF8 Char");
      return false;
    default:
      if (Mode == TDecodeFailure::Raise) VYK_FAIL("Not Enought UTF8 Data");
      return false;
  }
}

}  // namespace

int32_t UTF8Length(std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  int32_t Len = 0;
  for (int32_t I = Off; I < Off + N; ++I) Len += UnitUTF8Size(S[I]);
  return Len;
}

std::string WideToUTF8(std::u16string_view S) { return WideToUTF8Part(S, 1, INT32_MAX); }

std::string WideToUTF8Part(std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  std::string R(UTF8Length(S, Off + 1, N), '\0');
  EncodeUnits(S.data() + Off, N, reinterpret_cast<uint8_t*>(R.data()));
  return R;
}

TByteDynArray WideToUTF8Bytes(std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  TByteDynArray R(UTF8Length(S, Off + 1, N));
  EncodeUnits(S.data() + Off, N, R.data());
  return R;
}

int32_t WideToUTF8Buf(std::u16string_view S, int32_t Start, int32_t Count, uint8_t* Buf, int32_t BufLen,
                      int32_t& Offset, int32_t Limit) {
  if (Start < 1 || Offset < 0) return 0;
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  const int32_t Lim = Limit < BufLen ? Limit : BufLen;
  int32_t Done = 0;
  while (Done < N) {
    const char16_t C = S[Off + Done];
    if (Offset + UnitUTF8Size(C) > Lim) break;
    Offset = static_cast<int32_t>(PutUnit(Buf + Offset, C) - Buf);
    ++Done;
  }
  return Done;
}

int ScanUTF8(const uint8_t* Buf, int32_t Len, int32_t& Pos, int32_t& Units, int32_t End) {
  if (End > Len) End = Len;
  if (Pos < 0) Pos = 0;
  if (Pos >= End) return utf8Empty;
  int32_t P = Pos, U = 0;
  bool Multi = false;
  int Kind = utf8Ascii;
  while (P < End) {
    // Runs of ASCII, eight bytes at a time.
    while (P + 8 <= End) {
      uint64_t W;
      std::memcpy(&W, Buf + P, 8);
      if (W & 0x8080808080808080ull) break;
      P += 8;
      U += 8;
    }
    if (P >= End) break;
    const uint8_t B = Buf[P];
    if (B < 0x80) {
      ++P;
      ++U;
      continue;
    }
    int N, Add = 1;
    if (B < 0xC0 || B >= 0xF8) {
      Kind = utf8Invalid;
      break;
    } else if (B < 0xE0) {
      N = 2;
    } else if (B < 0xF0) {
      N = 3;
    } else {
      N = 4;
      Add = 2;
    }
    int I = 1;
    while (I < N && P + I < End && IsCont(Buf[P + I])) ++I;
    if (I < N) {
      Kind = (P + I >= End) ? utf8CutOff : utf8Invalid;
      break;
    }
    P += N;
    U += Add;
    Multi = true;
  }
  Pos = P;
  Units += U;
  if (Kind == utf8Ascii && Multi) Kind = utf8Multi;
  return Kind;
}

std::u16string UTF8ToWide(std::string_view U) { return UTF8PartToWide(U, 1, INT32_MAX); }

std::u16string UTF8PartToWide(std::string_view U, int32_t Start, int32_t Count) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(U.size()), Start, Count, Off, N);
  std::u16string S;
  DecodeRange(reinterpret_cast<const uint8_t*>(U.data()), Off, N, S, TDecodeFailure::Raise);
  return S;
}

std::u16string UTF8BytesToWide(const uint8_t* Bytes, int32_t Len, int32_t Start, int32_t Count) {
  ClampByteRange(Len, Start, Count);
  std::u16string S;
  DecodeRange(Bytes, Start, Count, S, TDecodeFailure::Raise);
  return S;
}

std::u16string UTF8BytesToWide(const TByteDynArray& Bytes, int32_t Start, int32_t Count) {
  return UTF8BytesToWide(Bytes.data(), static_cast<int32_t>(Bytes.size()), Start, Count);
}

bool UTF8BufToWide(const uint8_t* Buf, int32_t Len, int32_t Offset, int32_t Count, std::u16string& S) {
  ClampByteRange(Len, Offset, Count);
  return DecodeRange(Buf, Offset, Count, S, TDecodeFailure::Quiet);
}

std::u16string UTF8BufToWideReplace(const uint8_t* Buf, int32_t Len, int32_t Offset, int32_t Count) {
  ClampByteRange(Len, Offset, Count);
  std::u16string S;
  // Valid text (the usual case) goes through the scanning decoder.
  if (DecodeRange(Buf, Offset, Count, S, TDecodeFailure::Quiet)) return S;
  S.clear();
  S.reserve(Count);
  const int32_t End = Offset + Count;
  int32_t P = Offset;
  while (P < End) {
    const uint8_t B = Buf[P];
    if (B < 0x80) {
      S += static_cast<char16_t>(B);
      ++P;
      continue;
    }
    if (B < 0xC0 || B >= 0xF8) {
      S += u'\uFFFD';
      ++P;
      continue;
    }
    const int N = B < 0xE0 ? 2 : (B < 0xF0 ? 3 : 4);
    uint32_t V = B & (N == 2 ? 0x1F : (N == 3 ? 0x0F : 0x07));
    int I = 1;
    for (; I < N && P + I < End && IsCont(Buf[P + I]); ++I) V = (V << 6) | (Buf[P + I] & 0x3F);
    if (I < N) {
      // Broken or cut off: one replacement, then go on at the byte that broke it.
      S += u'\uFFFD';
      P += I;
      continue;
    }
    P += N;
    if (V > 0x10FFFF) {
      S += u'\uFFFD';
    } else if (V >= 0x10000) {
      S += static_cast<char16_t>(0xD800 + ((V - 0x10000) >> 10));
      S += static_cast<char16_t>(0xDC00 + (V & 0x3FF));
    } else {
      S += static_cast<char16_t>(V);
    }
  }
  return S;
}
