// One paint of a toolkit window on SDL's offscreen driver: the window surface, read back
// through SDL, shows what the headless backend's pixel store shows for the same window.
#include <SDL.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ServiceFormFixtures.h"

namespace sdl_service_form_test {

// Pixel (X, Y) of the window surface as 0xRRGGBB.
uint32_t SdlSurfacePixelAt(SDL_Surface* S, int X, int Y) {
  uint32_t V = 0;
  const auto* P = static_cast<const uint8_t*>(S->pixels) + Y * S->pitch + X * S->format->BytesPerPixel;
  std::memcpy(&V, P, S->format->BytesPerPixel);
  Uint8 R, G, B;
  SDL_GetRGB(V, S->format, &R, &G, &B);
  return (uint32_t(R) << 16) | (uint32_t(G) << 8) | B;
}

SDL_Window* SdlWindowWithTitle(const char* Title) {
  for (Uint32 Id = 1; Id < 1000; ++Id)
    if (SDL_Window* W = SDL_GetWindowFromID(Id))
      if (std::string(SDL_GetWindowTitle(W)) == Title) return W;
  return nullptr;
}

class SdlServiceForm : public framefix::TServicesTest {
 protected:
  SdlServiceForm() : TServicesTest(TPlatformKind::Sdl) {}
};

TEST_F(SdlServiceForm, OnePaintReachesTheWindowSurface) {
  TDrawFormServices* S = NewServices(2);
  S->SetCaption(u"sdlserviceform");
  S->SetBounds({0, 0, 200, 100});
  framefix::TServicesTest::AddFill(S->RootControl, {20, 10, 60, 30}, 0xFFF0C010);
  S->SetOption(0, true);
  Pump();
  S->Refresh();
  SDL_Window* W = SdlWindowWithTitle("sdlserviceform");
  ASSERT_NE(W, nullptr);
  SDL_Surface* Surface = SDL_GetWindowSurface(W);
  ASSERT_NE(Surface, nullptr);
  ASSERT_GE(Surface->w, 200);
  ASSERT_GE(Surface->h, 100);
  const uint32_t Back = GetStylesStore(CurrentPalette)->PaletteColor(0) & 0xFFFFFF;
  struct TProbe {
    int X, Y;
    uint32_t Want;
  };
  const TProbe Probes[] = {{0, 0, Back}, {199, 99, Back}, {20, 10, 0xF0C010}, {59, 29, 0xF0C010}, {60, 29, Back}, {19, 10, Back}};
  for (const TProbe& P : Probes) EXPECT_EQ(SdlSurfacePixelAt(Surface, P.X, P.Y), P.Want) << P.X << "," << P.Y;
}

}  // namespace sdl_service_form_test
