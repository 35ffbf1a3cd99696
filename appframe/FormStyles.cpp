#include "appframe/FormStyles.h"

#include "appframe/XqForm.h"
#include "appframe/wnd/WndAPI.h"
#include "foundation/Assert.h"

namespace {
namespace formstyles_impl {

struct TBorderStyleRow {
  uint32_t Style;      // backend style flags
  uint8_t IconsKept;   // the border icons the style shows
};

// Border style -> window. 4 has no frame here (no thin border line).
constexpr TBorderStyleRow BorderStyleRows[7] = {
    {wsBorderless, 0},                                          // 0 popup without border
    {wsResizable, 0xFF},                                        // 1 sizeable
    {wsResizable | wsUtility, 0xFF},                            // 2 sizeable tool window
    {wsUtility, 0xFF},                                          // 3 tool window, fixed size
    {wsBorderless, 0},                                          // 4 popup with a thin border
    {0, static_cast<uint8_t>(~biMaximize)},                     // 5 captioned, no sizing
    {0, static_cast<uint8_t>(~(biMaximize | biMinimize))},      // 6 captioned, no min/max
};

}  // namespace formstyles_impl
}  // namespace

using namespace formstyles_impl;

uint32_t FormStyles(uint8_t BorderStyle, uint8_t ZOrder, bool Owned, bool Popup) {
  VYK_ASSERT(BorderStyle < 7, "Invalid form border style");
  uint32_t Style = BorderStyleRows[BorderStyle].Style;
  if (ZOrder == 1) Style |= wsTopmost;
  if (Owned) Style |= wsSkipTaskbar;
  // An owned window is a box of its owner, unless it is a pop-up.
  if (Popup)
    Style |= wsPopupMenu;
  else if (Owned)
    Style |= wsDialog;
  return Style;
}

uint8_t EffectiveBorderIcons(uint8_t BorderStyle, uint8_t Icons) {
  VYK_ASSERT(BorderStyle < 7, "Invalid form border style");
  return Icons & BorderStyleRows[BorderStyle].IconsKept;
}
