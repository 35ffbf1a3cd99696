#pragma once
// What window tests read back through SDL (tests that link SDL2 only): a window found by its
// title and a pixel of its window surface.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>

// The SDL window whose title is Title; nil when none.
inline SDL_Window* SdlWindowTitled(const char* Title) {
  for (Uint32 Id = 1; Id < 1000; ++Id)
    if (SDL_Window* W = SDL_GetWindowFromID(Id))
      if (std::string(SDL_GetWindowTitle(W)) == Title) return W;
  return nullptr;
}

// Pixel (X, Y) of the window surface as 0xRRGGBB.
inline uint32_t SurfacePixel(SDL_Surface* S, int X, int Y) {
  uint32_t V = 0;
  const auto* P = static_cast<const uint8_t*>(S->pixels) + Y * S->pitch + X * S->format->BytesPerPixel;
  std::memcpy(&V, P, S->format->BytesPerPixel);
  Uint8 R, G, B;
  SDL_GetRGB(V, S->format, &R, &G, &B);
  return (uint32_t(R) << 16) | (uint32_t(G) << 8) | B;
}
