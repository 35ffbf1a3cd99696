#pragma once
// The display queries of the SDL2 backend, kept apart from its window and message code. Every
// function needs SDL's video subsystem running (the backend starts it).
#include <cstdint>

#include "platform/WndAPI.h"

int32_t SdlDisplayCount();
bool SdlGetDisplay(int32_t Index, TDisplayInfo& Info);
bool SdlGetCursorPos(TPoint& Pos);
// Of display 0: the refresh rate as SDL reports it (0: unknown) and the bits per pixel of
// its pixel format.
bool SdlGetDisplayMode(int32_t& RefreshRate, int32_t& BitsPerPixel);
// Of display 0.
bool SdlGetDisplayDPI(float& X, float& Y);
// SDL_DisableScreenSaver for On, SDL_EnableScreenSaver for off.
bool SdlKeepDisplayOn(bool On);
// Lets the display sleep as usual once video starts (SDL would block the screen saver by
// default); KeepDisplayOn(true) blocks it while a show plays. Called before SDL's video starts.
void SdlAllowScreenSaverHint();
