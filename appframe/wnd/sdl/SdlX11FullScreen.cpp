// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlX11FullScreen.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>

#include "appframe/wnd/sdl/SdlX11Handles.h"

namespace {

// The Xinerama numbers of the monitors inside Area at its top, bottom, left and right edges
// (the first such monitor for each); false when an edge has none.
bool FullScreenEdges(Display* Dpy, const TRect& Area, long Edges[4]) {
  int Count = 0;
  XineramaScreenInfo* Screens = XineramaIsActive(Dpy) ? XineramaQueryScreens(Dpy, &Count) : nullptr;
  if (!Screens) return false;
  for (int I = 0; I < 4; ++I) Edges[I] = -1;
  for (int I = 0; I < Count; ++I) {
    const XineramaScreenInfo& S = Screens[I];
    const long Left = S.x_org, Top = S.y_org, Right = Left + S.width, Bottom = Top + S.height;
    if (Left < Area.Left || Top < Area.Top || Right > Area.Right || Bottom > Area.Bottom) continue;
    const bool At[4] = {Top == Area.Top, Bottom == Area.Bottom, Left == Area.Left, Right == Area.Right};
    for (int E = 0; E < 4; ++E)
      if (At[E] && Edges[E] < 0) Edges[E] = I;
  }
  XFree(Screens);
  return Edges[0] >= 0 && Edges[1] >= 0 && Edges[2] >= 0 && Edges[3] >= 0;
}

}  // namespace

bool SdlX11SetFullScreenMonitors(SDL_Window* Window, const TRect& Area) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  long Edges[4];
  if (!SdlX11Handles(Window, Dpy, Xw) || !FullScreenEdges(Dpy, Area, Edges)) return false;
  const Atom Monitors = XInternAtom(Dpy, "_NET_WM_FULLSCREEN_MONITORS", False);
  // The property, for a window manager that reads it as it maps the window.
  const unsigned long Items[4] = {static_cast<unsigned long>(Edges[0]), static_cast<unsigned long>(Edges[1]),
                                  static_cast<unsigned long>(Edges[2]), static_cast<unsigned long>(Edges[3])};
  XChangeProperty(Dpy, Xw, Monitors, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(Items),
                  4);
  // The message, for the window manager of a mapped window (the last item: sent by an
  // ordinary program).
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = Xw;
  E.xclient.message_type = Monitors;
  E.xclient.format = 32;
  for (int I = 0; I < 4; ++I) E.xclient.data.l[I] = Edges[I];
  E.xclient.data.l[4] = 1;
  XSendEvent(Dpy, DefaultRootWindow(Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
  XFlush(Dpy);
  return true;
}
