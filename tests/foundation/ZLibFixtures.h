#pragma once
// Fixtures of the inflate tests: payloads, their compressed forms made by Python's zlib
// (tests/tools/deflate.py), and a source stream that lives far out in 64-bit positions.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/Stream.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"
#include "TestStreams.h"

// N bytes of half-predictable text: compresses, but not so well that the compressed form
// fits one input buffer.
inline std::string Payload(size_t N) {
  std::string S(N, '\0');
  uint32_t X = 12345;
  for (size_t I = 0; I < N; ++I) {
    X = X * 1103515245u + 12345u;
    S[I] = (I % 3 == 0) ? static_cast<char>('a' + (X >> 16) % 26) : "the quick brown fox "[I % 20];
  }
  return S;
}

// Payload compressed by deflate.py in Mode ("raw", "zlib", "zdict").
inline std::string Compressed(const std::string& Data, const std::string& Mode) {
  TTempDir Dir;
  Dir.Write("in", Data);
  RunToolScript("deflate.py", {Mode, Dir.File("in"), Dir.File("out")});
  return TTempDir::Read(Dir.File("out"));
}

// Raw deflate data of MiB mebibytes of zeros.
inline std::string CompressedZeros(int MiB) {
  TTempDir Dir;
  RunToolScript("deflate.py", {"zeros", std::to_string(MiB), Dir.File("out")});
  return TTempDir::Read(Dir.File("out"));
}

// Bytes that sit at positions Base .. Base + size - 1; nothing is there before Base.
class TFarStream : public TStream {
 public:
  TFarStream(int64_t Base, std::string Bytes) : FBase(Base), FBytes(std::move(Bytes)), FPos(Base) {}
  int64_t GetPosition() override { return FPos; }
  void SetPosition(int64_t P) override { FPos = P; }
  int64_t GetSize() override { return FBase + static_cast<int64_t>(FBytes.size()); }
  void SetSize(int64_t) override {}
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override {
    const int64_t At = FPos - FBase;
    if (At < 0) return 0;
    const int64_t N = std::min<int64_t>({Count, High - Offset + 1, static_cast<int64_t>(FBytes.size()) - At});
    if (N <= 0) return 0;
    std::memcpy(static_cast<char*>(Buffer) + Offset, FBytes.data() + At, N);
    FPos += N;
    return static_cast<int32_t>(N);
  }
  int32_t Write(const void*, int32_t, int32_t, int32_t) override { return 0; }

 private:
  int64_t FBase;
  std::string FBytes;
  int64_t FPos;
};
