/*
 * Gathers text as bytes in FBuffer, where FUsed marks the end of what is written and FCapacity the
 * limit. Writing methods fill the free space, call Grow when it runs out and carry on with the
 * rest, so Grow may either enlarge the buffer or empty it. TBytesTextSaver enlarges it, and its
 * Finish cuts it to the written bytes.
 */
#include "foundation/TextSaver.h"

#include <cstring>
#include <new>

#include "foundation/Assert.h"
#include "foundation/UTF8.h"

namespace {
constexpr int32_t IndentRun = 96;
constexpr char Spaces[IndentRun + 1] =
    "                                                                                                ";
static_assert(sizeof Spaces == IndentRun + 1);
constexpr int32_t InitialSaverCapacity = 4096;
}  // namespace

void TTextSaver::Dispose() {
  Finish();
  TRefObject::Dispose();
}

void TTextSaver::Write(TTextWriter* Writer) { Writer->WriteTo(this); }

void TTextSaver::WriteBOM() {
  static const uint8_t Bom[3] = {0xEF, 0xBB, 0xBF};
  Put(Bom, 3);
}

void TTextSaver::WriteIndent(int32_t N) {
  // Long indents go out in runs: 200 gives 96, 96 and 8. Zero or less writes nothing.
  while (N > 0) {
    const int32_t Run = N < IndentRun ? N : IndentRun;
    WriteBytes(Spaces, IndentRun - 1, 0, Run);
    N -= Run;
  }
}

void TTextSaver::WriteUnicode(std::u16string_view S, int32_t Start, int32_t Count) {
  int32_t Off, N;
  ClampTextPart(static_cast<int32_t>(S.size()), Start, Count, Off, N);
  while (N > 0) {
    // Takes as many code units as fit and returns their number; the rest follows after Grow. Off
    // counts from 0, the call from 1.
    const int32_t Done = WideToUTF8Buf(S, Off + 1, N, FBuffer.data(), FCapacity, FUsed, FCapacity);
    Off += Done;
    N -= Done;
    if (N > 0) Grow();
  }
}

void TTextSaver::WriteLine(std::u16string_view S) {
  WriteUnicode(S);
  NewLine();
}

void TTextSaver::NewLine() {
  static const uint8_t CrLf[2] = {'\r', '\n'};
  Put(CrLf, 2);
}

void TTextSaver::WriteBytes(const void* Buf, int32_t High, int32_t Start, int32_t Count) {
  // High is the last valid index, so the length is High + 1.
  ClampByteRange(High + 1, Start, Count);
  Put(static_cast<const uint8_t*>(Buf) + Start, Count);
}

void TTextSaver::PutGrowing(const uint8_t* P, int32_t Count) {
  while (Count > 0) {
    if (FUsed >= FCapacity) Grow();
    VYK_ASSERT(FUsed < FCapacity && FCapacity <= static_cast<int32_t>(FBuffer.size()), "Text saver buffer overrun");
    const int32_t N = Count < FCapacity - FUsed ? Count : FCapacity - FUsed;
    std::memcpy(FBuffer.data() + FUsed, P, static_cast<size_t>(N));
    FUsed += N;
    P += N;
    Count -= N;
  }
}

void TTextSaver::WriteKeyLine(int32_t Indent, std::string_view Key, std::string_view Value) {
  if (!Key.empty() || !Value.empty()) {
    WriteIndent(Indent);
    if (!Key.empty()) {
      WriteBytes(Key.data(), static_cast<int32_t>(Key.size()) - 1, 0, static_cast<int32_t>(Key.size()));
      WriteBytes("=", 0, 0, 1);
    }
    if (!Value.empty())
      WriteBytes(Value.data(), static_cast<int32_t>(Value.size()) - 1, 0, static_cast<int32_t>(Value.size()));
  }
  NewLine();
}

void TBytesTextSaver::WriteKeyLine(int32_t Indent, std::string_view Key, std::string_view Value) {
  const bool Empty = Key.empty() && Value.empty();
  const int64_t Spaces = Empty || Indent < 0 ? 0 : Indent;
  // The whole line's length, in 64 bits so that large sizes cannot overflow: indent 2, key "Name"
  // and value "x" need 2 + 4 + 1 + 1 + 2 = 10 bytes. This one check covers every copy below.
  const int64_t Need = Spaces + static_cast<int64_t>(Key.size()) + (Key.empty() ? 0 : 1) +
                       static_cast<int64_t>(Value.size()) + 2;
  if (Need > FCapacity - FUsed) {
    // Grows as it goes, a piece at a time.
    TTextSaver::WriteKeyLine(Indent, Key, Value);
    return;
  }
  uint8_t* D = FBuffer.data() + FUsed;
  std::memset(D, ' ', static_cast<size_t>(Spaces));
  D += Spaces;
  if (!Key.empty()) {
    std::memcpy(D, Key.data(), Key.size());
    D += Key.size();
    *D++ = '=';
  }
  if (!Value.empty()) {
    std::memcpy(D, Value.data(), Value.size());
    D += Value.size();
  }
  D[0] = '\r';
  D[1] = '\n';
  FUsed += static_cast<int32_t>(Need);
}

void TBytesTextSaver::Grow() {
  int64_t NewCapacity = FCapacity == 0 ? InitialSaverCapacity : int64_t{FCapacity} * 2;
  // Doubling 1073741824 would pass INT32_MAX, so the capacity stops at 2147483647 and the next
  // call throws.
  if (NewCapacity > INT32_MAX) {
    if (FCapacity == INT32_MAX) throw std::bad_alloc();
    NewCapacity = INT32_MAX;
  }
  FBuffer.resize(static_cast<size_t>(NewCapacity));
  FCapacity = static_cast<int32_t>(NewCapacity);
}

void TBytesTextSaver::Finish() {
  FBuffer.resize(static_cast<size_t>(FUsed));
  // With both at 0 the next write starts over at the front. A second Finish, as in Dispose,
  // empties the buffer, so the bytes must be taken before that.
  FUsed = 0;
  FCapacity = 0;
}

TByteString TBytesTextSaver::FinishBytes() {
  Finish();
  return TByteString::FromBuffer(FBuffer.data(), static_cast<int32_t>(FBuffer.size()));
}
