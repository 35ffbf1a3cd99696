/*
 * Scales through a 64-bit product: 2000000000 * 3 / 4 gives 1500000000.
 */
#include "foundation/IntMath.h"

#include "foundation/Assert.h"

int32_t MulDivTrunc(int32_t A, int32_t B, int32_t C) {
  VYK_ASSERT(C != 0, "MulDivTrunc: division by zero");
  return static_cast<int32_t>(static_cast<int64_t>(A) * B / C);
}
