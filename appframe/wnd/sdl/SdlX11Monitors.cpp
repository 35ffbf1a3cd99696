// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlX11Monitors.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "appframe/wnd/WorkArea.h"
#include "appframe/wnd/sdl/SdlX11Handles.h"

namespace {

// RandR's first event number on the connection watched (one X connection per process: SDL's),
// and the atom of the work area's property there.
int MonitorEventBase = -1;
Atom WorkAreaAtom = 0;

// The cardinals of the root window's Property (at most Most of them); empty when it has none.
std::vector<long> RootCardinals(Display* Dpy, const char* Property, long Most) {
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::vector<long> Values;
  if (XGetWindowProperty(Dpy, DefaultRootWindow(Dpy), XInternAtom(Dpy, Property, False), 0, Most, False,
                         XA_CARDINAL, &Type, &Format, &Count, &After, &Data) == Success &&
      Data && Type == XA_CARDINAL && Format == 32) {
    const auto* V = reinterpret_cast<const long*>(Data);
    Values.assign(V, V + Count);
  }
  if (Data) XFree(Data);
  return Values;
}

}  // namespace

_XDisplay* SdlX11Display(SDL_Window* Window) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  return SdlX11Handles(Window, Dpy, Xw) ? Dpy : nullptr;
}

bool SdlX11WatchMonitors(_XDisplay* Dpy) {
  int EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  if (!Dpy || !XRRQueryExtension(Dpy, &EventBase, &ErrorBase) || !XRRQueryVersion(Dpy, &Major, &Minor) ||
      Major < 1 || (Major == 1 && Minor < 5))
    return false;
  const ::Window Root = DefaultRootWindow(Dpy);
  // The server keeps the first RandR mask a connection selects on a window: SDL's own on the
  // root (output changes only) would stay. The reports go to any window of the screen that asks
  // for them, so to an input-only window of this connection's own, never mapped (it goes with
  // the connection).
  XSetWindowAttributes Plain{};
  const ::Window Listener =
      XCreateWindow(Dpy, Root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &Plain);
  XRRSelectInput(Dpy, Listener, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  // Property changes join whatever else the connection takes from the root.
  XWindowAttributes Attributes;
  if (XGetWindowAttributes(Dpy, Root, &Attributes))
    XSelectInput(Dpy, Root, Attributes.your_event_mask | PropertyChangeMask);
  XFlush(Dpy);
  MonitorEventBase = EventBase;
  WorkAreaAtom = XInternAtom(Dpy, "_NET_WORKAREA", False);
  return true;
}

bool SdlX11IsMonitorChange(_XDisplay* Dpy, const SDL_SysWMmsg& Msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!Dpy || MonitorEventBase < 0 || Msg.subsystem != SDL_SYSWM_X11) return false;
  XEvent E = Msg.msg.x11.event;
  if (E.type == MonitorEventBase + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&E);
    return true;
  }
  if (E.type == MonitorEventBase + RRNotify) return true;
  return E.type == PropertyNotify && E.xproperty.window == DefaultRootWindow(Dpy) &&
         E.xproperty.atom == WorkAreaAtom;
#else
  (void)Dpy, (void)Msg;
  return false;
#endif
}

bool SdlX11ReadMonitors(_XDisplay* Dpy, std::vector<TDisplayInfo>& Monitors) {
  if (!Dpy || MonitorEventBase < 0) return false;
  int Count = 0;
  XRRMonitorInfo* Listed = XRRGetMonitors(Dpy, DefaultRootWindow(Dpy), True, &Count);
  if (!Listed && Count != 0) return false;
  std::vector<TDisplayInfo> Found;
  for (int Primary = 1; Primary >= 0; --Primary)
    for (int I = 0; I < Count; ++I) {
      const XRRMonitorInfo& M = Listed[I];
      if ((M.primary != 0) != (Primary != 0) || M.width <= 0 || M.height <= 0) continue;
      const TRect Bounds{M.x, M.y, M.x + M.width, M.y + M.height};
      Found.push_back({Bounds, Bounds});
    }
  if (Listed) XRRFreeMonitors(Listed);
  if (Found.empty()) {
    ::Window Root = 0;
    int X = 0, Y = 0;
    unsigned Width = 0, Height = 0, Border = 0, Depth = 0;
    if (!XGetGeometry(Dpy, DefaultRootWindow(Dpy), &Root, &X, &Y, &Width, &Height, &Border, &Depth) || Width == 0 ||
        Height == 0)
      return false;
    const TRect Screen{0, 0, static_cast<int32_t>(Width), static_cast<int32_t>(Height)};
    Found.push_back({Screen, Screen});
  }
  // Only as many rectangles as the current desktop needs are read.
  const std::vector<long> Current = RootCardinals(Dpy, "_NET_CURRENT_DESKTOP", 1);
  const long Desktop = Current.empty() ? 0 : std::clamp(Current[0], 0L, WorkAreaDesktops - 1);
  TRect Area;
  if (WorkAreaOfDesktop(Current, RootCardinals(Dpy, "_NET_WORKAREA", 4 * (Desktop + 1)), Area))
    for (TDisplayInfo& D : Found) D.WorkArea = WorkAreaOn(D.Bounds, Area);
  Monitors = std::move(Found);
  return true;
}

bool SdlX11ClientRect(SDL_Window* Window, TRect& Client) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  if (!SdlX11Handles(Window, Dpy, Xw)) return false;
  ::Window Root = 0, Child = 0;
  int X = 0, Y = 0;
  unsigned Width = 0, Height = 0, Border = 0, Depth = 0;
  if (!XGetGeometry(Dpy, Xw, &Root, &X, &Y, &Width, &Height, &Border, &Depth) ||
      !XTranslateCoordinates(Dpy, Xw, Root, 0, 0, &X, &Y, &Child))
    return false;
  Client = {X, Y, X + static_cast<int32_t>(Width), Y + static_cast<int32_t>(Height)};
  return true;
}

bool SdlX11MoveResize(SDL_Window* Window, const TRect& Client) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  const int Width = Client.Right - Client.Left, Height = Client.Bottom - Client.Top;
  if (Width <= 0 || Height <= 0 || !SdlX11Handles(Window, Dpy, Xw)) return false;
  XMoveResizeWindow(Dpy, Xw, Client.Left, Client.Top, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  XFlush(Dpy);
  return true;
}
