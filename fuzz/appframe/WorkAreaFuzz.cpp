// Any bytes as the values of the root window's _NET_CURRENT_DESKTOP (the first one) and
// _NET_WORKAREA (the rest): besides crashes and undefined behaviour it checks that a work area
// taken is a rectangle of the promised size, and that a monitor's part of it lies on the monitor.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "appframe/wnd/WorkArea.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<long> Values(Size / sizeof(long));
  if (!Values.empty()) std::memcpy(Values.data(), Data, Values.size() * sizeof(long));
  const std::span<const long> All(Values);
  const std::span<const long> Current = All.first(All.empty() ? 0 : 1);
  TRect Area;
  if (!WorkAreaOfDesktop(Current, All.subspan(Current.size()), Area)) return 0;
  if (Area.Right <= Area.Left || Area.Bottom <= Area.Top || Area.Right - Area.Left > WorkAreaWidest ||
      Area.Bottom - Area.Top > WorkAreaWidest)
    std::abort();
  const TRect Monitor{0, 0, 1920, 1080};
  const TRect On = WorkAreaOn(Monitor, Area);
  if (On.Left < Monitor.Left || On.Top < Monitor.Top || On.Right > Monitor.Right || On.Bottom > Monitor.Bottom)
    std::abort();
  return 0;
}
