#pragma once
// The SDL side of form windows: the SDL flags of the form style flags, the window events as
// backend messages, and the window operations the SDL backend carries out for forms.
#include <SDL.h>

#include <vector>

#include "platform/WndAPI.h"

// SDL_CreateWindow flags of form style flags (platform/WndAPI.h).
Uint32 SdlFormWindowFlags(uint32_t Style);
// The messages an SDL window event means for Window (SDL_WINDOWEVENT_CLOSE excepted).
void SdlWindowEventMessages(const SDL_WindowEvent& E, TWindowHandle Window, std::vector<TWndMsg>& Msgs);
// Bordered, resizable and always-on-top from Style, in place.
void SdlApplyWindowStyle(SDL_Window* W, uint32_t Style);
// Moves and sizes W so that its outer rectangle (with the frame SDL knows) is Bounds.
void SdlSetOuterBounds(SDL_Window* W, const TRect& Bounds);
// The client area in screen coordinates.
TRect SdlClientBounds(SDL_Window* W);
bool SdlSetWindowIcon(SDL_Window* W, const uint32_t* Pixels, int32_t Width, int32_t Height);
