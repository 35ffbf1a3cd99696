/*
 * Decodes in two passes. CountUTF8Units steps by lead bytes alone, stops before a sequence that
 * would pass End and yields the unit count; DecodeUTF8Units sizes S by it and decodes up to that
 * stop, so its reads inside a sequence need no bounds check. Broken continuation bytes come to
 * light only in the second pass.
 */
#include "foundation/UnicodeConverter.h"

#include "foundation/Assert.h"
#include "foundation/UTF8.h"

void SplitSurrogates(int32_t Cp, char16_t& High, char16_t& Low) {
  if (Cp < 0x10000 || Cp > 0x10FFFF) VYK_FAIL("Illegal char range for surrogates");
  High = static_cast<char16_t>(0xD800 + ((Cp - 0x10000) >> 10));
  Low = static_cast<char16_t>(0xDC00 + (Cp & 0x3FF));
}

bool CountUTF8Units(const uint8_t* Buf, int32_t Len, int32_t& Pos, int32_t End, int32_t& Units) {
  if (End > Len) End = Len;
  if (Pos < 0) Pos = 0;
  Units = 0;
  while (Pos < End) {
    const int N = UTF8SequenceLength(Buf[Pos]);
    if (N == 0) return false;
    if (Pos + N > End) break;
    Pos += N;
    Units += N == 4 ? 2 : 1;
  }
  return true;
}

bool DecodeUTF8Units(const uint8_t* Buf, int32_t Len, int32_t& Pos, int32_t End, std::u16string& S) {
  if (Pos < 0) Pos = 0;
  int32_t Stop = Pos, Units = 0;
  const bool Valid = CountUTF8Units(Buf, Len, Stop, End, Units);
  S.assign(Units, u'\0');
  char16_t* O = S.data();
  int32_t P = Pos;
  while (P < Stop) {
    const uint8_t B = Buf[P];
    if (B < 0x80) {
      *O++ = B;
      ++P;
      continue;
    }
    const int N = UTF8SequenceLength(B);
    uint32_t V = B ^ (N == 2 ? 0xC0u : (N == 3 ? 0xE0u : 0xF0u));
    for (int I = 1; I < N; ++I) {
      if (!((Buf[P + I] & 0xC0) == 0x80)) break;  // ends the character early
      V = (V << 6) | (Buf[P + I] & 0x3F);
    }
    P += N;
    // An over-long or out-of-range four-byte sequence was counted as two units but writes one, so
    // S is cut to the written length at the end.
    if (N == 4 && V >= 0x10000 && V <= 0x10FFFF) {
      SplitSurrogates(static_cast<int32_t>(V), O[0], O[1]);
      O += 2;
    } else {
      *O++ = V > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(V);
    }
  }
  S.resize(O - S.data());
  Pos = P;
  return Valid && P == Stop;
}
