#pragma once
// TInflateUnpackStream: the "Inflate" unpack method, reading raw deflate data from its
// source. Unlike the zlib TInflateStream it can go back: any earlier position restarts the
// inflater and reads forward to it.
#include <zlib.h>

#include <cstdint>
#include <memory>

#include "foundation/PackMethods.h"

class TInflateUnpackStream : public TUnpackStream {
 public:
  // Starts at Source's position; Source is not owned.
  TInflateUnpackStream(TStream* Source, int64_t Size);

  // Bytes produced.
  int64_t GetPosition() override { return FPos; }
  // The same position does nothing; an earlier one restarts the inflater; then the bytes up
  // to P are read and dropped, stopping at the end of the data.
  void SetPosition(int64_t P) override;
  // Inflates into the buffer until it is full or the data ends. Corrupt data, and a source
  // that ends before the data does ("buffer error"), raise EZDecompressionError.
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  void Dispose() override;

  // Compressed bytes taken from Source since the start or the last restart.
  int64_t Fetched() const { return FFetched; }

 private:
  static constexpr int32_t InBufferSize = 1048576;
  TStream* FSource;
  int64_t FPos = 0;
  int64_t FStart;
  int64_t FFetched = 0;
  bool FEnded = false;
  bool FInflaterReady = false;
  std::unique_ptr<uint8_t[]> FInBuffer;  // made by the first read
  z_stream FZStream{};
};
