/*
 * Sizes and allocates the single block, then gives the base class a table of pointers to its rows.
 */
#include "imaging/BlockBitmap.h"

#include <algorithm>

#include "foundation/Assert.h"

TBlockBitmap::TBlockBitmap(int32_t Width, int32_t Height, TPixelFormat* Format, int64_t MinBlockBytes) {
  VYK_ASSERT(Width >= 1, "");
  VYK_ASSERT(Height >= 1, "");
  VYK_ASSERT(Format, "");
  CheckBitmapSize(Width, Height, *Format);
  // Rounds up to the next multiple of 4: 5 pixels of 3 bytes take 15 bytes, so the pitch is 16.
  const int64_t Pitch = (int64_t{Width} * Format->BytesPerPixel + 3) & ~int64_t{3};
  FBlockBytes = std::max(int64_t{Height} * Pitch, MinBlockBytes);
  FBlock = TLargeBlock(static_cast<std::size_t>(FBlockBytes));
  if (!FBlock.Data()) RaiseBitmapAllocError(Width, Height, *Format);
  TScanLines Lines(static_cast<std::size_t>(Height));
  // Row Y starts Y * Pitch bytes in; room asked for beyond the rows stays at the end.
  for (int32_t Y = 0; Y < Height; ++Y) Lines[static_cast<std::size_t>(Y)] = FBlock.Data() + Y * Pitch;
  SetRows({Width, Height}, Format, std::move(Lines), static_cast<int32_t>(Pitch));
}
