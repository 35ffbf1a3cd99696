#pragma once
// Writing structured text: TTextWriter is anything that can write itself as text, TTextSaver
// the output it writes to (a buffer that its descendants empty or grow), TBytesTextSaver the
// saver that collects the whole text in memory. Text goes out in the system's UTF-8 form; a
// line break is CR LF; a byte-order mark is written only when WriteBOM is called.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/ByteString.h"
#include "foundation/DynArrays.h"
#include "foundation/RefObject.h"

class TTextSaver;

// Something that writes itself as text through a saver.
class TTextWriter : public TRefObject {
 public:
  virtual void WriteTo(TTextSaver* Saver) = 0;
};

// The output of a text writer: Buffer[0..Used) holds what was written and not yet taken;
// Buffer's length is the capacity.
class TTextSaver : public TRefObject {
 public:
  // Calls Finish first.
  void Dispose() override;

  // Makes room: afterwards Used < Capacity.
  virtual void Grow() = 0;
  // Closes the output (nothing by default).
  virtual void Finish() {}
  // Writer->WriteTo(this).
  virtual void Write(TTextWriter* Writer);
  // EF BB BF.
  virtual void WriteBOM();
  // N spaces.
  virtual void WriteIndent(int32_t N);
  // The UTF-8 of a part of S (1-based, clamped), whole code units at a time.
  virtual void WriteUnicode(std::u16string_view S, int32_t Start = 1, int32_t Count = INT32_MAX);
  // WriteUnicode(S), then NewLine.
  virtual void WriteLine(std::u16string_view S);
  // CR LF.
  virtual void NewLine();
  // Buf[Start, Start + Count), clamped to Buf[0..High].
  virtual void WriteBytes(const void* Buf, int32_t High, int32_t Start, int32_t Count);
  // A line of key and value: Indent spaces, Key and '=' unless Key is empty, Value, then
  // NewLine; a line with neither key nor value is the line break alone. Goes through
  // WriteIndent, WriteBytes and NewLine.
  virtual void WriteKeyLine(int32_t Indent, std::string_view Key, std::string_view Value);

  int32_t Used() const { return FUsed; }
  int32_t Capacity() const { return FCapacity; }

 protected:
  // Appends raw bytes, growing as needed.
  void Put(const uint8_t* P, int32_t Count) {
    if (Count > 0 && Count <= FCapacity - FUsed) {
      std::memcpy(FBuffer.data() + FUsed, P, static_cast<size_t>(Count));
      FUsed += Count;
    } else {
      PutGrowing(P, Count);
    }
  }
  void PutGrowing(const uint8_t* P, int32_t Count);

  TByteDynArray FBuffer;
  int32_t FUsed = 0;
  int32_t FCapacity = 0;
};

// Collects everything written; Finish cuts Buffer to the bytes written and hands them over.
class TBytesTextSaver : public TTextSaver {
 public:
  // 4,096 bytes at first, then doubling.
  void Grow() override;
  // The line written straight into the buffer (WriteIndent, WriteBytes and NewLine are the
  // plain ones here); a descendant that changes those must write it through them again.
  void WriteKeyLine(int32_t Indent, std::string_view Key, std::string_view Value) override;
  // Buffer keeps the Used bytes; Used and Capacity start again from 0.
  void Finish() override;
  // The bytes after Finish (taken by moving).
  TByteDynArray& Buffer() { return FBuffer; }
  // Finish, then a copy of the bytes as a byte string.
  TByteString FinishBytes();
};
