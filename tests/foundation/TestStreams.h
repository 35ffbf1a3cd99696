#pragma once
// Streams the stream tests share: memory streams made from and read into byte strings, and a
// destination that takes only so many bytes.
#include <algorithm>
#include <string>

#include "foundation/MemoryStream.h"

inline TRef<TMemoryStream> MemoryStreamOf(const std::string& Bytes) {
  auto S = MakeRef<TMemoryStream>();
  if (!Bytes.empty()) S->WriteBuf(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, static_cast<int32_t>(Bytes.size()));
  S->SetPosition(0);
  return S;
}

// The valid bytes of a memory stream.
inline std::string MemoryContents(TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.GetSize()));
}

// Reads up to Count bytes in one call.
inline std::string ReadUpTo(TStream& S, int32_t Count) {
  std::string Out(Count, '\0');
  Out.resize(std::max(S.Read(Out.data(), Count - 1, 0, Count), 0));
  return Out;
}

// Reads S to its end in pieces of Piece bytes.
inline std::string ReadAll(TStream& S, int32_t Piece = 1000) {
  std::string Out;
  for (;;) {
    const std::string Part = ReadUpTo(S, Piece);
    if (Part.empty()) return Out;
    Out += Part;
  }
}

// Takes at most Room bytes, then refuses further writes.
class TFullStream : public TMemoryStream {
 public:
  explicit TFullStream(int32_t Room) : FRoom(Room) {}
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override {
    const int32_t N = TMemoryStream::Write(Buffer, High, Offset, std::min(Count, FRoom));
    FRoom -= N;
    return N;
  }

 private:
  int32_t FRoom;
};
