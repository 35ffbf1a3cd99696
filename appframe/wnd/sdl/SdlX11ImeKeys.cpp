// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros.
#include "appframe/wnd/sdl/SdlX11ImeKeys.h"

#include <X11/Xutil.h>

#include "appframe/wnd/sdl/SdlX11Handles.h"

bool SdlX11ImeKey(const SDL_SysWMmsg* Msg, TImeKey& Key, uint64_t& XWindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!Msg || Msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& E = Msg->msg.x11.event;
  if (E.type != KeyPress && E.type != KeyRelease) return false;
  XKeyEvent Copy = E.xkey;  // XLookupString takes a non-const event
  char Text[8];
  KeySym Sym = NoSymbol;
  XLookupString(&Copy, Text, sizeof Text, &Sym, nullptr);
  Key.Keysym = static_cast<uint32_t>(Sym);
  Key.Keycode = E.xkey.keycode;
  // The modifier bits only: the keyboard group and the pointer's buttons say nothing to it.
  Key.State = E.xkey.state & 0xFF;
  Key.Release = E.type == KeyRelease;
  XWindow = E.xkey.window;
  return true;
#else
  (void)Msg, (void)Key, (void)XWindow;
  return false;
#endif
}

bool SdlX11ClientOrigin(SDL_Window* Window, int32_t& X, int32_t& Y) {
  Display* D = nullptr;
  ::Window W = 0;
  if (!SdlX11Handles(Window, D, W)) return false;
  ::Window Child = 0;
  int RootX = 0, RootY = 0;
  if (!XTranslateCoordinates(D, W, DefaultRootWindow(D), 0, 0, &RootX, &RootY, &Child)) return false;
  X = RootX;
  Y = RootY;
  return true;
}
