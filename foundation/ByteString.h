#pragma once
// TByteString: the byte-string value the parsers and writers of file formats work on (as a
// rule UTF-8 text). One shared, reference-counted byte array that never changes once built:
// copying a value shares the array; operations that change bytes build a new one. Positions
// are 0-based; a range (Start, Count) is clamped to the string (Start below 0 counts as 0,
// Count is cut at the end). Number parsers never fail: they return the caller's default.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/CharSet.h"
#include "foundation/DynArrays.h"
#include "foundation/Guid.h"

class TByteStringBuilder;

class TByteString {
 public:
  TByteString() noexcept = default;
  TByteString(const TByteString& Other) noexcept : FRep(Other.FRep) {
    if (FRep) std::atomic_ref<int32_t>(FRep->Refs).fetch_add(1, std::memory_order_relaxed);
  }
  TByteString(TByteString&& Other) noexcept : FRep(std::exchange(Other.FRep, nullptr)) {}
  TByteString& operator=(const TByteString& Other) noexcept {
    TByteString(Other).Swap(*this);
    return *this;
  }
  TByteString& operator=(TByteString&& Other) noexcept {
    TByteString(std::move(Other)).Swap(*this);
    return *this;
  }
  ~TByteString() { Release(); }
  void Swap(TByteString& Other) noexcept { std::swap(FRep, Other.FRep); }

  // The system UTF-8 form of a part of S (1-based, clamped).
  static TByteString FromUnicode(std::u16string_view S, int32_t Start = 1, int32_t Count = INT32_MAX);
  // Decimal text.
  static TByteString FromInt(int64_t N);
  // Fixed-point text with at most Digits fraction digits (see TByteStringBuilder::InsertFloat).
  static TByteString FromFloat(double X, int Digits);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  static TByteString FromGUID(const TGuid& G);
  // The bytes of an array, of a buffer, or of an 8-bit string, as they are.
  static TByteString FromBytes(const TByteDynArray& A);
  static TByteString FromBuffer(const void* Buf, int32_t Count);
  static TByteString FromString(std::string_view S) { return FromBuffer(S.data(), static_cast<int32_t>(S.size())); }
  // The bytes of a buffer kept in the thread's pool of small blocks (BlockPool.h): for strings
  // made by the thousand together, such as the lines of a document. Long ones go to the heap.
  static TByteString FromBufferPooled(const void* Buf, int32_t Count);
  // FromFloat's text, kept in the pool as FromBufferPooled keeps it.
  static TByteString FromFloatPooled(double X, int Digits);

  int32_t Length() const noexcept { return FRep ? FRep->Length : 0; }
  bool IsEmpty() const noexcept { return FRep == nullptr; }
  // The bytes (nullptr when empty).
  const uint8_t* Data() const noexcept { return FRep ? FRep->Bytes() : nullptr; }
  std::string_view View() const noexcept {
    return FRep ? std::string_view(reinterpret_cast<const char*>(FRep->Bytes()), FRep->Length) : std::string_view();
  }
  // Bytes the clamped range holds (never negative).
  int32_t RangeCount(int32_t Start, int32_t Count) const noexcept;
  // Unchecked.
  uint8_t ByteAt(int32_t I) const noexcept { return FRep->Bytes()[I]; }

  // A proper sub-range as a new array; the whole string shared unless ForceCopy; an empty range
  // gives the empty string.
  TByteString Copy(int32_t Start, int32_t Count, bool ForceCopy = false) const;
  // Copies the range into Buf from BufPos, at most the bytes that fit before BufLen; returns
  // the number copied.
  int32_t CopyTo(int32_t Start, int32_t Count, uint8_t* Buf, int32_t BufLen, int32_t BufPos) const;
  // First position at or after Pos whose byte is / is not in Set; Length when none.
  int32_t FindCharInSet(int32_t Pos, const TCharSet& Set) const noexcept;
  int32_t SkipCharsInSet(int32_t Pos, const TCharSet& Set) const noexcept;

  // The range decoded from UTF-8; a bad sequence becomes U+FFFD (never raises).
  std::u16string ToUnicode(int32_t Start = 0, int32_t Count = INT32_MAX) const;

  // Numbers. Leading bytes 0x08 and 0x20 are skipped, then one sign may follow; nothing is
  // trimmed at the end.
  int32_t ToIntDef(int32_t Default, int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;
  int32_t ToInt(int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept { return ToIntDef(0, Start, Count); }
  int64_t ToInt64Def(int64_t Default, int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;
  double ToFloatDef(double Default, int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;
  double ToFloat(int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept { return ToFloatDef(0, Start, Count); }
  // True only for the single byte '1'.
  bool ToBool(int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;
  // Hexadecimal digits only (no prefix), 32 bits without overflow check; empty gives 0.
  int32_t HexToIntDef(int32_t Default, int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;
  int32_t HexToInt(int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept { return HexToIntDef(0, Start, Count); }

  // Byte-exact equality of the whole string with a range of Other / of a buffer.
  bool EqualsRange(const TByteString& Other, int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;
  bool EqualsBuf(const void* Buf, int32_t Len, int32_t Start, int32_t Count) const noexcept;
  // Three-way comparisons by code point (see ByteStringUtils.h). Text forms ignore case.
  int CompareTextWith(const TByteString& Other, int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;
  int CompareStr(std::u16string_view S, int32_t SStart = 1, int32_t SCount = INT32_MAX) const noexcept;
  int CompareText(std::u16string_view S, int32_t SStart = 1, int32_t SCount = INT32_MAX) const noexcept;
  int CompareStrRange(int32_t Start, int32_t Count, std::u16string_view S, int32_t SStart = 1,
                      int32_t SCount = INT32_MAX) const noexcept;
  int CompareTextRange(int32_t Start, int32_t Count, std::u16string_view S, int32_t SStart = 1,
                       int32_t SCount = INT32_MAX) const noexcept;

  // The text hash of the range, case-sensitive or folded.
  uint32_t Hash(int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;
  uint32_t HashIgnoreCase(int32_t Start = 0, int32_t Count = INT32_MAX) const noexcept;

  // False when Start is outside the string; else true with Len the bytes up to the next CR or LF.
  bool LineAt(int32_t Start, int32_t& Len) const noexcept;
  // Steps from the line (Pos, Len), which must end at a line break or at the end, past one
  // break (CR, LF, CR LF or LF CR) to the next line. False at the end of the text.
  bool NextLine(int32_t& Pos, int32_t& Len) const;

 private:
  friend class TByteStringBuilder;
  // Header of the shared array; the bytes follow it in the same allocation. Refs is only
  // touched atomically (std::atomic_ref); an array in the block pool has PooledRefs set in it
  // besides its count.
  struct TRep {
    alignas(std::atomic_ref<int32_t>::required_alignment) int32_t Refs;
    int32_t Length;
    uint8_t* Bytes() noexcept { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Bytes() const noexcept { return reinterpret_cast<const uint8_t*>(this + 1); }
  };
  static TRep* Allocate(int32_t Length);
  static TRep* Reallocate(TRep* Rep, int32_t Capacity);
  static void FreeRep(TRep* Rep) noexcept;
  explicit TByteString(TRep* Adopted) noexcept : FRep(Adopted) {}
  static constexpr int32_t PooledRefs = 1 << 30;
  void Release() noexcept {
    if (FRep &&
        (std::atomic_ref<int32_t>(FRep->Refs).fetch_sub(1, std::memory_order_acq_rel) & ~PooledRefs) == 1)
      FreeRep(FRep);
    FRep = nullptr;
  }
  // Clamps a range to the string.
  void Clamp(int32_t& Start, int32_t& Count) const noexcept;

  TRep* FRep = nullptr;
};

using TByteStringArray = std::vector<TByteString>;
