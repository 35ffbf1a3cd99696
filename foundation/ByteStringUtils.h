#pragma once
// Byte-level helpers of the byte strings: decimal digits into a buffer, one UTF-8 character at
// a time, the text hash, and comparisons of UTF-8 bytes with each other and with UTF-16 text.
//
// The text hash starts at 0 and mixes each byte b in as h := h + b; h := h - rol(h, 13)
// (modulo 2^32) over the system UTF-8 form of the text, so a text hashes alike whichever
// UTF-8 form its bytes use, and alike as bytes and as UTF-16. Case-insensitive forms fold
// every code point (Unicode 6.1 simple folding) first. Byte ranges are [Start, End), 0-based;
// UTF-16 parts are 1-based (Start, Count) and clamped. Nothing here raises.
#include <cstdint>
#include <string_view>

// Writes the decimal text of N into Buf at Pos; returns its length, or minus its length
// (writing nothing) when it would pass min(Limit, BufLen).
int32_t IntToDigits(int32_t N, uint8_t* Buf, int32_t BufLen, int32_t Pos, int32_t Limit);

// The next code point of Buf[Pos..Len), moving Pos past it; -1 for an invalid sequence
// (Pos past it) or at the end (Pos unchanged). Accepts 1- to 6-byte sequences and joins a
// surrogate pair written as two sequences into one code point.
int32_t DecodeUTF8Char(const uint8_t* Buf, int32_t Len, int32_t& Pos);

// One mixing step of the text hash.
inline uint32_t HashMix(uint32_t H, uint8_t B) {
  H += B;
  return H - ((H << 13) | (H >> 19));
}
// Continues H over raw bytes, without decoding.
uint32_t HashBytes(uint32_t H, const uint8_t* Buf, int32_t Len, int32_t Start, int32_t End);
// Continues H over the system UTF-8 form of one code point (a value outside
// U+0000..U+10FFFF, such as -1, leaves H as it is).
uint32_t HashCodePoint(uint32_t H, int32_t Cp);
uint32_t HashUTF8(const uint8_t* Buf, int32_t Len, int32_t Start, int32_t End);
uint32_t HashUTF8IgnoreCase(const uint8_t* Buf, int32_t Len, int32_t Start, int32_t End);
uint32_t HashUnicodeIgnoreCase(std::u16string_view S, int32_t Start = 1, int32_t Count = INT32_MAX);

// Three-way comparisons by code point (invalid byte sequences count as -1): the difference of
// the first differing pair, else 1 or -1 for the side with code points left, else 0.
int CompareTextBytes(const uint8_t* A, int32_t StartA, int32_t EndA, const uint8_t* B, int32_t StartB, int32_t EndB);
int CompareStrBytesWide(const uint8_t* A, int32_t Start, int32_t End, std::u16string_view S, int32_t SStart,
                        int32_t SCount);
int CompareTextBytesWide(const uint8_t* A, int32_t Start, int32_t End, std::u16string_view S, int32_t SStart,
                         int32_t SCount);
