// One paint of a toolkit window on SDL's offscreen driver: the window surface, read back
// through SDL, shows what the headless backend's pixel store shows for the same window.
#include <gtest/gtest.h>

#include "ServiceFormFixtures.h"
#include "support/SdlWindows.h"

namespace sdl_service_form_test {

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
  SDL_Window* W = SdlWindowTitled("sdlserviceform");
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
  for (const TProbe& P : Probes) EXPECT_EQ(SurfacePixel(Surface, P.X, P.Y), P.Want) << P.X << "," << P.Y;
}

}  // namespace sdl_service_form_test
