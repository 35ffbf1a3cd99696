// bench_bare_gl_window W H RRGGBB: the reference of the start over a slow link
// (bench/viewer/slow_link_start.py): SDL's video start, a W x H window centred on display 0
// with an OpenGL 3.3 core context of the player's pixel format, one frame cleared to the colour
// and presented, then events taken until the process is ended. Exit status 1 with SDL's reason
// on standard error when the window or the context cannot be made, 2 on a usage error.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

using TClearColor = void (*)(float, float, float, float);
using TClear = void (*)(unsigned);
constexpr unsigned ColorBufferBit = 0x00004000;

int Fail(const char* What) {
  std::fprintf(stderr, "bench_bare_gl_window: %s: %s\n", What, SDL_GetError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: bench_bare_gl_window W H RRGGBB\n", stderr);
    return 2;
  }
  const int W = std::atoi(argv[1]), H = std::atoi(argv[2]);
  const unsigned long Rgb = std::strtoul(argv[3], nullptr, 16);
  if (W < 1 || H < 1) {
    std::fputs("bench_bare_gl_window: W and H are whole numbers above 0\n", stderr);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL's video");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_Window* Window = SDL_CreateWindow("Bare GL window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W, H,
                                        SDL_WINDOW_OPENGL);
  if (!Window) return Fail("the window");
  SDL_GLContext Context = SDL_GL_CreateContext(Window);
  if (!Context) return Fail("the context");
  auto ClearColor = reinterpret_cast<TClearColor>(SDL_GL_GetProcAddress("glClearColor"));
  auto Clear = reinterpret_cast<TClear>(SDL_GL_GetProcAddress("glClear"));
  if (!ClearColor || !Clear) return Fail("glClear");
  ClearColor(((Rgb >> 16) & 0xFF) / 255.0f, ((Rgb >> 8) & 0xFF) / 255.0f, (Rgb & 0xFF) / 255.0f, 1.0f);
  Clear(ColorBufferBit);
  SDL_GL_SwapWindow(Window);
  // Exposures redraw the frame; the process runs until it is ended.
  SDL_Event E;
  while (SDL_WaitEvent(&E)) {
    if (E.type == SDL_WINDOWEVENT && E.window.event == SDL_WINDOWEVENT_EXPOSED) {
      Clear(ColorBufferBit);
      SDL_GL_SwapWindow(Window);
    }
  }
  return 0;
}
