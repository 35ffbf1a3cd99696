#pragma once
// The X11 display and window of an SDL window, for the files that write what SDL 2 cannot say
// of a window as its X11 properties. Only files compiled alone include it (Xlib's macros).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

// Window's display and X11 window; false on another video driver.
inline bool SdlX11Handles(SDL_Window* Window, Display*& Dpy, ::Window& Xw) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!Window) return false;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Dpy = Info.info.x11.display;
  Xw = Info.info.x11.window;
  return Dpy && Xw;
#else
  (void)Window, (void)Dpy, (void)Xw;
  return false;
#endif
}
