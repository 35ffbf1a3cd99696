#pragma once
// Streams the stream tests share: memory streams made from and read into byte strings, a
// destination that takes only so many bytes, and a source that hands out its bytes in pieces
// and can fail part-way.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/Stream.h"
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

// Serves Data, at most Piece bytes a read; a read of the bytes from FailFrom on raises, as a
// damaged disk does (-1: never). Its size is Data's, or unknown (-1) when not Sized.
class TPieceStream : public TStream {
 public:
  TPieceStream(std::string Data, int32_t Piece, int64_t FailFrom = -1, bool Sized = true)
      : FData(std::move(Data)), FPiece(Piece), FFailFrom(FailFrom), FSized(Sized) {}
  int64_t GetPosition() override { return FPos; }
  void SetPosition(int64_t P) override { FPos = P; }
  int64_t GetSize() override { return FSized ? static_cast<int64_t>(FData.size()) : -1; }
  void SetSize(int64_t) override {}
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override {
    if (FFailFrom >= 0 && FPos >= FFailFrom) throw EStreamReadError();
    int64_t N = std::min<int64_t>({Count, FPiece, High - Offset + 1, static_cast<int64_t>(FData.size()) - FPos});
    if (FFailFrom >= 0) N = std::min(N, FFailFrom - FPos);
    if (N <= 0) return 0;
    std::memcpy(static_cast<char*>(Buffer) + Offset, FData.data() + FPos, static_cast<size_t>(N));
    FPos += N;
    return static_cast<int32_t>(N);
  }
  int32_t Write(const void*, int32_t, int32_t, int32_t) override { return 0; }

 private:
  std::string FData;
  int32_t FPiece;
  int64_t FFailFrom;
  bool FSized;
  int64_t FPos = 0;
};
