#pragma once
// The display queries of the SDL2 backend, kept apart from its window and message code. Every
// function needs SDL's video subsystem running (the backend starts it).
#include <cstdint>
#include <vector>

struct SDL_Window;

#include "appframe/wnd/WndAPI.h"

int32_t SdlDisplayCount();
bool SdlGetDisplay(int32_t Index, TDisplayInfo& Info);
bool SdlGetCursorPos(TPoint& Pos);
// Of display 0: the refresh rate as SDL reports it (0: unknown) and the bits per pixel of
// its pixel format, or the X server's depth of the screen where SDL knows no format for it
// (0: unknown).
bool SdlGetDisplayMode(int32_t& RefreshRate, int32_t& BitsPerPixel);
// The desktop's "Xft.dpi" (appframe/wnd/XftDpi.h) on the x11 driver where it sets one; else
// SDL's density of display 0.
bool SdlGetDisplayDPI(float& X, float& Y);
// The ICC profile of Window's display (SDL_GetWindowICCProfile); with no Window, the X
// server's (appframe/wnd/sdl/SdlX11Root.h), elsewhere that of a hidden 1 x 1 window made for
// the question. False when there is none.
bool SdlGetDisplayICCProfile(SDL_Window* Window, std::vector<uint8_t>& Data);
// SDL_DisableScreenSaver for On, SDL_EnableScreenSaver for off.
bool SdlKeepDisplayOn(bool On);
// Lets the display sleep as usual once video starts (SDL would block the screen saver by
// default); KeepDisplayOn(true) blocks it while a show plays. Called before SDL's video starts.
void SdlAllowScreenSaverHint();
