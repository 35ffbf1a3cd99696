#pragma once
// TStream: the byte stream every file format is read and written through. Positions and
// sizes are 64-bit (a size of -1: unknown, readable to its end). Buffers are passed as a start
// address, High (index of the last byte), Offset and Count; Read and Write return the count
// moved and never raise, while the typed readers and writers raise on a short transfer.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// Count cut to the room of a caller's buffer whose last index is High, from Offset on:
// High - Offset + 1, reckoned in 64 bits (High may be MaxInt32).
inline int32_t CountInBuffer(int32_t Count, int32_t High, int32_t Offset) {
  const int64_t Room = int64_t{High} - Offset + 1;
  return Room < Count ? static_cast<int32_t>(Room < INT32_MIN ? int64_t{INT32_MIN} : Room) : Count;
}

class EStreamError : public TCommonException {
 public:
  using TCommonException::TCommonException;
};
class EStreamReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EStreamWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EStreamSeekError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

constexpr int64_t MaxInt64 = std::numeric_limits<int64_t>::max();
constexpr int32_t MaxInt32 = std::numeric_limits<int32_t>::max();

class TStream : public TRefObject {
 public:
  virtual int64_t GetPosition() = 0;
  virtual void SetPosition(int64_t P) = 0;
  virtual int64_t GetSize() = 0;
  virtual void SetSize(int64_t N) = 0;
  virtual int64_t GetRemaining();
  // Makes this stream a copy of Source's whole content; Source's position is kept.
  virtual void LoadFromStream(TStream* Source);
  virtual void Clear();
  // Copies up to Count bytes from Source's position; MaxInt64 copies to Source's end.
  virtual int64_t CopyFrom(TStream* Source, int64_t Count);
  virtual int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) = 0;
  virtual int32_t WriteBuf(const void* Buffer, int32_t High, int32_t Count);

  int32_t ReadBuf(void* Buffer, int32_t High, int32_t Count);
  uint8_t ReadByte();
  uint16_t ReadWord();
  uint16_t ReadWordBE();
  int16_t ReadSmallIntBE();
  uint32_t ReadUInt32();
  uint32_t ReadUInt32BE();
  int32_t ReadInt32();
  int64_t ReadInt64();
  float ReadSingle();
  void WriteByte(uint8_t B);
  void WriteWord(uint16_t W);
  void WriteUInt32(uint32_t V);
  void WriteInt32(int32_t V);
  void WriteSingle(float F);

  // Bytes Index .. Index+Count-1 (1-based) of S, without length or terminator.
  void WriteAnsiStr(const std::string& S, int32_t Index = 1, int32_t Count = MaxInt32);
  // UTF-16 code units of S, each as two bytes, low byte first.
  void WriteUnicodeStr(const std::u16string& S, int32_t Index = 1, int32_t Count = MaxInt32);
  // Fills the existing S from Index (1-based) with at most Count bytes; returns the bytes stored.
  int32_t ReadAnsiStr(std::string& S, int32_t Index, int32_t Count);
  // Fills the existing S from Index with at most Count code units; returns the units stored.
  int32_t ReadUnicodeStr(std::u16string& S, int32_t Index, int32_t Count);

 private:
  void ReadExact(void* Buffer, int32_t Count);
  // Reads N bytes exactly and decodes them with Peek.
  template <int N, class T>
  T ReadAs(T (*Peek)(const void*, std::size_t));
  void WriteExact(const void* Buffer, int32_t Count);
};

// The stream-open hooks through which the whole program opens files by name. The file
// layer installs them at start-up; until then both fail with an assertion.
using TReadFileFunc = TRef<TStream> (*)(const std::u16string& FileName);
using TWriteFileFunc = TRef<TStream> (*)(const std::u16string& FileName, bool CreateAnew);
extern TReadFileFunc ReadFileHook;
extern TWriteFileFunc WriteFileHook;

// A stream for reading FileName, or null when it cannot be opened.
TRef<TStream> ReadFile(const std::u16string& FileName);
TRef<TStream> WriteFile(const std::u16string& FileName, bool CreateAnew);
// The whole file in Bytes; false on any failure (never raises).
bool ReadFileBytes(const std::u16string& FileName, std::vector<uint8_t>& Bytes);
