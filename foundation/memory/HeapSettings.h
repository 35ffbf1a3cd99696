#pragma once
// The allocator's settings for a program that plays for hours: a block from HeapMapThreshold on
// that the heap cannot give out of what it already holds free is mapped from the system on its
// own and given back when freed, whichever thread frees it, so that the frames, planes and
// buffers that video decoders and textures make and free by the megabyte never settle in the
// allocator's arenas.
#include <cstddef>

// Blocks of this size and more are mapped on their own: the allocator's own starting value,
// which it would otherwise raise to the size of each larger mapped block freed (up to 32 MiB).
constexpr std::size_t HeapMapThreshold = std::size_t{128} << 10;

// Holds the threshold where it is. Called first at start-up, before the program's threads
// run; false when the allocator refuses (it then keeps its own rule).
bool InitializeHeap();
