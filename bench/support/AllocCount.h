#pragma once
// Counts the allocations made through operator new in this program, so benchmarks can show
// that their steady state allocates nothing.
#include <cstdint>

// Allocations since the program started.
int64_t AllocationCount();
