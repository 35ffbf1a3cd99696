#include "appframe/wnd/sdl/SdlWindowSurface.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/TextConv.h"

bool SdlPresentPixels(SDL_Window* Window, const TRect& Rect, const uint8_t* const* Rows) {
  if (!Window || !Rows) return false;
  SDL_Surface* S = SDL_GetWindowSurface(Window);  // made again by SDL after a resize
  if (!S) {
    GetLog()->Log(u"The window surface cannot be had: " + FromUtf8(SDL_GetError()));
    return false;
  }
  const int32_t Left = std::max(Rect.Left, 0), Top = std::max(Rect.Top, 0);
  const int32_t Right = std::min(Rect.Right, S->w), Bottom = std::min(Rect.Bottom, S->h);
  if (Left >= Right || Top >= Bottom) return true;  // nothing of it is on the window
  if (SDL_MUSTLOCK(S) && SDL_LockSurface(S) != 0) return false;
  const int32_t Width = Right - Left;
  bool Ok = true;
  auto* Dst = static_cast<uint8_t*>(S->pixels);
  for (int32_t Y = Top; Y < Bottom && Ok; ++Y) {
    const uint8_t* Src = Rows[Y - Rect.Top] + static_cast<std::size_t>(Left - Rect.Left) * 3;
    uint8_t* Line = Dst + static_cast<std::size_t>(Y) * S->pitch + static_cast<std::size_t>(Left) * S->format->BytesPerPixel;
    // SDL_PIXELFORMAT_BGR24: bytes blue, green, red in memory.
    Ok = SDL_ConvertPixels(Width, 1, SDL_PIXELFORMAT_BGR24, Src, Width * 3, S->format->format, Line, S->pitch) == 0;
  }
  if (SDL_MUSTLOCK(S)) SDL_UnlockSurface(S);
  if (!Ok) {
    GetLog()->Log(u"Pixels cannot be converted for the window surface: " + FromUtf8(SDL_GetError()));
    return false;
  }
  const SDL_Rect R{Left, Top, Width, Bottom - Top};
  return SDL_UpdateWindowSurfaceRects(Window, &R, 1) == 0;
}
