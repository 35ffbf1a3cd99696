#include "foundation/BlockPool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "foundation/Assert.h"
#include "foundation/memory/HugePages.h"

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
  // A run of listed blocks sits in the list of such runs while it is held, and counts the
  // pages opened so far, which PoolForEachListed reads.
  bool Listed = false;
  std::atomic<int32_t> Opened{0};
  TPoolRun* PrevListed = nullptr;
  TPoolRun* NextListed = nullptr;
};

struct alignas(16) TPoolPage {
  std::atomic<int32_t> Live;
  int32_t Stride;  // the size of each block in a page of listed blocks, else 0
  TPoolRun* Run;
};

struct TPoolCursor {
  TPoolRun* Run = nullptr;
  int32_t NextPage = 0;  // in Run
  TPoolPage* Page = nullptr;
  std::size_t Used = 0;
  int32_t Handed = 0;  // blocks handed out of Page
  int32_t Stride = 0;  // the block size of a cursor over listed blocks, else 0
  bool OfThread = false;  // one of the thread's cursors (not one for a single block)
};

void PoolCloseCursor(TPoolCursor& C) noexcept;

// Set once the thread's cursors are gone (a block made while the thread ends gets a run of
// its own).
thread_local bool PoolCursorGone = false;
thread_local bool PoolListedCursorsGone = false;

struct TPoolThreadCursor {
  TPoolCursor C{.OfThread = true};
  ~TPoolThreadCursor() {
    PoolCloseCursor(C);
    PoolCursorGone = true;
  }
};
thread_local TPoolThreadCursor PoolCursor;

// One cursor per block size (8, 16, .. MaxPooledBlock) for listed blocks.
struct TPoolListedCursors {
  TPoolListedCursors() {
    for (TPoolCursor& Cursor : C) Cursor.OfThread = true;
  }
  TPoolCursor C[MaxPooledBlock / 8];
  ~TPoolListedCursors() {
    for (TPoolCursor& Cursor : C) PoolCloseCursor(Cursor);
    PoolListedCursorsGone = true;
  }
};
thread_local TPoolListedCursors PoolListedCursors;

// The runs of listed blocks, guarded by the lock.
std::mutex& PoolListedLock() {
  // Never destroyed: blocks may still be freed while the process exits.
  static std::mutex* M = new std::mutex;
  return *M;
}
TPoolRun* PoolListedRuns = nullptr;

// Open TPoolLargeRunScope objects of the thread.
thread_local int32_t PoolLargeScopes = 0;

void PoolReleaseRunMemory(TPoolRun* Run) noexcept {
  const std::size_t Bytes = PoolPageSize * static_cast<std::size_t>(Run->PageCount);
  VYK_POOL_UNPOISON(Run->Memory, Bytes);
  if (Run->PageCount == PoolLargeRunPages) UnmapHugePageBlock(Run->Memory, Bytes);
  else std::free(Run->Memory);
}

// PoolLargeRunSize bytes aligned to their size, marked for huge pages; null when the system
// has no room. Without huge pages the run is filled page by page like any other memory.
char* PoolMapLargeRun() {
  static_assert(PoolLargeRunSize == HugePageBytes, "a large run is one huge page");
  return reinterpret_cast<char*>(MapHugePageBlock(PoolLargeRunSize));
}

void PoolDropRunPages(TPoolRun* Run, int32_t Count) noexcept {
  if (Run->Pages.fetch_sub(Count, std::memory_order_acq_rel) == Count) {
    if (Run->Listed) {
      // Out of the list before the memory goes: a walk that runs holds the lock.
      std::lock_guard<std::mutex> G(PoolListedLock());
      if (Run->PrevListed) Run->PrevListed->NextListed = Run->NextListed;
      else PoolListedRuns = Run->NextListed;
      if (Run->NextListed) Run->NextListed->PrevListed = Run->PrevListed;
    }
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
    if (PoolLargeScopes > 0 && C.OfThread) {
      Memory = PoolMapLargeRun();
      if (Memory) PageCount = PoolLargeRunPages;
    }
    if (!Memory) Memory = std::aligned_alloc(PoolPageSize, PoolPageSize * PoolRunPages);
    if (!Memory) throw std::bad_alloc();
    TPoolRun* Run;
    try {
      Run = new TPoolRun;
    } catch (...) {
      if (PageCount == PoolLargeRunPages) UnmapHugePageBlock(Memory, PoolLargeRunSize);
      else std::free(Memory);
      throw;
    }
    Run->Pages.store(PageCount, std::memory_order_relaxed);
    Run->Memory = static_cast<char*>(Memory);
    Run->PageCount = PageCount;
    VYK_POOL_POISON(Memory, PoolPageSize * static_cast<std::size_t>(PageCount));
    if (C.Stride) {
      Run->Listed = true;
      std::lock_guard<std::mutex> G(PoolListedLock());
      Run->NextListed = PoolListedRuns;
      if (PoolListedRuns) PoolListedRuns->PrevListed = Run;
      PoolListedRuns = Run;
    }
    C.Run = Run;
    C.NextPage = 0;
  }
  char* P = C.Run->Memory + PoolPageSize * static_cast<std::size_t>(C.NextPage++);
  if (C.Stride && C.Run->PageCount != PoolLargeRunPages) {
    // Listed blocks start zero-filled, so that a walk tells the ones never handed out (the
    // pages of a large run are fresh from the system, zero already).
    VYK_POOL_UNPOISON(P, PoolPageSize);
    std::memset(P, 0, PoolPageSize);
    VYK_POOL_POISON(P, PoolPageSize);
  }
  VYK_POOL_UNPOISON(P, sizeof(TPoolPage));
  auto* Page = new (P) TPoolPage;
  Page->Live.store(PoolPageOpen, std::memory_order_relaxed);
  Page->Stride = C.Stride;
  Page->Run = C.Run;
  if (C.Stride) C.Run->Opened.store(C.NextPage, std::memory_order_release);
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

// Closes the cursors of the thread (at the edges of a large-run scope).
void PoolCloseThreadCursors() noexcept {
  if (!PoolCursorGone) PoolCloseCursor(PoolCursor.C);
  if (!PoolListedCursorsGone)
    for (TPoolCursor& Cursor : PoolListedCursors.C) PoolCloseCursor(Cursor);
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
  return PoolTake(PoolCursor.C, Size, Align);
}

void* PoolAllocateListed(std::size_t Size, std::size_t Align) {
  VYK_ASSERT(Size > 0 && Size <= MaxPooledBlock, "Pooled block size out of range");
  VYK_ASSERT(Align == 8 || Align == 16, "Pooled block alignment out of range");
  // Pages start 16-aligned with a 16-byte header, so blocks of a stride that is a multiple of
  // the alignment are all aligned.
  std::size_t Stride = (Size + 7) & ~std::size_t(7);
  if (Align == 16) Stride = (Stride + 15) & ~std::size_t(15);
  if (PoolListedCursorsGone) {
    TPoolCursor Own;  // a run for this block alone, closed at once
    Own.Stride = static_cast<int32_t>(Stride);
    char* P = PoolTake(Own, Stride, 8);
    PoolCloseCursor(Own);
    return P;
  }
  TPoolCursor& C = PoolListedCursors.C[Stride / 8 - 1];
  C.Stride = static_cast<int32_t>(Stride);
  return PoolTake(C, Stride, 8);
}

void PoolForEachListed(void (*Visit)(const void* Block, void* Context), void* Context) {
  std::lock_guard<std::mutex> G(PoolListedLock());
  for (TPoolRun* Run = PoolListedRuns; Run; Run = Run->NextListed) {
    const int32_t Opened = Run->Opened.load(std::memory_order_acquire);
    for (int32_t I = 0; I < Opened; ++I) {
      const char* Page = Run->Memory + PoolPageSize * static_cast<std::size_t>(I);
      const std::size_t Stride = static_cast<std::size_t>(reinterpret_cast<const TPoolPage*>(Page)->Stride);
      for (std::size_t At = sizeof(TPoolPage); At + Stride <= PoolPageSize; At += Stride) Visit(Page + At, Context);
    }
  }
}

void PoolFree(void* Block, std::size_t Size) noexcept {
  if (!Block) return;
  VYK_POOL_POISON(Block, (Size + 7) & ~std::size_t(7));
  auto* Page = reinterpret_cast<TPoolPage*>(reinterpret_cast<uintptr_t>(Block) & ~uintptr_t(PoolPageSize - 1));
  VYK_ASSERT(Block != Page, "Not a pooled block");
  PoolDropPage(Page, 1);
}

TPoolLargeRunScope::TPoolLargeRunScope() {
  if (PoolLargeScopes++ == 0) PoolCloseThreadCursors();
}

TPoolLargeRunScope::~TPoolLargeRunScope() {
  if (--PoolLargeScopes == 0) PoolCloseThreadCursors();
}

#undef VYK_POOL_POISON
#undef VYK_POOL_UNPOISON
