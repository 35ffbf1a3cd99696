#pragma once
// What the X11 keyboard layout makes of the right Alt key: on most layouts besides the US one
// it is AltGr (ISO_Level3_Shift, or Mode_switch on older ones), a level of the other keys that
// types @ on a German keyboard and € on a French one, not an Alt key. SDL 2 reports it as
// right Alt whatever the layout.
struct SDL_Window;

// On the x11 driver, sets AltGr to whether the right Alt key gives ISO_Level3_Shift or
// Mode_switch in the layout's group now and answers true; false where it cannot be asked
// (another driver, a keyboard without a key named RALT).
bool SdlX11RightAltIsAltGr(SDL_Window* Window, bool& AltGr);
