#pragma once
// The system's UTF-8 form and its conversions to and from UTF-16 text.
// Written form: every UTF-16 code unit is encoded on its own (1, 2 or 3 bytes), so a character
// outside the Basic Multilingual Plane becomes two three-byte sequences. Read form: 1- to
// 4-byte sequences (over-long forms accepted); a surrogate pair written as two three-byte
// sequences reads back as the pair. UTF-16 positions are 1-based (Start below 1 counts as 1,
// Count is cut at the end); byte positions are 0-based.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DynArrays.h"

// Result kinds of ScanUTF8.
enum : int {
  utf8Empty = 0,    // nothing to scan
  utf8Ascii = 1,    // bytes below 0x80 only
  utf8Multi = 2,    // valid, with multi-byte sequences
  utf8Invalid = 3,  // a continuation byte in lead position, a lead byte 0xF8-0xFF, or a
                    // non-continuation byte inside a sequence
  utf8CutOff = 4,   // the last sequence is cut off by the end
};

// Bytes the system UTF-8 form of the part of S takes (0 for an empty part).
int32_t UTF8Length(std::u16string_view S, int32_t Start = 1, int32_t Count = INT32_MAX);
// The system UTF-8 form of S or of a part of it.
std::string WideToUTF8(std::u16string_view S);
std::string WideToUTF8Part(std::u16string_view S, int32_t Start, int32_t Count);
TByteDynArray WideToUTF8Bytes(std::u16string_view S, int32_t Start = 1, int32_t Count = INT32_MAX);
// Encodes the part of S into Buf from byte Offset, whole code units only, stopping before a
// unit whose bytes would pass min(Limit, BufLen). Advances Offset; returns the code units
// consumed (0 when Start < 1 or Offset < 0).
int32_t WideToUTF8Buf(std::u16string_view S, int32_t Start, int32_t Count, uint8_t* Buf, int32_t BufLen,
                      int32_t& Offset, int32_t Limit);

// Checks Buf[Pos..End) and adds to Units the UTF-16 code units the bytes decode to (a 4-byte
// sequence counts 2). Leaves Pos after the last whole character. Returns a utf8... kind.
int ScanUTF8(const uint8_t* Buf, int32_t Len, int32_t& Pos, int32_t& Units, int32_t End);

// Strict decoders: invalid bytes raise EAssertionFailed "Invalid UTF8 Char", a cut-off
// sequence "Not Enought UTF8 Data", a value above U+10FFFF "Invalud Unicode Range".
std::u16string UTF8ToWide(std::string_view U);
// Start is 1-based, as for 8-bit strings.
std::u16string UTF8PartToWide(std::string_view U, int32_t Start, int32_t Count);
// Start is 0-based.
std::u16string UTF8BytesToWide(const uint8_t* Bytes, int32_t Len, int32_t Start, int32_t Count);
std::u16string UTF8BytesToWide(const TByteDynArray& Bytes, int32_t Start = 0, int32_t Count = INT32_MAX);

// Checking decoder for outside data: false and an empty S for invalid or cut-off bytes
// (or a value above U+10FFFF), never raises.
bool UTF8BufToWide(const uint8_t* Buf, int32_t Len, int32_t Offset, int32_t Count, std::u16string& S);

// Repairing decoder for text values read from show files: never raises, never gives up;
// each bad sequence (stray or invalid byte, a sequence broken by a non-continuation byte or
// cut off by the end, a value above U+10FFFF) becomes one U+FFFD.
std::u16string UTF8BufToWideReplace(const uint8_t* Buf, int32_t Len, int32_t Offset, int32_t Count);

// Length of the sequence a byte starts as the system reads UTF-8: 1 below 0x80, 2 for
// 0xC0-0xDF, 3 for 0xE0-0xEF, 4 for 0xF0-0xF7; 0 for a continuation byte or 0xF8-0xFF.
inline int UTF8SequenceLength(uint8_t Lead) {
  if (Lead < 0x80) return 1;
  if (Lead < 0xC0) return 0;
  if (Lead < 0xE0) return 2;
  if (Lead < 0xF0) return 3;
  return Lead < 0xF8 ? 4 : 0;
}

// Clamps a 1-based part (Start, Count) of a text of Length units to a 0-based offset and count.
inline void ClampTextPart(int32_t Length, int32_t Start, int32_t Count, int32_t& Offset, int32_t& N) {
  Offset = Start < 1 ? 0 : Start - 1;
  if (Offset > Length) Offset = Length;
  N = Count < 0 ? 0 : Count;
  if (N > Length - Offset) N = Length - Offset;
}
// Clamps a 0-based byte range (Start, Count) of Len bytes.
inline void ClampByteRange(int32_t Len, int32_t& Start, int32_t& Count) {
  if (Start < 0) Start = 0;
  if (Start > Len) Start = Len;
  if (Count < 0) Count = 0;
  if (Count > Len - Start) Count = Len - Start;
}
