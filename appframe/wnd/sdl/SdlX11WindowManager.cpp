// Compiled on its own (appframe/wnd/CMakeLists.txt): Xlib's headers define macros ("Status",
// "None", "Bool") that the other files of a unity batch must not see.
#include "appframe/wnd/sdl/SdlX11WindowManager.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

#include "appframe/wnd/sdl/SdlX11Handles.h"

namespace {

// The window Property of W names; 0 when it names none (or W is gone).
::Window WmWindowProperty(Display* Dpy, ::Window W, Atom Property) {
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  ::Window Named = 0;
  if (XGetWindowProperty(Dpy, W, Property, 0, 1, False, XA_WINDOW, &Type, &Format, &Count, &After, &Data) ==
          Success &&
      Data && Type == XA_WINDOW && Format == 32 && Count == 1)
    Named = static_cast<::Window>(*reinterpret_cast<const unsigned long*>(Data));
  if (Data) XFree(Data);
  return Named;
}

// W's _NET_FRAME_EXTENTS (left, right, top, bottom) as a frame; false while it has none.
bool WmFrameExtents(Display* Dpy, ::Window W, Atom Extents, TRect& Frame) {
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  bool Found = false;
  if (XGetWindowProperty(Dpy, W, Extents, 0, 4, False, XA_CARDINAL, &Type, &Format, &Count, &After, &Data) ==
          Success &&
      Data && Type == XA_CARDINAL && Format == 32 && Count == 4) {
    const auto* V = reinterpret_cast<const unsigned long*>(Data);
    // A frame wider than any screen is no frame a window manager gives.
    constexpr unsigned long Widest = 1u << 16;
    if (V[0] < Widest && V[1] < Widest && V[2] < Widest && V[3] < Widest) {
      Frame = {static_cast<int32_t>(V[0]), static_cast<int32_t>(V[2]), static_cast<int32_t>(V[1]),
               static_cast<int32_t>(V[3])};
      Found = true;
    }
  }
  if (Data) XFree(Data);
  return Found;
}

struct TWmPropertyWait {
  ::Window Window;
  Atom Property;
};

Bool WmIsPropertyNotify(Display*, XEvent* E, XPointer Arg) {
  const auto* Wait = reinterpret_cast<const TWmPropertyWait*>(Arg);
  return E->type == PropertyNotify && E->xproperty.window == Wait->Window && E->xproperty.atom == Wait->Property;
}

// Waits up to Ms for a change of W's Property (SDL selects property changes on its windows).
// The event stays in the queue for SDL, which reads the frame from the same property.
bool WmWaitPropertyChange(Display* Dpy, ::Window W, Atom Property, int Ms) {
  TWmPropertyWait Wait{W, Property};
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    XEvent E;
    if (XCheckIfEvent(Dpy, &E, WmIsPropertyNotify, reinterpret_cast<XPointer>(&Wait))) {
      XPutBackEvent(Dpy, &E);
      return true;
    }
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    pollfd Fd{ConnectionNumber(Dpy), POLLIN, 0};
    if (poll(&Fd, 1, static_cast<int>(Left.count())) < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool SdlX11WindowManagerRuns(SDL_Window* Window) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  if (!SdlX11Handles(Window, Dpy, Xw)) return false;
  // Without the redirection the property is not asked after: it may name a window long gone.
  const ::Window Root = DefaultRootWindow(Dpy);
  XWindowAttributes A{};
  if (!XGetWindowAttributes(Dpy, Root, &A) || !(A.all_event_masks & SubstructureRedirectMask)) return false;
  const Atom Check = XInternAtom(Dpy, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window Support = WmWindowProperty(Dpy, Root, Check);
  return Support != 0 && WmWindowProperty(Dpy, Support, Check) == Support;
}

bool SdlX11WmSupports(SDL_Window* Window, const char* Name) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  // What an ended window manager listed stays on the root as well.
  if (!SdlX11Handles(Window, Dpy, Xw) || !SdlX11WindowManagerRuns(Window)) return false;
  const Atom Supported = XInternAtom(Dpy, "_NET_SUPPORTED", False);
  const Atom Wanted = XInternAtom(Dpy, Name, False);
  bool Found = false;
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  // A window manager lists a few hundred atoms at most.
  if (XGetWindowProperty(Dpy, DefaultRootWindow(Dpy), Supported, 0, 4096, False, XA_ATOM, &Type, &Format, &Count,
                         &After, &Data) == Success &&
      Data) {
    if (Type == XA_ATOM && Format == 32) {
      const auto* Items = reinterpret_cast<const unsigned long*>(Data);
      for (unsigned long I = 0; I < Count && !Found; ++I) Found = Items[I] == Wanted;
    }
    XFree(Data);
  }
  return Found;
}

bool SdlX11AskFrameExtents(SDL_Window* Window, TRect& Frame) {
  Display* Dpy = nullptr;
  ::Window Xw = 0;
  if (!SdlX11Handles(Window, Dpy, Xw)) return false;
  if (!SdlX11WindowManagerRuns(Window)) {
    Frame = {0, 0, 0, 0};
    return true;
  }
  if (!SdlX11WmSupports(Window, "_NET_REQUEST_FRAME_EXTENTS")) return false;
  // Asked each time: the frame follows the window's style, which may have changed since a
  // window manager last set the property. It sets it anew, unchanged or not, and says so.
  const Atom Extents = XInternAtom(Dpy, "_NET_FRAME_EXTENTS", False);
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = Xw;
  E.xclient.message_type = XInternAtom(Dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  E.xclient.format = 32;
  XSendEvent(Dpy, DefaultRootWindow(Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
  XFlush(Dpy);
  return WmWaitPropertyChange(Dpy, Xw, Extents, SdlX11FrameAnswerMs) && WmFrameExtents(Dpy, Xw, Extents, Frame);
}
