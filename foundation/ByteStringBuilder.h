#pragma once
// TByteStringBuilder: builds a TByteString in a growing buffer (at least 16 bytes at first,
// then doubling) and hands the buffer over without copying. Insert positions: -1, or any
// position at or past Length, appends. Every insert returns the position where its bytes start.
#include <cstdint>
#include <string_view>

#include "foundation/ByteString.h"
#include "foundation/Guid.h"

class TByteStringBuilder {
 public:
  TByteStringBuilder() = default;
  TByteStringBuilder(const TByteStringBuilder&) = delete;
  TByteStringBuilder& operator=(const TByteStringBuilder&) = delete;
  ~TByteStringBuilder();

  // Makes room for Count bytes at Pos. Fill -1 leaves the new bytes for the caller to write
  // (through Bytes()); a value 0-255 fills them.
  int32_t InsertSpace(int32_t Pos, int32_t Count, int Fill = -1);
  // A clamped range of Src.
  int32_t InsertBytes(int32_t Pos, const TByteString& Src, int32_t Start = 0, int32_t Count = INT32_MAX);
  // A clamped range of the buffer Buf[0..BufHigh].
  int32_t InsertBuffer(int32_t Pos, const void* Buf, int32_t BufHigh, int32_t Start, int32_t Count);
  void AppendByte(uint8_t B);
  // The system UTF-8 form of a part of S (1-based, clamped).
  int32_t InsertUnicode(int32_t Pos, std::u16string_view S, int32_t Start = 1, int32_t Count = INT32_MAX);
  // Decimal text: '-' before negative values, no leading zeros or blanks.
  int32_t InsertInt(int32_t Pos, int32_t N);
  int32_t InsertInt64(int32_t Pos, int64_t N);
  // Fixed-point text of X with Digits fraction digits and '.' as the point, trailing zeros of
  // the fraction (and a bare point) dropped: 0.1 -> "0.1", 2.0 -> "2". Values of 1e18 and more
  // are written as mantissa and exponent ("1.5E+20"); infinities and NaN as "INF", "-INF", "NAN".
  int32_t InsertFloat(int32_t Pos, double X, int Digits);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case digits.
  int32_t InsertGUID(int32_t Pos, const TGuid& G);

  int32_t Length() const noexcept { return FLength; }
  // The bytes built so far (nullptr before the first insert); valid until the next insert.
  uint8_t* Bytes() noexcept { return FRep ? FRep->Bytes() : nullptr; }
  // Hands the bytes over as a TByteString and leaves the builder empty.
  TByteString Finish();

 private:
  int32_t InsertText(int32_t Pos, std::string_view Text);

  TByteString::TRep* FRep = nullptr;
  int32_t FCapacity = 0;
  int32_t FLength = 0;
};
