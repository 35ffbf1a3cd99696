#pragma once
// The SDL backend's keyboard settings: whether text input runs, and what the layout makes of
// the right Alt key.
#include <SDL.h>

#include "appframe/wnd/sdl/SdlInput.h"

// Starts or stops SDL's text input. While it runs SDL sends the text keys type (through X11's
// own input method: dead keys, Compose) and hands every key to its own input method client where
// it has one (Fcitx; IBus is the backend's own, SdlInputMethod.h); SDL 2 starts it with its
// video. Stopped, keys arrive as keys only.
void SdlSetTextInput(bool On);

// Tells Input whether the right Alt key is AltGr in the layout now, asked of the window system
// through the window WindowId (as the key goes down: a layout can change meanwhile). Where it
// cannot be asked Input keeps what it had.
void SdlAskRightAlt(TSdlInputConverter& Input, Uint32 WindowId);
