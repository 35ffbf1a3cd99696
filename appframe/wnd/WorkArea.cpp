/*
 * Picks the current desktop's rectangle out of a flat list of numbers, then cuts a monitor's
 * bounds down to it.
 */
#include "appframe/wnd/WorkArea.h"

#include <algorithm>
#include <cstdlib>

bool WorkAreaOfDesktop(std::span<const long> Current, std::span<const long> Areas, TRect& Area) {
  const long Desktop = Current.empty() ? 0 : Current[0];
  if (Desktop < 0 || Desktop >= WorkAreaDesktops) return false;
  // Four values per desktop: desktop 2 starts at index 8 and needs at least 12 values in the list.
  const size_t First = static_cast<size_t>(Desktop) * 4;
  if (Areas.size() < First + 4) return false;
  const long X = Areas[First], Y = Areas[First + 1], W = Areas[First + 2], H = Areas[First + 3];
  if (W <= 0 || H <= 0 || W > WorkAreaWidest || H > WorkAreaWidest || std::labs(X) > WorkAreaWidest ||
      std::labs(Y) > WorkAreaWidest)
    return false;
  // The limits checked above keep both sums within 32 bits.
  Area = {static_cast<int32_t>(X), static_cast<int32_t>(Y), static_cast<int32_t>(X + W), static_cast<int32_t>(Y + H)};
  return true;
}

TRect WorkAreaOn(const TRect& Bounds, const TRect& Area) {
  const TRect R{std::max(Bounds.Left, Area.Left), std::max(Bounds.Top, Area.Top), std::min(Bounds.Right, Area.Right),
                std::min(Bounds.Bottom, Area.Bottom)};
  return R.Left < R.Right && R.Top < R.Bottom ? R : Bounds;
}
