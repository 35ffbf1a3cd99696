#pragma once
// Software presentation on an SDL window: pixels copied into the window surface
// (SDL_GetWindowSurface) and shown with SDL_UpdateWindowSurfaceRects.
#include <SDL.h>

#include <cstdint>

#include "foundation/Rect.h"

// Copies Rect of 24-bit rows (bytes blue, green, red; Rows[i] is client row Rect.Top + i
// from column Rect.Left) into the window surface, clipped to it, and shows that part.
bool SdlPresentPixels(SDL_Window* Window, const TRect& Rect, const uint8_t* const* Rows);
