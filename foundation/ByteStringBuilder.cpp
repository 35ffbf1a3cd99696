#include "foundation/ByteStringBuilder.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/Assert.h"
#include "foundation/NumberText.h"
#include "foundation/UTF8.h"

namespace {

constexpr int32_t InitialCapacity = 16;

std::string FloatText(double X, int Digits) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X < 0 ? "-INF" : "INF";
  if (Digits < 0) Digits = 0;
  if (Digits > 340) Digits = 340;
  const bool Exponent = std::fabs(X) >= 1e18;
  const int Precision = Exponent && Digits > 17 ? 17 : Digits;
  // std::to_chars with a precision writes what printf's "%.*f" and "%.*e" write in the C
  // locale, without the format parsing and locale lookups.
  char Buffer[512];  // at most a sign, 18 digits, the point and 340 decimals
  const std::to_chars_result R = std::to_chars(
      Buffer, Buffer + sizeof(Buffer), X, Exponent ? std::chars_format::scientific : std::chars_format::fixed,
      Precision);
  std::string S(Buffer, R.ptr);
  if (Exponent) {
    // Trim the mantissa's zeros, keep the exponent (in capitals, as "%E" writes it).
    const size_t E = S.find('e');
    std::string Mantissa = S.substr(0, E);
    TrimFractionZeros(Mantissa);
    return Mantissa + "E" + S.substr(E + 1);
  }
  TrimFractionZeros(S);
  return S;
}

}  // namespace

TByteStringBuilder::~TByteStringBuilder() { TByteString::FreeRep(FRep); }

int32_t TByteStringBuilder::InsertSpace(int32_t Pos, int32_t Count, int Fill) {
  if (Pos < 0 || Pos > FLength) Pos = FLength;
  if (Count <= 0) return Pos;
  const int64_t NewLength = static_cast<int64_t>(FLength) + Count;
  VYK_ASSERT(NewLength <= INT32_MAX - static_cast<int64_t>(sizeof(TByteString::TRep)), "Byte string too long");
  if (!FRep) {
    FCapacity = Count > InitialCapacity ? Count : InitialCapacity;
    FRep = TByteString::Allocate(FCapacity);
    Pos = 0;
  } else if (NewLength > FCapacity) {
    int64_t Capacity = FCapacity;
    while (Capacity < NewLength) Capacity *= 2;
    if (Capacity > INT32_MAX - static_cast<int64_t>(sizeof(TByteString::TRep))) Capacity = NewLength;
    FRep = TByteString::Reallocate(FRep, static_cast<int32_t>(Capacity));
    FCapacity = static_cast<int32_t>(Capacity);
  }
  uint8_t* B = FRep->Bytes();
  if (Pos < FLength) std::memmove(B + Pos + Count, B + Pos, static_cast<size_t>(FLength - Pos));
  FLength = static_cast<int32_t>(NewLength);
  if (Fill >= 0 && Fill <= 255) std::memset(B + Pos, Fill, static_cast<size_t>(Count));
  return Pos;
}

int32_t TByteStringBuilder::InsertBytes(int32_t Pos, const TByteString& Src, int32_t Start, int32_t Count) {
  return InsertBuffer(Pos, Src.Data(), Src.Length() - 1, Start, Count);
}

int32_t TByteStringBuilder::InsertBuffer(int32_t Pos, const void* Buf, int32_t BufHigh, int32_t Start, int32_t Count) {
  ClampByteRange(BufHigh + 1 < 0 ? 0 : BufHigh + 1, Start, Count);
  Pos = InsertSpace(Pos, Count);
  if (Count > 0) std::memcpy(FRep->Bytes() + Pos, static_cast<const uint8_t*>(Buf) + Start, static_cast<size_t>(Count));
  return Pos;
}

void TByteStringBuilder::AppendByte(uint8_t B) {
  if (FRep && FLength < FCapacity) {
    FRep->Bytes()[FLength++] = B;
  } else {
    const int32_t Pos = InsertSpace(-1, 1);
    FRep->Bytes()[Pos] = B;
  }
}

int32_t TByteStringBuilder::InsertUnicode(int32_t Pos, std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  const int32_t Bytes = UTF8Length(S, Off + 1, N);
  Pos = InsertSpace(Pos, Bytes);
  if (Bytes == 0) return Pos;
  int32_t Offset = Pos;
  const int32_t Done = WideToUTF8Buf(S, Off + 1, N, FRep->Bytes(), FCapacity, Offset, Pos + Bytes);
  VYK_ASSERT(Done == N && Offset == Pos + Bytes, "UTF-8 length mismatch");
  return Pos;
}

int32_t TByteStringBuilder::InsertText(int32_t Pos, std::string_view Text) {
  return InsertBuffer(Pos, Text.data(), static_cast<int32_t>(Text.size()) - 1, 0, static_cast<int32_t>(Text.size()));
}

int32_t TByteStringBuilder::InsertInt(int32_t Pos, int32_t N) { return InsertInt64(Pos, N); }

int32_t TByteStringBuilder::InsertInt64(int32_t Pos, int64_t N) {
  char Buf[24];
  const char* End = std::to_chars(Buf, Buf + sizeof Buf, N).ptr;
  return InsertText(Pos, std::string_view(Buf, static_cast<size_t>(End - Buf)));
}

int32_t TByteStringBuilder::InsertFloat(int32_t Pos, double X, int Digits) {
  return InsertText(Pos, FloatText(X, Digits));
}

int32_t TByteStringBuilder::InsertGUID(int32_t Pos, const TGuid& G) { return InsertUnicode(Pos, GuidToStr(G)); }

TByteString TByteStringBuilder::Finish() {
  if (!FRep) return {};
  TByteString::TRep* Rep = FRep;
  if (FCapacity != FLength) Rep = TByteString::Reallocate(Rep, FLength);
  Rep->Length = FLength;
  FRep = nullptr;
  FCapacity = FLength = 0;
  return TByteString(Rep);
}
