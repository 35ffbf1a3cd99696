#pragma once
// TStringStream: an in-memory stream whose storage is a byte string.
#include <string>

#include "foundation/BufferStream.h"

class TStringStream : public TBufferStream<std::string> {
 public:
  TStringStream() = default;
  explicit TStringStream(std::string S) : TBufferStream(std::move(S)) {}
  // The valid bytes (the first Size bytes of the storage).
  std::string DataString() const { return FData.substr(0, FSize); }
};
