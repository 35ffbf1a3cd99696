// Window-mode renderers: on the headless backend the back buffer is presented into the
// window's pixel store with row 0 at the top, and it cannot be read back; on SDL's offscreen
// driver GL windows present through the backend's own context, turned the right way up, and a
// software window whose surface SDL's own GL renderer makes leaves that context current; where
// SDL has no GL (its dummy driver) the frames drawn off screen reach the window surface.
// (The test under X is tools/glpresent_test.py.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/WndAPI.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "device3d/DrawDevice.h"
#include "device3d/Engine3D.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLTexture.h"
#include "device3d/gl/GLThread.h"
#include "imaging/SysBitmap.h"
#include "support/LinesLog.h"
#include "support/SdlWindows.h"
#include "support/gl/GLTestHarness.h"

namespace {
namespace glpresent_test {
struct TNoProc {
  intptr_t Proc(TWindowHandle, uint32_t, intptr_t, intptr_t) { return 0; }
};
TNoProc NoProc;

TWindowHandle NewWindow(uint32_t Style, int32_t W, int32_t H) {
  TCreateWindowParams P;
  P.Style = Style;
  P.Width = W;
  P.Height = H;
  return WndAPI()->CreateWindow(P, MakeMethod<&TNoProc::Proc>(&NoProc));
}

TRef<TDirectBitmap> FlatBitmap(int32_t W, int32_t H, uint32_t Argb) {
  TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) SetArgbPixel(*B, X, Y, Argb);
  return B;
}

// Top left red, top right green, bottom left blue, bottom right white.
constexpr uint32_t QuadrantColors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

TRect Quadrant(int I, int32_t W, int32_t H) {
  const int32_t L = I % 2 ? W / 2 : 0, T = I / 2 ? H / 2 : 0;
  return {L, T, I % 2 ? W : W / 2, I / 2 ? H : H / 2};
}

TRef<TDirectBitmap> QuadrantFrame(int32_t W, int32_t H) {
  TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
  for (int I = 0; I < 4; ++I) {
    const TRect Q = Quadrant(I, W, H);
    for (int32_t Y = Q.Top; Y < Q.Bottom; ++Y)
      for (int32_t X = Q.Left; X < Q.Right; ++X) SetArgbPixel(*B, X, Y, QuadrantColors[I]);
  }
  return B;
}

void DrawQuadrants(T3DRenderer& R, int32_t W, int32_t H) {
  ASSERT_TRUE(R.BeginScene());
  for (int I = 0; I < 4; ++I) {
    const TRect Q = Quadrant(I, W, H);
    ASSERT_TRUE(R.Clear({&Q, 1}, 1, QuadrantColors[I], 0, cfColor));
  }
  ASSERT_TRUE(R.EndScene());
}

// What the window's default framebuffer holds, rows turned to top-down. The context stays
// current on the window.
TRef<TDirectBitmap> ReadWindow(TWindowHandle Window, int32_t W, int32_t H) {
  TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
  EXPECT_TRUE(WndAPI()->GLMakeCurrent(Window));
  std::vector<uint32_t> Rows(static_cast<std::size_t>(W) * H);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, Rows.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) SetArgbPixel(*B, X, Y, Rows[static_cast<std::size_t>((H - 1 - Y) * W + X)]);
  return B;
}

// The SDL cases make the process's GL context through SDL. The layer's caches (programs,
// samplers, pipeline state) belong to the first context a process makes, so they run only
// in a process that has none yet: ctest runs each alone (ALONE in tests/CMakeLists.txt).
constexpr const char* SdlCaseNeedsItsOwnProcess =
    "needs a process without a GL context (run it alone, as ctest does)";

// SDL's backend on the given video driver for the test's length: the variable and the
// platform as they were come back afterwards.
class TSdlDriverScope {
 public:
  explicit TSdlDriverScope(const char* Driver) {
    if (const char* Old = std::getenv("SDL_VIDEODRIVER")) FOld = Old;
    setenv("SDL_VIDEODRIVER", Driver, 1);
  }
  ~TSdlDriverScope() {
    FinalizeGLEngine();
    FinalizePlatform();
    if (FOld) setenv("SDL_VIDEODRIVER", FOld->c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
  }
  TSdlDriverScope(const TSdlDriverScope&) = delete;
  TSdlDriverScope& operator=(const TSdlDriverScope&) = delete;

 private:
  std::optional<std::string> FOld;
};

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

    // CopyRects in window mode: between two render-target textures it copies; the back
    // buffer, on either side, gives false.
    TRef<T3DTexture> A = R->CreateTexture(tkTarget1, {8, 8}, {8, 8}, false);
    TRef<T3DTexture> C = R->CreateTexture(tkTarget1, {8, 8}, {8, 8}, false);
    const TRect All{0, 0, 8, 8};
    ASSERT_TRUE(R->SetRenderTarget(A->GetSurface(0), false));
    ASSERT_TRUE(R->Clear({&All, 1}, 1, 0xFF00FF00, 0, cfColor));
    ASSERT_TRUE(R->SetRenderTarget(C->GetSurface(0), false));
    ASSERT_TRUE(R->Clear({&All, 1}, 1, 0xFF000000, 0, cfColor));
    const TRect Src[] = {{0, 0, 4, 8}}, Dst[] = {{4, 0, 8, 8}};
    EXPECT_TRUE(R->CopyRects(A->GetSurface(0), C->GetSurface(0), Src, Dst, 1));
    EXPECT_FALSE(R->CopyRects(R->BackBufferSurface, C->GetSurface(0), Src, Dst, 1));
    EXPECT_FALSE(R->CopyRects(A->GetSurface(0), R->BackBufferSurface, Src, Dst, 1));
    TRef<TDirectBitmap> Copied = FlatBitmap(8, 8, 0);
    TRef<TSysDirectWrapper> CopiedInto(new TSysDirectWrapper(Copied.Get(), false));
    ASSERT_TRUE(C->GetSurface(0)->ReadPixels(CopiedInto.Get()));
    TRef<TDirectBitmap> Expected = FlatBitmap(8, 8, 0xFF00FF00);
    for (int32_t Y = 0; Y < 8; ++Y)
      for (int32_t X = 0; X < 4; ++X) SetArgbPixel(*Expected, X, Y, 0xFF000000);
    ExpectImageNear(*Copied, *Expected, 0);
  }
  {
    // A window made without wsOpenGL shows no GL frames: no window-mode renderer on it.
    TLinesLog* Log = InstallLinesLog();
    const TWindowHandle Plain = NewWindow(0, W, H);
    EXPECT_FALSE(WndAPI()->IsGLWindow(Plain));
    EXPECT_TRUE(WndAPI()->IsGLWindow(Window));
    TRef<TDrawDevice> Device(new TDrawDevice(Plain));
    Device->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<T3DRenderer> Rn = Create3DEngine()->CreateRenderer(Device.Get(), {});
    EXPECT_FALSE(static_cast<TGLRenderer*>(Rn.Get())->Initialized);
    EXPECT_EQ(Log->Count(u"the window shows no GL frames"), 1);
    Rn = nullptr;
    WndAPI()->DestroyWindow(Plain);
  }
  WndAPI()->DestroyWindow(Window);
  std::vector<uint32_t> Pixels;
  int32_t FW = 0, FH = 0;
  EXPECT_FALSE(HeadlessWindowFrame(Window, Pixels, FW, FH));
  FinalizeGLEngine();
  if (Installed) FinalizePlatform();
}

namespace {
namespace glpresent_test {

TEST(GLPresent, SdlOffscreenDriverPresentsThroughTheBackendsContext) {
  if (CurrentPlatformKind() != TPlatformKind::Auto) GTEST_SKIP() << "a backend is installed";
  if (IsGLThread()) GTEST_SKIP() << SdlCaseNeedsItsOwnProcess;
  GLTestKeepMesaDriverLoaded();
  TSdlDriverScope Scope("offscreen");
  ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
  InitializeGLEngine();
  ASSERT_TRUE(Is3DAvailable());
  TGLContext* Context = GLEngineContext();
  ASSERT_TRUE(Context);
  EXPECT_TRUE(Context->PresentsToWindows());
  EXPECT_EQ(Context->Version(), 33);
  constexpr int32_t W = 40, H = 30;
  const TWindowHandle Window = NewWindow(wsOpenGL, W, H);
  const TWindowHandle Plain = NewWindow(0, W, H);
  EXPECT_TRUE(WndAPI()->IsGLWindow(Window));
  EXPECT_FALSE(WndAPI()->IsGLWindow(Plain));
  int32_t DW = 0, DH = 0;
  ASSERT_TRUE(WndAPI()->GLDrawableSize(Window, DW, DH));
  EXPECT_EQ(DW, W);
  EXPECT_EQ(DH, H);
  EXPECT_FALSE(WndAPI()->GLDrawableSize(Plain, DW, DH));
  TRef<T3DEngine> E = Create3DEngine();
  {
    TRef<TDrawDevice> PlainDevice(new TDrawDevice(Plain));
    PlainDevice->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<T3DRenderer> PlainRenderer = E->CreateRenderer(PlainDevice.Get(), {});
    EXPECT_FALSE(static_cast<TGLRenderer*>(PlainRenderer.Get())->Initialized);

    TRef<TDrawDevice> Device(new TDrawDevice(Window));
    Device->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<T3DRenderer> Rn = E->CreateRenderer(Device.Get(), {});
    auto* R = static_cast<TGLRenderer*>(Rn.Get());
    ASSERT_TRUE(R->Initialized);
    EXPECT_FALSE(R->Offscreen);
    // Two frames: the second finds the context current on the window already.
    for (int Frame = 0; Frame < 2; ++Frame) {
      DrawQuadrants(*R, W, H);
      ASSERT_TRUE(R->Present({}, {}, 0));
    }
    ExpectImageNear(*ReadWindow(Window, W, H), *QuadrantFrame(W, H), 0);
    // The device shrinks while the window keeps its size: the 20 x 15 back buffer is
    // stretched over the window.
    Device->SetBounds({0, 0, W / 2, H / 2}, {0, 0}, 0);
    DrawQuadrants(*R, W / 2, H / 2);
    ASSERT_TRUE(R->Present({}, {}, 0));
    TRef<TDirectBitmap> Stretched = ReadWindow(Window, W, H);
    for (int I = 0; I < 4; ++I) {
      const TRect Q = Quadrant(I, W, H);
      EXPECT_EQ(GetArgbPixel(*Stretched, (Q.Left + Q.Right) / 2, (Q.Top + Q.Bottom) / 2), QuadrantColors[I]) << I;
    }

    // Offscreen renderers draw with the same context, before and after the GL window goes
    // (the context is moved back to the helper window first).
    TRef<TRendererDevice> Off = E->CreateOffscreenDevice(8, 8);
    TRef<T3DRenderer> OffRn = E->CreateRenderer(Off.Get(), {});
    Rn = nullptr;
    Device = nullptr;
    EXPECT_TRUE(WndAPI()->DestroyWindow(Window));
    EXPECT_FALSE(WndAPI()->GLMakeCurrent(Window));
    DrawQuadrants(*OffRn, 8, 8);
    T3DSurface* Back = nullptr;
    ASSERT_TRUE(OffRn->GetBackBuffer(Back));
    TRef<TDirectBitmap> B = FlatBitmap(8, 8, 0);
    TRef<TSysDirectWrapper> Into(new TSysDirectWrapper(B.Get(), false));
    ASSERT_TRUE(Back->ReadPixels(Into.Get()));
    ExpectImageNear(*B, *QuadrantFrame(8, 8), 0);
  }
  WndAPI()->DestroyWindow(Plain);
}

TEST(GLPresent, SdlSoftwareWindowsLeaveTheBackendsContextCurrent) {
  if (CurrentPlatformKind() != TPlatformKind::Auto) GTEST_SKIP() << "a backend is installed";
  if (IsGLThread()) GTEST_SKIP() << SdlCaseNeedsItsOwnProcess;
  GLTestKeepMesaDriverLoaded();
  TSdlDriverScope Scope("offscreen");
  ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
  InitializeGLEngine();
  ASSERT_TRUE(Is3DAvailable());
  ASSERT_TRUE(GLEngineContext()->PresentsToWindows());
  SDL_GLContext Ours = SDL_GL_GetCurrentContext();
  ASSERT_NE(Ours, nullptr);
  // A box the toolkit draws in software before the show's window exists. SDL makes its
  // surface through a GL renderer of its own, as on Wayland (where the backend lets it: this
  // driver has surfaces of its own), which makes it an OpenGL window to SDL too; it is shown,
  // drawn and closed.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  constexpr int32_t W = 40, H = 30;
  const TWindowHandle Box = NewWindow(0, W, H);
  ASSERT_TRUE(WndAPI()->CanPresentPixels(Box));
  ASSERT_TRUE(WndAPI()->ShowWindowState(Box, scShow, true));
  std::vector<uint8_t> Row(static_cast<std::size_t>(W) * 3, 0x80);
  std::vector<const uint8_t*> Rows(H, Row.data());
  ASSERT_TRUE(WndAPI()->PresentPixels(Box, {0, 0, W, H}, Rows.data()));
  EXPECT_FALSE(WndAPI()->IsGLWindow(Box));
  EXPECT_FALSE(WndAPI()->CanPresentFrames(Box));
  EXPECT_TRUE(WndAPI()->DestroyWindow(Box));
  EXPECT_EQ(SDL_GL_GetCurrentContext(), Ours) << "the box's end left another context current";
  // The show's window then draws with shaders compiled at its first frame.
  const TWindowHandle Window = NewWindow(wsOpenGL, W, H);
  {
    TRef<TDrawDevice> Device(new TDrawDevice(Window));
    Device->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<T3DRenderer> Rn = Create3DEngine()->CreateRenderer(Device.Get(), {});
    auto* R = static_cast<TGLRenderer*>(Rn.Get());
    ASSERT_TRUE(R->Initialized);
    EXPECT_EQ(R->PresentWay, TGLRenderer::TWindowPresent::Swap);
    DrawQuadrants(*R, W, H);
    ASSERT_TRUE(R->Present({}, {}, 0));
    ExpectImageNear(*ReadWindow(Window, W, H), *QuadrantFrame(W, H), 0);
  }
  WndAPI()->DestroyWindow(Window);
}

TEST(GLPresent, SdlWithoutGLShowsFramesDrawnOffScreenThroughTheWindowSurface) {
  if (CurrentPlatformKind() != TPlatformKind::Auto) GTEST_SKIP() << "a backend is installed";
  if (IsGLThread()) GTEST_SKIP() << SdlCaseNeedsItsOwnProcess;
  GLTestKeepMesaDriverLoaded();
  TLinesLog* Log = InstallLinesLog();
  TSdlDriverScope Scope("dummy");
  ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
  InitializeGLEngine();
  // SDL's dummy driver has no GL: the headless context draws, and a window made to present
  // with GL takes its frames through its software surface (the way said once, with why).
  constexpr int32_t W = 40, H = 30;
  TCreateWindowParams P;
  P.Style = wsOpenGL;
  P.WindowName = u"frames";
  P.Width = W;
  P.Height = H;
  const TWindowHandle Window = WndAPI()->CreateWindow(P, MakeMethod<&TNoProc::Proc>(&NoProc));
  const TWindowHandle Plain = NewWindow(0, W, H);
  ASSERT_NE(Window, 0u);
  ASSERT_TRUE(Is3DAvailable());
  EXPECT_FALSE(WndAPI()->IsGLWindow(Window));
  EXPECT_FALSE(WndAPI()->GLMakeCurrent(Window));
  EXPECT_FALSE(WndAPI()->GLCreateContext());
  EXPECT_FALSE(GLEngineContext()->PresentsToWindows());
  EXPECT_TRUE(WndAPI()->CanPresentFrames(Window));
  EXPECT_FALSE(WndAPI()->CanPresentFrames(Plain));
  EXPECT_EQ(Log->Count(u"No OpenGL 3.3 context through SDL"), 1);
  EXPECT_EQ(Log->Count(u"off screen through EGL; frames reach the windows as pixels through their software "
                       u"surfaces, as the window system gives no OpenGL 3.3 context ("),
            1);
  SDL_Window* Native = SdlWindowTitled("frames");
  ASSERT_NE(Native, nullptr);
  TRef<T3DEngine> E = Create3DEngine();
  {
    TRef<TDrawDevice> PlainDevice(new TDrawDevice(Plain));
    PlainDevice->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<T3DRenderer> PlainRenderer = E->CreateRenderer(PlainDevice.Get(), {});
    EXPECT_FALSE(static_cast<TGLRenderer*>(PlainRenderer.Get())->Initialized);
    EXPECT_EQ(Log->Count(u"the window shows no GL frames"), 1);

    TRef<TDrawDevice> Device(new TDrawDevice(Window));
    Device->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<T3DRenderer> Rn = E->CreateRenderer(Device.Get(), {});
    auto* R = static_cast<TGLRenderer*>(Rn.Get());
    ASSERT_TRUE(R->Initialized);
    EXPECT_EQ(R->PresentWay, TGLRenderer::TWindowPresent::Frames);
    for (int Frame = 0; Frame < 2; ++Frame) {
      DrawQuadrants(*R, W, H);
      ASSERT_TRUE(R->Present({}, {}, 0));
    }
    SDL_Surface* S = SDL_GetWindowSurface(Native);
    ASSERT_NE(S, nullptr);
    for (int I = 0; I < 4; ++I) {
      const TRect Q = Quadrant(I, W, H);
      for (const TPoint& At : {TPoint{Q.Left, Q.Top}, TPoint{Q.Right - 1, Q.Bottom - 1}})
        EXPECT_EQ(SurfacePixel(S, At.X, At.Y), QuadrantColors[I] & 0xFFFFFF) << I << " at " << At.X << "," << At.Y;
    }
    // A smaller device fills the window's top-left part; the rest keeps the last frame.
    Device->SetBounds({0, 0, W / 2, H / 2}, {0, 0}, 0);
    DrawQuadrants(*R, W / 2, H / 2);
    ASSERT_TRUE(R->Present({}, {}, 0));
    S = SDL_GetWindowSurface(Native);
    EXPECT_EQ(SurfacePixel(S, 0, 0), QuadrantColors[0] & 0xFFFFFF);
    EXPECT_EQ(SurfacePixel(S, W / 2 - 1, H / 2 - 1), QuadrantColors[3] & 0xFFFFFF);
    EXPECT_EQ(SurfacePixel(S, W - 1, H - 1), QuadrantColors[3] & 0xFFFFFF);
    EXPECT_EQ(SurfacePixel(S, W / 2, 0), QuadrantColors[1] & 0xFFFFFF);
    // Offscreen drawing shares the context.
    TRef<TRendererDevice> Off = E->CreateOffscreenDevice(8, 8);
    TRef<T3DRenderer> OffRn = E->CreateRenderer(Off.Get(), {});
    DrawQuadrants(*OffRn, 8, 8);
    T3DSurface* Back = nullptr;
    ASSERT_TRUE(OffRn->GetBackBuffer(Back));
    TRef<TDirectBitmap> B = FlatBitmap(8, 8, 0);
    TRef<TSysDirectWrapper> Into(new TSysDirectWrapper(B.Get(), false));
    ASSERT_TRUE(Back->ReadPixels(Into.Get()));
    ExpectImageNear(*B, *QuadrantFrame(8, 8), 0);
  }
  WndAPI()->DestroyWindow(Window);
  WndAPI()->DestroyWindow(Plain);
}

TEST(GLPresent, AHeadlessContextMadeFirstStaysTheProcesssContext) {
  if (CurrentPlatformKind() != TPlatformKind::Auto) GTEST_SKIP() << "a backend is installed";
  // The test harness makes the headless context before the SDL backend starts: the engine
  // keeps it, so the objects made on it stay valid, and SDL makes no context of its own.
  ASSERT_TRUE(GLTestContext());
  TSdlDriverScope Scope("offscreen");
  ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
  InitializeGLEngine();
  ASSERT_TRUE(Is3DAvailable());
  EXPECT_EQ(GLEngineContext(), HeadlessGLContext());
  EXPECT_TRUE(HeadlessGLContextIsCurrent());
  // Its windows take its frames as pixels.
  const TWindowHandle Window = NewWindow(wsOpenGL, 16, 16);
  EXPECT_FALSE(WndAPI()->IsGLWindow(Window));
  {
    TRef<TDrawDevice> Device(new TDrawDevice(Window));
    Device->SetBounds({0, 0, 16, 16}, {0, 0}, 0);
    TRef<T3DRenderer> Rn = Create3DEngine()->CreateRenderer(Device.Get(), {});
    auto* R = static_cast<TGLRenderer*>(Rn.Get());
    EXPECT_TRUE(R->Initialized);
    EXPECT_EQ(R->PresentWay, TGLRenderer::TWindowPresent::Frames);
    DrawQuadrants(*R, 16, 16);
    EXPECT_TRUE(R->Present({}, {}, 0));
    EXPECT_TRUE(HeadlessGLContextIsCurrent());
  }
  WndAPI()->DestroyWindow(Window);
}

}  // namespace glpresent_test
}  // namespace
