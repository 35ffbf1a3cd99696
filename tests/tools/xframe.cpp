// xframe WINDOW_ID: where a window's client area lies on the screen and the frame a window
// manager put around it. Prints "X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM": the client area's
// position in root coordinates and its size, then the frame's edges as the window's
// _NET_FRAME_EXTENTS gives them (0 0 0 0 without one, as without a window manager). Exit 0 when
// printed, 1 when the display cannot be opened or the window is not there, 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {
namespace xframe_impl {

int NoErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace xframe_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace xframe_impl;
  char* End = nullptr;
  const unsigned long Id = argc == 2 ? std::strtoul(argv[1], &End, 0) : 0;
  if (!End || *End || Id == 0) {
    std::fputs("usage: xframe WINDOW_ID\n", stderr);
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("xframe: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(NoErrors);
  const Window W = static_cast<Window>(Id);
  XWindowAttributes A{};
  int X = 0, Y = 0;
  Window Child = None;
  if (!XGetWindowAttributes(D, W, &A) ||
      !XTranslateCoordinates(D, W, DefaultRootWindow(D), 0, 0, &X, &Y, &Child)) {
    std::fputs("xframe: no such window\n", stderr);
    XCloseDisplay(D);
    return 1;
  }
  long Frame[4] = {0, 0, 0, 0};
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  if (XGetWindowProperty(D, W, XInternAtom(D, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &Type,
                         &Format, &Count, &After, &Data) == Success &&
      Type == XA_CARDINAL && Format == 32 && Count == 4 && Data) {
    const auto* Items = reinterpret_cast<const long*>(Data);
    for (int I = 0; I < 4; ++I) Frame[I] = Items[I];
  }
  if (Data) XFree(Data);
  std::printf("%d %d %d %d %ld %ld %ld %ld\n", X, Y, A.width, A.height, Frame[0], Frame[1], Frame[2], Frame[3]);
  XCloseDisplay(D);
  return 0;
}
