#pragma once
// A plain scan converter over the edges of a finished TOutline, for checking the rasterizer:
// on every sub-scanline it looks at every edge, sorts the crossings and adds the covered
// sub-pixels one by one. No active-edge list, no running sort, no run bookkeeping: slow and
// obvious. The rasterizer must give exactly the same coverage.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "imaging/Rasterizer.h"

// Coverage of the W x H pixels (row by row), each 0..256.
inline std::vector<int32_t> ReferenceCoverage(std::span<const TOutlineItem> Edges, int32_t W, int32_t H,
                                              bool EvenOdd) {
  std::vector<int32_t> Coverage(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
  std::vector<std::pair<int64_t, int32_t>> Crossings;  // x in 1/16 pixel, direction
  const int64_t Width16 = int64_t{W} * 16;
  for (int64_t Y = 0; Y < int64_t{H} * 16; ++Y) {
    Crossings.clear();
    for (const TOutlineItem& E : Edges) {
      const int64_t Down = Y - E.Y;
      if (Down < 0 || Down >= std::abs(int64_t{E.DY})) continue;
      // Each edge is sampled at the middle of the sub-scanline.
      const double X = std::clamp(E.X + std::nearbyint((static_cast<double>(Down) + 0.5) * E.Slope), -2147483647.0,
                                  2147483647.0);
      Crossings.push_back({static_cast<int64_t>(X), E.DY < 0 ? -1 : 1});
    }
    std::sort(Crossings.begin(), Crossings.end());
    int32_t Winding = 0;
    for (std::size_t I = 0; I + 1 < Crossings.size(); ++I) {
      Winding += Crossings[I].second;
      if (EvenOdd ? (Winding & 1) == 0 : Winding == 0) continue;
      const int64_t From = std::clamp<int64_t>(Crossings[I].first, 0, Width16);
      const int64_t To = std::clamp<int64_t>(Crossings[I + 1].first, 0, Width16);
      for (int64_t S = From; S < To; ++S) ++Coverage[static_cast<std::size_t>((Y / 16) * W + S / 16)];
    }
  }
  return Coverage;
}
