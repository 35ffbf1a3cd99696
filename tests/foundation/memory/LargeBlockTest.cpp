// Large blocks: zero-filled and writable to their last byte whichever way they come (heap or a
// mapping of their own), mapped at a huge-page boundary from the threshold on, and handed
// over by moves without being freed twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "foundation/memory/LargeBlock.h"

namespace large_block_test {  // own scope: other files of the unity batch may use the same names

bool AllZero(const TLargeBlock& Block) {
  for (std::size_t I = 0; I < Block.Size(); I += 997)
    if (Block.Data()[I] != 0) return false;
  return Block.Data()[Block.Size() - 1] == 0;
}

TEST(LargeBlock, ZeroFilledWritableAndMappedFromTheThreshold) {
  constexpr std::size_t Min = TLargeBlock::HugePageMinBytes;
  constexpr std::size_t Huge = std::size_t{2} << 20;
  // Small ones from the heap; at and past the threshold: whole huge pages, a tail of small
  // pages, sizes not a multiple of any page.
  const std::size_t Sizes[] = {1, 4096, Min - 1, Min, Min + 1, Min + Huge / 2 + 3, 5 * Huge, 24883200};
  for (const std::size_t Bytes : Sizes) {
    SCOPED_TRACE(testing::Message() << Bytes << " bytes");
    // Twice: the second block may reuse the first one's memory, and must still be zero.
    for (int Round = 0; Round < 2; ++Round) {
      TLargeBlock Block(Bytes);
      ASSERT_NE(Block.Data(), nullptr);
      EXPECT_EQ(Block.Size(), Bytes);
      EXPECT_EQ(Block.Mapped(), Bytes >= Min);
      if (Block.Mapped()) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Block.Data()) % Huge, 0u);
      }
      EXPECT_TRUE(AllZero(Block));
      for (std::size_t I = 0; I < Bytes; I += 4096) Block.Data()[I] = 0xA5;
      Block.Data()[Bytes - 1] = 0x5A;
      EXPECT_EQ(Block.Data()[Bytes - 1], 0x5A);
    }
  }
}

TEST(LargeBlock, MovesHandTheBlockOver) {
  TLargeBlock Empty(0);
  EXPECT_EQ(Empty.Data(), nullptr);
  EXPECT_EQ(Empty.Size(), 0u);
  for (const std::size_t Bytes : {std::size_t{1000}, TLargeBlock::HugePageMinBytes + 12345}) {
    TLargeBlock A(Bytes);
    uint8_t* const Data = A.Data();
    Data[Bytes - 1] = 7;
    TLargeBlock B(std::move(A));
    EXPECT_EQ(A.Data(), nullptr);
    EXPECT_EQ(B.Data(), Data);
    EXPECT_EQ(B.Size(), Bytes);
    TLargeBlock C(64);
    C = std::move(B);  // C's own block is freed, B's taken over
    EXPECT_EQ(B.Data(), nullptr);
    EXPECT_EQ(B.Size(), 0u);
    EXPECT_EQ(C.Data(), Data);
    EXPECT_EQ(C.Data()[Bytes - 1], 7);
    C = TLargeBlock();
    EXPECT_EQ(C.Data(), nullptr);
  }
}

}  // namespace large_block_test
