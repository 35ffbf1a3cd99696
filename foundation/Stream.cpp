/*
 * Builds the general stream operations on the virtual position, size, Read and Write, so a
 * concrete stream supplies those and inherits the rest. Raw transfers report a count, and the
 * typed readers and writers turn a short count into an exception through ReadExact and WriteExact.
 * Strings travel in pieces through a small stack buffer. Opening by name goes through two
 * replaceable function pointers, which must be installed before ReadFile, WriteFile or
 * ReadFileBytes can succeed.
 */
#include "foundation/Stream.h"

#include <algorithm>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Unaligned.h"

int64_t TStream::GetRemaining() { return GetSize() - GetPosition(); }

// The position goes back to 0 first, so it does not lie beyond the end when the size drops to 0.
void TStream::Clear() {
  SetPosition(0);
  SetSize(0);
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  std::vector<uint8_t> Buf(32768);
  int64_t Total = 0;
  while (Count > 0) {
    // The cap keeps Want within the buffer and within 32 bits even for a Count of MaxInt64. A
    // Count of 40000 is asked for as 32768 and then 7232 bytes when the source delivers in full.
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Count, 32768));
    const int32_t Got = Source->Read(Buf.data(), 32767, 0, Want);
    if (Got <= 0) break;
    Count -= Got;
    const int32_t Written = Write(Buf.data(), 32767, 0, Got);
    Total += std::max(Written, 0);
    // A short write raises, so the caller does not get Total, and the source has by then been read
    // further than this stream was written.
    if (Written < Got) throw EStreamWriteError();
  }
  return Total;
}

void TStream::LoadFromStream(TStream* Source) {
  Clear();
  const int64_t Saved = Source->GetPosition();
  try {
    Source->SetPosition(0);
    const int64_t N = Source->GetSize();
    // Without a known size there is no count to check the copy against, so whatever the source
    // yields up to its end is accepted.
    if (N == -1) {
      CopyFrom(Source, MaxInt64);
    } else {
      SetSize(N);
      if (CopyFrom(Source, N) != N) throw EStreamError();
    }
  } catch (...) {
    // The source gets its position back on failure too. This stream was cleared at the start, so
    // its old content is gone and only the partial copy remains.
    Source->SetPosition(Saved);
    SetPosition(0);
    throw;
  }
  Source->SetPosition(Saved);
  SetPosition(0);
}

int32_t TStream::WriteBuf(const void* Buffer, int32_t High, int32_t Count) {
  return Write(Buffer, High, 0, Count);
}

int32_t TStream::ReadBuf(void* Buffer, int32_t High, int32_t Count) { return Read(Buffer, High, 0, Count); }

void TStream::ReadExact(void* Buffer, int32_t Count) {
  // Count - 1 is the High index of a buffer holding exactly Count bytes. After a short read the
  // position is not put back.
  if (Read(Buffer, Count - 1, 0, Count) != Count) throw EStreamReadError();
}

void TStream::WriteExact(const void* Buffer, int32_t Count) {
  if (Write(Buffer, Count - 1, 0, Count) != Count) throw EStreamWriteError();
}

template <int N, class T>
T TStream::ReadAs(T (*Peek)(const void*, std::size_t)) {
  uint8_t B[N];
  ReadExact(B, N);
  return Peek(B, 0);
}

uint8_t TStream::ReadByte() {
  uint8_t B[1];
  ReadExact(B, 1);
  return B[0];
}

uint16_t TStream::ReadWord() { return ReadAs<2>(PeekWord); }
uint16_t TStream::ReadWordBE() { return ReadAs<2>(PeekWordBE); }
// The cast keeps the 16 bits and reads them as signed: 0xFFFE becomes -2.
int16_t TStream::ReadSmallIntBE() { return static_cast<int16_t>(ReadWordBE()); }
uint32_t TStream::ReadUInt32() { return ReadAs<4>(PeekUInt32); }
uint32_t TStream::ReadUInt32BE() { return ReadAs<4>(PeekUInt32BE); }
int32_t TStream::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
int64_t TStream::ReadInt64() { return ReadAs<8>(PeekInt64); }
float TStream::ReadSingle() { return ReadAs<4>(PeekSingle); }

void TStream::WriteByte(uint8_t B) { WriteExact(&B, 1); }

void TStream::WriteWord(uint16_t W) {
  uint8_t B[2];
  PokeWord(B, 0, W);
  WriteExact(B, 2);
}

void TStream::WriteUInt32(uint32_t V) { WriteInt32(static_cast<int32_t>(V)); }

void TStream::WriteInt32(int32_t V) {
  uint8_t B[4];
  PokeInt32(B, 0, V);
  WriteExact(B, 4);
}

void TStream::WriteSingle(float F) {
  uint8_t B[4];
  PokeSingle(B, 0, F);
  WriteExact(B, 4);
}

void TStream::WriteAnsiStr(const std::string& S, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  // Avail is zero or negative when Index lies past the end, and then nothing is written. With five
  // characters, Index 4 and the default Count, Avail is 2 and the last two bytes go out.
  const int64_t Avail = static_cast<int64_t>(S.size()) - (Index - 1);
  int64_t Left = std::min<int64_t>(Count, Avail);
  const char* P = S.data() + (Index - 1);
  uint8_t Buf[2048];
  while (Left > 0) {
    const int32_t N = static_cast<int32_t>(std::min<int64_t>(Left, sizeof Buf));
    std::memcpy(Buf, P, N);
    if (Write(Buf, sizeof Buf - 1, 0, N) != N) throw EStreamWriteError();
    P += N;
    Left -= N;
  }
}

void TStream::WriteUnicodeStr(const std::u16string& S, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  const int64_t Avail = static_cast<int64_t>(S.size()) - (Index - 1);
  int64_t Left = std::min<int64_t>(Count, Avail);
  const char16_t* P = S.data() + (Index - 1);
  uint8_t Buf[2048];
  while (Left > 0) {
    // 1024 code units of two bytes each fill Buf exactly.
    const int32_t N = static_cast<int32_t>(std::min<int64_t>(Left, 1024));
    for (int32_t I = 0; I < N; ++I) PokeWord(Buf, 2 * I, P[I]);
    if (Write(Buf, sizeof Buf - 1, 0, 2 * N) != 2 * N) throw EStreamWriteError();
    P += N;
    Left -= N;
  }
}

int32_t TStream::ReadAnsiStr(std::string& S, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  int64_t Left = std::min<int64_t>(Count, static_cast<int64_t>(S.size()) - (Index - 1));
  int32_t Stored = 0;
  char* P = S.data() + (Index - 1);
  uint8_t Buf[2048];
  while (Left > 0) {
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Left, sizeof Buf));
    const int32_t Got = ReadBuf(Buf, sizeof Buf - 1, Want);
    if (Got <= 0) break;
    std::memcpy(P, Buf, Got);
    P += Got;
    Stored += Got;
    Left -= Got;
    // A short read ends the loop. S keeps its length, so only the returned count tells new
    // characters from old ones.
    if (Got < Want) break;
  }
  return Stored;
}

int32_t TStream::ReadUnicodeStr(std::u16string& S, int32_t Index, int32_t Count) {
  if (Index < 1) Index = 1;
  int64_t Left = std::min<int64_t>(Count, static_cast<int64_t>(S.size()) - (Index - 1));
  int32_t Stored = 0;
  char16_t* P = S.data() + (Index - 1);
  uint8_t Buf[1024];
  while (Left > 0) {
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(2 * Left, sizeof Buf));
    const int32_t Got = ReadBuf(Buf, sizeof Buf - 1, Want);
    if (Got <= 0) break;
    // Want is even, so an odd Got is also a short one and the loop ends below: 5 bytes store 2
    // units.
    const int32_t Units = Got / 2;  // an odd last byte is dropped
    for (int32_t I = 0; I < Units; ++I) P[I] = PeekWord(Buf, 2 * I);
    P += Units;
    Stored += Units;
    Left -= Units;
    if (Got < Want) break;
  }
  return Stored;
}

namespace {
TRef<TStream> DefaultReadFile(const std::u16string&) {
  // There is no return statement, so this relies on AssertFail not coming back.
  AssertFail("xqStream.ReadFile not Assigned add jzFileStream to uses", __FILE__, __LINE__);
}
TRef<TStream> DefaultWriteFile(const std::u16string&, bool) {
  AssertFail("xqStream.WriteFile not Assigned add jzFileStream to uses", __FILE__, __LINE__);
}
}  // namespace

// Both pointers are constant-initialized, so they can be called or replaced even while other
// static objects are being constructed.
TReadFileFunc ReadFileHook = DefaultReadFile;
TWriteFileFunc WriteFileHook = DefaultWriteFile;

TRef<TStream> ReadFile(const std::u16string& FileName) { return ReadFileHook(FileName); }

TRef<TStream> WriteFile(const std::u16string& FileName, bool CreateAnew) {
  return WriteFileHook(FileName, CreateAnew);
}

bool ReadFileBytes(const std::u16string& FileName, std::vector<uint8_t>& Bytes) {
  try {
    TRef<TStream> S = ReadFile(FileName);
    if (!S) return false;
    const int64_t Size = S->GetSize();
    // ReadBuf counts in 32 bits, so a larger file is refused, as is a stream of unknown size.
    if (Size < 0 || Size > MaxInt32) return false;
    Bytes.resize(static_cast<size_t>(Size));
    if (Size == 0) return true;
    // The whole file has to arrive in this one read. After a short one the result is false,
    // although Bytes already has its full length.
    return S->ReadBuf(Bytes.data(), static_cast<int32_t>(Size - 1), static_cast<int32_t>(Size)) == Size;
  } catch (...) {
    return false;
  }
}
