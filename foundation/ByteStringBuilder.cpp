#include "foundation/ByteStringBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/Assert.h"
#include "foundation/UTF8.h"

namespace {

constexpr int32_t InitialCapacity = 16;

// Decimal digits of a 64-bit integer into Buf (at least 20 bytes); returns the text.
std::string_view Int64Text(int64_t N, char (&Buf)[24]) {
  char* End = Buf + sizeof Buf;
  char* P = End;
  uint64_t U = N < 0 ? 0 - static_cast<uint64_t>(N) : static_cast<uint64_t>(N);
  do {
    *--P = static_cast<char>('0' + U % 10);
    U /= 10;
  } while (U != 0);
  if (N < 0) *--P = '-';
  return std::string_view(P, End - P);
}

// Drops the trailing zeros of the fraction, and the point when only zeros followed it.
void TrimFraction(std::string& S) {
  const size_t Point = S.find('.');
  if (Point == std::string::npos) return;
  size_t Last = S.size();
  while (Last > Point + 1 && S[Last - 1] == '0') --Last;
  if (Last == Point + 1) Last = Point;
  S.erase(Last);
}

std::string FloatText(double X, int Digits) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X < 0 ? "-INF" : "INF";
  if (Digits < 0) Digits = 0;
  if (Digits > 340) Digits = 340;
  const bool Exponent = std::fabs(X) >= 1e18;
  const char* Format = Exponent ? "%.*E" : "%.*f";
  const int Len = std::snprintf(nullptr, 0, Format, Exponent && Digits > 17 ? 17 : Digits, X);
  std::string S(static_cast<size_t>(Len), '\0');
  std::snprintf(S.data(), S.size() + 1, Format, Exponent && Digits > 17 ? 17 : Digits, X);
  const size_t First = S.find_first_not_of(' ');
  S.erase(0, First == std::string::npos ? S.size() : First);
  if (Exponent) {
    // Trim the mantissa's zeros, keep the exponent.
    const size_t E = S.find('E');
    std::string Mantissa = S.substr(0, E);
    TrimFraction(Mantissa);
    return Mantissa + S.substr(E);
  }
  TrimFraction(S);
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
  return InsertText(Pos, Int64Text(N, Buf));
}

int32_t TByteStringBuilder::InsertFloat(int32_t Pos, double X, int Digits) {
  return InsertText(Pos, FloatText(X, Digits));
}

int32_t TByteStringBuilder::InsertGUID(int32_t Pos, const TGuid& G) {
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", G.D1, G.D2, G.D3, G.D4[0],
                G.D4[1], G.D4[2], G.D4[3], G.D4[4], G.D4[5], G.D4[6], G.D4[7]);
  return InsertText(Pos, std::string_view(Buf, 38));
}

TByteString TByteStringBuilder::Finish() {
  if (!FRep) return {};
  TByteString::TRep* Rep = FRep;
  if (FCapacity != FLength) Rep = TByteString::Reallocate(Rep, FLength);
  Rep->Length = FLength;
  FRep = nullptr;
  FCapacity = FLength = 0;
  return TByteString(Rep);
}
