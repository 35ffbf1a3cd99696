// The allocator's setting of the player: once a block much larger than the threshold was freed,
// blocks well above the threshold are still mapped each on their own and go back to the system
// when freed (glibc's own rule would have raised its threshold to the larger block's size and
// served them from its arenas). Alone in its process: blocks that other cases freed could lie
// in the arenas' free lists and serve the requests.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "foundation/memory/HeapSettings.h"

namespace heap_settings_test {  // own scope: other files of the unity batch may use the same names

// Where the blocks go, so that the compiler keeps each allocation and its filling.
void* volatile Sink = nullptr;

// Bytes allocated and touched.
void* Touched(std::size_t Bytes) {
  void* P = std::malloc(Bytes);
  if (P) std::memset(P, 0x5A, Bytes);
  Sink = P;
  return Sink;
}

TEST(HeapSettings, BlocksWellAboveTheThresholdStayMappedAfterALargerOneIsFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps rules of its own";
#else
  ASSERT_TRUE(InitializeHeap());
  std::free(Touched(std::size_t{16} << 20));
  for (const std::size_t Bytes : {8 * HeapMapThreshold, std::size_t{5} << 20}) {
    SCOPED_TRACE(testing::Message() << Bytes << " bytes");
    const struct mallinfo2 Before = mallinfo2();
    void* P = Touched(Bytes);
    ASSERT_NE(P, nullptr);
    const struct mallinfo2 Held = mallinfo2();
    EXPECT_EQ(Held.hblks, Before.hblks + 1) << "a mapping of its own";
    EXPECT_GE(Held.hblkhd, Before.hblkhd + Bytes);
    std::free(P);
    EXPECT_EQ(mallinfo2().hblkhd, Before.hblkhd) << "back to the system";
  }
#endif
}

}  // namespace heap_settings_test
