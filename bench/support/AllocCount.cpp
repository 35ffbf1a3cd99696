// Replaces the global operator new and delete of the benchmark program with counting ones
// over malloc and free.
#include "bench/support/AllocCount.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so it is ready even for allocations made by the constructors of other
// files' globals. It only grows: frees are not subtracted, and direct malloc calls bypass it.
std::atomic<int64_t> Count{0};

// Every replaced operator new ends here. The count rises before the memory is requested, so a
// failed request counts too.
void* Allocate(std::size_t Size, std::size_t Align, bool NoThrow) {
  Count.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for a failure below, while operator new must
  // give a non-null pointer even for size 0.
  if (Size == 0) Size = 1;
  void* P = nullptr;
  // The plain forms pass 0 and take malloc; an alignment of 64, say, exceeds what malloc
  // guarantees and goes to posix_memalign.
  if (Align <= alignof(std::max_align_t)) P = std::malloc(Size);
  else if (posix_memalign(&P, Align, Size) != 0) P = nullptr;
  // The nothrow forms are noexcept, so an exception leaving them would end the program; they
  // return null instead.
  if (!P && !NoThrow) throw std::bad_alloc();
  return P;
}

}  // namespace

int64_t AllocationCount() { return Count.load(std::memory_order_relaxed); }

void* operator new(std::size_t S) { return Allocate(S, 0, false); }
void* operator new[](std::size_t S) { return Allocate(S, 0, false); }
void* operator new(std::size_t S, const std::nothrow_t&) noexcept { return Allocate(S, 0, true); }
void* operator new[](std::size_t S, const std::nothrow_t&) noexcept { return Allocate(S, 0, true); }
void* operator new(std::size_t S, std::align_val_t A) { return Allocate(S, static_cast<std::size_t>(A), false); }
void* operator new[](std::size_t S, std::align_val_t A) { return Allocate(S, static_cast<std::size_t>(A), false); }
void* operator new(std::size_t S, std::align_val_t A, const std::nothrow_t&) noexcept {
  return Allocate(S, static_cast<std::size_t>(A), true);
}
void* operator new[](std::size_t S, std::align_val_t A, const std::nothrow_t&) noexcept {
  return Allocate(S, static_cast<std::size_t>(A), true);
}
// free accepts memory from both malloc and posix_memalign, so all the delete forms can ignore size
// and alignment.
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete(void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
void operator delete(void* P, std::align_val_t, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, std::align_val_t, const std::nothrow_t&) noexcept { std::free(P); }
