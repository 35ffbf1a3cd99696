#pragma once
// The SDL2 window backend. This header names no SDL type, so the code that chooses the
// backend does not see SDL.
#include <string>

#include "appframe/wnd/WndAPI.h"

// Starts SDL's video subsystem and makes the backend on the calling thread, which becomes
// the GUI thread. Nil, with SDL's reason in Error, when SDL cannot start (no display).
TWndAPI* CreateSdlWndAPI(std::u16string& Error);
