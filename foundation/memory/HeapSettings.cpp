#include "foundation/memory/HeapSettings.h"

#include <malloc.h>

bool InitializeHeap() {
  // Setting the threshold at all turns off glibc's rule of raising it to the size of every
  // larger mapped block freed. Under that rule the first video opened (its probe's frame pool,
  // 0.9 MiB for a 1280 x 720 picture) and the first texture deleted (2 MiB) moved it to 2 MiB
  // within seconds; from then on the decoders' frames and buffers, made and freed with every
  // slide, came from the arena of whichever of dozens of short-lived threads asked for them,
  // and the arenas kept what each had once held.
  return mallopt(M_MMAP_THRESHOLD, static_cast<int>(HeapMapThreshold)) == 1;
}
