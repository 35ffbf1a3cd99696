// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlX11Gravity.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

void SdlUseClientGravity(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return;
  Display* D = Info.info.x11.display;
  const ::Window W = Info.info.x11.window;
  XSizeHints* Hints = XAllocSizeHints();
  if (!Hints) return;
  long Supplied = 0;
  // SDL keeps its own size hints in the same property, read back and changed in place
  // whenever it sets them again: what it set stays, and so does the gravity.
  if (!XGetWMNormalHints(D, W, Hints, &Supplied)) Hints->flags = 0;
  Hints->flags |= PWinGravity;
  Hints->win_gravity = StaticGravity;
  XSetWMNormalHints(D, W, Hints);
  XFree(Hints);
#else
  (void)Window;
#endif
}
