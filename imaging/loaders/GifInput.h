#pragma once
// Buffered reading of a stream for the GIF reader. Between two calls of the reader the
// buffer is kept together with the stream it came from, so the next call that starts inside
// it (the next frame, a skipped frame) reads on from memory. While attached, the stream's own
// position is at the end of the buffered bytes; Detach puts it where reading stopped.
#include <cstdint>
#include <vector>

#include "foundation/Stream.h"

class TGifInput {
 public:
  // Reads Stream from its current position on.
  void Attach(TStream* Stream);
  // Places the stream's position after the last byte read.
  void Detach();
  // Forgets the buffered bytes.
  void Forget();

  int64_t Position() const { return FStart + FPos; }
  void Seek(int64_t Position);
  // False at the end of the data.
  bool ReadByte(uint8_t& Byte) {
    if (FPos == FFill && !Refill()) return false;
    Byte = FBuffer[static_cast<std::size_t>(FPos)];
    ++FPos;
    return true;
  }
  // Appends up to Count bytes to Dst (nil: skips them); returns how many there were.
  int32_t Read(std::vector<uint8_t>* Dst, int32_t Count);
  // Reads exactly Count bytes into Dst; false (with fewer read) at the end of the data.
  bool ReadExact(uint8_t* Dst, int32_t Count);

 private:
  bool Refill();

  static constexpr int32_t BufferSize = 64 * 1024;
  TStream* FStream = nullptr;
  const TStream* FBuffered = nullptr;  // the stream the buffer came from (identity only)
  std::vector<uint8_t> FBuffer;
  int64_t FStart = 0;  // stream position of FBuffer[0]
  int32_t FPos = 0;
  int32_t FFill = 0;
};
