#include "appframe/wnd/sdl/SdlWindowSurface.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "foundation/Log.h"
#include "foundation/TextConv.h"

namespace {
namespace sdlsurface_impl {

bool RendererSurfaces = false;

// The GL attributes SDL's renderer sets for the context it makes (and leaves set); the
// program's GL windows are made with its own.
constexpr SDL_GLattr KeptAttributes[] = {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_MAJOR_VERSION,
                                         SDL_GL_CONTEXT_MINOR_VERSION};

// Over the life of the scope: whatever SDL's renderer makes current or sets, the GL context
// current before (the program's, or none) is current again afterwards, and the attributes
// are back.
class TKeepGL {
 public:
  TKeepGL() : FWindow(SDL_GL_GetCurrentWindow()), FContext(SDL_GL_GetCurrentContext()) {
    for (size_t I = 0; I < std::size(KeptAttributes); ++I) SDL_GL_GetAttribute(KeptAttributes[I], &FValues[I]);
  }
  ~TKeepGL() {
    for (size_t I = 0; I < std::size(KeptAttributes); ++I) SDL_GL_SetAttribute(KeptAttributes[I], FValues[I]);
    if (SDL_GL_GetCurrentContext() != FContext || SDL_GL_GetCurrentWindow() != FWindow)
      SDL_GL_MakeCurrent(FWindow, FContext);
  }
  TKeepGL(const TKeepGL&) = delete;
  TKeepGL& operator=(const TKeepGL&) = delete;

 private:
  SDL_Window* FWindow;
  SDL_GLContext FContext;
  int FValues[std::size(KeptAttributes)] = {};
};

SDL_Surface* SurfaceOf(SDL_Window* W) {
  SDL_Surface* S = SDL_GetWindowSurface(W);  // made again by SDL after a resize
  if (!S) GetLog()->LogOnce(u"The window surface cannot be had: " + FromUtf8(SDL_GetError()));
  return S;
}

}  // namespace sdlsurface_impl
}  // namespace

using namespace sdlsurface_impl;

void SdlChooseWindowSurfaces() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  RendererSurfaces = false;
  if (!Driver || std::strcmp(Driver, "wayland") != 0) return;
  // A hint the environment sets wins over this one (SDL_SetHint answers false then).
  if (SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1")) {
    RendererSurfaces = true;
  } else {
    GetLog()->Log(u"The environment's SDL_FRAMEBUFFER_ACCELERATION keeps SDL's renderer off the windows: "
                  u"software windows have no surface on this driver");
  }
}

bool SdlRendererSurfaces() { return RendererSurfaces; }

Uint32 SdlSoftwareWindowFlags() { return RendererSurfaces ? SDL_WINDOW_OPENGL : 0; }

bool SdlPrepareWindowSurface(SDL_Window* W) {
  if (!W) return false;
  TKeepGL Keep;
  if (RendererSurfaces) {
    // The context SDL's GL renderer asks for (2.1, any profile): the window made for it
    // (SdlSoftwareWindowFlags) is not made anew.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  }
  return SurfaceOf(W) != nullptr;
}

void SdlDestroySoftwareWindow(SDL_Window* W) {
  if (SDL_GL_GetCurrentWindow() == W) SDL_GL_MakeCurrent(nullptr, nullptr);
  TKeepGL Keep;
  SDL_DestroyWindow(W);
}

bool SdlPresentPixels(SDL_Window* Window, const TRect& Rect, const uint8_t* const* Rows) {
  if (!Window || !Rows) return false;
  TKeepGL Keep;
  SDL_Surface* S = SurfaceOf(Window);
  if (!S) return false;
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

SDL_Rect SdlWriteFrame(SDL_Surface* S, int32_t Width, int32_t Height, TFrameWriter Write, std::vector<uint32_t>& Scratch) {
  SDL_Rect Done{0, 0, 0, 0};
  if (!S || !Write) return Done;
  const int32_t W = std::min(Width, S->w), H = std::min(Height, S->h);
  if (W < 1 || H < 1) return Done;
  if (SDL_MUSTLOCK(S) && SDL_LockSurface(S) != 0) return Done;
  // Both keep a pixel as the 32-bit value 0xAARRGGBB (XRGB8888 ignores the top byte), which is
  // bytes blue, green, red, alpha in memory on a little-endian machine.
  const bool Direct = SDL_BYTEORDER == SDL_LIL_ENDIAN && S->pitch % 4 == 0 &&
                      (S->format->format == SDL_PIXELFORMAT_ARGB8888 || S->format->format == SDL_PIXELFORMAT_RGB888);
  bool Ok;
  if (Direct) {
    Ok = Write({static_cast<uint32_t*>(S->pixels), W, H, S->pitch / 4});
  } else {
    Scratch.resize(static_cast<std::size_t>(W) * H);
    Ok = Write({Scratch.data(), W, H, W});
    if (Ok && SDL_ConvertPixels(W, H, SDL_PIXELFORMAT_ARGB8888, Scratch.data(), W * 4, S->format->format, S->pixels,
                                S->pitch) != 0) {
      GetLog()->LogOnce(u"Frames cannot be converted for the window surface: " + FromUtf8(SDL_GetError()));
      Ok = false;
    }
  }
  if (SDL_MUSTLOCK(S)) SDL_UnlockSurface(S);
  if (Ok) Done = {0, 0, W, H};
  return Done;
}

bool SdlPresentFrame(SDL_Window* Window, int32_t Width, int32_t Height, TFrameWriter Write) {
  if (!Window) return false;
  TKeepGL Keep;
  SDL_Surface* S = SurfaceOf(Window);
  // Kept for the next frame (GUI thread only); lives as long as the process.
  static auto* Scratch = new std::vector<uint32_t>;
  const SDL_Rect R = SdlWriteFrame(S, Width, Height, Write, *Scratch);
  return R.w > 0 && SDL_UpdateWindowSurfaceRects(Window, &R, 1) == 0;
}
