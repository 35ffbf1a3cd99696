#pragma once
// Tags that loaders attach to an image store to describe what its level 0 holds.
#include <cstdint>

#include "foundation/ByteString.h"
#include "foundation/RefObject.h"

class TBitmapStore;

// The layout and timing of a frame atlas: level 0 holds the frames of an animation side by
// side, Columns x Rows cells of TileWidth x TileHeight pixels, Count of them in use.
class TTilesTag : public TRefObject {
 public:
  // With a Store, the store's tag list takes over the creation reference (the tag then lives
  // as long as the store); without one the caller holds it.
  explicit TTilesTag(TBitmapStore* Store);

  int32_t Columns = 0;
  int32_t Count = 0;
  int32_t Rows = 0;
  int32_t TileWidth = 0;
  int32_t TileHeight = 0;
  int32_t TotalTime = 0;   // milliseconds, all frames
  int32_t FrameTime = 0;   // TotalTime div Count
  TByteString FrameTimes;  // each frame's milliseconds, decimal, joined by ","
  int32_t LoopCount = 0;   // repeats; 0 repeats forever
};
