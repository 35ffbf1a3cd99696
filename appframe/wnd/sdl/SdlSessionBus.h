#pragma once
// The session bus SDL's video start connects to (input methods, the screen saver). Given no
// bus, the D-Bus library would start one of its own for the display (X11's autolaunch:
// dbus-launch and a dbus-daemon), which outlives the player and keeps a forwarded display (an
// ssh -X session) open after it ended. The player never has one started for it.

enum class TSessionBus {
  Given,           // DBUS_SESSION_BUS_ADDRESS names one
  AskedToStart,    // DBUS_SESSION_BUS_ADDRESS itself asks for one to be started ("autolaunch:")
  AtRuntimeFolder, // none named, but the user's bus listens at $XDG_RUNTIME_DIR/bus
  NoBus,           // none at all: one would be started
};

// Which of the above the environment gives, as the D-Bus library looks for the bus: the
// address (empty counts as none), else a socket of this user at $XDG_RUNTIME_DIR/bus.
TSessionBus FindSessionBus();

// Before SDL's video starts: where there is no bus (TSessionBus::NoBus) the environment says
// so ("DBUS_SESSION_BUS_ADDRESS=disabled:"), for the player and the programs it starts, so
// that no library starts one. Returns what FindSessionBus found.
TSessionBus KeepSessionBusFromStarting();
