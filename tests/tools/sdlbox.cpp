// sdlbox CAPTION TEXT: shows SDL's own warning box (SDL_ShowSimpleMessageBox, no parent window)
// with CAPTION and TEXT until it is answered, as the player shows its warnings on the SDL
// backend: the reference a scenario compares the player's box with. Exit 0 once answered, 1
// when SDL's video cannot start or the box cannot be shown, 2 on a usage error.
#include <SDL.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: sdlbox CAPTION TEXT\n", stderr);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdlbox: %s\n", SDL_GetError());
    return 1;
  }
  const int Shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, argv[1], argv[2], nullptr);
  if (Shown != 0) std::fprintf(stderr, "sdlbox: %s\n", SDL_GetError());
  SDL_Quit();
  return Shown == 0 ? 0 : 1;
}
