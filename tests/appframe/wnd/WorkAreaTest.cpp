// The desktop's work area read from the values of the root window's _NET_CURRENT_DESKTOP and
// _NET_WORKAREA, as a window manager sets them, and a monitor's part of it.
#include "appframe/wnd/WorkArea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string AreaText(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + " " + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

}  // namespace

TEST(WorkArea, OfTheCurrentDesktopTable) {
  struct TCase {
    const char* Name;
    std::vector<long> Current, Areas;
    const char* Expected;  // nil: none taken
  };
  const TCase Cases[] = {
      {"a panel at the foot", {0}, {0, 0, 1920, 1040}, "0,0 1920,1040"},
      {"no current desktop: the first", {}, {0, 0, 1920, 1040, 64, 0, 1856, 1080}, "0,0 1920,1040"},
      {"the second desktop's", {1}, {0, 0, 1920, 1040, 64, 0, 1856, 1080}, "64,0 1920,1080"},
      {"left of the origin", {0}, {-1280, 0, 3200, 1024}, "-1280,0 1920,1024"},
      {"the current desktop has none", {2}, {0, 0, 1920, 1040, 64, 0, 1856, 1080}, nullptr},
      {"a rectangle cut short", {0}, {0, 0, 1920}, nullptr},
      {"no width", {0}, {0, 0, 0, 1080}, nullptr},
      {"a negative height", {0}, {0, 0, 1920, -1}, nullptr},
      {"wider than any screen", {0}, {0, 0, WorkAreaWidest + 1, 1080}, nullptr},
      {"far beyond any screen", {0}, {-WorkAreaWidest - 1, 0, 1920, 1080}, nullptr},
      {"a negative desktop", {-1}, {0, 0, 1920, 1040}, nullptr},
      {"a desktop number no list reaches", {WorkAreaDesktops}, {0, 0, 1920, 1040}, nullptr},
  };
  for (const TCase& C : Cases) {
    TRect Area{};
    const bool Taken = WorkAreaOfDesktop(C.Current, C.Areas, Area);
    EXPECT_EQ(Taken, C.Expected != nullptr) << C.Name;
    if (Taken && C.Expected) {
      EXPECT_EQ(AreaText(Area), C.Expected) << C.Name;
    }
  }
}

// A work area over several monitors: each monitor gets its own part, the whole monitor where
// the area does not reach it.
TEST(WorkArea, EachMonitorsPart) {
  const TRect Area{0, 0, 3200, 1040};
  EXPECT_EQ(AreaText(WorkAreaOn({0, 0, 1920, 1080}, Area)), "0,0 1920,1040");
  EXPECT_EQ(AreaText(WorkAreaOn({1920, 0, 3200, 1024}, Area)), "1920,0 3200,1024");
  EXPECT_EQ(AreaText(WorkAreaOn({3200, 0, 4280, 1920}, Area)), "3200,0 4280,1920");
}
