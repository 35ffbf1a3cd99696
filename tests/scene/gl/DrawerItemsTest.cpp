// The drawer's draw items on the headless GL device: the frame around the root item, the
// effect chain (blur and sharpening passes, opacity and colour groups, blur groups), what the
// passes give back when an item throws, and capturing the frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device3d/Shader3D.h"
#include "scene/BlurFilter.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/RenderTargetPool.h"
#include "scene/gl/SceneGLSupport.h"
#include "support/scene/DrawItemDoubles.h"

namespace draweritems_test {

using drawitem_doubles::EDrawItemFailed;
using drawitem_doubles::TRecordingItem;
using drawitem_doubles::TSolidBoxItem;
using drawitem_doubles::TTestDrawItem;
using drawitem_doubles::TThrowingItem;
using scenegl_support::TImage;

bool SameView(const T3DViewInfo& A, const T3DViewInfo& B) {
  return A.Viewport.Left == B.Viewport.Left && A.Viewport.Top == B.Viewport.Top &&
         A.Viewport.Right == B.Viewport.Right && A.Viewport.Bottom == B.Viewport.Bottom &&
         A.Area.Left == B.Area.Left && A.Area.Top == B.Area.Top && A.Area.Right == B.Area.Right &&
         A.Area.Bottom == B.Area.Bottom && A.Size.X == B.Size.X && A.Size.Y == B.Size.Y &&
         A.Origin.X == B.Origin.X && A.Origin.Y == B.Origin.Y;
}

// What a frame must leave as it found it.
struct TDrawerState {
  int32_t TargetDepth;
  T3DViewInfo ScreenView;
  T3DViewInfo DrawerView;
  std::size_t FreeGroupTargets;
  int32_t DrawLevel;
  int32_t DrawDepth;
  bool InEffect;
  bool PassesOpen;
  int32_t Shaders;
};

class DrawerItemsTest : public scenegl_support::TSceneGLFixture {
 protected:
  void SetUp() override {
    Open(100, 60);
    Drawer = MakeRef<T3DDrawer>(Screen.Get());
    Full = View2D({0, 0, 100, 60}, {0, 0});
    Drawer->View = Full;
    Drawer->CreateShaders();
    Drawer->SetView2D({0, 0});
    Screen->Clear(0, true);
  }
  void TearDown() override {
    Drawer->Dispose();
    Drawer = nullptr;
    TSceneGLFixture::TearDown();
  }
  TDrawerState State() const {
    TDrawerState S{};
    S.TargetDepth = Screen->TargetStack->Count();
    Screen->GetViewInfo(S.ScreenView);
    S.DrawerView = Drawer->View;
    S.FreeGroupTargets = Drawer->GroupPool->Targets.size();
    S.DrawLevel = Screen->DrawLevel;
    S.DrawDepth = Drawer->DrawDepth;
    S.InEffect = Drawer->InEffect;
    S.PassesOpen = Drawer->SharpenTarget || Drawer->GroupTarget;
    S.Shaders = Drawer->ShaderStack->Count();
    return S;
  }
  static void ExpectSameState(const TDrawerState& A, const TDrawerState& B) {
    EXPECT_EQ(A.TargetDepth, B.TargetDepth);
    EXPECT_TRUE(SameView(A.ScreenView, B.ScreenView));
    EXPECT_TRUE(SameView(A.DrawerView, B.DrawerView));
    EXPECT_EQ(A.FreeGroupTargets, B.FreeGroupTargets);
    EXPECT_EQ(A.DrawLevel, B.DrawLevel);
    EXPECT_EQ(A.DrawDepth, B.DrawDepth);
    EXPECT_EQ(A.InEffect, B.InEffect);
    EXPECT_EQ(A.PassesOpen, B.PassesOpen);
    EXPECT_EQ(A.Shaders, B.Shaders);
  }
  // A root item that draws Child through the drawer, under the full view.
  static TRef<TTestDrawItem> RootOf(TDrawItem* Child) {
    TRef<TTestDrawItem> Root = MakeRef<TTestDrawItem>();
    Root->OnDraw = [Child](T3DDrawer* D) { D->DrawItem(Child, D->View); };
    return Root;
  }
  bool DrawFrame(TDrawItem* Root) {
    Screen->Clear(0, true);
    return Drawer->DrawItem(Root, Full);
  }
  TImage FrameImage() { return ImageOf(*Frame()); }

  TRef<T3DDrawer> Drawer;
  T3DViewInfo Full{};
};

TEST_F(DrawerItemsTest, TheRootOpensTheFrameDrawsItsChildrenNestedAndAfterDrawRunsOnce) {
  TRef<TRecordingItem> Child = MakeRef<TRecordingItem>();
  TRef<TSolidBoxItem> Box = MakeRef<TSolidBoxItem>(TFloatRect{10, 10, 30, 20}, 0xFF00FF00u);
  Child->OnDraw = [&](T3DDrawer* D) { D->DrawItem(Box.Get(), D->View); };
  TRef<TRecordingItem> Root = MakeRef<TRecordingItem>();
  Root->OnDraw = [&](T3DDrawer* D) {
    // The child drawn under a view that shows it shifted by (20, 5).
    T3DViewInfo V = D->View;
    V.Viewport = {20, 5, 120, 65};
    V.Origin = {20, 5};
    D->DrawItem(Child.Get(), V);
  };
  const TDrawerState Before = State();
  EXPECT_TRUE(DrawFrame(Root.Get()));
  ExpectSameState(State(), Before);

  const std::vector<std::string> RootCalls = {"GetBlur", "NeedsOpacityGroup", "NeedsColorGroup", "Draw", "AfterDraw"};
  EXPECT_EQ(Root->Calls, RootCalls);
  // Only the outermost item hears that the frame ended.
  EXPECT_EQ(Child->Count("AfterDraw"), 0);
  EXPECT_EQ(Box->AfterDrawCount, 0);
  ASSERT_EQ(Root->Snapshots.size(), 1u);
  ASSERT_EQ(Child->Snapshots.size(), 1u);
  EXPECT_EQ(Root->Snapshots[0].DrawDepth, 1);
  EXPECT_EQ(Child->Snapshots[0].DrawDepth, 2);
  EXPECT_EQ(Child->Snapshots[0].TargetDepth, Before.TargetDepth);
  EXPECT_EQ(Child->Snapshots[0].View.Viewport.Left, 20);
  EXPECT_FLOAT_EQ(Child->Snapshots[0].Camera.X, 50);
  EXPECT_FLOAT_EQ(Child->Snapshots[0].Camera.Z, -60);

  const TImage F = FrameImage();
  EXPECT_EQ(F.At(30, 15), 0xFF00FF00u);
  EXPECT_EQ(F.At(49, 24), 0xFF00FF00u);
  EXPECT_EQ(F.At(29, 15), 0u);
  EXPECT_EQ(F.At(50, 24), 0u);
}

// The cases of an item that throws: drawn plainly, or inside each kind of pass.
struct TThrowCase {
  const char* Name;
  std::function<void(TTestDrawItem&)> Wrap;
};

TEST_F(DrawerItemsTest, AThrowingItemLeavesTargetsViewsPoolsAndShadersAsTheyWereAndTheNextFrameDraws) {
  const std::vector<TThrowCase> Cases = {
      {"plain", [](TTestDrawItem&) {}},
      {"blur pass", [](TTestDrawItem& I) { I.Blur = 2000; }},
      {"directional blur pass", [](TTestDrawItem& I) {
         I.Blur = 2000;
         I.BlurMode = 3;
       }},
      {"sharpening pass", [](TTestDrawItem& I) { I.Blur = -50; }},
      {"opacity group", [](TTestDrawItem& I) {
         I.OpacityGroup = true;
         I.Opacity = 40;
       }},
      {"colour group", [](TTestDrawItem& I) { I.ColorGroup = true; }},
  };
  for (const TThrowCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A frame that draws the same passes without throwing fills the pools first.
    TRef<TSolidBoxItem> Good = MakeRef<TSolidBoxItem>(TFloatRect{0, 0, 8, 8}, 0xFFFFFFFFu);
    C.Wrap(*Good);
    TRef<TTestDrawItem> GoodRoot = RootOf(Good.Get());
    EXPECT_TRUE(DrawFrame(GoodRoot.Get()));
    const TDrawerState Before = State();

    TRef<TThrowingItem> Bad = MakeRef<TThrowingItem>();
    C.Wrap(*Bad);
    TRef<TTestDrawItem> Root = RootOf(Bad.Get());
    EXPECT_THROW(DrawFrame(Root.Get()), EDrawItemFailed);
    EXPECT_EQ(Root->AfterDrawCount, 1);
    ExpectSameState(State(), Before);

    // Thrown by the root itself.
    EXPECT_THROW(DrawFrame(Bad.Get()), EDrawItemFailed);
    EXPECT_EQ(Bad->AfterDrawCount, 1);
    ExpectSameState(State(), Before);

    // The next frame draws normally.
    TRef<TSolidBoxItem> Next = MakeRef<TSolidBoxItem>(TFloatRect{40, 20, 60, 40}, 0xFFFF0000u);
    TRef<TTestDrawItem> NextRoot = RootOf(Next.Get());
    EXPECT_TRUE(DrawFrame(NextRoot.Get()));
    EXPECT_EQ(FrameImage().At(50, 30), 0xFFFF0000u);
    ExpectSameState(State(), Before);
  }
}

}  // namespace draweritems_test
