#pragma once
// The SDL side of form windows: the SDL flags of the form style flags, the window events as
// backend messages, and the window operations the SDL backend carries out for forms.
#include <SDL.h>

#include <vector>

#include "appframe/wnd/WndAPI.h"

// SDL_CreateWindow flags of form style flags (appframe/wnd/WndAPI.h).
Uint32 SdlFormWindowFlags(uint32_t Style);
// The messages an SDL window event means for Window (SDL_WINDOWEVENT_CLOSE excepted).
void SdlWindowEventMessages(const SDL_WindowEvent& E, TWindowHandle Window, std::vector<TWndMsg>& Msgs);
// Bordered, resizable and always-on-top from Style, in place.
void SdlApplyWindowStyle(SDL_Window* W, uint32_t Style);
// Moves and sizes W so that its outer rectangle (with the frame SDL knows) is Bounds.
void SdlSetOuterBounds(SDL_Window* W, const TRect& Bounds);
// Moves and sizes W so that its client area is Client: SDL's position and size are the
// client's, the window manager's frame goes around it.
void SdlSetClientBounds(SDL_Window* W, const TRect& Client);
// Moves and sizes W over Monitor, the display it is on, unless it is in full screen already.
// Done before full screen is asked for: an X server without a window manager ignores that
// request, and the window must cover the screen all the same.
void SdlCoverDisplay(SDL_Window* W, const TRect& Monitor);
// The client area in screen coordinates; of a full-screen window on X11, as the X server has
// it (SdlX11ClientRect: SDL 2.26 answers with its display's origin).
TRect SdlClientBounds(SDL_Window* W);
bool SdlSetWindowIcon(SDL_Window* W, const uint32_t* Pixels, int32_t Width, int32_t Height);
