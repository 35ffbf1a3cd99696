// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's header defines macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlDisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "appframe/wnd/DisplayLoss.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {

// Xlib's fatal I/O error: the connection to the X server is gone. It never returns (Xlib
// would call exit() after it).
int SdlXIOError(Display*) { DisplayLost(u"the connection to the X server was lost"); }

// An X request that failed: logged and passed over. Xlib's default handler (and SDL's, which
// hands on to it) would end the program, though such a failure is mostly a race that every X
// client meets: a window manager's frame or a window of ours destroyed while a request about
// it was on its way (SDL asks where a window lies when it is configured). The same failure on
// the same resource is logged once per show; the handler makes no request, as Xlib requires.
int SdlXError(Display*, XErrorEvent* Event) {
  char Text[160];
  std::snprintf(Text, sizeof Text, "X error %u in request %u.%u (resource 0x%lx): passed over",
                static_cast<unsigned>(Event->error_code), static_cast<unsigned>(Event->request_code),
                static_cast<unsigned>(Event->minor_code), static_cast<unsigned long>(Event->resourceid));
  GetLog()->LogOnce(U16(Text));
  return 0;
}

}  // namespace

void WatchSdlDisplayLoss() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver && std::strcmp(Driver, "x11") == 0) {
    XSetIOErrorHandler(SdlXIOError);
    XSetErrorHandler(SdlXError);
  }
}

bool SdlDisplayConnectionFailed(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND || !Info.info.wl.display)
    return false;
  // SDL links the Wayland client library; its function is found in the process.
  using TGetError = int (*)(struct wl_display*);
  const auto GetError = reinterpret_cast<TGetError>(dlsym(RTLD_DEFAULT, "wl_display_get_error"));
  return GetError && GetError(Info.info.wl.display) != 0;
#else
  (void)Window;
  return false;
#endif
}
