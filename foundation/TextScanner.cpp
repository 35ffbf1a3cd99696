/*
 * Reads text of unknown encoding through a window on a stream. DefaultCreateTextScanner looks at
 * the first bytes and picks the scanner class. SkipTo and SkipWhile walk FBufPos through the
 * window and call Refill when it is used up. GetText takes a byte range from the window, or
 * through ReadRange when it lies outside, and hands it to the class's ConvertText. Refill and
 * ReadRange both move the shared stream, so each sets the stream position itself before reading.
 */
#include "foundation/TextScanner.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/CodePages.h"
#include "foundation/UTF8.h"
#include "foundation/UnicodeConverter.h"

namespace {

// Ranges outside the window are read in pieces of this size.
constexpr int32_t ReadPiece = 65536;

// The UTF-16 code unit of two bytes in the given order.
char16_t JoinUnit(uint8_t A, uint8_t B, bool BigEndian) {
  // Bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
  return static_cast<char16_t>(BigEndian ? (A << 8) | B : (B << 8) | A);
}

}  // namespace

TCreateTextScannerFunc CreateTextScannerHook = &DefaultCreateTextScanner;

// ---- TTextScanner

TTextScanner::TTextScanner(TStream* Stream, bool OwnsStream, int64_t TextStart)
    : FStream(Stream), FOwnsStream(OwnsStream), FTextStart(TextStart) {
  VYK_ASSERT(Stream, "TTextScanner: Stream not Assigned");
}

void TTextScanner::Dispose() {
  if (FOwnsStream) FreeAndNil(FStream);
  FStream = nullptr;
  TRefObject::Dispose();
}

bool TTextScanner::Fail(const char16_t* Suffix) {
  // The flag stays set until Reset, and the false result lets callers return the failure directly.
  FFailed = true;
  FErrorText = ClassName() + Suffix;
  return false;
}

bool TTextScanner::GetTextUTF8(int64_t Pos, int32_t Count, std::string& S) {
  std::u16string W;
  const bool Ok = GetText(Pos, Count, W);
  S = WideToUTF8(W);
  return Ok;
}

bool TTextScanner::Advance(int64_t N) {
  const int64_t Old = GetPosition();
  int64_t Target;
  if (__builtin_add_overflow(Old, N, &Target)) return false;
  SetPosition(Target);
  // SetPosition may stop at the text start or the stream's end, so the position reached is
  // compared with the wanted one. From 10, moving by -20 asks for -10, which is not reached, and
  // goes back to 10.
  if (GetPosition() == Target) return true;
  SetPosition(Old);
  return false;
}

int32_t TTextScanner::ReadRange(int64_t Pos, int32_t Count, std::string& Bytes) {
  Bytes.clear();
  if (Count <= 0 || Pos < 0) return 0;
  int32_t Have = 0;  // the bytes that arrived; Bytes may hold room for more
  try {
    FStream->SetPosition(Pos);
    if (FStream->GetPosition() != Pos) return 0;
    while (Have < Count) {
      // A count of 150000 is read as 65536, 65536 and 18928 bytes, so a huge count on a short
      // stream costs little memory.
      const int32_t Want = std::min(Count - Have, ReadPiece);
      Bytes.resize(static_cast<size_t>(Have) + Want);
      const int32_t Got = FStream->Read(Bytes.data(), Have + Want - 1, Have, Want);
      if (Got <= 0) break;
      Have += Got;
    }
  } catch (const std::exception&) {
    // A stream that cannot be positioned or read gives what arrived so far.
  }
  Bytes.resize(static_cast<size_t>(Have));
  return Have;
}

// ---- TBufferedScanner

bool TBufferedScanner::Refill(int64_t P) {
  FBufPos = 0;
  FBufSize = 0;
  FBufferStart = std::max(P, FTextStart);
  if (FBuffer.empty()) FBuffer.resize(BufferSize);
  try {
    const int64_t Size = FStream->GetSize();
    // A negative size sets no limit. Starting exactly at the end is allowed: nothing is read and
    // FAtEnd is set.
    if (Size >= 0 && FBufferStart > Size) FBufferStart = std::max(Size, FTextStart);
    FStream->SetPosition(FBufferStart);
    // A stream that stops short of the asked position: the window starts where it stopped.
    const int64_t Reached = FStream->GetPosition();
    if (Reached != FBufferStart) {
      FBufferStart = Reached;
      FStream->SetPosition(Reached);
    }
    FBufSize = std::max(FStream->Read(FBuffer.data(), BufferSize - 1, 0, BufferSize), 0);
  } catch (const std::exception&) {
    FBufSize = 0;  // a stream that fails reads as ended
  }
  // FAtEnd goes with an empty window, so a later SetPosition cannot find its target there and
  // refills.
  FAtEnd = FBufSize == 0;
  return FBufSize > 0;
}

void TBufferedScanner::SetPosition(int64_t P) {
  // A target inside the window needs no stream access; the position just past its last byte
  // refills.
  if (P >= FBufferStart && P < FBufferStart + FBufSize) FBufPos = static_cast<int32_t>(P - FBufferStart);
  else Refill(P);
}

void TBufferedScanner::Reset() {
  FFailed = false;
  Refill(FTextStart);
}

bool TBufferedScanner::GetText(int64_t Pos, int32_t Count, std::u16string& S) {
  S.clear();
  if (Count <= 0) return true;
  // Comparing differences keeps a large Pos from overflowing. With a window of 500 bytes at 1000,
  // Pos 1200 and Count 300 pass as 200 <= 200, while Count 301 is read from the stream.
  if (Pos >= FBufferStart && Pos - FBufferStart <= FBufSize - Count)
    return ConvertText(FBuffer.data(), static_cast<int32_t>(Pos - FBufferStart), Count, S);
  std::string Bytes;
  const int32_t Got = ReadRange(Pos, Count, Bytes);
  return ConvertText(reinterpret_cast<const uint8_t*>(Bytes.data()), 0, Got, S);
}

// ---- TAnsiScanner

bool TAnsiScanner::SkipUntil(const TCharSet& Set, bool Member) {
  if (FAtEnd) return false;
  for (;;) {
    // The next window starts right behind this one, so no byte is lost or seen twice.
    if (FBufPos >= FBufSize && !Refill(FBufferStart + FBufSize)) return false;
    const uint8_t B = FBuffer[FBufPos];
    // Bytes from 0x80 up are never members: SkipTo passes them and SkipWhile stops there. In UTF-8
    // this keeps a match from falling inside a character.
    if ((B < 0x80 && Set.Contains(B)) == Member) return true;
    ++FBufPos;
  }
}

bool TAnsiScanner::SkipTo(const TCharSet& Set) { return SkipUntil(Set, true); }

bool TAnsiScanner::SkipWhile(const TCharSet& Set) { return SkipUntil(Set, false); }

uint8_t TAnsiScanner::CurrentChar() { return FAtEnd || FBufPos >= FBufSize ? 0 : FBuffer[FBufPos]; }

bool TAnsiScanner::ConvertText(const uint8_t* Bytes, int32_t Offset, int32_t Count, std::u16string& S) {
  S = UnmarkedTextToWide(Bytes, Offset + Count, Offset, Count, CP_ACP);
  return true;
}

// ---- TUTF8Scanner

bool TUTF8Scanner::GetTextUTF8(int64_t Pos, int32_t Count, std::string& S) {
  int64_t Want = Count;
  const int64_t Size = FStream->GetSize();
  // A range past the end is shortened, not refused: size 100, Pos 90 and Count 20 give 10 bytes
  // and true. Pos 100 gives empty text and true, Pos 101 false.
  if (Size >= 0) Want = std::min<int64_t>(Want, Size - Pos);
  if (Want <= 0 || Pos < 0) {
    S.clear();
    return Want == 0 && Pos >= 0;
  }
  return ReadRange(Pos, static_cast<int32_t>(Want), S) == Want;
}

bool TUTF8Scanner::ConvertText(const uint8_t* Bytes, int32_t Offset, int32_t Count, std::u16string& S) {
  int32_t Pos = Offset;
  const int32_t End = Offset + Count;
  // Success needs Pos at End, so a sequence cut by the range's end counts as failure.
  if (DecodeUTF8Units(Bytes, End, Pos, End, S) && Pos == End) return true;
  return Fail(u".GetText: Not Enought Data for Text Conversion");
}

// ---- TUTF16Scanner

char16_t TUTF16Scanner::UnitAt(int32_t I) const { return JoinUnit(FBuffer[I], FBuffer[I + 1], FBigEndian); }

bool TUTF16Scanner::EnsureUnit() {
  if (FBufSize - FBufPos >= 2) return true;
  // Refill from the position, so a unit split by the window's end is read whole; a single
  // byte left at the end of the stream ends the scan.
  return Refill(GetPosition()) && FBufSize >= 2;
}

bool TUTF16Scanner::SkipUntil(const TCharSet& Set, bool Member) {
  if (FAtEnd) return false;
  for (;;) {
    if (!EnsureUnit()) return false;
    const char16_t U = UnitAt(FBufPos);
    if ((U < 0x80 && Set.Contains(U)) == Member) return true;
    FBufPos += 2;
  }
}

bool TUTF16Scanner::SkipTo(const TCharSet& Set) { return SkipUntil(Set, true); }

bool TUTF16Scanner::SkipWhile(const TCharSet& Set) { return SkipUntil(Set, false); }

uint8_t TUTF16Scanner::CurrentChar() {
  if (FAtEnd || FBufSize - FBufPos < 2) return 0;
  const char16_t U = UnitAt(FBufPos);
  // A plain cast would turn 0x0141 into 0x41, the letter A, so higher units report 255.
  return U < 0x80 ? static_cast<uint8_t>(U) : 255;
}

bool TUTF16Scanner::ConvertText(const uint8_t* Bytes, int32_t Offset, int32_t Count, std::u16string& S) {
  if (Count % 2 != 0) return Fail(u".GetText: Invalid Text Conversion Len");
  S.resize(static_cast<size_t>(Count / 2));
  for (int32_t I = 0; I < Count / 2; ++I) S[I] = JoinUnit(Bytes[Offset + 2 * I], Bytes[Offset + 2 * I + 1], FBigEndian);
  return true;
}

// ---- the factory

TRef<TTextScanner> DefaultCreateTextScanner(TStream* Stream, bool OwnsStream) {
  VYK_ASSERT(Stream, "CreateTextScanner: Stream not Assigned");
  uint8_t Mark[3] = {};
  int32_t Got = 0;
  try {
    Stream->SetPosition(0);
    // Three bytes are enough for the longest mark. Got tells how many are real, so a two-byte
    // stream can still match a UTF-16 mark.
    Got = Stream->Read(Mark, 2, 0, 3);
  } catch (const std::exception&) {
    Got = 0;  // an unreadable stream reads as empty text
  }
  if (Got >= 3 && Mark[0] == 0xEF && Mark[1] == 0xBB && Mark[2] == 0xBF)
    return TRef<TTextScanner>(new TUTF8Scanner(Stream, OwnsStream, 3));
  if (Got >= 2 && Mark[0] == 0xFF && Mark[1] == 0xFE)
    return TRef<TTextScanner>(new TUTF16Scanner(Stream, OwnsStream, 2, false));
  if (Got >= 2 && Mark[0] == 0xFE && Mark[1] == 0xFF)
    return TRef<TTextScanner>(new TUTF16Scanner(Stream, OwnsStream, 2, true));
  return TRef<TTextScanner>(new TAnsiScanner(Stream, OwnsStream, 0));
}

TRef<TTextScanner> CreateTextScanner(TStream* Stream, bool OwnsStream) { return CreateTextScannerHook(Stream, OwnsStream); }
