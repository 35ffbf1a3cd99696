/*
 * Assembles bytes in one heap array and turns that array into a TByteString. Nearly every insert
 * first works out its byte count, has InsertSpace open a gap of that size, and then writes into
 * the gap. FLength is the number of bytes in use and FCapacity the room allocated; the array's own
 * Length is not kept up to date until Finish sets it. Float text is formatted in a stack buffer,
 * which also serves the pooled strings that bypass the builder.
 */
#include "foundation/ByteStringBuilder.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/Assert.h"
#include "foundation/NumberText.h"
#include "foundation/UTF8.h"

namespace {

// Must stay above 0, since growth works by doubling.
constexpr int32_t InitialCapacity = 16;

// Room FloatChars needs: a sign, 18 digits, the point and 340 decimals, or a mantissa of
// at most 17 decimals and its exponent.
constexpr size_t FloatCharsRoom = 512;

// Writes X with at most Digits fraction digits into Out (FloatCharsRoom bytes); returns the
// number of bytes written.
size_t FloatChars(char* Out, double X, int Digits) {
  auto Put = [Out](const char* Text) {
    const size_t N = std::strlen(Text);
    std::memcpy(Out, Text, N);
    return N;
  };
  if (std::isnan(X)) return Put("NAN");
  if (std::isinf(X)) return Put(X < 0 ? "-INF" : "INF");
  if (Digits < 0) Digits = 0;
  // At 340 decimals the longest fixed text is 1 + 18 + 1 + 340 = 360 bytes, which fits in
  // FloatCharsRoom.
  if (Digits > 340) Digits = 340;
  const bool Exponent = std::fabs(X) >= 1e18;
  const int Precision = Exponent && Digits > 17 ? 17 : Digits;
  // std::to_chars with a precision writes what printf's "%.*f" and "%.*e" write in the C
  // locale, without the format parsing and locale lookups.
  const std::to_chars_result R = std::to_chars(
      Out, Out + FloatCharsRoom, X, Exponent ? std::chars_format::scientific : std::chars_format::fixed, Precision);
  const size_t Length = static_cast<size_t>(R.ptr - Out);
  const std::string_view Text(Out, Length);
  const size_t E = Exponent ? Text.find('e') : Length;
  // Trims the fraction's zeros (and a bare point) of the mantissa Out[0, E).
  size_t End = E;
  // Without a point the zeros belong to the integer, so "100" stays whole. With one, the point
  // stops the loop at the latest: "1.50" becomes "1.5" and "2.00" becomes "2".
  if (Text.substr(0, E).find('.') != std::string_view::npos) {
    while (Out[End - 1] == '0') --End;
    if (Out[End - 1] == '.') --End;
  }
  if (!Exponent) return End;
  // The exponent, in capitals as "%E" writes it, after the trimmed mantissa.
  Out[End++] = 'E';
  // The exponent moves left over the trimmed zeros and may overlap its old place, hence memmove.
  // "1.50000e+20" has E = 7 and End = 3, so 'E' goes to 3 and "+20" to 4, giving "1.5E+20".
  std::memmove(Out + End, Out + E + 1, Length - E - 1);
  return End + Length - E - 1;
}

std::string FloatText(double X, int Digits) {
  char Buffer[FloatCharsRoom];
  return std::string(Buffer, FloatChars(Buffer, X, Digits));
}

}  // namespace

// Frees an array that Finish has not handed over; FRep is null otherwise.
TByteStringBuilder::~TByteStringBuilder() { TByteString::FreeRep(FRep); }

// The one place where the array is created or grown. It moves the tail up by Count and returns the
// position actually used, so callers must write there and not at the Pos they passed. A Count of 0
// or less allocates nothing.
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
    // Doubling in 64 bits cannot overflow here. With capacity 16 and length 10, adding 30 bytes
    // needs 40 and gives 64.
    int64_t Capacity = FCapacity;
    while (Capacity < NewLength) Capacity *= 2;
    // Near the size limit the doubled value no longer fits, so the array grows to exactly what is
    // needed.
    if (Capacity > INT32_MAX - static_cast<int64_t>(sizeof(TByteString::TRep))) Capacity = NewLength;
    FRep = TByteString::Reallocate(FRep, static_cast<int32_t>(Capacity));
    FCapacity = static_cast<int32_t>(Capacity);
  }
  // Read only now, because Reallocate may have moved the array.
  uint8_t* B = FRep->Bytes();
  if (Pos < FLength) std::memmove(B + Pos + Count, B + Pos, static_cast<size_t>(FLength - Pos));
  FLength = static_cast<int32_t>(NewLength);
  if (Fill >= 0 && Fill <= 255) std::memset(B + Pos, Fill, static_cast<size_t>(Count));
  return Pos;
}

int32_t TByteStringBuilder::InsertBytes(int32_t Pos, const TByteString& Src, int32_t Start, int32_t Count) {
  // An empty Src passes -1 as its highest index, which InsertBuffer turns into a length of 0.
  return InsertBuffer(Pos, Src.Data(), Src.Length() - 1, Start, Count);
}

// Buf must not point into this builder's own bytes, since InsertSpace may move them before the
// copy.
int32_t TByteStringBuilder::InsertBuffer(int32_t Pos, const void* Buf, int32_t BufHigh, int32_t Start, int32_t Count) {
  ClampByteRange(BufHigh + 1 < 0 ? 0 : BufHigh + 1, Start, Count);
  Pos = InsertSpace(Pos, Count);
  if (Count > 0) std::memcpy(FRep->Bytes() + Pos, static_cast<const uint8_t*>(Buf) + Start, static_cast<size_t>(Count));
  return Pos;
}

void TByteStringBuilder::AppendByte(uint8_t B) {
  // Skips InsertSpace while there is room, as appending moves no tail.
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
  // Measures first so that the gap has exactly the right size, then encodes into it. Off is
  // 0-based while the helpers count from 1, hence Off + 1.
  const int32_t Bytes = UTF8Length(S, Off + 1, N);
  Pos = InsertSpace(Pos, Bytes);
  // FRep may still be null here.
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
  // The longest value takes 20 characters, a sign and 19 digits.
  char Buf[24];
  const char* End = std::to_chars(Buf, Buf + sizeof Buf, N).ptr;
  return InsertText(Pos, std::string_view(Buf, static_cast<size_t>(End - Buf)));
}

// Goes from the stack buffer straight into the pool, with no builder or temporary string between.
TByteString TByteString::FromFloatPooled(double X, int Digits) {
  char Buffer[FloatCharsRoom];
  return FromBufferPooled(Buffer, static_cast<int32_t>(FloatChars(Buffer, X, Digits)));
}

int32_t TByteStringBuilder::InsertFloat(int32_t Pos, double X, int Digits) {
  return InsertText(Pos, FloatText(X, Digits));
}

int32_t TByteStringBuilder::InsertGUID(int32_t Pos, const TGuid& G) { return InsertUnicode(Pos, GuidToStr(G)); }

TByteString TByteStringBuilder::Finish() {
  if (!FRep) return {};
  TByteString::TRep* Rep = FRep;
  // Gives back the unused room. FLength is above 0 whenever FRep is set, and if this throws, the
  // builder still owns the array.
  if (FCapacity != FLength) Rep = TByteString::Reallocate(Rep, FLength);
  // Allocate stored the first capacity here, not the number of bytes in use.
  Rep->Length = FLength;
  // Ownership passes on with the reference count of 1 set by Allocate, so the destructor must no
  // longer see the array.
  FRep = nullptr;
  FCapacity = FLength = 0;
  return TByteString(Rep);
}
