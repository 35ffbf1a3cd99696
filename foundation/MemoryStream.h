#pragma once
// TMemoryStream: a growable stream in memory over a byte array.
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/BufferStream.h"

class TMemoryStream : public TBufferStream<std::vector<uint8_t>> {
 public:
  TMemoryStream() = default;
  // Takes over Data; the size is its length, the position 0.
  explicit TMemoryStream(std::vector<uint8_t> Data) : TBufferStream(std::move(Data)) {}
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
};
