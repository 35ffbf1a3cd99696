// GL form drawers on the headless backend with the GL engine: the factory chain, what a form
// presents into its window (a fill and an image), and image textures shared by two forms.
#include <gtest/gtest.h>

#include <vector>

#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "device3d/ImageStoreFixture.h"
#include "appframe/AppFixture.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/BackendFormController.h"
#include "appframe/DrawForm.h"
#include "device3d/Dev3DDrawer.h"
#include "device3d/Dev3DImageUtils.h"
#include "device3d/Shader3D.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLRenderer.h"
#include "device3d/gl/GLThread.h"
#include "imaging/Imaging.h"
#include "support/gl/GLTestHarness.h"

namespace gldev3ddrawer_test {

// Fills its background and draws its image at (ImageX, ImageY), (10, 20) unless told.
class TImageForm : public TDrawForm {
 public:
  using TDrawForm::TDrawForm;
  void Paint(TDevDrawSurface* S) override {
    S->FillRect({0, 0, 10000, 10000}, 0xFF204080);
    if (Image) S->DrawImage(Image.Get(), {0, 0, 10000, 10000}, ImageX, ImageY);
  }
  TRef<TImage> Image;
  int32_t ImageX = 10, ImageY = 20;
};

std::vector<uint8_t> KindsAsked;
// A next factory that attaches nothing.
bool NothingFactory(TDrawForm*, uint8_t Kind) {
  KindsAsked.push_back(Kind);
  return false;
}

class GLDev3DDrawer : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    ASSERT_TRUE(GLTestContext());
    InitializeImaging();
    ClearFormControllerFactory();
    InitializeForms();
    InitializeBackendDrawForm();
    InitializeDevice3D();
    InitializeGLEngine();
    Release3DEngine();
    InitializeDev3DDrawer();
    Headless = HeadlessWndAPI();
    ASSERT_NE(Headless, nullptr);
    Headless->SetBorders({0, 0, 0, 0});
  }
  void TearDown() override {
    while (FirstForm()) FirstForm()->Free();
    FinalizeDev3DDrawer();
    FinalizeBackendDrawForm();
    DrawerFactoryHook = nullptr;
    FinalizeForms();
    ClearDefaultFormColor();
    Release3DEngine();
    FinalizeGLEngine();
    InitializeDevice3D();
    ResetBuiltin3DPixelShaders();
    TAppTest::TearDown();
  }
  void Pump() {
    for (int I = 0; I < 5; ++I) App->ProcessMessages();
  }
  TImageForm* ShownForm(uint8_t Kind, TImage* Image, int32_t W = 400, int32_t H = 300) {
    auto* F = CreateForm<TImageForm>(Kind);
    F->Image = ShareRef(Image);
    F->SetBoundsRect({0, 0, W, H});
    F->SetVisible(true);
    Pump();
    return F;
  }
  // The window's last presented frame as an "A8R8G8B8" bitmap (nil when none).
  static TRef<TDirectBitmap> Presented(TDrawForm* F) {
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    if (!HeadlessWindowFrame(F->Controller()->ExistingHandle(), P, W, H)) return nullptr;
    TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) SetArgbPixel(*B, X, Y, P[static_cast<size_t>(Y) * W + X]);
    return B;
  }
  // Frame is 400 x 300: the background with the 300 x 200 ramp at (X0, Y0) (its edges against
  // the background show its place).
  static void ExpectImageAt(const TDirectBitmap& Frame, int32_t X0, int32_t Y0) {
    ASSERT_EQ(Frame.Width(), 400);
    ASSERT_EQ(Frame.Height(), 300);
    TRef<TDirectBitmap> Expected = NewArgbBitmap(400, 300);
    for (int32_t Y = 0; Y < 300; ++Y)
      for (int32_t X = 0; X < 400; ++X) {
        const int32_t IX = X - X0, IY = Y - Y0;
        const bool InImage = IX >= 0 && IX < 300 && IY >= 0 && IY < 200;
        SetArgbPixel(*Expected, X, Y, InImage ? imagestore_fixture::RampPixel(IX, IY) : 0xFF204080u);
      }
    ExpectImageNear(Frame, *Expected, 1);
  }
  static TDev3DDrawer* GLDrawerOf(TDrawForm* F) {
    return F->Surface() ? dynamic_cast<TDev3DDrawer*>(F->Surface()->Drawer()) : nullptr;
  }
  THeadlessWndAPI* Headless = nullptr;
};

TEST_F(GLDev3DDrawer, AKindOneFormPaintsOnTheGPUAndPresentsFillAndImageInItsWindow) {
  TRef<TImage> Image =
      imagestore_fixture::PatternImage(300, 200, false, false, u"ramp.png", &imagestore_fixture::RampPixel);
  TImageForm* F = ShownForm(dkGL, Image.Get());
  // The GL drawer, wrapped in the window surface, on a window made for GL.
  ASSERT_NE(dynamic_cast<TBackendDrawSurface*>(F->Surface()), nullptr);
  TDev3DDrawer* D = GLDrawerOf(F);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(F->GetDrawerKind(), dkGL);
  auto* C = static_cast<TBackendFormController*>(F->Controller());
  EXPECT_EQ(C->Presentation(), TPresentation::GL);
  EXPECT_NE(Headless->WindowStyle(C->ExistingHandle()) & wsOpenGL, 0u);
  EXPECT_EQ(D->Device->Handle(), C->ExistingHandle());

  TRef<TDirectBitmap> Frame = Presented(F);
  ASSERT_NE(Frame, nullptr);
  ExpectImageAt(*Frame, 10, 20);

  // A repaint reuses the image's tile set.
  TImageTexStore* Store = GetImageTexStore(Image.Get());
  ASSERT_EQ(Store->Count(), 1);
  TImageTex* Tex = static_cast<TImageTex*>(Store->Get(0));
  F->Invalidate({0, 0, 1, 1});
  EXPECT_EQ(Store->Count(), 1);
  EXPECT_EQ(Store->Get(0), Tex);
  ExpectImageAt(*Presented(F), 10, 20);
}

TEST_F(GLDev3DDrawer, TwoFormsKeepTwoTexturesOfOneImageAndAClosedFormsGoesAtTheNextDraw) {
  TRef<TImage> Image =
      imagestore_fixture::PatternImage(120, 90, false, false, u"ramp.png", &imagestore_fixture::RampPixel);
  TImageForm* A = ShownForm(dkGL, Image.Get(), 200, 150);
  TImageForm* B = ShownForm(dkGL, Image.Get(), 200, 150);
  TImageTexStore* Store = GetImageTexStore(Image.Get());
  ASSERT_EQ(Store->Count(), 2);
  EXPECT_EQ(static_cast<TImageTex*>(Store->Get(0))->fTexMan.load(), GLDrawerOf(A)->GetTexMan());
  EXPECT_EQ(static_cast<TImageTex*>(Store->Get(1))->fTexMan.load(), GLDrawerOf(B)->GetTexMan());
  A->Free();
  EXPECT_EQ(Store->Count(), 2);
  B->Invalidate({0, 0, 1, 1});
  ASSERT_EQ(Store->Count(), 1);
  EXPECT_EQ(static_cast<TImageTex*>(Store->Get(0))->StoreIndex, 0);
  EXPECT_EQ(static_cast<TImageTex*>(Store->Get(0))->fTexMan.load(), GLDrawerOf(B)->GetTexMan());
  const uint32_t Got = GetArgbPixel(*Presented(B), 10 + 50, 20 + 70), Want = imagestore_fixture::RampPixel(50, 70);
  for (int Shift = 0; Shift < 32; Shift += 8)
    EXPECT_NEAR(static_cast<int>((Got >> Shift) & 255), static_cast<int>((Want >> Shift) & 255), 1) << Shift;
}

// Dark one-pixel lines, a column at x 17 and a row at y 11 (a caption's strokes), on light grey
// or on clear.
uint32_t HairlinePixel(int32_t X, int32_t Y) { return X == 17 || Y == 11 ? 0xFF202020u : 0xFFE1E1E1u; }
uint32_t ClearHairlinePixel(int32_t X, int32_t Y) { return X == 17 || Y == 11 ? 0xFF202020u : 0u; }

TEST_F(GLDev3DDrawer, AnImageDrawnOneToOneKeepsItsOnePixelLinesSharp) {
  // Odd and even places and sizes, opaque and clear around the lines, premultiplied or not: every
  // pixel is the image's own (no texel of a neighbour or of a smaller mip level mixed in).
  struct TCase {
    int32_t W, H, X0, Y0;
    uint32_t (*Pixel)(int32_t, int32_t);
    bool Premul;
  };
  const TCase Cases[] = {{40, 30, 10, 20, &HairlinePixel, false},      {21, 13, 7, 3, &HairlinePixel, false},
                         {300, 200, 33, 41, &HairlinePixel, false},    {40, 30, 10, 20, &ClearHairlinePixel, false},
                         {21, 13, 7, 3, &ClearHairlinePixel, true},    {57, 19, 120, 77, &ClearHairlinePixel, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.W << " x " << C.H << " at " << C.X0 << ", " << C.Y0
                                    << (C.Pixel == &HairlinePixel ? " opaque" : " clear") << (C.Premul ? " premul" : ""));
    TRef<TImage> Image = imagestore_fixture::PatternImage(C.W, C.H, true, C.Premul, u"hairline.png", C.Pixel);
    TImageForm* F = ShownForm(dkGL, nullptr);
    F->ImageX = C.X0;
    F->ImageY = C.Y0;
    F->Image = Image;
    F->Invalidate({0, 0, 400, 300});
    Pump();
    TRef<TDirectBitmap> Frame = Presented(F);
    ASSERT_NE(Frame, nullptr);
    TRef<TDirectBitmap> Expected = NewArgbBitmap(400, 300);
    for (int32_t Y = 0; Y < 300; ++Y)
      for (int32_t X = 0; X < 400; ++X) {
        const int32_t IX = X - C.X0, IY = Y - C.Y0;
        const bool InImage = IX >= 0 && IX < C.W && IY >= 0 && IY < C.H;
        const uint32_t P = InImage ? C.Pixel(IX, IY) : 0u;
        SetArgbPixel(*Expected, X, Y, P >> 24 ? P : 0xFF204080u);
      }
    ExpectImageNear(*Frame, *Expected, 2);
    F->Free();
  }
}

TEST_F(GLDev3DDrawer, KindZeroThatNoFactoryServesIsRetriedAsKindOneAndWithout3DNoGLDrawerIsMade) {
  // Dev3DDrawerFactory in front of a factory that attaches nothing.
  FinalizeDev3DDrawer();
  FinalizeBackendDrawForm();
  DrawerFactoryHook = &NothingFactory;
  InitializeDev3DDrawer();
  KindsAsked.clear();
  auto* F = CreateForm<TImageForm>(uint8_t(dkSoftware));
  EXPECT_EQ(KindsAsked, (std::vector<uint8_t>{dkSoftware, dkGL}));
  ASSERT_NE(GLDrawerOf(F), nullptr);
  EXPECT_EQ(F->GetDrawerKind(), dkGL);
  F->Free();

  // Without 3D the window framework's software drawer serves kind 1.
  FinalizeDev3DDrawer();
  DrawerFactoryHook = nullptr;
  InitializeBackendDrawForm();
  InitializeDev3DDrawer();
  InitializeDevice3D();
  ASSERT_FALSE(Is3DAvailable());
  TImageForm* S = ShownForm(dkGL, nullptr, 64, 48);
  EXPECT_EQ(GLDrawerOf(S), nullptr);
  EXPECT_EQ(S->GetDrawerKind(), dkSoftware);
  EXPECT_EQ(static_cast<TBackendFormController*>(S->Controller())->Presentation(), TPresentation::Software);
  EXPECT_EQ(GetArgbPixel(*Presented(S), 30, 30) & 0xFFFFFF, 0x204080u);
}

// The same forms on SDL's offscreen driver, whose GL context is SDL's: it needs a process
// without a GL context yet (ctest runs each of them alone: ALONE in tests/CMakeLists.txt).
class SdlGLDev3DDrawer : public TAppTest {
 protected:
  SdlGLDev3DDrawer() : TAppTest(TPlatformKind::Sdl) {}
  void SetUp() override {
    if (IsGLThread()) GTEST_SKIP() << "needs a process without a GL context (run it alone, as ctest does)";
    GLTestKeepMesaDriverLoaded();
    TAppTest::SetUp();
    InitializeImaging();
    ClearFormControllerFactory();
    InitializeForms();
    InitializeBackendDrawForm();
    InitializeDevice3D();
    InitializeGLEngine();
    Release3DEngine();
    InitializeDev3DDrawer();
    Started = true;
  }
  void TearDown() override {
    if (!Started) return;
    while (FirstForm()) FirstForm()->Free();
    FinalizeDev3DDrawer();
    FinalizeBackendDrawForm();
    DrawerFactoryHook = nullptr;
    FinalizeForms();
    ClearDefaultFormColor();
    Release3DEngine();
    FinalizeGLEngine();
    InitializeDevice3D();
    ResetBuiltin3DPixelShaders();
    TAppTest::TearDown();
  }
  bool Started = false;
};

TEST_F(SdlGLDev3DDrawer, AGLFormGetsAnOpenGLWindowItsRendererDrawsOn) {
  ASSERT_TRUE(Is3DAvailable());
  auto* F = CreateForm<TImageForm>(uint8_t(dkGL));
  F->SetBoundsRect({0, 0, 160, 120});
  F->SetVisible(true);
  for (int I = 0; I < 5; ++I) App->ProcessMessages();
  auto* D = F->Surface() ? dynamic_cast<TDev3DDrawer*>(F->Surface()->Drawer()) : nullptr;
  ASSERT_NE(D, nullptr);
  const TWindowHandle Window = F->Controller()->ExistingHandle();
  ASSERT_NE(Window, 0u);
  EXPECT_TRUE(WndAPI()->IsGLWindow(Window));
  ASSERT_NE(D->Screen->Renderer, nullptr);
  auto* R = static_cast<TGLRenderer*>(D->Screen->Renderer.Get());
  EXPECT_TRUE(R->Initialized);
  EXPECT_FALSE(R->Offscreen);
  EXPECT_EQ(Log->Count(u"shows no GL frames"), 0);
}

}  // namespace gldev3ddrawer_test
