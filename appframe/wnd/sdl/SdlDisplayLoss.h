#pragma once
// How the SDL backend learns that its display connection is gone and reports it to
// DisplayLost (appframe/wnd/DisplayLoss.h): on X11, Xlib's fatal I/O error (whose default
// handler would call exit(1)); on Wayland, SDL's quit event once the display reports an error.
struct SDL_Window;

// After SDL's video started: on the x11 driver, Xlib's I/O error handler becomes the report,
// and a failed X request (a window gone while a request about it was on its way) is logged
// and passed over instead of ending the program.
void WatchSdlDisplayLoss();
// On SDL's quit event: true when Window's display connection has failed (Wayland). Window is
// any window of SDL's (nil: false).
bool SdlDisplayConnectionFailed(SDL_Window* Window);
