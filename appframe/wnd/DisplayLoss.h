#pragma once
// The end of the connection to the display (the X server ended: a logout, a closed remote
// session; the Wayland compositor went away). Nothing of the window system works after it, and
// Xlib's own answer, exit(1), would destroy the program's static objects under its running
// threads. The window backend reports the loss here instead; the program's handler decides how
// the process ends.
#include <string>

// Ends the process: logs nothing itself, and must not return.
using TDisplayLostHandler = void (*)(const std::u16string& Why);
// Installs Handler (nil: the default, which logs the loss and ends the process at once with
// status 1).
void SetDisplayLostHandler(TDisplayLostHandler Handler);
// Called by the backend on whichever thread found the loss (the GUI thread, inside a call of
// the window system): runs the handler; should it return, the default end follows.
[[noreturn]] void DisplayLost(const std::u16string& Why);
