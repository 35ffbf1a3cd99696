// Window-mode renderers on the headless backend: the back buffer is presented into the
// window's pixel store with row 0 at the top, and it cannot be read back.
#include <gtest/gtest.h>

#include "device3d/DrawDevice.h"
#include "device3d/Engine3D.h"
#include "imaging/SysBitmap.h"
#include "platform/Platform.h"
#include "platform/WndAPI.h"
#include "platform/gl/GLEngine.h"
#include "platform/gl/GLRenderer.h"
#include "platform/gl/GLTexture.h"
#include "platform/headless/HeadlessPixelStore.h"
#include "platform/headless/HeadlessWndAPI.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace glpresent_test {
struct TNoProc {
  intptr_t Proc(TWindowHandle, uint32_t, intptr_t, intptr_t) { return 0; }
};
TNoProc NoProc;
}  // namespace glpresent_test
}  // namespace

TEST(GLPresent, HeadlessWindowsGetTheFrameRowZeroAtTheTop) {
  using namespace glpresent_test;
  ASSERT_TRUE(GLTestContext());
  bool Installed = false;
  if (CurrentPlatformKind() == TPlatformKind::Auto) {
    InitializePlatform(TPlatformKind::Headless);
    Installed = true;
  }
  if (!HeadlessWndAPI()) GTEST_SKIP() << "another backend is installed";
  InitializeGLEngine();
  constexpr int32_t W = 32, H = 24;
  TCreateWindowParams P;
  P.Style = wsOpenGL;
  P.Width = W;
  P.Height = H;
  const TWindowHandle Window = WndAPI()->CreateWindow(P, MakeMethod<&TNoProc::Proc>(&NoProc));
  ASSERT_NE(Window, 0u);
  {
    TRef<TDrawDevice> Device(new TDrawDevice(Window));
    Device->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<T3DEngine> E = Create3DEngine();
    TRef<T3DRenderer> Rn = E->CreateRenderer(Device.Get(), {});
    auto* R = static_cast<TGLRenderer*>(Rn.Get());
    ASSERT_TRUE(R->Initialized);
    EXPECT_FALSE(R->Offscreen);
    ASSERT_TRUE(R->BeginScene());
    R->SetRenderTarget(nullptr, false);
    EXPECT_EQ(R->GetRenderTarget(), static_cast<T3DSurface*>(R->BackBufferSurface));
    const TRect Full{0, 0, W, H}, Top{0, 0, W, H / 2};
    ASSERT_TRUE(R->Clear({&Full, 1}, 1, 0xFF0000FF, 0, cfColor));
    ASSERT_TRUE(R->Clear({&Top, 1}, 1, 0xFFFF0000, 0, cfColor));
    ASSERT_TRUE(R->EndScene());
    ASSERT_TRUE(R->Present({}, {}, 0));
    std::vector<uint32_t> Pixels;
    int32_t FW = 0, FH = 0;
    ASSERT_TRUE(HeadlessWindowFrame(Window, Pixels, FW, FH));
    ASSERT_EQ(FW, W);
    ASSERT_EQ(FH, H);
    EXPECT_EQ(Pixels[0], 0xFFFF0000u);
    EXPECT_EQ(Pixels[static_cast<std::size_t>(W * (H - 1))], 0xFF0000FFu);
    // The window-mode back buffer is not read back.
    TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
    TRef<TSysDirectWrapper> Into(new TSysDirectWrapper(B.Get(), false));
    EXPECT_FALSE(R->BackBufferSurface->ReadPixels(Into.Get()));
  }
  WndAPI()->DestroyWindow(Window);
  std::vector<uint32_t> Pixels;
  int32_t FW = 0, FH = 0;
  EXPECT_FALSE(HeadlessWindowFrame(Window, Pixels, FW, FH));
  FinalizeGLEngine();
  if (Installed) FinalizePlatform();
}
