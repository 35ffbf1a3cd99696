#pragma once
// The window manager of an SDL window's X11 display: whether one runs, what it supports, and
// the frame it will put around a window it has not framed yet. On another video driver there
// is none to ask.
#include "foundation/Rect.h"

struct SDL_Window;

// Whether a window manager runs on Window's display: a client holds the root window's
// substructure redirection and the window the root's _NET_SUPPORTING_WM_CHECK names names
// itself (a window manager that ended leaves that property behind); false on another video
// driver.
bool SdlX11WindowManagerRuns(SDL_Window* Window);
// Whether the window manager of Window's display runs and lists the atom Name among what it
// supports (_NET_SUPPORTED); false on another video driver.
bool SdlX11WmSupports(SDL_Window* Window, const char* Name);
// The frame (the widths of the left, top, right and bottom edges) the window manager puts
// around Window as it is styled now, before it has framed it: read from the window's
// _NET_FRAME_EXTENTS, which the window manager is asked to set (_NET_REQUEST_FRAME_EXTENTS)
// where it has not yet; none without a window manager. False on another video driver, with a
// window manager that does not take the request, or when it has not answered within
// SdlX11FrameAnswerMs.
bool SdlX11AskFrameExtents(SDL_Window* Window, TRect& Frame);

// How long the window manager may take to answer: it sets a property, a matter of
// milliseconds; only one that lists the request and never answers makes the wait that long.
inline constexpr int SdlX11FrameAnswerMs = 2000;
