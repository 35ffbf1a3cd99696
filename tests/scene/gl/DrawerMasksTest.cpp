// Masked drawing on the headless GL device: a content item through a luminance stencil, or
// displaced by a normal map, the unmasked strips outside the area, and the pooled targets
// given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device3d/ImageStoreFixture.h"
#include "device3d/Screen3D.h"
#include "device3d/gl/GLEngine.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/RenderTargetPool.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"
#include "support/scene/DrawItemDoubles.h"

namespace drawermasks_test {

using scenegl_support::TImage;
using scenegl_support::TRgba;

// Draws a texture 1:1 at the top-left corner of the screen, whatever the view.
class TPixelItem : public drawitem_doubles::TTestDrawItem {
 public:
  explicit TPixelItem(TCustomTexture* T) : Texture(T) {}
  void DrawContent(T3DDrawer* Drawer) override {
    Drawer->SetView2D({0, 0});
    Drawer->Screen->DrawTexture(Texture, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0},
                                {0, 0, static_cast<float>(Texture->Width), static_cast<float>(Texture->Height)});
  }
  TCustomTexture* Texture;
};

// The GL engine answering API kind 0.
class TKindZeroEngine : public TGLEngine {
 public:
  uint8_t GetApiKind(int32_t) override { return 0; }
};

class DrawerMasksTest : public scenegl_support::TDrawerGLFixture {
 protected:
  static constexpr int32_t W = 160, H = 90;
  void SetUp() override {
    OpenDrawer(W, H);
    Pixels = scenegl_support::Premultiplied(scenegl_support::RandomImage(W, H, 7, 60));
    ContentTexture = Texture(Pixels);
    Content = MakeRef<TPixelItem>(ContentTexture.Get());
  }
  void TearDown() override {
    Content = nullptr;
    ContentTexture = nullptr;
    TDrawerGLFixture::TearDown();
  }
  // One frame whose root, drawn in V, draws the masked item; the read-back frame.
  TImage MaskedFrame(TDrawItem* Stencil, double Opacity, int32_t Mode, TFloatPoint Scale, const T3DViewInfo& V) {
    TRef<drawitem_doubles::TTestDrawItem> Root = MakeRef<drawitem_doubles::TTestDrawItem>();
    Root->OnDraw = [&](T3DDrawer* D) { D->DrawMasked(Stencil, Content.Get(), nullptr, Opacity, Mode, Scale); };
    Screen->Clear(0, true);
    Drawer->DrawItem(Root.Get(), V);
    return ImageOf(*Frame());
  }
  // The pooled targets all lie in the group pool again.
  void ExpectTargetsBack(std::size_t Count) {
    EXPECT_EQ(Drawer->GroupPool->Targets.size(), Count);
    for (const TRef<TRenderTargetTexture>& T : Drawer->GroupPool->Targets) EXPECT_EQ(T->Owner, nullptr);
    EXPECT_EQ(Drawer->ShaderStack->Count(), 0);
  }
  static int Channel(uint32_t C, int Shift) { return static_cast<int>((C >> Shift) & 255); }

  TImage Pixels;
  TRef<scenegl_support::TArrayTexture> ContentTexture;
  TRef<TPixelItem> Content;
};

TEST_F(DrawerMasksTest, ALuminanceStencilMasksTheContentByItsBrightness) {
  struct TCase {
    const char* Name;
    uint32_t Stencil;
    double Opacity;
    double Mask;  // the alpha factor the stencil and the opacity give
  };
  const TCase Cases[] = {
      {"white", 0xFFFFFFFFu, 100, 1},
      {"black", 0xFF000000u, 100, 0},
      {"mid grey", 0xFF808080u, 100, 128 / 255.0},
      {"white at half opacity", 0xFFFFFFFFu, 50, 128 / 255.0},
      // Above 100 % the alpha stays full instead of wrapping round a byte.
      {"white above full opacity", 0xFFFFFFFFu, 150, 1},
      {"white below no opacity", 0xFFFFFFFFu, -20, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<drawitem_doubles::TSolidBoxItem> Stencil =
        MakeRef<drawitem_doubles::TSolidBoxItem>(TFloatRect{0, 0, W, H}, C.Stencil);
    const TImage F = MaskedFrame(Stencil.Get(), C.Opacity, 0, {1, 1}, Full);
    TImage Expected{W, H, {}};
    for (uint32_t P : Pixels.Px) {
      const TRgba S = scenegl_support::RgbaOf(P);
      Expected.Px.push_back(scenegl_support::ArgbOf({S[0] * C.Mask, S[1] * C.Mask, S[2] * C.Mask, S[3] * C.Mask}));
    }
    EXPECT_LE(MaxDifference(F, Expected), 3);
    EXPECT_EQ(Stencil->DrawCount, 1);
    ExpectTargetsBack(2);
  }
}

TEST_F(DrawerMasksTest, AFlatNormalMapShiftsTheContentByTheMapsRounding) {
  // The flat normal's 128 / 255 is 0.5 / 255 off the middle: at a scale of 1020 the lookup
  // moves by two pixels on each axis.
  struct TCase {
    const char* Name;
    TFloatRect Area;
    bool BlurOption;
  };
  const TCase Cases[] = {
      {"whole screen", {0, 0, W, H}, false},
      {"inner area", {40, 20, 120, 70}, false},
      {"inner area with the blur option", {40, 20, 120, 70}, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Content->BlurOption = C.BlurOption;
    T3DViewInfo V = Full;
    V.Area = C.Area;
    V.Size = {C.Area.Right - C.Area.Left, C.Area.Bottom - C.Area.Top};
    TRef<drawitem_doubles::TTestDrawItem> Empty = MakeRef<drawitem_doubles::TTestDrawItem>();
    const TImage F = MaskedFrame(Empty.Get(), 100, 1, {1020, 1020}, V);
    EXPECT_EQ(Empty->DrawCount, 1);
    const TImage Straight = ImageOf(*BitmapOf(Pixels));
    int Inside = 0, Outside = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const bool In = X >= C.Area.Left && X < C.Area.Right - 2 && Y >= C.Area.Top && Y < C.Area.Bottom - 2;
        const bool Out = X < C.Area.Left || X >= C.Area.Right || Y < C.Area.Top || Y >= C.Area.Bottom;
        if (In) Inside = std::max(Inside, MaxDifference(TImage{1, 1, {F.At(X, Y)}}, TImage{1, 1, {Pixels.At(X + 2, Y + 2)}}));
        // Outside the area the blur option shows the content where it is.
        if (Out && C.BlurOption)
          Outside = std::max(Outside, MaxDifference(TImage{1, 1, {F.At(X, Y)}}, TImage{1, 1, {Straight.At(X, Y)}}));
      }
    EXPECT_LE(Inside, 3);
    EXPECT_LE(Outside, 2);
    if (!C.BlurOption && C.Area.Left > 0) {
      // Without it the map's composite covers the screen, and left of the area it shows the
      // area's edge stretched outward: smooth, where the content is noise.
      int Step = 0;
      for (int32_t X = 0; X + 1 < 38; ++X)
        Step = std::max(Step, MaxDifference(TImage{1, 1, {F.At(X, 45)}}, TImage{1, 1, {F.At(X + 1, 45)}}));
      EXPECT_LE(Step, 3);
    }
    ExpectTargetsBack(3);
  }
}

TEST_F(DrawerMasksTest, WithoutA3DApiNothingIsDrawn) {
  const TCreate3DEngineProc Saved = Create3DEngine;
  Release3DEngine();
  Create3DEngine = [] { return TRef<T3DEngine>(new TKindZeroEngine); };
  ASSERT_EQ(Drawer->GetApiKind(), 0);
  TRef<drawitem_doubles::TSolidBoxItem> Stencil =
      MakeRef<drawitem_doubles::TSolidBoxItem>(TFloatRect{0, 0, W, H}, 0xFFFFFFFFu);
  const TImage F = MaskedFrame(Stencil.Get(), 100, 0, {1, 1}, Full);
  Release3DEngine();
  Create3DEngine = Saved;
  EXPECT_EQ(Stencil->DrawCount, 0);
  EXPECT_EQ(Content->DrawCount, 0);
  EXPECT_TRUE(std::all_of(F.Px.begin(), F.Px.end(), [](uint32_t C) { return C == 0; }));
  ExpectTargetsBack(0);
}

TEST_F(DrawerMasksTest, APatternIsTiledUnderTheContentFromTheTopLeftCorner) {
  TRef<::TImage> Pattern = imagestore_fixture::PatternImage(40, 33, true, false, u"ramp.png", &imagestore_fixture::RampPixel);
  TRef<drawitem_doubles::TSolidBoxItem> Stencil =
      MakeRef<drawitem_doubles::TSolidBoxItem>(TFloatRect{0, 0, W, H}, 0xFFFFFFFFu);
  TRef<drawitem_doubles::TTestDrawItem> Nothing = MakeRef<drawitem_doubles::TTestDrawItem>();
  TRef<drawitem_doubles::TTestDrawItem> Root = MakeRef<drawitem_doubles::TTestDrawItem>();
  Root->OnDraw = [&](T3DDrawer* D) { D->DrawMasked(Stencil.Get(), Nothing.Get(), Pattern.Get(), 100, 0, {1, 1}); };
  Screen->Clear(0, true);
  Drawer->DrawItem(Root.Get(), Full);
  const TImage F = ImageOf(*Frame());
  int Worst = 0;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      Worst = std::max(Worst, MaxDifference(TImage{1, 1, {F.At(X, Y)}},
                                            TImage{1, 1, {imagestore_fixture::RampPixel(X % 40, Y % 33)}}));
  EXPECT_LE(Worst, 2);
  EXPECT_EQ(Nothing->DrawCount, 1);
  ExpectTargetsBack(2);
}

}  // namespace drawermasks_test
