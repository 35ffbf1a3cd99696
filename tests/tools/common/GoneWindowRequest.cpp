// A failed X request for the window tests, compiled apart: Xlib's header defines macros
// ("None", "Status", "Bool") that the tools' own headers must not see.
#include <X11/Xlib.h>

#include "common/GoneWindowRequest.h"

bool AskAboutAGoneWindow() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return false;
  const Window Gone = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(D, Gone);
  int X = 0, Y = 0;
  Window Child = 0;
  // Fails with BadWindow: the error handler in force at the time decides what follows.
  XTranslateCoordinates(D, Gone, DefaultRootWindow(D), 0, 0, &X, &Y, &Child);
  XSync(D, False);
  XCloseDisplay(D);
  return true;
}
