/*
 * Encodes UTF-16 text one code unit at a time and decodes UTF-8 back, with strict, quiet and
 * repairing variants. The encoders that return a string or array clamp the part, measure it with
 * UTF8Length and fill a result of exactly that size through PutUnit. The decoders clamp too, then
 * run DecodeRange, which raises or returns false on bad bytes; the repairing one starts over with
 * its own loop when that fails. DecodeRange and ScanUTF8 share CheckSequence, so they judge a
 * sequence's structure alike.
 */
#include "foundation/UTF8.h"

#include <cstring>

#include "foundation/Assert.h"

namespace {

// Must agree with PutUnit, which checks no bounds: results are allocated from these sizes.
inline int UnitUTF8Size(char16_t C) { return C < 0x80 ? 1 : (C < 0x800 ? 2 : 3); }

// Writes C and returns the position after it. U+00E9 gives C3 A9 (0xE9 >> 6 is 3, the low six bits
// are 0x29). A surrogate half takes the three-byte branch like any other unit, so 0xD83D gives ED
// A0 BD.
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

inline bool IsContByte(uint8_t B) { return (B & 0xC0) == 0x80; }

// Encodes Count units of S from Offset into Out, which holds exactly their UTF-8 length.
void EncodeUnits(const char16_t* S, int32_t Count, uint8_t* Out) {
  for (int32_t I = 0; I < Count; ++I) Out = PutUnit(Out, S[I]);
}

// True when the 8 bytes at P are all ASCII.
inline bool Ascii8(const uint8_t* P) {
  uint64_t W;
  // memcpy reads from any alignment, and the mask tests the top bit of each byte, so byte order
  // does not matter.
  std::memcpy(&W, P, 8);
  return (W & 0x8080808080808080ull) == 0;
}

// Checks the sequence that a byte of 0x80 or more at P starts (E ends the range): its length
// goes to N; 0 when it is whole, else utf8Invalid or utf8CutOff.
int CheckSequence(const uint8_t* P, const uint8_t* E, int& N) {
  N = UTF8SequenceLength(*P);
  if (N == 0) return utf8Invalid;
  int I = 1;
  while (I < N && P + I < E && IsContByte(P[I])) ++I;
  // E2 82 at the end of the range ran out of bytes and is cut off; E2 41 met a byte that cannot
  // continue it and is invalid.
  if (I < N) return P + I >= E ? utf8CutOff : utf8Invalid;
  return 0;
}

enum class TDecodeFailure { Raise, Quiet };

// Decodes Buf[Offset, Offset + Count) (already clamped) in one pass: the same checks and the
// same verdicts as ScanUTF8 followed by decoding. Raises or returns false by Mode.
bool DecodeRange(const uint8_t* Buf, int32_t Offset, int32_t Count, std::u16string& S, TDecodeFailure Mode) {
  S.resize(Count);  // never fewer bytes than code units
  const uint8_t* P = Buf + Offset;
  const uint8_t* const E = P + Count;
  char16_t* O = S.data();
  int Kind = utf8Ascii;
  bool OutOfRange = false;
  while (P < E) {
    while (E - P >= 8 && Ascii8(P)) {
      for (int I = 0; I < 8; ++I) O[I] = P[I];
      P += 8;
      O += 8;
    }
    if (P >= E) break;
    const uint8_t B = *P;
    if (B < 0x80) {
      *O++ = B;
      ++P;
      continue;
    }
    int N;
    if (const int Bad = CheckSequence(P, E, N)) {
      Kind = Bad;
      break;
    }
    if (N == 2) {
      *O++ = static_cast<char16_t>(((B ^ 0xC0) << 6) | (P[1] & 0x3F));
    } else if (N == 3) {
      *O++ = static_cast<char16_t>(((B ^ 0xE0) << 12) | ((P[1] & 0x3F) << 6) | (P[2] & 0x3F));
    } else {
      // F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600, whose upper bits 0x3D make D83D,
      // and the low ten bits 0x200 make DE00.
      const uint32_t V =
          ((B ^ 0xF0u) << 18) | ((P[1] & 0x3Fu) << 12) | ((P[2] & 0x3Fu) << 6) | (P[3] & 0x3Fu);
      if (V > 0x10FFFF) {
        OutOfRange = true;  // reported once the rest is known to be well-formed
      } else if (V >= 0x10000) {
        *O++ = static_cast<char16_t>(0xD800 + ((V - 0x10000) >> 10));
        *O++ = static_cast<char16_t>(0xDC00 + (V & 0x3FF));
      } else {
        *O++ = static_cast<char16_t>(V);  // over-long
      }
    }
    P += N;
  }
  // Kind still being utf8Ascii means only that no sequence failed; multi-byte text gets here too.
  if (Kind == utf8Ascii && !OutOfRange) {
    S.resize(O - S.data());
    return true;
  }
  S.clear();
  if (Mode == TDecodeFailure::Quiet) return false;
  if (Kind == utf8Invalid) VYK_FAIL("Invalid UTF8 Char");
  if (Kind == utf8CutOff) VYK_FAIL("Not Enought UTF8 Data");
  VYK_FAIL("Invalud Unicode Range");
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
  // Off is 0-based and already clamped, so Off + 1 turns it back into the 1-based Start that
  // UTF8Length expects.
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
    // Tested before writing, so a unit is never split: at Offset 2 with a limit of 4, a three-byte
    // unit stays out. The two halves of a surrogate pair can still fall into separate calls.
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
    while (P + 8 <= End && Ascii8(Buf + P)) {
      P += 8;
      U += 8;
    }
    if (P >= End) break;
    if (Buf[P] < 0x80) {
      ++P;
      ++U;
      continue;
    }
    int N;
    // P stays on the first byte of the bad sequence, so Pos and Units below cover just the
    // well-formed part before it.
    if (const int Bad = CheckSequence(Buf + P, Buf + End, N)) {
      Kind = Bad;
      break;
    }
    P += N;
    U += N == 4 ? 2 : 1;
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
  // Each unit written uses up at least one byte, so Count units are enough.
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
    const int N = UTF8SequenceLength(B);
    if (N == 0) {
      S += u'\uFFFD';
      ++P;
      continue;
    }
    uint32_t V = B & (N == 2 ? 0x1F : (N == 3 ? 0x0F : 0x07));
    int I = 1;
    for (; I < N && P + I < End && IsContByte(Buf[P + I]); ++I) V = (V << 6) | (Buf[P + I] & 0x3F);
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
      // Over-long forms and lone surrogate values are kept as they are, as in DecodeRange.
      S += static_cast<char16_t>(V);
    }
  }
  return S;
}
