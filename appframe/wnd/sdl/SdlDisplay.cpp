#include "appframe/wnd/sdl/SdlDisplay.h"

#include <SDL.h>

#include <string>

#include "appframe/wnd/XftDpi.h"
#include "appframe/wnd/sdl/SdlFormWindows.h"
#include "appframe/wnd/sdl/SdlX11Root.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

namespace {

TRect SdlRectToRect(const SDL_Rect& R) { return {R.x, R.y, R.x + R.w, R.y + R.h}; }

}  // namespace

int32_t SdlDisplayCount() {
  const int N = SDL_GetNumVideoDisplays();
  return N > 0 ? N : 0;
}

bool SdlGetDisplay(int32_t Index, TDisplayInfo& Info) {
  if (Index < 0 || Index >= SdlDisplayCount()) return false;
  SDL_Rect Bounds, Usable;
  if (SDL_GetDisplayBounds(Index, &Bounds) != 0) return false;
  if (SDL_GetDisplayUsableBounds(Index, &Usable) != 0) Usable = Bounds;
  Info.Bounds = SdlRectToRect(Bounds);
  Info.WorkArea = SdlRectToRect(Usable);
  return true;
}

bool SdlGetCursorPos(TPoint& Pos) {
  int X = 0, Y = 0;
  // Over one of the program's windows: where its motion events put the pointer. SDL's global
  // query answers on X11 from a cache that only raw input events refresh, and not every
  // server sends them (Xvfb moved by XTEST does not): it can stay where the pointer started.
  if (SDL_Window* W = SDL_GetMouseFocus()) {
    const TRect Client = SdlClientBounds(W);
    SDL_GetMouseState(&X, &Y);
    Pos = {Client.Left + X, Client.Top + Y};
    return true;
  }
  SDL_GetGlobalMouseState(&X, &Y);
  Pos = {X, Y};
  return true;
}

bool SdlGetDisplayMode(int32_t& RefreshRate, int32_t& BitsPerPixel) {
  SDL_DisplayMode Mode{};
  if (SdlDisplayCount() == 0 || SDL_GetCurrentDisplayMode(0, &Mode) != 0) return false;
  RefreshRate = Mode.refresh_rate;
  BitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(Mode.format));
  // SDL names no format for a palette (an 8-bit screen) or for 10 bits a channel: the X
  // server tells the depth.
  if (const TSdlX11Root* Root = BitsPerPixel == 0 ? SdlX11Root() : nullptr) BitsPerPixel = Root->Depth;
  return true;
}

bool SdlGetDisplayDPI(float& X, float& Y) {
  // The density the desktop asks programs to draw for; SDL's follows the monitor's size in
  // millimetres, which a desktop scaled to 200 % does not change.
  float Dpi = 0;
  if (const TSdlX11Root* Root = SdlX11Root(); Root && Root->HasResources) {
    switch (XftDpiOfResources(Root->Resources, Dpi)) {
      case TXftDpi::Taken:
        X = Y = Dpi;
        return true;
      case TXftDpi::Refused:
        GetLog()->Log(u"The desktop's Xft.dpi is no density from " + IntToStr(static_cast<int32_t>(XftDpiLowest)) +
                      u" to " + IntToStr(static_cast<int32_t>(XftDpiHighest)) + u": the display's own is taken");
        break;
      case TXftDpi::Unset:
        break;
    }
  }
  float Diagonal = 0, H = 0, V = 0;
  if (SdlDisplayCount() == 0 || SDL_GetDisplayDPI(0, &Diagonal, &H, &V) != 0 || H <= 0 || V <= 0) return false;
  X = H;
  Y = V;
  return true;
}

bool SdlKeepDisplayOn(bool On) {
  if (On) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
  return (SDL_IsScreenSaverEnabled() == SDL_TRUE) != On;
}

void SdlAllowScreenSaverHint() { SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1"); }

bool SdlGetDisplayICCProfile(SDL_Window* Window, std::vector<uint8_t>& Data) {
  // Without a window on X11 the root window's profile, as SDL reads it for a window there, with
  // no window made for the question (a dozen waits for the X server).
  if (const TSdlX11Root* Root = Window ? nullptr : SdlX11Root()) {
    Data = Root->IccProfile;
    return !Data.empty();
  }
  SDL_Window* Own = nullptr;
  if (!Window) {
    Own = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED_DISPLAY(0), SDL_WINDOWPOS_UNDEFINED_DISPLAY(0), 1, 1,
                           SDL_WINDOW_HIDDEN);
    if (!Own) return false;
    Window = Own;
  }
  size_t Size = 0;
  void* Bytes = SDL_GetWindowICCProfile(Window, &Size);
  if (Bytes && Size > 0) Data.assign(static_cast<uint8_t*>(Bytes), static_cast<uint8_t*>(Bytes) + Size);
  SDL_free(Bytes);
  if (Own) SDL_DestroyWindow(Own);
  return Bytes != nullptr && Size > 0;
}
