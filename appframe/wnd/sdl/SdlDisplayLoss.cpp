// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's header defines macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlDisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

#include "appframe/wnd/DisplayLoss.h"

namespace {

// Xlib's fatal I/O error: the connection to the X server is gone. It never returns (Xlib
// would call exit() after it).
int SdlXIOError(Display*) { DisplayLost(u"the connection to the X server was lost"); }

}  // namespace

void WatchSdlDisplayLoss() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver && std::strcmp(Driver, "x11") == 0) XSetIOErrorHandler(SdlXIOError);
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
