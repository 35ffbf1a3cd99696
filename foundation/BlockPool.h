#pragma once
// The pool of small blocks: for objects made by the thousand together and mostly freed
// together (the lines of a document, the values of a JSON tree). Each thread fills 16 KiB
// pages of its own by moving a pointer; pages are taken from the heap six at a time and go
// back when the last block in each of them is freed, from whichever thread. A freed block's
// room is not reused before then, so long-lived blocks belong on the heap.
#include <cstddef>
#include <new>

// Largest block the pool hands out; larger requests are the caller's to put on the heap.
constexpr std::size_t MaxPooledBlock = 512;

// A block of Size bytes (1 .. MaxPooledBlock), aligned to Align bytes (8 or 16). Raises
// std::bad_alloc.
void* PoolAllocate(std::size_t Size, std::size_t Align = 8);
// Gives back a block of PoolAllocate of that Size (null is ignored).
void PoolFree(void* Block, std::size_t Size) noexcept;

// For arrays that are mostly small: Size bytes from the pool up to MaxPooledBlock, from the
// heap beyond. Given back with PoolOrHeapFree and the same Size (null is ignored).
inline void* PoolOrHeapAllocate(std::size_t Size) {
  return Size <= MaxPooledBlock ? PoolAllocate(Size) : ::operator new(Size);
}
inline void PoolOrHeapFree(void* Block, std::size_t Size) noexcept {
  if (Size <= MaxPooledBlock) PoolFree(Block, Size);
  else ::operator delete(Block);
}

// While one of these is alive on a thread, the thread's pages come from runs of 2 MiB mapped
// on their own and marked for huge pages, so filling a large document takes a page fault per
// 2 MiB instead of one per 4 KiB. The thread's current runs are closed when the outermost
// scope ends (and when the first one begins), so small blocks made before or after it do not
// keep a large run alive. For loading one large tree of blocks that lives and dies together.
class TPoolLargeRunScope {
 public:
  TPoolLargeRunScope();
  ~TPoolLargeRunScope();
  TPoolLargeRunScope(const TPoolLargeRunScope&) = delete;
  TPoolLargeRunScope& operator=(const TPoolLargeRunScope&) = delete;
};

// Blocks the pool can list: for objects that a report must find without keeping a list of
// its own. They come from pages of this thread that hold blocks of one size only, zero-filled
// when the page is opened, and are freed with PoolFree.
// A zero-filled block of Size bytes (1 .. MaxPooledBlock) aligned to Align (8 or 16).
// Raises std::bad_alloc.
void* PoolAllocateListed(std::size_t Size, std::size_t Align = 8);
// Calls Visit(Block, Context) for each block of each page of listed blocks still held: blocks
// alive, freed, or never handed out (those are zero); the caller tells them apart by what it
// keeps in them. No page is given back while it runs; freed blocks may be poisoned for the
// address sanitizer, so Visit reads them with it switched off. Visit must not allocate or
// free listed blocks.
void PoolForEachListed(void (*Visit)(const void* Block, void* Context), void* Context);
