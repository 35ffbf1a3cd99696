// The GL form drawer on the recording engine: what FillRect turns into, the dirty rectangle
// carried between paint passes, the presentation fields DrawImage gives an image's tile set,
// and the image textures kept per drawer in the image's store.
#include <gtest/gtest.h>

#include "device3d/ImageStoreFixture.h"
#include "Screen3DTestSupport.h"
#include "appframe/DrawRect.h"
#include "device3d/Dev3DDrawer.h"
#include "device3d/Dev3DImageUtils.h"
#include "support/LinesLog.h"

namespace dev3ddrawer_test {

using recording3d::TRecRenderer;

class Dev3DDrawerTest : public screen3d_support::TRecScreenFixture {
 protected:
  static constexpr int32_t W = 320, H = 240;
  // A drawer on a device of its own, aimed at (0, 0, W, H).
  TRef<TDev3DDrawer> NewDrawer() {
    auto* D = new TDrawDevice(0);
    D->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<TDev3DDrawer> Drawer(new TDev3DDrawer(D));
    Drawer->SetTarget(0, {0, 0, W, H});
    return Drawer;
  }
  static TRecRenderer* RecOf(TDev3DDrawer& D) { return static_cast<TRecRenderer*>(D.Screen->Renderer.Get()); }
  // One paint pass drawing Image at (X, Y) with Opacity.
  static void PaintImage(TDev3DDrawer& D, TImage* Image, float X, float Y, float Opacity) {
    TDrawTransform T;
    DrawTransformInit(T);
    DrawTransformOffset(T, X, Y);
    T.Opacity = Opacity;
    TRect Dirty;
    D.BeginPaint({0, 0, W, H});
    D.DrawImage(Image, {0, 0, W, H}, T);
    D.EndPaint(Dirty);
    DrawTransformDone(T);
  }
};

TEST_F(Dev3DDrawerTest, FillRectClearsOnlyOpaqueColourOverTheWholeTargetAndSkipsAlphaZero) {
  struct Case {
    TRect R;
    uint32_t Color;
    size_t Clears, Draws;
  };
  const Case Cases[] = {
      {{0, 0, W, H}, 0xFF336699, 1, 0},          // the whole target, opaque: a clear
      {{-4, -4, W + 4, H + 4}, 0xFF336699, 1, 0},  // more than the target
      {{0, 0, W, H}, 0xFE336699, 0, 1},          // alpha 254: a blended quad
      {{0, 0, W - 1, H}, 0xFF336699, 0, 1},      // not all of the target
      {{10, 10, 20, 20}, 0x00336699, 0, 0},      // alpha 0: nothing
  };
  TRef<TDev3DDrawer> D = NewDrawer();
  TRecRenderer* R = RecOf(*D);
  ASSERT_NE(R, nullptr);
  for (const Case& C : Cases) {
    TRect Dirty;
    D->BeginPaint({0, 0, W, H});
    const size_t Clears = R->Clears.size(), Draws = R->Draws.size();
    D->FillRect(C.R, C.Color);
    D->EndPaint(Dirty);
    SCOPED_TRACE(testing::Message() << std::hex << C.Color << std::dec << " right " << C.R.Right);
    ASSERT_EQ(R->Clears.size() - Clears, C.Clears);
    ASSERT_EQ(R->Draws.size() - Draws, C.Draws);
    if (C.Clears) {
      EXPECT_EQ(R->Clears.back().Color, C.Color);
    }
    if (C.Draws) {
      ASSERT_EQ(R->Draws.back().Vertices.size(), 6u);
      for (const TVertexParams& V : R->Draws.back().Vertices) EXPECT_EQ(V.Color, C.Color);
      EXPECT_EQ(R->Draws.back().Count, 0);  // no texture
    }
  }
}

TEST_F(Dev3DDrawerTest, TheTargetStaysDirtyTwoPassesAndAnInvalidatedRegionReachesTheNextPass) {
  TRef<TDev3DDrawer> D = NewDrawer();
  const TRect Whole{0, 0, W, H}, A{5, 5, 10, 10}, B{20, 20, 30, 40};
  struct Pass {
    TRect Invalidated;  // during the pass (empty: none)
    TRect HandedOut;    // by EndPaint
    TRect Carried;      // the dirty rectangle the next pass starts with
  };
  const Pass Passes[] = {
      {A, A, Whole},
      {{0, 0, 0, 0}, Whole, Whole},
      {B, Whole, B},
      {{0, 0, 0, 0}, B, {0, 0, 0, 0}},
  };
  int N = 0;
  for (const Pass& P : Passes) {
    SCOPED_TRACE(++N);
    D->BeginPaint({0, 0, 0, 0});
    EXPECT_TRUE(D->DirtyRectMode);
    D->Invalidate(P.Invalidated);
    TRect Out{};
    D->EndPaint(Out);
    EXPECT_TRUE(DrawSameRect(Out, P.HandedOut)) << Out.Left << "," << Out.Top << "," << Out.Right << "," << Out.Bottom;
    const TRect C = D->DirtyRect();
    EXPECT_TRUE(DrawSameRect(C, P.Carried) || (DrawRectEmpty(C) && DrawRectEmpty(P.Carried)))
        << C.Left << "," << C.Top << "," << C.Right << "," << C.Bottom;
  }
}

TEST_F(Dev3DDrawerTest, DrawImageGivesTheTileSetItsPresentationAndTheViewItsClip) {
  TLinesLog* Log = InstallLinesLog();
  TRef<TDev3DDrawer> D = NewDrawer();
  TRef<TImage> Image = imagestore_fixture::PatternImage(300, 200, true);
  struct Case {
    float Opacity;
    int32_t Expected;
  };
  // Rounded to the nearest, halves to the even one.
  const Case Cases[] = {{1.0f, 255}, {0.5f, 128}, {0.25f, 64}, {0.0f, 0}};
  for (const Case& C : Cases) {
    PaintImage(*D, Image.Get(), 10, 20, C.Opacity);
    TImageTexStore* Store = GetImageTexStore(Image.Get());
    ASSERT_EQ(Store->Count(), 1);
    auto* Tex = static_cast<TImageTex*>(Store->Get(0));
    EXPECT_EQ(Tex->Opacity, C.Expected) << C.Opacity;
    EXPECT_TRUE(Tex->MipMaps);
    EXPECT_FALSE(Tex->PointSampling);
    EXPECT_FALSE(Tex->EdgeAntialias);
    EXPECT_FALSE(Tex->UseColor);
    // An image with alpha is kept premultiplied.
    EXPECT_TRUE(Tex->Premultiplied);
  }
  // The clip becomes the view, clipped to the target.
  TDrawTransform T;
  DrawTransformInit(T);
  TRect Dirty;
  D->BeginPaint({0, 0, W, H});
  D->DrawImage(Image.Get(), {100, 50, 400, 120}, T);
  EXPECT_TRUE(DrawSameRect(D->ViewRect, {100, 50, W, 120}));
  EXPECT_TRUE(DrawSameRect(RecOf(*D)->Viewports.back(), {100, 50, W, 120}));
  // A fill outside the view goes back to the whole target.
  D->FillRect({0, 0, 10, 10}, 0x80FFFFFF);
  EXPECT_TRUE(DrawSameRect(D->ViewRect, {0, 0, W, H}));
  D->EndPaint(Dirty);
  DrawTransformDone(T);

  // An image without alpha is kept as "R8G8B8", straight.
  TRef<TImage> Opaque = imagestore_fixture::PatternImage(40, 30, false);
  PaintImage(*D, Opaque.Get(), 0, 0, 1);
  auto* Plain = static_cast<TImageTex*>(GetImageTexStore(Opaque.Get())->Get(0));
  EXPECT_FALSE(Plain->Premultiplied);
  EXPECT_EQ(Plain->Source->PixelFormat(), PixelFormatR8G8B8);

  // A damaged image draws nothing and says so once, naming the image.
  TRef<TImage> Damaged = imagestore_fixture::DamagedImage(u"broken-photo.jpg");
  const size_t Draws = RecOf(*D)->Draws.size();
  PaintImage(*D, Damaged.Get(), 0, 0, 1);
  EXPECT_EQ(RecOf(*D)->Draws.size(), Draws);
  EXPECT_EQ(GetImageTexStore(Damaged.Get())->Count(), 0);
  EXPECT_EQ(Log->Count(u"broken-photo.jpg"), 1);
  EXPECT_EQ(GetImageLevelBitmap(nullptr, 0, nullptr), nullptr);
}

TEST_F(Dev3DDrawerTest, EachDrawerKeepsItsOwnImageTextureAndAGoneDrawersIsDroppedAtTheNextDraw) {
  TRef<TImage> Image = imagestore_fixture::PatternImage(64, 48);
  TRef<TDev3DDrawer> First = NewDrawer(), Second = NewDrawer(), Third = NewDrawer();
  for (TDev3DDrawer* D : {First.Get(), Second.Get(), Third.Get()}) PaintImage(*D, Image.Get(), 0, 0, 1);
  TImageTexStore* Store = GetImageTexStore(Image.Get());
  ASSERT_EQ(Store->Count(), 3);
  EXPECT_EQ(static_cast<TImageTex*>(Store->Get(0))->fTexMan.load(), First->GetTexMan());
  EXPECT_EQ(static_cast<TImageTex*>(Store->Get(1))->fTexMan.load(), Second->GetTexMan());
  // Drawing again reuses each drawer's own entry.
  PaintImage(*Second, Image.Get(), 0, 0, 1);
  EXPECT_EQ(Store->Count(), 3);

  // The first drawer goes: its entry stays until the image is drawn again anywhere.
  First = nullptr;
  EXPECT_EQ(Store->Count(), 3);
  PaintImage(*Third, Image.Get(), 0, 0, 1);
  ASSERT_EQ(Store->Count(), 2);
  for (int32_t I = 0; I < 2; ++I) {
    auto* T = static_cast<TImageTex*>(Store->Get(I));
    EXPECT_EQ(T->StoreIndex, I);
    EXPECT_EQ(T->Store, Store);
  }
  EXPECT_EQ(static_cast<TImageTex*>(Store->Get(0))->fTexMan.load(), Second->GetTexMan());

  // An entry torn down on its own leaves its place to the last one.
  auto* Last = static_cast<TImageTex*>(Store->Get(1));
  Store->Get(0)->Free();
  ASSERT_EQ(Store->Count(), 1);
  EXPECT_EQ(Store->Get(0), Last);
  EXPECT_EQ(Last->StoreIndex, 0);

  // The image goes with every entry, the ones of live drawers included.
  const int32_t LiveBefore = LiveObjectCount();
  Image = nullptr;
  EXPECT_LT(LiveObjectCount(), LiveBefore);
}

}  // namespace dev3ddrawer_test
