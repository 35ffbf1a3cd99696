#pragma once
// The X11 side of the input method's key routing (appframe/wnd/sdl/SdlInputMethod.h): the key
// events SDL hands over before it handles them (SDL_SYSWMEVENT), and where a window lies on the
// screen.
#include <cstdint>

#include "appframe/wnd/sdl/SdlImeLink.h"

struct SDL_SysWMmsg;
struct SDL_Window;

// The key event of Msg (SDL_SYSWMEVENT's message on the x11 driver) as the input method reads
// it, with the X window it was typed into; false for every other event. The key symbol is the
// one the layout gives with the event's modifiers and group.
bool SdlX11ImeKey(const SDL_SysWMmsg* Msg, TImeKey& Key, uint64_t& XWindow);

// Where Window's client area starts on the screen, as the X server has it now; false on
// another video driver.
bool SdlX11ClientOrigin(SDL_Window* Window, int32_t& X, int32_t& Y);
