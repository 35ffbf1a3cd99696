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
  wmSetCursor = 0x0020,         // the window is to show its cursor again (WParam: the window)
  wmMouseFirst = 0x0200,        // first and last of the mouse messages
  wmMouseLast = 0x020D,
  wmClipboardUpdate = 0x031D,   // the clipboard's contents changed (to listening windows)
  wmUser = 0x0400,              // from here on, numbers the program assigns itself
};

// Keyboard and mouse input, with the parameter layouts of the Windows messages.
//   Keys (wmKeyDown .. wmSysChar): WParam the virtual-key code (appframe/wnd/VirtualKeys.h), or
//   one UTF-16 unit for the character messages; LParam bits 0..15 the repeat count, bit 29
//   Alt held, bit 30 the key was down before, bit 31 the key is being released. The system
//   forms come while Alt is held without Ctrl.
//   Mouse (wmMouseMove .. wmMButtonDblClk): LParam the client position as signed 16-bit x
//   (low word) and y (high word); WParam the mkXxx flags of the buttons and keys held.
//   Wheel (wmMouseWheel): WParam's high word the signed delta in 1/120 notches, its low word
//   the mkXxx flags; LParam the client position as above.
enum : uint32_t {
  wmKeyDown = 0x0100,
  wmKeyUp = 0x0101,
  wmChar = 0x0102,
  wmSysKeyDown = 0x0104,
  wmSysKeyUp = 0x0105,
  wmSysChar = 0x0106,
  wmMouseMove = 0x0200,
  wmLButtonDown = 0x0201,
  wmLButtonUp = 0x0202,
  wmLButtonDblClk = 0x0203,
  wmRButtonDown = 0x0204,
  wmRButtonUp = 0x0205,
  wmRButtonDblClk = 0x0206,
  wmMButtonDown = 0x0207,
  wmMButtonUp = 0x0208,
  wmMButtonDblClk = 0x0209,
  wmMouseWheel = 0x020A,
};

// The flags of a mouse message's WParam.
enum : uint32_t {
  mkLButton = 0x0001,
  mkRButton = 0x0002,
  mkShift = 0x0004,
  mkControl = 0x0008,
  mkMButton = 0x0010,
};

// Bits of a key message's LParam.
enum : uint32_t {
  kfAltDown = 1u << 29,
  kfRepeat = 1u << 30,
  kfUp = 1u << 31,
};

// One notch of the wheel.
constexpr int32_t WheelDeltaUnit = 120;

// Window events, sent to a form's window as the window system reports them. The receiver
// reads the window's new state back from the backend; the parameters say only what is named.
enum : uint32_t {
  wmMove = 0x0003,            // the window moved
  wmSize = 0x0005,            // resized, minimized, maximized or restored
  wmActivate = 0x0006,        // WParam non-zero: the window gained the keyboard focus, 0: lost it
  wmPaint = 0x000F,           // part of the window is to be drawn again
  wmShowWindow = 0x0018,      // WParam non-zero: shown, 0: hidden
  wmDisplayChange = 0x007E,   // the monitors or the screen's size changed (to every window)
  wmCaptureChanged = 0x0215,  // the window lost the mouse capture
};
