#include "foundation/BlockPool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

#include "foundation/Assert.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VYK_POOL_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define VYK_POOL_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define VYK_POOL_POISON(P, N) ((void)(P), (void)(N))
#define VYK_POOL_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace {

// Pages are aligned to their size, so a block finds its page by masking its address. They
// are taken from the heap a few at a time (one aligned block that stays below the size the
// allocator maps on its own), and the run goes back once each of its pages is empty.
constexpr std::size_t PoolPageSize = 16 << 10;
constexpr int32_t PoolRunPages = 6;
// Inside a TPoolLargeRunScope: runs of one huge page, mapped on their own.
constexpr std::size_t PoolLargeRunSize = 2 << 20;
constexpr int32_t PoolLargeRunPages = static_cast<int32_t>(PoolLargeRunSize / PoolPageSize);
// While a thread fills a page, its count stands this much above the blocks handed out and
// freed; the thread takes the surplus off when it moves to another page.
constexpr int32_t PoolPageOpen = 1 << 30;

struct TPoolRun {
  std::atomic<int32_t> Pages;  // pages not yet emptied (or not yet handed out)
  char* Memory;
  int32_t PageCount;  // PoolRunPages from the heap, PoolLargeRunPages mapped on its own
};

struct alignas(16) TPoolPage {
  std::atomic<int32_t> Live;
  TPoolRun* Run;
};

struct TPoolCursor {
  TPoolRun* Run = nullptr;
  int32_t NextPage = 0;  // in Run
  TPoolPage* Page = nullptr;
  std::size_t Used = 0;
  int32_t Handed = 0;  // blocks handed out of Page
  ~TPoolCursor();
};

// Set once the thread's cursor is gone (a block made while the thread ends gets a run of
// its own).
thread_local bool PoolCursorGone = false;
thread_local TPoolCursor PoolCursor;
// Open TPoolLargeRunScope objects of the thread.
thread_local int32_t PoolLargeScopes = 0;

void PoolReleaseRunMemory(TPoolRun* Run) noexcept {
  const std::size_t Bytes = PoolPageSize * static_cast<std::size_t>(Run->PageCount);
  VYK_POOL_UNPOISON(Run->Memory, Bytes);
  if (Run->PageCount == PoolLargeRunPages) munmap(Run->Memory, Bytes);
  else std::free(Run->Memory);
}

// PoolLargeRunSize bytes aligned to their size, marked for huge pages; null when the system
// has no room.
char* PoolMapLargeRun() {
  const std::size_t Span = PoolLargeRunSize * 2;
  void* M = mmap(nullptr, Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (M == MAP_FAILED) return nullptr;
  char* Start = static_cast<char*>(M);
  char* Aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(Start) + PoolLargeRunSize - 1) &
                                          ~uintptr_t(PoolLargeRunSize - 1));
  if (Aligned > Start) munmap(Start, static_cast<std::size_t>(Aligned - Start));
  char* End = Aligned + PoolLargeRunSize;
  if (End < Start + Span) munmap(End, static_cast<std::size_t>(Start + Span - End));
  // Only advice: without huge pages the run is filled page by page like any other memory.
  madvise(Aligned, PoolLargeRunSize, MADV_HUGEPAGE);
  return Aligned;
}

void PoolDropRunPages(TPoolRun* Run, int32_t Count) noexcept {
  if (Run->Pages.fetch_sub(Count, std::memory_order_acq_rel) == Count) {
    PoolReleaseRunMemory(Run);
    delete Run;
  }
}

void PoolDropPage(TPoolPage* Page, int32_t Count) noexcept {
  if (Page->Live.fetch_sub(Count, std::memory_order_acq_rel) == Count) PoolDropRunPages(Page->Run, 1);
}

// The next page of the cursor's run, a new run when it has none left.
TPoolPage* PoolNextPage(TPoolCursor& C) {
  if (!C.Run || C.NextPage == C.Run->PageCount) {
    int32_t PageCount = PoolRunPages;
    void* Memory = nullptr;
    if (PoolLargeScopes > 0 && &C == &PoolCursor) {
      Memory = PoolMapLargeRun();
      if (Memory) PageCount = PoolLargeRunPages;
    }
    if (!Memory) Memory = std::aligned_alloc(PoolPageSize, PoolPageSize * PoolRunPages);
    if (!Memory) throw std::bad_alloc();
    TPoolRun* Run;
    try {
      Run = new TPoolRun;
    } catch (...) {
      if (PageCount == PoolLargeRunPages) munmap(Memory, PoolLargeRunSize);
      else std::free(Memory);
      throw;
    }
    Run->Pages.store(PageCount, std::memory_order_relaxed);
    Run->Memory = static_cast<char*>(Memory);
    Run->PageCount = PageCount;
    VYK_POOL_POISON(Memory, PoolPageSize * static_cast<std::size_t>(PageCount));
    C.Run = Run;
    C.NextPage = 0;
  }
  char* P = C.Run->Memory + PoolPageSize * static_cast<std::size_t>(C.NextPage++);
  VYK_POOL_UNPOISON(P, sizeof(TPoolPage));
  auto* Page = new (P) TPoolPage;
  Page->Live.store(PoolPageOpen, std::memory_order_relaxed);
  Page->Run = C.Run;
  return Page;
}

// Closes the cursor's page: the surplus is taken off, leaving the blocks still alive.
void PoolClosePage(TPoolCursor& C) noexcept {
  if (C.Page) PoolDropPage(C.Page, PoolPageOpen - C.Handed);
  C.Page = nullptr;
  C.Used = 0;
  C.Handed = 0;
}

// Closes the page and gives up the pages of the run not handed out.
void PoolCloseCursor(TPoolCursor& C) noexcept {
  // Read first: closing the run's last page handed out may free the run.
  const int32_t Left = C.Run ? C.Run->PageCount - C.NextPage : 0;
  PoolClosePage(C);
  if (Left > 0) PoolDropRunPages(C.Run, Left);
  C.Run = nullptr;
  C.NextPage = 0;
}

TPoolCursor::~TPoolCursor() {
  PoolCloseCursor(*this);
  PoolCursorGone = true;
}

char* PoolTake(TPoolCursor& C, std::size_t Size, std::size_t Align) {
  if (C.Page) C.Used = (C.Used + Align - 1) & ~(Align - 1);
  if (!C.Page || C.Used + Size > PoolPageSize) {
    TPoolPage* Page = PoolNextPage(C);
    PoolClosePage(C);
    C.Page = Page;
    C.Used = sizeof(TPoolPage);
  }
  char* P = reinterpret_cast<char*>(C.Page) + C.Used;
  C.Used += Size;
  ++C.Handed;
  VYK_POOL_UNPOISON(P, Size);
  return P;
}

}  // namespace

void* PoolAllocate(std::size_t Size, std::size_t Align) {
  VYK_ASSERT(Size > 0 && Size <= MaxPooledBlock, "Pooled block size out of range");
  VYK_ASSERT(Align == 8 || Align == 16, "Pooled block alignment out of range");
  Size = (Size + 7) & ~std::size_t(7);
  if (PoolCursorGone) {
    TPoolCursor Own;  // a run for this block alone, closed at once
    char* P = PoolTake(Own, Size, Align);
    PoolCloseCursor(Own);
    return P;
  }
  return PoolTake(PoolCursor, Size, Align);
}

void PoolFree(void* Block, std::size_t Size) noexcept {
  if (!Block) return;
  VYK_POOL_POISON(Block, (Size + 7) & ~std::size_t(7));
  auto* Page = reinterpret_cast<TPoolPage*>(reinterpret_cast<uintptr_t>(Block) & ~uintptr_t(PoolPageSize - 1));
  VYK_ASSERT(Block != Page, "Not a pooled block");
  PoolDropPage(Page, 1);
}

TPoolLargeRunScope::TPoolLargeRunScope() {
  if (PoolLargeScopes++ == 0 && !PoolCursorGone) PoolCloseCursor(PoolCursor);
}

TPoolLargeRunScope::~TPoolLargeRunScope() {
  if (--PoolLargeScopes == 0 && !PoolCursorGone) PoolCloseCursor(PoolCursor);
}

#undef VYK_POOL_POISON
#undef VYK_POOL_UNPOISON
