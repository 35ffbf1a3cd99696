/*
 * Supplies the sweep transitions with an eased alpha, looked up in a table built on first use, and
 * with the mapping of a vertex from a filter's Rect to its OutRect.
 */
#include "scene/transitions/SweepFade.h"

#include <cmath>
#include <cstdint>

#include "scene/transitions/DrawFilter.h"

namespace {
std::array<float, 256> BuildSweepFadeTable() {
  std::array<float, 256> T{};
  for (int I = 0; I < 128; ++I) {
    // Filling both halves from one value keeps them symmetrical: I = 64 gives 4096 >> 7 = 32, and
    // entry 191 becomes 223.
    T[I] = static_cast<float>((I * I) >> 7);
    T[255 - I] = 255.0f - T[I];
  }
  return T;
}
}  // namespace

const std::array<float, 256>& SweepFadeTable() {
  static const std::array<float, 256> Table = BuildSweepFadeTable();
  return Table;
}

float SweepFade(double Index) {
  // Compared before rounding so that huge or non-finite indices never reach an integer cast.
  if (!(Index > 0)) return SweepFadeTable()[0];
  if (Index >= 255) return SweepFadeTable()[255];
  return SweepFadeTable()[static_cast<int>(std::nearbyint(Index))];
}

TPointInfo MapToOutRect(const TDrawFilter& Filter, const TPointInfo& P) {
  const float L1 = static_cast<float>(Filter.Rect.Left), T1 = static_cast<float>(Filter.Rect.Top);
  const float W1 = static_cast<float>(static_cast<int64_t>(Filter.Rect.Right) - Filter.Rect.Left);
  const float H1 = static_cast<float>(static_cast<int64_t>(Filter.Rect.Bottom) - Filter.Rect.Top);
  const float L2 = static_cast<float>(Filter.OutRect.Left), T2 = static_cast<float>(Filter.OutRect.Top);
  const float W2 = static_cast<float>(static_cast<int64_t>(Filter.OutRect.Right) - Filter.OutRect.Left);
  const float H2 = static_cast<float>(static_cast<int64_t>(Filter.OutRect.Bottom) - Filter.OutRect.Top);
  // Rect's width and height are divisors, so neither may be zero. With Rect spanning 0..100 and
  // OutRect 50..250 across, X = 25 lands on 100.
  return PointInfo(L2 + (P.X - L1) * W2 / W1, T2 + (P.Y - T1) * H2 / H1, P.Alpha);
}
