#pragma once
// The window styles of a form: which backend style flags a border style, the z-order mode
// and the owner give, and which border icons a border style shows.
#include <cstdint>

// Backend style flags (appframe/wnd/WndAPI.h) of a form window. Border styles 0..6; any other
// fails a check. Mode 1 is always-on-top; Owned skips the taskbar and, unless Popup, makes a
// dialog box; Popup makes the never-activated window that Show uses.
uint32_t FormStyles(uint8_t BorderStyle, uint8_t ZOrder, bool Owned, bool Popup);
// The border icons a border style shows: styles 1..3 all, 5 without maximize, 6 without
// minimize and maximize, 0 and 4 none. Any other fails a check.
uint8_t EffectiveBorderIcons(uint8_t BorderStyle, uint8_t Icons);
