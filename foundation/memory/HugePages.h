#pragma once
// Memory mapped straight from the system, 2 MiB-aligned and marked for transparent huge
// pages, so that touching it costs one page fault per 2 MiB instead of one per 4 KiB.
#include <cstddef>
#include <cstdint>

// Size and alignment of a huge page.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;

// A fresh zero-filled mapping of Bytes (a multiple of 4 KiB) at a 2 MiB boundary; nil when
// the system refuses it. Where the kernel gives no huge pages the block is still sound.
uint8_t* MapHugePageBlock(std::size_t Bytes) noexcept;
// Gives back a block of MapHugePageBlock, with the Bytes it was mapped with.
void UnmapHugePageBlock(void* Block, std::size_t Bytes) noexcept;
// Marks the whole huge pages inside [Block, Block + Bytes) of memory not yet touched (a fresh
// heap block, say) for transparent huge pages, so that filling it faults once per 2 MiB; the
// parts before the first and after the last 2 MiB boundary stay on small pages. Only advice:
// nothing changes where the kernel has no huge pages.
void AdviseHugePages(void* Block, std::size_t Bytes) noexcept;
