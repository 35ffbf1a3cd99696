#include "foundation/memory/LargeBlock.h"

#include "foundation/memory/HugePages.h"

#include <cstdlib>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VYK_LARGE_BLOCK_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define VYK_LARGE_BLOCK_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define VYK_LARGE_BLOCK_POISON(P, N) ((void)(P), (void)(N))
#define VYK_LARGE_BLOCK_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace {

constexpr std::size_t LargeBlockSmallPage = 4096;

std::size_t LargeBlockRoundUp(std::size_t N, std::size_t To) { return (N + To - 1) / To * To; }

// Bytes mapped for a block of Bytes: whole huge pages where the last one's unused part is
// small beside the block (it becomes resident with the rest), else whole small pages, the
// tail past the last whole huge page then staying on small pages.
std::size_t LargeBlockMappedBytes(std::size_t Bytes) {
  const std::size_t Huge = LargeBlockRoundUp(Bytes, HugePageBytes);
  return Huge - Bytes <= Bytes / 16 ? Huge : LargeBlockRoundUp(Bytes, LargeBlockSmallPage);
}

}  // namespace

TLargeBlock::TLargeBlock(std::size_t Bytes) {
  if (Bytes == 0) return;
  if (Bytes >= HugePageMinBytes) {
    const std::size_t Mapped = LargeBlockMappedBytes(Bytes);
    if (uint8_t* P = MapHugePageBlock(Mapped)) {
      FData = P;
      FSize = Bytes;
      FMappedBytes = Mapped;
      // The mapping is no heap block the address sanitizer guards: bytes past the block are
      // marked for it by hand.
      VYK_LARGE_BLOCK_POISON(P + Bytes, Mapped - Bytes);
      return;
    }
  }
  // calloc: fresh pages come zeroed from the system, so a large block is not cleared twice.
  FData = static_cast<uint8_t*>(std::calloc(Bytes, 1));
  FSize = FData ? Bytes : 0;
}

TLargeBlock::TLargeBlock(TLargeBlock&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)),
      FSize(std::exchange(Other.FSize, 0)),
      FMappedBytes(std::exchange(Other.FMappedBytes, 0)) {}

TLargeBlock& TLargeBlock::operator=(TLargeBlock&& Other) noexcept {
  if (this != &Other) {
    Release();
    FData = std::exchange(Other.FData, nullptr);
    FSize = std::exchange(Other.FSize, 0);
    FMappedBytes = std::exchange(Other.FMappedBytes, 0);
  }
  return *this;
}

void TLargeBlock::Release() noexcept {
  if (FMappedBytes != 0) {
    VYK_LARGE_BLOCK_UNPOISON(FData, FMappedBytes);
    UnmapHugePageBlock(FData, FMappedBytes);
  } else {
    std::free(FData);
  }
  FData = nullptr;
  FSize = 0;
  FMappedBytes = 0;
}

#undef VYK_LARGE_BLOCK_POISON
#undef VYK_LARGE_BLOCK_UNPOISON
