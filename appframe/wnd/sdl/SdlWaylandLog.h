#pragma once
// The Wayland client library's own messages. It writes them to standard error, also when SDL
// only looks for a compositor where none can be ("XDG_RUNTIME_DIR is invalid or not set" from a
// player run without a display); standard error keeps to what the player tells the user, so
// they go to the log.

// Before SDL's video starts: the library's messages go to the log from now on (nothing where
// the library is not installed).
void SdlSendWaylandMessagesToLog();
