#pragma once
// Full screen over several monitors on X11. SDL 2 puts a full-screen window on one display; a
// window manager that takes _NET_WM_FULLSCREEN_MONITORS (SdlX11WmSupports) spreads it over the
// monitors that message names (by their Xinerama numbers: the monitors whose top, bottom, left
// and right edges the window's are). On another video driver it does nothing.
#include "foundation/Rect.h"

struct SDL_Window;

// Asks the window manager to spread Window's full screen over Area: the monitors lying inside
// Area whose edges are Area's are named, as the window's property and, to the window manager,
// as a message. False when the monitors inside Area do not reach its four edges.
bool SdlX11SetFullScreenMonitors(SDL_Window* Window, const TRect& Area);
