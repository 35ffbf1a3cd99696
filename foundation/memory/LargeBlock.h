#pragma once
// TLargeBlock: one zero-filled block of memory that frees itself. Blocks of HugePageMinBytes
// and more are mapped from the system on their own, 2 MiB-aligned and marked for transparent
// huge pages, so that a large image costs one page fault per 2 MiB instead of one per 4 KiB
// (a fresh page's fault is most of the cost of touching it); smaller blocks, and large ones
// the system will not map, come from the heap.
#include <cstddef>
#include <cstdint>

class TLargeBlock {
 public:
  // Blocks from this size on are mapped on their own.
  static constexpr std::size_t HugePageMinBytes = std::size_t{4} << 20;

  TLargeBlock() = default;
  // Bytes zero bytes; Data() is nil when they cannot be had or Bytes is 0.
  explicit TLargeBlock(std::size_t Bytes);
  ~TLargeBlock() { Release(); }
  TLargeBlock(TLargeBlock&& Other) noexcept;
  TLargeBlock& operator=(TLargeBlock&& Other) noexcept;
  TLargeBlock(const TLargeBlock&) = delete;
  TLargeBlock& operator=(const TLargeBlock&) = delete;

  uint8_t* Data() const { return FData; }
  std::size_t Size() const { return FSize; }
  // True when the block is a mapping of its own rather than heap memory.
  bool Mapped() const { return FMappedBytes != 0; }

 private:
  void Release() noexcept;

  uint8_t* FData = nullptr;
  std::size_t FSize = 0;
  std::size_t FMappedBytes = 0;  // bytes mapped at FData; 0 for heap memory
};
