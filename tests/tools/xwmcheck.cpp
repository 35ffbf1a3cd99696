// xwmcheck: tells whether a window manager holds the screen of the display: some client has
// taken the root window's substructure redirection (read from the root's event masks, so the
// check never takes it itself and cannot keep a starting window manager out) and the root's
// _NET_SUPPORTING_WM_CHECK names a window that exists and names itself. A window manager that
// ended leaves that property behind on the root: the named window is then gone, and the check
// says none. Prints the window manager's _NET_WM_NAME ("" when it gives none) and exits 0 when
// one holds the screen; exits 3 when none does, 1 when the display cannot be opened, 2 on a
// usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

namespace {
namespace xwmcheck_impl {

// A window named by a stale property may be gone: its requests then fail with BadWindow, which
// must not end the tool.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window Property of W names, or None when it names none (or W is gone).
Window WindowProperty(Display* D, Window W, Atom Property) {
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  Window Result = None;
  if (XGetWindowProperty(D, W, Property, 0, 1, False, XA_WINDOW, &Type, &Format, &Count, &After, &Data) ==
          Success &&
      Type == XA_WINDOW && Format == 32 && Count == 1 && Data)
    Result = static_cast<Window>(*reinterpret_cast<unsigned long*>(Data));
  if (Data) XFree(Data);
  return Result;
}

// W's _NET_WM_NAME as UTF-8 ("" when it has none).
std::string WindowName(Display* D, Window W) {
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::string Name;
  if (XGetWindowProperty(D, W, XInternAtom(D, "_NET_WM_NAME", False), 0, 256, False,
                         XInternAtom(D, "UTF8_STRING", False), &Type, &Format, &Count, &After, &Data) == Success &&
      Format == 8 && Data)
    Name.assign(reinterpret_cast<char*>(Data), Count);
  if (Data) XFree(Data);
  return Name;
}

}  // namespace xwmcheck_impl
}  // namespace

int main(int argc, char**) {
  using namespace xwmcheck_impl;
  if (argc != 1) {
    std::fputs("usage: xwmcheck\n", stderr);
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("xwmcheck: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window Root = DefaultRootWindow(D);
  XWindowAttributes A{};
  const bool Redirected = XGetWindowAttributes(D, Root, &A) && (A.all_event_masks & SubstructureRedirectMask);
  const Atom Check = XInternAtom(D, "_NET_SUPPORTING_WM_CHECK", False);
  const Window Support = Redirected ? WindowProperty(D, Root, Check) : None;
  const bool Held = Support != None && WindowProperty(D, Support, Check) == Support;
  if (Held) std::printf("%s\n", WindowName(D, Support).c_str());
  XCloseDisplay(D);
  return Held ? 0 : 3;
}
