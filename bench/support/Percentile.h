#pragma once
// The P-th quantile (0 .. 1) of a series of timings, by the nearest rank below; 0 when empty.
#include <algorithm>
#include <cstddef>
#include <vector>

inline double BenchPercentile(std::vector<double> V, double P) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, static_cast<size_t>(P * static_cast<double>(V.size())))];
}
