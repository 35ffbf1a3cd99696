#pragma once
// TBlockBitmap: a TSysBitmap whose rows lie in one zero-filled block of its own, top row
// first, each row padded to a multiple of 4 bytes. Decoders write their pixels straight into
// it: one allocation per image, fresh pages of a large block cost no clearing, and a large
// block lies on huge pages where the system gives them (foundation/memory/LargeBlock.h).
#include <cstdint>

#include "foundation/memory/LargeBlock.h"
#include "imaging/SysBitmap.h"

class TBlockBitmap : public TSysBitmap {
 public:
  static constexpr TBitmapClassInfo ClassInfo{&TSysBitmap::ClassInfo};
  TBitmapClass BitmapClass() const override { return &ClassInfo; }

  // Width and Height at least 1 and Format assigned (assertions); raises EBitmapAllocError
  // when the pixels cannot be had. Every byte starts at zero. The block holds at least
  // MinBlockBytes bytes: a decoder may use the bytes past the rows as room of its own.
  TBlockBitmap(int32_t Width, int32_t Height, TPixelFormat* Format, int64_t MinBlockBytes = 0);

  // Bytes of the block, from the top row on.
  int64_t BlockBytes() const { return FBlockBytes; }

 private:
  TLargeBlock FBlock;
  int64_t FBlockBytes = 0;
};
