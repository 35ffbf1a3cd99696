#pragma once
// Full screen on X11: whether a window manager runs to act on it, and full screen over several
// monitors. SDL 2 puts a full-screen window on one display; a window manager that takes
// _NET_WM_FULLSCREEN_MONITORS spreads it over the monitors that message names (by their
// Xinerama numbers: the monitors whose top, bottom, left and right edges the window's are). On
// another video driver these do nothing.
#include "foundation/Rect.h"

struct SDL_Window;

// Whether a window manager runs on Window's display (it names itself on the root window,
// _NET_SUPPORTING_WM_CHECK); false on another video driver.
bool SdlX11WindowManagerRuns(SDL_Window* Window);
// Whether the window manager of Window's display lists _NET_WM_FULLSCREEN_MONITORS among what
// it supports (_NET_SUPPORTED); false without one, or on another video driver.
bool SdlX11WmSpansFullScreen(SDL_Window* Window);
// Asks the window manager to spread Window's full screen over Area: the monitors lying inside
// Area whose edges are Area's are named, as the window's property and, to the window manager,
// as a message. False when the monitors inside Area do not reach its four edges.
bool SdlX11SetFullScreenMonitors(SDL_Window* Window, const TRect& Area);
