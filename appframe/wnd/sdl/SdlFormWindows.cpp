#include "appframe/wnd/sdl/SdlFormWindows.h"

#include <algorithm>

#include "appframe/wnd/sdl/SdlX11Monitors.h"

namespace {
namespace sdlform_impl {

struct TFlagRow {
  uint32_t Style;
  Uint32 Sdl;
};
constexpr TFlagRow FormFlagRows[] = {
    {wsBorderless, SDL_WINDOW_BORDERLESS},    {wsResizable, SDL_WINDOW_RESIZABLE},
    {wsUtility, SDL_WINDOW_UTILITY},          {wsTopmost, SDL_WINDOW_ALWAYS_ON_TOP},
    {wsSkipTaskbar, SDL_WINDOW_SKIP_TASKBAR}, {wsPopupMenu, SDL_WINDOW_POPUP_MENU},
};

}  // namespace sdlform_impl
}  // namespace

Uint32 SdlFormWindowFlags(uint32_t Style) {
  Uint32 Flags = 0;
  for (const auto& Row : sdlform_impl::FormFlagRows)
    if (Style & Row.Style) Flags |= Row.Sdl;
  return Flags;
}

void SdlWindowEventMessages(const SDL_WindowEvent& E, TWindowHandle Window, std::vector<TWndMsg>& Msgs) {
  switch (E.event) {
    case SDL_WINDOWEVENT_MOVED: Msgs.push_back({Window, wmMove, 0, 0}); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: Msgs.push_back({Window, wmSize, 0, 0}); break;
    case SDL_WINDOWEVENT_MINIMIZED: Msgs.push_back({Window, wmSize, 1, 0}); break;
    case SDL_WINDOWEVENT_MAXIMIZED: Msgs.push_back({Window, wmSize, 2, 0}); break;
    case SDL_WINDOWEVENT_RESTORED: Msgs.push_back({Window, wmSize, 0, 0}); break;
    case SDL_WINDOWEVENT_SHOWN: Msgs.push_back({Window, wmShowWindow, 1, 0}); break;
    case SDL_WINDOWEVENT_HIDDEN: Msgs.push_back({Window, wmShowWindow, 0, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Msgs.push_back({Window, wmActivate, 1, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Msgs.push_back({Window, wmActivate, 0, 0}); break;
    case SDL_WINDOWEVENT_EXPOSED: Msgs.push_back({Window, wmPaint, 0, 0}); break;
    case SDL_WINDOWEVENT_ENTER: Msgs.push_back({Window, wmSetCursor, static_cast<intptr_t>(Window), 0}); break;
    default: break;
  }
}

void SdlApplyWindowStyle(SDL_Window* W, uint32_t Style) {
  SDL_SetWindowBordered(W, (Style & wsBorderless) ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(W, (Style & wsResizable) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowAlwaysOnTop(W, (Style & wsTopmost) ? SDL_TRUE : SDL_FALSE);
}

void SdlSetOuterBounds(SDL_Window* W, const TRect& Bounds) {
  int Top = 0, Left = 0, Bottom = 0, Right = 0;
  SDL_GetWindowBordersSize(W, &Top, &Left, &Bottom, &Right);  // stays 0 where unknown
  SdlSetClientBounds(W, {Bounds.Left + Left, Bounds.Top + Top, Bounds.Right - Right, Bounds.Bottom - Bottom});
}

void SdlSetClientBounds(SDL_Window* W, const TRect& Client) {
  const int Width = Client.Right - Client.Left;
  const int Height = Client.Bottom - Client.Top;
  // The size first: moved while it still has an old, larger size, the window could reach over
  // the screen's edge, and a window manager that keeps windows on the screen (IceWM) would put
  // it back inside, away from the place asked for. A window that has the size already is not
  // asked again: on X11 SDL waits for the X server's answer several times for every size
  // asked, a wait each over a slow link. (In SDL's full screen the size asked is the one to
  // come back to, whatever the size now.)
  int OldWidth = 0, OldHeight = 0;
  SDL_GetWindowSize(W, &OldWidth, &OldHeight);
  if (OldWidth != std::max(Width, 1) || OldHeight != std::max(Height, 1) ||
      (SDL_GetWindowFlags(W) & SDL_WINDOW_FULLSCREEN))
    SDL_SetWindowSize(W, std::max(Width, 1), std::max(Height, 1));
  // SDL asks the window system for the position less the frame it knows (a frame that may be
  // out of date); the window's static gravity (SdlX11Gravity.h) makes the position asked for
  // the client's whatever the frame: the frame SDL takes off is given back first. SDL takes
  // the position it was given for the window's until the window system reports a move, so a
  // window already in place is not asked to move (it would not, and SDL would keep the
  // position with the frame added).
  int X = 0, Y = 0;
  SDL_GetWindowPosition(W, &X, &Y);
  if (X != Client.Left || Y != Client.Top) {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    SDL_GetWindowBordersSize(W, &Top, &Left, &Bottom, &Right);  // stays 0 where unknown
    SDL_SetWindowPosition(W, Client.Left + Left, Client.Top + Top);
  }
}

void SdlCoverDisplay(SDL_Window* W, const TRect& Monitor) {
  // A window already in full screen only stores sizes for later.
  if (SDL_GetWindowFlags(W) & SDL_WINDOW_FULLSCREEN) return;
  if (Monitor.Right > Monitor.Left && Monitor.Bottom > Monitor.Top) SdlSetClientBounds(W, Monitor);
}

TRect SdlClientBounds(SDL_Window* W) {
  TRect R;
  if ((SDL_GetWindowFlags(W) & SDL_WINDOW_FULLSCREEN) && SdlX11ClientRect(W, R)) return R;
  int X = 0, Y = 0, Width = 0, Height = 0;
  SDL_GetWindowPosition(W, &X, &Y);
  SDL_GetWindowSize(W, &Width, &Height);
  return {X, Y, X + Width, Y + Height};
}

bool SdlSetWindowIcon(SDL_Window* W, const uint32_t* Pixels, int32_t Width, int32_t Height) {
  if (!Pixels || Width <= 0 || Height <= 0) return false;
  SDL_Surface* S = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(Pixels), Width, Height, 32, Width * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!S) return false;
  SDL_SetWindowIcon(W, S);
  SDL_FreeSurface(S);
  return true;
}
