#pragma once
// Start-up of the window layer: chooses and installs the window backend (WndAPI()).
//   Sdl       SDL2; fails with EPlatformError when SDL's video cannot start.
//   Headless  no window system: fake windows and an in-memory queue (tests, no display).
//   Auto      SDL2 when its video starts on a display (SDL_VIDEODRIVER picks SDL's driver,
//             "offscreen" and "dummy" included), otherwise headless, with SDL's reason in
//             the log: also when SDL, asked for no driver, falls back to one that shows
//             nothing ("offscreen", "dummy", "evdev").
// The thread that calls InitializePlatform is the GUI thread.
enum class TPlatformKind { Auto, Sdl, Headless };

// Installs the backend and returns the kind installed. While one is installed, the call
// changes nothing and returns its kind.
TPlatformKind InitializePlatform(TPlatformKind Kind = TPlatformKind::Auto);
// Frees the backend (SDL's video ends with it).
void FinalizePlatform();
// The kind installed; Auto when none is.
TPlatformKind CurrentPlatformKind();
