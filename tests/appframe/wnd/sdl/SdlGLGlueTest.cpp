// The SDL backend's GL context comes from the glue handed in by the layer above: without it the
// backend has no GL; with it the glue is made at the first request and hears of every window
// that goes and of the backend's end, and only the windows made for its context present with
// it. SDL's offscreen driver (the tests' environment).
#include "appframe/wnd/sdl/SdlGLGlue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/WndAPI.h"

namespace {
namespace sdlglglue_test {

// What the backend asked of the glue, in order; counted across glues.
std::vector<std::string> Calls;
int Made = 0;

class TFakeGlue : public TSdlGLGlue {
 public:
  ~TFakeGlue() override { Calls.push_back("gone"); }
  bool Create() override {
    Calls.push_back("create");
    return true;
  }
  // No GL windows are made: the backend makes ordinary windows while this answers false.
  bool Exists() const override { return false; }
  std::u16string Failure() const override { return {}; }
  // Every window is an OpenGL window to SDL here, as where SDL's renderer draws the surfaces
  // of the windows that present in software (Wayland).
  bool IsGLWindow(SDL_Window* W) const override { return W != nullptr; }
  bool MakeCurrent(SDL_Window* W) override {
    Calls.push_back(W ? "current on a window" : "current on none");
    return true;
  }
  void Forget(SDL_Window* W) override { Calls.push_back(W ? "forget a window" : "forget none"); }
  void Free() override { Calls.push_back("free"); }
};

std::unique_ptr<TSdlGLGlue> MakeFakeGlue() {
  ++Made;
  return std::make_unique<TFakeGlue>();
}

intptr_t IgnoreMessage(void*, TWindowHandle, uint32_t, intptr_t, intptr_t) { return 0; }

TWindowHandle MakeWindow(uint32_t Style = wsOpenGL) {
  TCreateWindowParams P;
  P.WindowName = u"GL";
  P.Style = Style;
  P.Width = 64;
  P.Height = 48;
  return WndAPI()->CreateWindow(P, TWndProc(&IgnoreMessage, nullptr));
}

class SdlGLGlue : public testing::Test {
 protected:
  void SetUp() override {
    if (CurrentPlatformKind() != TPlatformKind::Auto) GTEST_SKIP() << "a backend is installed";
    Calls.clear();
    Made = 0;
    ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
  }
  void TearDown() override {
    if (CurrentPlatformKind() == TPlatformKind::Sdl) FinalizePlatform();
    SetSdlGLGlueMaker(nullptr);
  }
};

TEST_F(SdlGLGlue, WithoutAMakerTheBackendHasNoGL) {
  SetSdlGLGlueMaker(nullptr);
  EXPECT_FALSE(WndAPI()->GLCreateContext());
  const TWindowHandle W = MakeWindow();
  EXPECT_FALSE(WndAPI()->IsGLWindow(W));
  EXPECT_FALSE(WndAPI()->GLMakeCurrent(0));
  EXPECT_FALSE(WndAPI()->GLMakeCurrent(W));
  int32_t Width = 0, Height = 0;
  EXPECT_FALSE(WndAPI()->GLDrawableSize(W, Width, Height));
  EXPECT_FALSE(WndAPI()->GLSwapWindow(W));
  WndAPI()->DestroyWindow(W);
}

TEST_F(SdlGLGlue, TheGlueIsMadeOnceAndHearsOfWindowsAndTheEnd) {
  SetSdlGLGlueMaker(&MakeFakeGlue);
  const TWindowHandle Before = MakeWindow();
  // Nothing asks for GL yet: no glue.
  EXPECT_FALSE(WndAPI()->IsGLWindow(Before));
  EXPECT_EQ(Made, 0);

  EXPECT_TRUE(WndAPI()->GLCreateContext());
  EXPECT_TRUE(WndAPI()->GLCreateContext());
  EXPECT_EQ(Made, 1);
  EXPECT_EQ(Calls, (std::vector<std::string>{"create", "current on none", "create", "current on none"}));

  // Only a window made for the context presents with it (GLPresentTest makes those), whatever
  // SDL's flags say: not one made to present with GL before the context was (it takes
  // frames), nor one that presents in software.
  Calls.clear();
  const TWindowHandle Plain = MakeWindow(0);
  for (TWindowHandle W : {Before, Plain}) {
    EXPECT_FALSE(WndAPI()->IsGLWindow(W));
    EXPECT_FALSE(WndAPI()->GLMakeCurrent(W));
  }
  EXPECT_FALSE(WndAPI()->IsGLWindow(0));
  WndAPI()->DestroyWindow(Before);
  WndAPI()->DestroyWindow(Plain);
  FinalizePlatform();
  EXPECT_EQ(Calls, (std::vector<std::string>{"forget a window", "forget a window", "current on none", "free", "gone"}));
}

}  // namespace sdlglglue_test
}  // namespace
