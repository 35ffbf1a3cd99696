#pragma once
// The desktop's work area as a window manager sets it on the root window: _NET_CURRENT_DESKTOP
// (the current desktop's number) and _NET_WORKAREA (x, y, width and height for each desktop),
// the part of the screen that windows may use beside the panels and docks.
#include <span>

#include "foundation/Rect.h"

// The current desktop's work area from the two properties' values (Current empty: desktop 0).
// False when the list holds no rectangle for that desktop, or one no screen has (a side not
// above 0, or a value beyond WorkAreaWidest).
bool WorkAreaOfDesktop(std::span<const long> Current, std::span<const long> Areas, TRect& Area);
// The part of Bounds (a monitor) inside Area; Bounds itself where they do not meet.
TRect WorkAreaOn(const TRect& Bounds, const TRect& Area);

// The desktops looked at (a property names at most this many) and the widest value taken.
inline constexpr long WorkAreaDesktops = 1024;
inline constexpr long WorkAreaWidest = 1L << 20;
