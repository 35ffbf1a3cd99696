#include "foundation/memory/HugePages.h"

#include <sys/mman.h>

uint8_t* MapHugePageBlock(std::size_t Bytes) noexcept {
  if (Bytes == 0) return nullptr;
  // Reserve one huge page more, keep the aligned part and give the rest back at once.
  const std::size_t Reserve = Bytes + HugePageBytes;
  void* Raw = mmap(nullptr, Reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED) return nullptr;
  const auto Start = reinterpret_cast<std::uintptr_t>(Raw);
  const std::uintptr_t Aligned = (Start + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
  if (Aligned > Start) munmap(Raw, Aligned - Start);
  const std::size_t After = Start + Reserve - (Aligned + Bytes);
  if (After > 0) munmap(reinterpret_cast<void*>(Aligned + Bytes), After);
  // Only advice: refused where the kernel has no transparent huge pages.
  madvise(reinterpret_cast<void*>(Aligned), Bytes, MADV_HUGEPAGE);
  return reinterpret_cast<uint8_t*>(Aligned);
}

void UnmapHugePageBlock(void* Block, std::size_t Bytes) noexcept {
  if (Block) munmap(Block, Bytes);
}

void AdviseHugePages(void* Block, std::size_t Bytes) noexcept {
  const auto Start = reinterpret_cast<std::uintptr_t>(Block);
  const std::uintptr_t First = (Start + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
  const std::uintptr_t Last = (Start + Bytes) / HugePageBytes * HugePageBytes;
  if (Block && Last > First) madvise(reinterpret_cast<void*>(First), Last - First, MADV_HUGEPAGE);
}
