#pragma once
// Software presentation on an SDL window: pixels copied into the window surface
// (SDL_GetWindowSurface) and shown with SDL_UpdateWindowSurfaceRects. X11 gives a window a
// surface of its own; SDL's Wayland driver has none, and SDL then makes it through a renderer
// of its own on the window (a GL context beside the program's): the calls here leave the
// program's GL context current and its GL attributes as they were.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "appframe/wnd/WndAPI.h"
#include "foundation/Rect.h"

// After SDL's video started: on a driver without window surfaces of its own (Wayland), SDL
// is let make them through its renderer (unless the environment's
// SDL_FRAMEBUFFER_ACCELERATION says no); elsewhere the driver's own surface is used.
void SdlChooseWindowSurfaces();
// Whether the software windows' surfaces come from SDL's renderer.
bool SdlRendererSurfaces();
// The SDL_CreateWindow flags of a window that presents in software: where SDL's renderer
// draws its surface, an OpenGL window (else SDL makes the window anew for its renderer).
Uint32 SdlSoftwareWindowFlags();
// Makes W's surface now when it has none yet (where it comes from a renderer, best while W is
// still hidden: SDL makes the window anew for its renderer); false, with SDL's reason logged
// once per show, when W can have none.
bool SdlPrepareWindowSurface(SDL_Window* W);
// Destroys a window that presents in software (its renderer's context goes with it).
void SdlDestroySoftwareWindow(SDL_Window* W);
// Copies Rect of 24-bit rows (bytes blue, green, red; Rows[i] is client row Rect.Top + i
// from column Rect.Left) into the window surface, clipped to it, and shows that part.
bool SdlPresentPixels(SDL_Window* Window, const TRect& Rect, const uint8_t* const* Rows);
// Has Write put a frame of Width x Height (TFramePixels' layout) into S, from its top-left
// corner, clipped to it: straight into S's pixels where they are laid out so (ARGB8888,
// XRGB8888), else into Scratch and converted to S's format. The rectangle of S written, empty
// when nothing was (Write failed, S cannot take the pixels).
SDL_Rect SdlWriteFrame(SDL_Surface* S, int32_t Width, int32_t Height, TFrameWriter Write, std::vector<uint32_t>& Scratch);
// Puts a frame of Width x Height written by Write into the window surface (SdlWriteFrame) and
// shows it.
bool SdlPresentFrame(SDL_Window* Window, int32_t Width, int32_t Height, TFrameWriter Write);
