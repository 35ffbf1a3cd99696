// xclose [--kill] WINDOW_ID: sends the window the close request a window manager sends (a
// WM_PROTOCOLS client message with WM_DELETE_WINDOW); with --kill, closes the X connection of
// the client that made the window instead (XKillClient, as xkill does: for that client the
// display is gone). Exit 0 when sent, 1 when the display cannot be opened, 2 on a usage error.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool Kill = argc == 3 && std::strcmp(argv[1], "--kill") == 0;
  if (argc != 2 && !Kill) {
    std::fputs("usage: xclose [--kill] WINDOW_ID\n", stderr);
    return 2;
  }
  char* End = nullptr;
  const unsigned long Id = std::strtoul(argv[argc - 1], &End, 0);
  if (!End || *End || Id == 0) {
    std::fputs("usage: xclose [--kill] WINDOW_ID\n", stderr);
    return 2;
  }
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    std::fputs("xclose: cannot open the display\n", stderr);
    return 1;
  }
  if (Kill) {
    XKillClient(D, static_cast<XID>(Id));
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
