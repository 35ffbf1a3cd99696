#pragma once
// TCommaList: the fields of a byte text split at a separator byte, read in place as texts or
// numbers (colour components, number lists, option values). Up to five separators before
// byte 63 are held packed in one integer, so short lists allocate nothing. Fields are not
// trimmed; a text of n separators has n + 1 fields, an empty text none.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ByteString.h"
#include "foundation/DynArrays.h"

class TCommaList {
 public:
  // Splits Text (shared, not copied) at every byte equal to Sep.
  void Init(const TByteString& Text, uint8_t Sep);
  // The same over the UTF-8 form of S.
  void InitUnicode(std::u16string_view S, uint8_t Sep);

  int32_t Count() const noexcept;
  // The byte range of field Index; false (Len 0) when the field is empty or absent.
  bool GetRange(int32_t Index, int32_t& Start, int32_t& Len) const noexcept;
  // The field's bytes (shared when it is the whole text); empty when empty or absent.
  TByteString GetItem(int32_t Index) const;
  // The field decoded from UTF-8; empty when empty or absent.
  std::u16string GetUnicode(int32_t Index) const;
  // The field as a number (TByteString::ToIntDef / ToFloatDef rules); Default when the field
  // is empty, absent or not a number (leading blanks are allowed, trailing ones are not).
  int32_t GetInt(int32_t Index, int32_t Default) const noexcept;
  double GetFloat(int32_t Index, double Default) const noexcept;

  const TByteString& Text() const noexcept { return FText; }
  // True while the separator positions are held packed (no allocation).
  bool IsPacked() const noexcept { return FPacked < 0; }

 private:
  int32_t SeparatorCount() const noexcept;
  int32_t SeparatorAt(int32_t I) const noexcept;
  void Record(int32_t P);

  TByteString FText;
  // 0: no separator; < 0 (bit 31): packed, positions + 1 in 6-bit fields from bit 0;
  // > 0: the number of positions held in FPositions.
  int32_t FPacked = 0;
  TIntegerDynArray FPositions;
};
