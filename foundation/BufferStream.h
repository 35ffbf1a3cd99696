#pragma once
// TBufferStream: the in-memory stream over a growable byte container, shared by the memory
// stream (a byte array) and the string stream (a byte string). At most 536870910 bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Stream.h"

// Largest size an in-memory stream may grow to.
constexpr int64_t MemoryStreamLimit = 536870910;
// The capacity growth steps of the in-memory streams: from Capacity up to at least N, by 16
// while at most 32, by 64 while at most 256, doubling above.
int64_t NextMemoryCapacity(int64_t Capacity, int64_t N);

template <class TStorage>
class TBufferStream : public TStream {
 public:
  int64_t GetPosition() override { return FPosition; }
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FSize; }
  // N <= 0 clears; otherwise the storage grows to exactly N when smaller.
  void SetSize(int64_t N) override;
  void Clear() override;
  int64_t CopyFrom(TStream* Source, int64_t Count) override;
  int32_t Read(void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  // Count is cut to the room in the caller's buffer (High + 1 - Offset).
  int32_t Write(const void* Buffer, int32_t High, int32_t Offset, int32_t Count) override;
  void Dispose() override;

  // Makes room for N bytes (Size becomes N when smaller); false above the limit or when
  // memory runs out.
  bool Grow(int64_t N);
  int64_t Capacity() const { return static_cast<int64_t>(FData.size()); }
  // The stored bytes (the first Size are valid); they move when the stream grows.
  const uint8_t* Memory() const { return reinterpret_cast<const uint8_t*>(FData.data()); }
  // Hands the storage (its first Size bytes valid) to the caller, leaving the stream empty.
  TStorage TakeStorage();

 protected:
  TBufferStream() = default;
  explicit TBufferStream(TStorage Data);
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(FData.data()); }
  // CopyFrom of a source of unknown size: up to Count bytes, until it gives no more.
  int64_t CopyUnknownSize(TStream* Source, int64_t Count);
  // The rest of an unsized copy once the source has filled the storage: read whole, then
  // placed at the position. -1 (nothing read) when no staging memory could be had.
  int64_t CopyStaged(TStream* Source, int64_t Count);

  int32_t FSize = 0;
  int32_t FPosition = 0;
  TStorage FData;  // its length is the capacity
};

extern template class TBufferStream<std::vector<uint8_t>>;
extern template class TBufferStream<std::string>;
