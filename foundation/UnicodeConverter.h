#pragma once
// Surrogate pairs and the UTF-8 decoder of the text scanners, which decodes as much of a
// byte range as forms whole characters.
#include <cstdint>
#include <string>

// The surrogate pair of a code point in U+10000..U+10FFFF; any other value raises
// EAssertionFailed "Illegal char range for surrogates".
void SplitSurrogates(int32_t Cp, char16_t& High, char16_t& Low);

inline bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }
inline int32_t JoinSurrogates(char16_t High, char16_t Low) {
  return 0x10000 + ((High - 0xD800) << 10) + (Low - 0xDC00);
}
// The code point at S[I], a surrogate pair joined when its low half lies before End; I moves
// past it.
inline int32_t NextCodePoint(const char16_t* S, int32_t& I, int32_t End) {
  const char16_t C = S[I++];
  if (IsHighSurrogate(C) && I < End && IsLowSurrogate(S[I])) return JoinSurrogates(C, S[I++]);
  return C;
}

// Counts the UTF-16 code units that Buf[Pos..End) decodes to (a 4-byte sequence counts 2),
// without checking continuation bytes. A sequence that would pass End ends the walk uncounted.
// Pos is left after the last whole character. False when a continuation byte stands in lead
// position or a lead byte is 0xF8-0xFF (the walk stops there).
bool CountUTF8Units(const uint8_t* Buf, int32_t Len, int32_t& Pos, int32_t End, int32_t& Units);
// Decodes the whole characters of Buf[Pos..End) into S (replacing its content) and moves Pos
// after them. A byte inside a sequence that is not a continuation byte ends that character
// early and is passed over with the sequence. True only when the count met no invalid lead
// byte and every counted byte was consumed; the caller compares Pos with its range end.
bool DecodeUTF8Units(const uint8_t* Buf, int32_t Len, int32_t& Pos, int32_t End, std::u16string& S);
