/*
 * Builds shared byte strings and reads numbers, lines, hashes and comparisons out of them. An
 * empty string is a null FRep with no array behind it, so a stored array holds at least one byte.
 * New arrays are filled directly from a buffer or taken over from a TByteStringBuilder. The range
 * methods clamp first, then work on absolute positions from Start up to, but not including, Start
 * + Count. When the last reference goes, Release calls FreeRep, which tells heap arrays from
 * pooled ones by a bit in Refs.
 */
#include "foundation/ByteString.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Assert.h"
#include "foundation/BlockPool.h"
#include "foundation/ByteStringBuilder.h"
#include "foundation/ByteStringUtils.h"
#include "foundation/UTF8.h"

namespace {

// Skips the number prefix: bytes 0x08 and 0x20, then at most one sign. False when nothing
// is left after it.
inline bool SkipNumberPrefix(const uint8_t* P, int32_t& I, int32_t End, bool& Negative) {
  while (I < End && (P[I] == 0x20 || P[I] == 0x08)) ++I;
  Negative = false;
  if (I < End && (P[I] == '+' || P[I] == '-')) {
    Negative = P[I] == '-';
    ++I;
  }
  // A sign alone or blanks alone end up here with nothing left, so the number parsers give their
  // default. A blank after the sign is not skipped.
  return I < End;
}

// Digits only, at least one; the value accumulates while it stays at most Threshold, a digit
// added to a larger value must be the last one; the result must be at most Max (Max + 1 for
// MinNegative when negative).
template <class T>
bool ParseDecimal(const uint8_t* P, int32_t I, int32_t End, uint64_t Threshold, uint64_t MaxPositive,
                  uint64_t MaxNegative, T& Result) {
  bool Negative;
  if (!SkipNumberPrefix(P, I, End, Negative)) return false;
  uint64_t Acc = 0;
  for (; I < End; ++I) {
    const uint8_t B = P[I];
    if (B < '0' || B > '9') return false;
    // With Threshold 214748363, "2147483648" reaches 214748364 before its last digit and may take
    // just that one more; an eleventh digit would fail here. Leading zeros keep Acc at 0 and so do
    // not count.
    if (Acc > Threshold && I != End - 1) return false;
    Acc = Acc * 10 + (B - '0');
  }
  if (Acc > (Negative ? MaxNegative : MaxPositive)) return false;
  // Negating in unsigned arithmetic lets 2147483648 become the smallest int32_t, which has no
  // positive counterpart.
  Result = Negative ? static_cast<T>(0 - Acc) : static_cast<T>(Acc);
  return true;
}

// 10^N by repeated squaring; a negative power as 1 / 10^-N.
double Pow10(int64_t N) {
  const bool Inverse = N < 0;
  // N + 1 is negated first because the smallest int64_t cannot be negated itself. For N = -3 this
  // gives 2 + 1 = 3, and the loop multiplies 10 by 100 and returns 1 / 1000.
  uint64_t E = Inverse ? static_cast<uint64_t>(-(N + 1)) + 1 : static_cast<uint64_t>(N);
  double R = 1, B = 10;
  while (E != 0) {
    if (E & 1) R *= B;
    B *= B;
    E >>= 1;
  }
  return Inverse ? 1 / R : R;
}

inline int HexDigit(uint8_t B) {
  if (B >= '0' && B <= '9') return B - '0';
  if (B >= 'A' && B <= 'F') return B - 'A' + 10;
  if (B >= 'a' && B <= 'f') return B - 'a' + 10;
  return -1;
}

}  // namespace

// Header and bytes share one malloc block, which Reallocate relies on. The caller becomes the
// owner of the single reference and still has to write the bytes.
TByteString::TRep* TByteString::Allocate(int32_t Length) {
  VYK_ASSERT(Length > 0, "Byte string length out of range");
  auto* Rep = static_cast<TRep*>(std::malloc(sizeof(TRep) + static_cast<size_t>(Length)));
  if (!Rep) throw std::bad_alloc();
  Rep->Refs = 1;
  Rep->Length = Length;
  return Rep;
}

// For heap arrays with one owner only, as the block may move. If it throws, Rep is still valid and
// still belongs to the caller. Rep->Length is left as it was.
TByteString::TRep* TByteString::Reallocate(TRep* Rep, int32_t Capacity) {
  auto* R = static_cast<TRep*>(std::realloc(static_cast<void*>(Rep), sizeof(TRep) + static_cast<size_t>(Capacity)));
  if (!R) throw std::bad_alloc();
  return R;
}

void TByteString::FreeRep(TRep* Rep) noexcept {
  // The count is already gone when Release gets here, but the PooledRefs bit survives the
  // decrement. The pool is given the size that FromBufferPooled asked for, so Length must not
  // change in a pooled array. A null Rep goes to std::free, which ignores it.
  if (Rep && (std::atomic_ref<int32_t>(Rep->Refs).load(std::memory_order_relaxed) & PooledRefs))
    PoolFree(Rep, sizeof(TRep) + static_cast<size_t>(Rep->Length));
  else
    std::free(Rep);
}

// Position -1 appends to the new builder. When no bytes come out, the builder never allocates and
// Finish returns the empty string.
TByteString TByteString::FromUnicode(std::u16string_view S, int32_t Start, int32_t Count) {
  TByteStringBuilder B;
  B.InsertUnicode(-1, S, Start, Count);
  return B.Finish();
}

TByteString TByteString::FromInt(int64_t N) {
  TByteStringBuilder B;
  B.InsertInt64(-1, N);
  return B.Finish();
}

TByteString TByteString::FromFloat(double X, int Digits) {
  TByteStringBuilder B;
  B.InsertFloat(-1, X, Digits);
  return B.Finish();
}

TByteString TByteString::FromGUID(const TGuid& G) {
  TByteStringBuilder B;
  B.InsertGUID(-1, G);
  return B.Finish();
}

TByteString TByteString::FromBytes(const TByteDynArray& A) {
  return FromBuffer(A.data(), static_cast<int32_t>(A.size()));
}

TByteString TByteString::FromBuffer(const void* Buf, int32_t Count) {
  // Keeps Allocate's length above 0 and leaves Buf untouched, so a null Buf is fine with a count
  // of 0.
  if (Count <= 0) return {};
  TRep* Rep = Allocate(Count);
  std::memcpy(Rep->Bytes(), Buf, static_cast<size_t>(Count));
  return TByteString(Rep);
}

TByteString TByteString::FromBufferPooled(const void* Buf, int32_t Count) {
  if (Count <= 0) return {};
  const size_t Size = sizeof(TRep) + static_cast<size_t>(Count);
  if (Size > MaxPooledBlock) return FromBuffer(Buf, Count);
  auto* Rep = static_cast<TRep*>(PoolAllocate(Size));
  // The count starts at 1 beside the pool mark. Release masks the mark off before it compares with
  // 1, and copies add to the low bits only.
  Rep->Refs = PooledRefs | 1;
  Rep->Length = Count;
  std::memcpy(Rep->Bytes(), Buf, static_cast<size_t>(Count));
  return TByteString(Rep);
}

void TByteString::Clamp(int32_t& Start, int32_t& Count) const noexcept { ClampByteRange(Length(), Start, Count); }

int32_t TByteString::RangeCount(int32_t Start, int32_t Count) const noexcept {
  Clamp(Start, Count);
  return Count;
}

TByteString TByteString::Copy(int32_t Start, int32_t Count, bool ForceCopy) const {
  Clamp(Start, Count);
  if (Count == 0) return {};
  // After clamping, a count equal to the length means Start is 0, so sharing the array returns the
  // same bytes. ForceCopy gives the caller an array of its own.
  if (Count == Length() && !ForceCopy) return *this;
  return FromBuffer(Data() + Start, Count);
}

int32_t TByteString::CopyTo(int32_t Start, int32_t Count, uint8_t* Buf, int32_t BufLen, int32_t BufPos) const {
  Clamp(Start, Count);
  if (BufPos < 0 || BufPos >= BufLen) return 0;
  // Comparing with the room left avoids adding BufPos to a large Count. With BufLen 8 and BufPos
  // 5, a range of 10 bytes is cut to 3.
  if (Count > BufLen - BufPos) Count = BufLen - BufPos;
  if (Count > 0) std::memcpy(Buf + BufPos, Data() + Start, static_cast<size_t>(Count));
  return Count;
}

// A Pos past the end also returns Length, so the result can serve directly as the end of a token
// that SkipCharsInSet found the start of.
int32_t TByteString::FindCharInSet(int32_t Pos, const TCharSet& Set) const noexcept {
  const int32_t L = Length();
  const uint8_t* P = Data();
  for (int32_t I = Pos < 0 ? 0 : Pos; I < L; ++I) {
    if (Set.Contains(P[I])) return I;
  }
  return L;
}

int32_t TByteString::SkipCharsInSet(int32_t Pos, const TCharSet& Set) const noexcept {
  const int32_t L = Length();
  const uint8_t* P = Data();
  for (int32_t I = Pos < 0 ? 0 : Pos; I < L; ++I) {
    if (!Set.Contains(P[I])) return I;
  }
  return L;
}

std::u16string TByteString::ToUnicode(int32_t Start, int32_t Count) const {
  Clamp(Start, Count);
  // Returns before the decoder could be handed the null Data() of an empty string.
  if (Count == 0) return {};
  return UTF8BufToWideReplace(Data(), Length(), Start, Count);
}

int32_t TByteString::ToIntDef(int32_t Default, int32_t Start, int32_t Count) const noexcept {
  Clamp(Start, Count);
  int32_t R;
  // 2147483647 is the limit for positive values and 2147483648 for negative ones. R is set only on
  // success, so Default is returned without reading it.
  return ParseDecimal(Data(), Start, Start + Count, 214748363u, 2147483647u, 2147483648u, R) ? R : Default;
}

int64_t TByteString::ToInt64Def(int64_t Default, int32_t Start, int32_t Count) const noexcept {
  Clamp(Start, Count);
  constexpr uint64_t Max = 9223372036854775807u;
  int64_t R;
  return ParseDecimal(Data(), Start, Start + Count, 922337203685477579u, Max, Max, R) ? R : Default;
}

// Collects all digits into M as if there were no point and counts those after it, then scales
// once. "-12.5E2" gives M = 125, Fraction = 1 and Exponent = 2, so 125 * 10^1, negated to -1250.
double TByteString::ToFloatDef(double Default, int32_t Start, int32_t Count) const noexcept {
  Clamp(Start, Count);
  const uint8_t* P = Data();
  int32_t I = Start;
  const int32_t End = Start + Count;
  bool Negative;
  if (!SkipNumberPrefix(P, I, End, Negative)) return Default;
  double M = 0;
  int64_t Fraction = 0;
  bool Point = false;
  for (; I < End; ++I) {
    const uint8_t B = P[I];
    if (B >= '0' && B <= '9') {
      M = M * 10 + (B - '0');
      if (Point) ++Fraction;
    } else if (B == '.') {
      // A second point makes the whole text invalid, while any other byte ends the mantissa and
      // must then start an exponent.
      if (Point) return Default;
      Point = true;
    } else {
      break;
    }
  }
  int64_t Exponent = 0;
  if (I < End) {
    if ((P[I] != 'E' && P[I] != 'e') || I + 1 >= End) return Default;
    // INT32_MAX marks failure here, so an exponent of exactly that value is refused too. The
    // positions are absolute because ToIntDef clamps against the whole string. Its prefix rules
    // apply, which is how "E-3" and "E+3" are read.
    const int32_t E = ToIntDef(INT32_MAX, I + 1, End - I - 1);
    if (E == INT32_MAX) return Default;
    Exponent = E;
  }
  const double V = M * Pow10(Exponent - Fraction);
  return Negative ? -V : V;
}

bool TByteString::ToBool(int32_t Start, int32_t Count) const noexcept {
  Clamp(Start, Count);
  return Count == 1 && Data()[Start] == '1';
}

int32_t TByteString::HexToIntDef(int32_t Default, int32_t Start, int32_t Count) const noexcept {
  Clamp(Start, Count);
  const uint8_t* P = Data();
  uint32_t H = 0;
  for (int32_t I = Start; I < Start + Count; ++I) {
    const int D = HexDigit(P[I]);
    if (D < 0) return Default;
    // Unsigned arithmetic lets the oldest digits drop out at the top: "123456789" gives
    // 0x23456789, and "FFFFFFFF" becomes -1 on return.
    H = H * 16 + static_cast<uint32_t>(D);
  }
  return static_cast<int32_t>(H);
}

bool TByteString::EqualsRange(const TByteString& Other, int32_t Start, int32_t Count) const noexcept {
  Other.Clamp(Start, Count);
  if (Count != Length()) return false;
  // The same array from position 0 with equal lengths needs no byte comparison. Testing Count
  // first also keeps null pointers away from memcmp.
  if (Count == 0 || (FRep == Other.FRep && Start == 0)) return true;
  return std::memcmp(Data(), Other.Data() + Start, static_cast<size_t>(Count)) == 0;
}

bool TByteString::EqualsBuf(const void* Buf, int32_t Len, int32_t Start, int32_t Count) const noexcept {
  // Len bounds the range within Buf, as Length does for a string; Buf is not read when the range
  // is empty.
  ClampByteRange(Len, Start, Count);
  if (Count != Length()) return false;
  return Count == 0 || std::memcmp(Data(), static_cast<const uint8_t*>(Buf) + Start, static_cast<size_t>(Count)) == 0;
}

// The helper takes end positions rather than counts, hence 0 and Length() for this string and
// Start + Count for Other.
int TByteString::CompareTextWith(const TByteString& Other, int32_t Start, int32_t Count) const noexcept {
  Other.Clamp(Start, Count);
  return CompareTextBytes(Data(), 0, Length(), Other.Data(), Start, Start + Count);
}

// Only S has a range here, and it is passed on unclamped because the helper clamps it. The two
// Range forms below clamp their byte range themselves first.
int TByteString::CompareStr(std::u16string_view S, int32_t SStart, int32_t SCount) const noexcept {
  return CompareStrBytesWide(Data(), 0, Length(), S, SStart, SCount);
}

int TByteString::CompareText(std::u16string_view S, int32_t SStart, int32_t SCount) const noexcept {
  return CompareTextBytesWide(Data(), 0, Length(), S, SStart, SCount);
}

int TByteString::CompareStrRange(int32_t Start, int32_t Count, std::u16string_view S, int32_t SStart,
                                 int32_t SCount) const noexcept {
  Clamp(Start, Count);
  return CompareStrBytesWide(Data(), Start, Start + Count, S, SStart, SCount);
}

int TByteString::CompareTextRange(int32_t Start, int32_t Count, std::u16string_view S, int32_t SStart,
                                  int32_t SCount) const noexcept {
  Clamp(Start, Count);
  return CompareTextBytesWide(Data(), Start, Start + Count, S, SStart, SCount);
}

// An empty range hashes to 0.
uint32_t TByteString::Hash(int32_t Start, int32_t Count) const noexcept {
  Clamp(Start, Count);
  return HashUTF8(Data(), Length(), Start, Start + Count);
}

// Letters are folded before they are mixed in, so "ABC" and "abc" give the same value.
uint32_t TByteString::HashIgnoreCase(int32_t Start, int32_t Count) const noexcept {
  Clamp(Start, Count);
  return HashUTF8IgnoreCase(Data(), Length(), Start, Start + Count);
}

bool TByteString::LineAt(int32_t Start, int32_t& Len) const noexcept {
  const int32_t L = Length();
  // Len stays unchanged on this path, which NextLine has to allow for.
  if (Start < 0 || Start >= L) return false;
  const uint8_t* P = Data();
  int32_t I = Start;
  while (I < L && P[I] != '\r' && P[I] != '\n') ++I;
  Len = I - Start;
  return true;
}

bool TByteString::NextLine(int32_t& Pos, int32_t& Len) const {
  const int32_t L = Length();
  const uint8_t* P = Data();
  const int32_t E = Pos + Len;
  VYK_ASSERT(Pos >= 0 && Len >= 0 && E <= L && (E == L || P[E] == '\r' || P[E] == '\n'),
             "Line does not end at a line break");
  if (E == L) return false;
  int32_t Next = E + 1;
  // Two different break bytes count as one break, two equal ones as two. In "ab\r\ncd" the line
  // (0, 2) steps to (4, 2), but in "a\n\nb" the line (0, 1) steps to the empty line (2, 0).
  if (Next < L && (P[Next] == '\r' || P[Next] == '\n') && P[Next] != P[E]) ++Next;
  Pos = Next;
  // A break at the very end of the text leads to one last empty line at Pos = Length, still with
  // true; the call after that returns false.
  if (!LineAt(Next, Len)) Len = 0;
  return true;
}
