// xwmstate WINDOW_ID normal|maximized|minimized: does to a window what a window manager does
// when it has carried out a state request, for window tests under an X server without one
// (xvfb-run starts none): "maximized" sets _NET_WM_STATE to both maximized states;
// "minimized" unmaps the window and sets _NET_WM_STATE_HIDDEN and WM_STATE to iconic;
// "normal" removes both properties and maps the window. Exit 0 when done, 1 when the display
// cannot be opened, 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
namespace xwmstate_impl {

int Usage() {
  std::fputs("usage: xwmstate WINDOW_ID normal|maximized|minimized\n", stderr);
  return 2;
}

void SetAtoms(Display* D, Window W, const char* Property, const char* const* Names, int Count) {
  Atom Atoms[2];
  for (int I = 0; I < Count; ++I) Atoms[I] = XInternAtom(D, Names[I], False);
  XChangeProperty(D, W, XInternAtom(D, Property, False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(Atoms), Count);
}

}  // namespace xwmstate_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace xwmstate_impl;
  if (argc != 3) return Usage();
  char* End = nullptr;
  const unsigned long Id = std::strtoul(argv[1], &End, 0);
  if (!End || *End || Id == 0) return Usage();
  const char* State = argv[2];
  if (std::strcmp(State, "normal") != 0 && std::strcmp(State, "maximized") != 0 &&
      std::strcmp(State, "minimized") != 0)
    return Usage();
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("xwmstate: cannot open the display\n", stderr);
    return 1;
  }
  const Window W = static_cast<Window>(Id);
  const Atom WmState = XInternAtom(D, "WM_STATE", False);
  if (std::strcmp(State, "maximized") == 0) {
    static const char* const Names[] = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};
    SetAtoms(D, W, "_NET_WM_STATE", Names, 2);
  } else if (std::strcmp(State, "minimized") == 0) {
    XUnmapWindow(D, W);
    static const char* const Names[] = {"_NET_WM_STATE_HIDDEN"};
    SetAtoms(D, W, "_NET_WM_STATE", Names, 1);
    long Iconic[2] = {IconicState, None};
    XChangeProperty(D, W, WmState, WmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(Iconic), 2);
  } else {
    XDeleteProperty(D, W, XInternAtom(D, "_NET_WM_STATE", False));
    XDeleteProperty(D, W, WmState);
    XMapWindow(D, W);
  }
  XSync(D, False);
  XCloseDisplay(D);
  return 0;
}
