#pragma once
// The monitors of an X11 screen as the X server has them now, and where a window lies on it.
// SDL 2.26 reads its list of displays once, when video starts; on X11 it changes the list only
// when an output is plugged in or out, so a new mode, an output switched off or moved leave its
// displays' rectangles as they were. It also answers a full-screen window's position with the
// origin of the display it went full screen on, wherever the window lies since. These ask the
// server (RandR 1.5) instead; on another video driver they answer false.
#include <vector>

#include "appframe/wnd/WndAPI.h"

struct SDL_Window;
struct SDL_SysWMmsg;
struct _XDisplay;

// Window's X11 connection (SDL's own), nil on another video driver.
_XDisplay* SdlX11Display(SDL_Window* Window);
// Asks the server to report every change of the screen's monitors on Dpy's connection: the
// screen's size, a monitor's mode or place, an output switched on or off (RandR's screen,
// CRTC and output notifications), and a change of the desktop's work area (_NET_WORKAREA).
// SDL hands them on as system events (SDL_SYSWMEVENT, which must be enabled). False without
// RandR 1.5.
bool SdlX11WatchMonitors(_XDisplay* Dpy);
// Whether Msg, a system event of Dpy's connection, is one of those reports; a new screen size
// is taken into Xlib's idea of the screen.
bool SdlX11IsMonitorChange(_XDisplay* Dpy, const SDL_SysWMmsg& Msg);
// The active monitors of Dpy's screen: the primary first, then the others in the server's
// order (the order SDL lists its displays in, and Xinerama's); each one's work area the part of
// the current desktop's _NET_WORKAREA that lies on it (the whole monitor where none is set or
// none lies on it). A screen with no monitor switched on is one monitor of the screen's size.
// False when the server cannot list them.
bool SdlX11ReadMonitors(_XDisplay* Dpy, std::vector<TDisplayInfo>& Monitors);
// Window's client area on the screen, asked of the server.
bool SdlX11ClientRect(SDL_Window* Window, TRect& Client);
// Moves and sizes Window so that it is Client, on the server directly: SDL 2.26 only stores
// the size asked for a full-screen window, for the window it will leave full screen to.
// Without a window manager the window lies where it is asked to.
bool SdlX11MoveResize(SDL_Window* Window, const TRect& Client);
