#pragma once
// The mosaic transition: the area is a grid of blocks, each fading in at its own moment drawn
// from the global generator, so one seed always gives the same pattern.
#include <cstdint>
#include <vector>

#include "scene/transitions/DrawFilter.h"

// The most blocks a mosaic has; a larger grid is cut (logged) to blocks of at least
// MosaicCappedBlockSide pixels a side where the area allows, then in proportion.
inline constexpr int64_t MaxMosaicBlocks = 65536;
inline constexpr int64_t MosaicCappedBlockSide = 4;

class TRandomFilter : public TDrawFilter {
 public:
  TRandomFilter(int32_t ACols, int32_t ARows, int32_t ASeed);

  // The inherited Init, then the block values, drawn row by row from the seed. A negative
  // count is taken as 0, a count above the rectangle's size in pixels is limited to it, and
  // the grid is kept within MaxMosaicBlocks.
  void Init(const TRect& ARect, float ADuration, float AEdgeWidth) override;
  void Draw(TEffController* Controller) override;

  int32_t Cols;
  int32_t Rows;
  // [Cols][Rows]: each block's start value.
  std::vector<std::vector<int32_t>> Values;
  int32_t Seed;
  // How far the start values spread (the show's value below 100, else 1000).
  float Spread = 0;

 private:
  int32_t FAskedCols;
  int32_t FAskedRows;
};
