#pragma once
// Message numbers of the window backend. They keep the numbers of the Windows messages of
// the same meaning, so that ranges (the mouse messages) and the boundary of the numbers free
// for the program's own use (wmUser) stay where the framework's code expects them.
#include <cstdint>

enum : uint32_t {
  wmNull = 0x0000,
  wmDestroy = 0x0002,           // sent to a window as it is destroyed
  wmClose = 0x0010,             // the user asked to close the window
  wmQuit = 0x0012,              // ends the message loop; WParam is the exit code
  wmCancelMode = 0x001F,        // a window holding the mouse capture is to let it go
  wmMouseFirst = 0x0200,        // first and last of the mouse messages
  wmMouseLast = 0x020D,
  wmClipboardUpdate = 0x031D,   // the clipboard's contents changed (to listening windows)
  wmUser = 0x0400,              // from here on, numbers the program assigns itself
};
