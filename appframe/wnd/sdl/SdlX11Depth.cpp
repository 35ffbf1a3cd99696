// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlX11Depth.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstring>
#include <mutex>

bool SdlX11RootDepth(int32_t& Depth) {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Driver || std::strcmp(Driver, "x11") != 0) return false;
  // The screen's depth comes with the connection's set-up: opening one is the only wait.
  static std::once_flag Asked;
  static int32_t Found = 0;
  std::call_once(Asked, [] {
    if (Display* Dpy = XOpenDisplay(nullptr)) {
      Found = DefaultDepth(Dpy, DefaultScreen(Dpy));
      XCloseDisplay(Dpy);
    }
  });
  if (Found <= 0) return false;
  Depth = Found;
  return true;
}
