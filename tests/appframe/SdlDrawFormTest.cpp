// A draw form on SDL's offscreen driver: the paint reaches the window surface (read back
// through SDL), and SDL keeps no renderer of its own on the window.
#include <SDL.h>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "appframe/BackendDrawForm.h"
#include "imaging/Imaging.h"
#include "support/SdlWindows.h"

namespace sdldrawformtest {

class TSdlPatternForm : public TDrawForm {
 public:
  using TDrawForm::TDrawForm;
  void Paint(TDevDrawSurface* S) override {
    S->FillRect({0, 0, 10000, 10000}, 0xFF204080);
    S->FillRect({20, 10, 60, 30}, 0xFFF0C010);
    S->FillRect({0, 40, 200, 60}, 0x80FFFFFF);  // blended over the background
  }
};

class SdlDrawForm : public TAppTest {
 protected:
  SdlDrawForm() : TAppTest(TPlatformKind::Sdl) {}
  void SetUp() override {
    TAppTest::SetUp();
    InitializeImaging();
    ClearFormControllerFactory();
    InitializeForms();
    InitializeBackendDrawForm();
  }
  void TearDown() override {
    while (FirstForm()) FirstForm()->Free();
    FinalizeBackendDrawForm();
    FinalizeForms();
    ClearDefaultFormColor();
    TAppTest::TearDown();
  }
};

TEST_F(SdlDrawForm, ThePaintReachesTheWindowSurface) {
  auto* F = CreateForm<TSdlPatternForm>(uint8_t(0));
  F->SetCaption(u"sdldrawform");
  F->SetBoundsRect({40, 40, 240, 140});
  F->SetVisible(true);
  for (int I = 0; I < 5; ++I) App->ProcessMessages();
  F->Invalidate({});
  SDL_Window* W = SdlWindowTitled("sdldrawform");
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(SDL_GetRenderer(W), nullptr);
  SDL_Surface* S = SDL_GetWindowSurface(W);
  ASSERT_NE(S, nullptr);
  ASSERT_EQ(S->w, 200);
  ASSERT_EQ(S->h, 100);
  EXPECT_EQ(SurfacePixel(S, 0, 0), 0x204080u);
  EXPECT_EQ(SurfacePixel(S, 199, 99), 0x204080u);
  EXPECT_EQ(SurfacePixel(S, 20, 10), 0xF0C010u);
  EXPECT_EQ(SurfacePixel(S, 59, 29), 0xF0C010u);
  EXPECT_EQ(SurfacePixel(S, 60, 29), 0x204080u);
  // 0x20 + 128 * (0xFF - 0x20) / 256 = 0x8F, 0x40 -> 0x9F, 0x80 -> 0xBF.
  EXPECT_EQ(SurfacePixel(S, 100, 50), 0x8F9FBFu);
}

}  // namespace sdldrawformtest
