// Service forms on the GPU drawer (the GL engine on the headless backend): what a window of
// the toolkit presents with drawer kind 1 matches the software drawer's picture within 1, and
// option 4 switches a window between the two drawers.
#include <gtest/gtest.h>

#include "ServiceFormFixtures.h"
#include "GLDrawerFixture.h"

namespace draw_form_services_gl_test {

using framefix::TFillControl;

class DrawFormServicesGL : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    ASSERT_TRUE(GLTestContext());
    framefix::StartGLDrawer();
  }
  void TearDown() override {
    FreeForms();
    framefix::StopGLDrawer();
    TServicesTest::TearDown();
  }
  // The window's presented frame as an "A8R8G8B8" bitmap.
  static TRef<TDirectBitmap> Frame(TDrawFormServices* S) {
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    if (!HeadlessWindowFrame(WindowOf(S), P, W, H)) return nullptr;
    TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) SetArgbPixel(*B, X, Y, P[static_cast<size_t>(Y) * W + X]);
    return B;
  }
  // The picture the window should show: the palette's colour with the two fills.
  TRef<TDirectBitmap> Expected(uint32_t Back) {
    TRef<TDirectBitmap> B = NewArgbBitmap(300, 200);
    for (int32_t Y = 0; Y < 200; ++Y)
      for (int32_t X = 0; X < 300; ++X) {
        uint32_t C = Back;
        if (X >= 40 && X < 140 && Y >= 30 && Y < 90) C = 0xFFC01020;
        if (X >= 200 && X < 260 && Y >= 100 && Y < 160) C = 0xFF1020C0;
        SetArgbPixel(*B, X, Y, C);
      }
    return B;
  }
  TDrawFormServices* Scene() {
    TDrawFormServices* S = Shown(2, {0, 0, 300, 200});
    AddFill(S->RootControl, {40, 30, 140, 90}, 0xFFC01020);
    AddFill(S->RootControl, {200, 100, 260, 160}, 0xFF1020C0);
    S->Refresh();
    return S;
  }
};

TEST_F(DrawFormServicesGL, AKindOneWindowPresentsThePalettesColourAndItsControlsWithin1) {
  ServiceFormDrawerSelection = 1;
  TDrawFormServices* S = Scene();
  EXPECT_TRUE(S->GetOption(4)) << "the accelerated drawer";
  EXPECT_EQ(S->Form->GetDrawerKind(), dkGL);
  const uint32_t Back = 0xFF000000 | GetStylesStore(CurrentPalette)->PaletteColor(0);
  TRef<TDirectBitmap> F = Frame(S);
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->Width(), 300);
  ASSERT_EQ(F->Height(), 200);
  ExpectImageNear(*F, *Expected(Back), 1);
}

TEST_F(DrawFormServicesGL, Option4SwitchesTheDrawerAndTheNextPaintMatches) {
  TDrawFormServices* S = Scene();
  ASSERT_FALSE(S->GetOption(4));
  const uint32_t Back = 0xFF000000 | GetStylesStore(CurrentPalette)->PaletteColor(0);
  ExpectImageNear(*Frame(S), *Expected(Back), 0);

  S->SetOption(4, true);
  Pump();
  EXPECT_TRUE(S->GetOption(4));
  S->RootControl->Invalidate();
  for (int32_t I = 0; I < S->RootControl->ChildCount; ++I) S->RootControl->Children[I]->Invalidate();
  S->Refresh();
  ExpectImageNear(*Frame(S), *Expected(Back), 1);

  S->SetOption(4, false);
  Pump();
  EXPECT_FALSE(S->GetOption(4));
  for (int32_t I = 0; I < S->RootControl->ChildCount; ++I) S->RootControl->Children[I]->Invalidate();
  S->Refresh();
  ExpectImageNear(*Frame(S), *Expected(Back), 0);
}

}  // namespace draw_form_services_gl_test
