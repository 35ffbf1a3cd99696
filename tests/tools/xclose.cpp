// xclose [--kill | --ask-wm] WINDOW_ID: sends the window the close request a window manager
// sends (a WM_PROTOCOLS client message with WM_DELETE_WINDOW); with --ask-wm, asks the window
// manager to close the window instead, as a taskbar or a pager does (a _NET_CLOSE_WINDOW client
// message to the root window: the window manager then sends its own close request); with
// --kill, closes the X connection of the client that made the window (XKillClient, as xkill
// does: for that client the display is gone). Exit 0 when sent, 1 when the display cannot be
// opened, 2 on a usage error.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool Kill = argc == 3 && std::strcmp(argv[1], "--kill") == 0;
  const bool AskWm = argc == 3 && std::strcmp(argv[1], "--ask-wm") == 0;
  if (argc != 2 && !Kill && !AskWm) {
    std::fputs("usage: xclose [--kill | --ask-wm] WINDOW_ID\n", stderr);
    return 2;
  }
  char* End = nullptr;
  const unsigned long Id = std::strtoul(argv[argc - 1], &End, 0);
  if (!End || *End || Id == 0) {
    std::fputs("usage: xclose [--kill | --ask-wm] WINDOW_ID\n", stderr);
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("xclose: cannot open the display\n", stderr);
    return 1;
  }
  if (Kill) {
    XKillClient(D, static_cast<XID>(Id));
  } else if (AskWm) {
    XEvent E{};
    E.xclient.type = ClientMessage;
    E.xclient.window = static_cast<Window>(Id);
    E.xclient.message_type = XInternAtom(D, "_NET_CLOSE_WINDOW", False);
    E.xclient.format = 32;
    E.xclient.data.l[0] = CurrentTime;
    E.xclient.data.l[1] = 2;  // the source: a pager
    XSendEvent(D, DefaultRootWindow(D), False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
  } else {
    XEvent E{};
    E.xclient.type = ClientMessage;
    E.xclient.window = static_cast<Window>(Id);
    E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
    E.xclient.format = 32;
    E.xclient.data.l[0] = static_cast<long>(XInternAtom(D, "WM_DELETE_WINDOW", False));
    E.xclient.data.l[1] = CurrentTime;
    XSendEvent(D, static_cast<Window>(Id), False, NoEventMask, &E);
  }
  XFlush(D);
  XCloseDisplay(D);
  return 0;
}
