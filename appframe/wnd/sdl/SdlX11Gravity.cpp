// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlX11Gravity.h"

#include <X11/Xutil.h>

#include "appframe/wnd/sdl/SdlX11Handles.h"

void SdlUseClientGravity(SDL_Window* Window) {
  Display* D = nullptr;
  ::Window W = 0;
  if (!SdlX11Handles(Window, D, W)) return;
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
}
