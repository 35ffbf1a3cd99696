// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlX11Resources.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstring>

bool SdlX11ResourceText(std::string& Text) {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Driver || std::strcmp(Driver, "x11") != 0) return false;
  // SDL holds its connection to itself; asked once, a short one of its own does. The string
  // Xlib read as the connection opened is the property's.
  Display* Dpy = XOpenDisplay(nullptr);
  if (!Dpy) return false;
  const char* Resources = XResourceManagerString(Dpy);
  const bool Found = Resources != nullptr;
  if (Found) Text = Resources;
  XCloseDisplay(Dpy);
  return Found;
}
