#pragma once
// TMemoryStream: a growable stream in memory over a byte array.
#include <cstdint>
#include <vector>

#include "foundation/BufferStream.h"

class TMemoryStream : public TBufferStream<std::vector<uint8_t>> {
 public:
  TMemoryStream() = default;
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
};
