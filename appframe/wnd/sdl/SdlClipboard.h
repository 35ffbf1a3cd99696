#pragma once
// SDL's text clipboard and the X11 side of its windows, for the SDL backend.
#include <cstdint>
#include <string>

struct SDL_Window;

// False when the clipboard holds no text (Text is then empty).
bool SdlGetClipboardText(std::u16string& Text);
// False, logged, when SDL refuses.
bool SdlSetClipboardText(const std::u16string& Text);
// The X11 window id of Window; 0 when SDL runs on another video driver.
uint64_t SdlX11Window(SDL_Window* Window);
