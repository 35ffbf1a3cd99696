// Draw forms on the backend controller (headless backend): what is rendered reaches the
// window's pixels (grown by the refresh margin), exposes repaint, resizes re-create the back
// buffer, the last form closed ends the application, and the drawer-factory chain.
#include "appframe/DrawForm.h"

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "DrawFixtures.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"

namespace drawformtest {

using drawfix::Bytes3At;
using drawfix::TRecordingDrawer;

// Fills its background and a square; counts its paints.
class TPatternForm : public TDrawForm {
 public:
  using TDrawForm::TDrawForm;
  void Paint(TDevDrawSurface* S) override {
    ++Paints;
    S->FillRect({0, 0, 10000, 10000}, Background);
    S->FillRect({10, 10, 30, 20}, 0xFF00FF00);
  }
  int32_t Paints = 0;
  uint32_t Background = 0xFF2040A0;
};

// A stand-in of a GL drawer: kind 1, draws nothing.
class TKindOneDrawer : public TRecordingDrawer {
 public:
  uint8_t GetKind() override { return dkGL; }
};

int32_t FrontCalls = 0;
int32_t BeforeCalls = 0;
TDrawerFactory FrontNext = nullptr;

// Installed in front of the backend factory: kind 1 gets a surface on a kind-1 drawer, and
// the next hook is called after it.
bool FrontFactory(TDrawForm* Form, uint8_t Kind) {
  ++FrontCalls;
  if (Kind == dkGL) Form->SetSurface(new TDevDrawSurface(new TKindOneDrawer));
  return FrontNext ? FrontNext(Form, Kind) : Kind == dkGL;
}
// Installed before the backend factory.
bool BeforeFactory(TDrawForm*, uint8_t) {
  ++BeforeCalls;
  return false;
}

class DrawForm : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    InitializeImaging();
    ClearFormControllerFactory();
    InitializeForms();
    InitializeBackendDrawForm();
    Headless = HeadlessWndAPI();
    ASSERT_NE(Headless, nullptr);
    Headless->SetBorders({0, 0, 0, 0});
  }
  void TearDown() override {
    while (FirstForm()) FirstForm()->Free();
    FinalizeBackendDrawForm();
    DrawerFactoryHook = nullptr;
    FinalizeForms();
    ClearDefaultFormColor();
    TAppTest::TearDown();
  }
  void Pump() {
    for (int I = 0; I < 5; ++I) App->ProcessMessages();
  }
  TPatternForm* ShownForm(int32_t Width = 200, int32_t Height = 100) {
    auto* F = CreateForm<TPatternForm>(uint8_t(0));
    F->SetBoundsRect({0, 0, Width, Height});
    F->SetVisible(true);
    Pump();
    return F;
  }
  static TSysBitmap* BufferOf(TDrawForm* F) {
    return static_cast<TSysDevDrawer*>(F->Surface()->Drawer())->BackBuffer();
  }
  // The presented pixel (X, Y) of the form's window, as 0xRRGGBB; -1 when none.
  static int64_t Presented(TDrawForm* F, int32_t X, int32_t Y) {
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    if (!HeadlessWindowFrame(F->Controller()->ExistingHandle(), P, W, H) || X >= W || Y >= H) return -1;
    return P[static_cast<size_t>(Y) * W + X] & 0xFFFFFF;
  }
  static int64_t Buffered(TDrawForm* F, int32_t X, int32_t Y) {
    const auto B = Bytes3At(*BufferOf(F), X, Y);
    return (B.B2 << 16) | (B.B1 << 8) | B.B0;
  }
  THeadlessWndAPI* Headless = nullptr;
};

TEST_F(DrawForm, ShowingRendersAndPresentsTheWholeClientArea) {
  TPatternForm* F = ShownForm();
  ASSERT_NE(F->Surface(), nullptr);
  EXPECT_NE(dynamic_cast<TBackendDrawSurface*>(F->Surface()), nullptr);
  ASSERT_NE(BufferOf(F), nullptr);
  EXPECT_EQ(BufferOf(F)->Width(), 200);
  EXPECT_EQ(BufferOf(F)->Height(), 100);
  EXPECT_GE(F->Paints, 1);
  std::vector<uint32_t> P;
  int32_t W = 0, H = 0;
  ASSERT_TRUE(HeadlessWindowFrame(F->Controller()->ExistingHandle(), P, W, H));
  EXPECT_EQ(W, 200);
  EXPECT_EQ(H, 100);
  for (auto [X, Y] : std::vector<std::pair<int, int>>{{0, 0}, {15, 15}, {199, 99}, {30, 20}})
    EXPECT_EQ(Presented(F, X, Y), Buffered(F, X, Y)) << X << "," << Y;
  EXPECT_EQ(Presented(F, 15, 15), 0x00FF00);
  EXPECT_EQ(Presented(F, 50, 50), 0x2040A0);
  EXPECT_EQ(F->GetDrawerKind(), dkSoftware);
  EXPECT_EQ(static_cast<TBackendFormController*>(F->Controller())->Presentation(), TPresentation::Software);
}

TEST_F(DrawForm, InvalidateRendersAtOnceAndRefreshPresentsTheRectangleGrownBy32) {
  TPatternForm* F = ShownForm();
  const int32_t Before = F->Paints;
  F->Background = 0xFF102030;
  F->Invalidate({0, 0, 1, 1});  // a draw form repaints all of itself
  EXPECT_EQ(F->Paints, Before + 1);
  EXPECT_EQ(Presented(F, 150, 80), 0x102030);

  // Pixels written into the buffer behind the surface's back show only where a refresh
  // presents: the rendered rectangle (50, 50, 60, 60) grown by 32 pixels.
  BufferOf(F)->FillRect({0, 0, 200, 100}, 0xFFFFFFFF);
  F->Background = 0xFF000000;
  F->Surface()->Render({50, 50, 60, 60});
  EXPECT_EQ(Presented(F, 55, 55), 0x000000);  // rendered
  EXPECT_EQ(Presented(F, 18, 18), 0xFFFFFF);  // grown margin: the buffer as it is
  EXPECT_EQ(Presented(F, 91, 91), 0xFFFFFF);
  EXPECT_EQ(Presented(F, 17, 50), 0x102030);  // beyond the margin: not presented again
  EXPECT_EQ(Presented(F, 92, 50), 0x102030);
  auto* S = static_cast<TBackendDrawSurface*>(F->Surface());
  EXPECT_EQ(S->RenderDepth(), 0);
  EXPECT_EQ(S->PendingRefreshDepth(), 0);
}

TEST_F(DrawForm, AnExposeRendersAndPresents) {
  TPatternForm* F = ShownForm();
  const TWindowHandle W = F->Controller()->ExistingHandle();
  HeadlessForgetFrame(W);
  const int32_t Before = F->Paints;
  ASSERT_TRUE(Headless->SimulateInput(W, wmPaint, 0, 0));
  Pump();
  EXPECT_EQ(F->Paints, Before + 1);
  EXPECT_EQ(Presented(F, 15, 15), 0x00FF00);
  EXPECT_EQ(Presented(F, 199, 99), 0x2040A0);
}

TEST_F(DrawForm, AResizeRecreatesTheBufferAndRepaints) {
  TPatternForm* F = ShownForm();
  // Held here, the old buffer shows by its size and its references whether the form let it go.
  TRef<TSysBitmap> Old = ShareRef(BufferOf(F));
  ASSERT_TRUE(Old);
  const int32_t OldWidth = Old->Width();
  const int32_t Before = F->Paints;
  F->SetBoundsRect({0, 0, 120, 90});
  Pump();
  ASSERT_NE(BufferOf(F), nullptr);
  EXPECT_NE(OldWidth, 120);
  EXPECT_EQ(Old->Width(), OldWidth);
  EXPECT_EQ(Old->RefCount(), 1) << "the form released its old buffer";
  EXPECT_EQ(BufferOf(F)->Width(), 120);
  EXPECT_EQ(BufferOf(F)->Height(), 90);
  EXPECT_GT(F->Paints, Before);
  std::vector<uint32_t> P;
  int32_t W = 0, H = 0;
  ASSERT_TRUE(HeadlessWindowFrame(F->Controller()->ExistingHandle(), P, W, H));
  EXPECT_EQ(W, 120);
  EXPECT_EQ(Presented(F, 119, 89), 0x2040A0);
}

TEST_F(DrawForm, ClosingTheLastDrawFormTerminatesTheApplication) {
  TPatternForm* A = ShownForm();
  TPatternForm* B = ShownForm();
  Headless->SimulateClose(A->Controller()->ExistingHandle());
  Pump();
  EXPECT_EQ(FormCount(), 1);
  EXPECT_FALSE(App->Terminated());
  Headless->SimulateClose(B->Controller()->ExistingHandle());
  Pump();
  EXPECT_EQ(FormCount(), 0);
  EXPECT_TRUE(App->Terminated());
}

TEST_F(DrawForm, DrawerKinds) {
  TPatternForm* F = ShownForm();
  TDevDrawSurface* S = F->Surface();
  F->SetDrawerKind(dkSoftware);
  EXPECT_EQ(F->Surface(), S);
  // Only the software factory: asking for GL gives a working software surface.
  const int32_t Before = F->Paints;
  F->SetDrawerKind(dkGL);
  ASSERT_NE(F->Surface(), nullptr);
  EXPECT_EQ(F->GetDrawerKind(), dkSoftware);
  EXPECT_NE(dynamic_cast<TBackendDrawSurface*>(F->Surface()), nullptr);
  EXPECT_GT(F->Paints, Before);
  EXPECT_EQ(Presented(F, 15, 15), 0x00FF00);
}

TEST_F(DrawForm, AFactoryInFrontIsCalledFirstAndItsDrawerIsWrapped) {
  FrontCalls = 0;
  FrontNext = DrawerFactoryHook;
  DrawerFactoryHook = &FrontFactory;
  auto* F = CreateForm<TPatternForm>(uint8_t(dkGL));
  EXPECT_EQ(FrontCalls, 1);
  ASSERT_NE(dynamic_cast<TBackendDrawSurface*>(F->Surface()), nullptr);
  EXPECT_NE(dynamic_cast<TKindOneDrawer*>(F->Surface()->Drawer()), nullptr);
  EXPECT_EQ(F->GetDrawerKind(), dkGL);
  auto* C = static_cast<TBackendFormController*>(F->Controller());
  EXPECT_EQ(C->Presentation(), TPresentation::GL);
  F->SetVisible(true);
  Pump();
  EXPECT_NE(Headless->WindowStyle(C->ExistingHandle()) & wsOpenGL, 0u);
  // Back to software: the window presents in software from then on, made anew.
  const TWindowHandle GLWindow = C->ExistingHandle();
  F->SetDrawerKind(dkSoftware);
  EXPECT_EQ(FrontCalls, 2);
  EXPECT_EQ(F->GetDrawerKind(), dkSoftware);
  EXPECT_EQ(C->Presentation(), TPresentation::Software);
  EXPECT_NE(C->ExistingHandle(), GLWindow);
  EXPECT_EQ(Headless->WindowStyle(C->ExistingHandle()) & wsOpenGL, 0u);
  EXPECT_TRUE(WndAPI()->IsWindowVisible(C->ExistingHandle()));
  Pump();
  EXPECT_EQ(Presented(F, 15, 15), 0x00FF00);
  FrontNext = nullptr;
}

TEST_F(DrawForm, AHookInstalledBeforeIsCalledOnlyWhileTheFormHasNoSurface) {
  FinalizeBackendDrawForm();
  DrawerFactoryHook = &BeforeFactory;
  InitializeBackendDrawForm();
  BeforeCalls = 0;
  TPatternForm* F = ShownForm();
  EXPECT_EQ(BeforeCalls, 1);
  EXPECT_FALSE(BackendDrawerFactory(F, dkSoftware));  // has its surface: nothing to do, not asked again
  EXPECT_EQ(BeforeCalls, 1);
  F->SetDrawerKind(dkGL);  // the surface goes first
  EXPECT_EQ(BeforeCalls, 2);
  FinalizeBackendDrawForm();
  EXPECT_EQ(DrawerFactoryHook, &BeforeFactory);
}

TEST_F(DrawForm, AZeroSizedFormHasNoBufferAndPresentsNothing) {
  TPatternForm* F = ShownForm(0, 0);
  EXPECT_EQ(BufferOf(F), nullptr);
  EXPECT_FALSE(F->Surface()->Render({0, 0, 10, 10}));
  std::vector<uint32_t> P;
  int32_t W = 0, H = 0;
  EXPECT_FALSE(HeadlessWindowFrame(F->Controller()->ExistingHandle(), P, W, H));
}

TEST_F(DrawForm, APendingRefreshTheDrawerCannotPresentRendersOnceMore) {
  struct TCounter {
    int32_t Paints = 0;
    void Paint(TDevDrawSurface*) { ++Paints; }
  };
  for (bool Presents : {true, false}) {
    TCounter Counter;
    TDevDrawer* D = Presents ? static_cast<TDevDrawer*>(new TBackendDevDrawer) : new drawfix::TMemDevDrawer;
    auto S = MakeRef<TBackendDrawSurface>(D);
    const TWindowHandle W = WndAPI()->CreateWindow({u"plain", wsBorderless, 0, 0, 40, 30}, {});
    S->SetTarget(W, {0, 0, 40, 30});
    S->PaintCallback = MakeMethod<&TCounter::Paint>(&Counter);
    EXPECT_EQ(S->Render({0, 0, 5, 5}), true);
    EXPECT_EQ(Counter.Paints, Presents ? 1 : 2) << Presents;
    EXPECT_EQ(S->RenderDepth(), 0);
    EXPECT_EQ(S->PendingRefreshDepth(), 0);
    // An expose with no refresh pending renders.
    S->PaintWindow({});
    EXPECT_EQ(Counter.Paints, Presents ? 2 : 3) << Presents;  // the nested refresh renders no more
    WndAPI()->DestroyWindow(W);
  }
}

TEST_F(DrawForm, TheDrawerPresentsOnlyOnItsOwnWindow) {
  auto D = MakeRef<TBackendDevDrawer>();
  const TWindowHandle W = WndAPI()->CreateWindow({u"plain", wsBorderless, 0, 0, 40, 30}, {});
  auto P = MakeRef<TRefreshParams>();
  P->Window = W;
  P->Rect = {0, 0, 10, 10};
  EXPECT_FALSE(D->Refresh(P.Get()));  // no target, no buffer yet
  D->SetTarget(W, {0, 0, 40, 30});
  EXPECT_EQ(D->BackBuffer()->PixelFormat(), PixelFormatR8G8B8);
  EXPECT_TRUE(D->Refresh(P.Get()));
  P->Window = W + 1000;
  EXPECT_FALSE(D->Refresh(P.Get()));
  WndAPI()->DestroyWindow(W);
}

// Text services that give a default font of a chosen colour.
class TColorFontUtils : public TFontUtils {
 public:
  explicit TColorFontUtils(TFColor Color) : FColor(Color) {}
  void GetDefaultFont(TFontParams& Font) override {
    Font.Name = u"Stand-in Sans";
    Font.Size = 9;
    Font.Color = FColor;
    Font.BkColor = {0xEE, 0xDD, 0xCC};
  }
  void SurfaceFontMetrics(const TFontParams&, TSurfaceFontMetrics& M) override { M = {10, 3, 13, 6}; }
  TRef<TImageTextElement> CreateImageTextElement(const TTextElementParams&) override { return nullptr; }

 private:
  TFColor FColor;
};

TEST_F(DrawForm, TheDefaultFontContrastsWithTheFormColour) {
  struct TCase {
    uint32_t FormColor;  // 0x00BBGGRR
    TFColor Text;
    bool Swapped;
  } Cases[] = {
      {0x00F0F0F0, {0, 0, 0}, false},       // dark text on a light form
      {0x00F0F0F0, {0xFF, 0xFF, 0xFF}, true},  // both light
      {0x00202020, {0x10, 0x10, 0x10}, true},  // both dark
      {0x00202020, {0xFF, 0xFF, 0xFF}, false},
  };
  for (const TCase& C : Cases) {
    ClearDefaultFormColor();
    SetDefaultFormColor(C.FormColor);
    SetFontUtils(new TColorFontUtils(C.Text));
    auto S = MakeRef<TDevDrawSurface>(nullptr);
    EXPECT_TRUE(S->DefaultFont().Transparent);
    EXPECT_EQ(S->DefaultFont().Name, u"Stand-in Sans");
    const TFColor Want = C.Swapped ? TFColor{0xEE, 0xDD, 0xCC} : C.Text;
    EXPECT_EQ(S->DefaultFont().Color, Want) << std::hex << C.FormColor;
    TSurfaceFontMetrics M;
    S->GetFontMetrics(S->DefaultFont(), M);
    EXPECT_EQ(M.LineHeight, 13);
  }
  SetFontUtils(nullptr);
}

}  // namespace drawformtest
