// The scene drawer on the headless GL device: its shaders and filters, the pools and the
// effecter it sizes to the screen and the show's rectangle, its queries and the views it writes
// to the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device3d/Shader3D.h"
#include "scene/BlurFilter.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/Effecter3D.h"
#include "scene/NormalMapEnlargeFilter.h"
#include "scene/RenderTargetPool.h"
#include "scene/SceneShaders.h"
#include "scene/TexStore.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"

namespace drawer3d_test {

using scenegl_support::TImage;

bool SameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// Viewports are compared as exact integers, the float fields with gtest's float tolerance. These
// are expectations and not assertions, so one run reports every field that differs.
void ExpectSameView(const T3DViewInfo& A, const T3DViewInfo& B) {
  EXPECT_TRUE(SameRect(A.Viewport, B.Viewport));
  EXPECT_FLOAT_EQ(A.Area.Left, B.Area.Left);
  EXPECT_FLOAT_EQ(A.Area.Top, B.Area.Top);
  EXPECT_FLOAT_EQ(A.Area.Right, B.Area.Right);
  EXPECT_FLOAT_EQ(A.Area.Bottom, B.Area.Bottom);
  EXPECT_FLOAT_EQ(A.Size.X, B.Size.X);
  EXPECT_FLOAT_EQ(A.Size.Y, B.Size.Y);
  EXPECT_FLOAT_EQ(A.Origin.X, B.Origin.X);
  EXPECT_FLOAT_EQ(A.Origin.Y, B.Origin.Y);
}

class DrawerTest : public scenegl_support::TDrawerGLFixture {
 protected:
  // The drawer is made here without calling CreateShaders, so its effecter is still null when a
  // test starts. A test that needs shaders, pools or the effecter calls CreateShaders itself,
  // after setting the view's area.
  void SetUp() override {
    Open(100, 60);
    Drawer = MakeRef<T3DDrawer>(Screen.Get());
  }
};

// One expected shader. Name is also the key passed to SceneShaderCode, and Field is a pointer to
// member, so the same table can read the drawer's field again after a second CreateShaders call.
struct TShaderCase {
  const char* Name;
  TRef<TShader> T3DDrawer::*Field;
  uint8_t BlendKind;
  int32_t ParamCount;
};

TEST_F(DrawerTest, CreateShadersMakesShadersFiltersPoolsAndTheEffecterOnce) {
  EXPECT_EQ(Drawer->ContentScaleX, 1.0);
  EXPECT_EQ(Drawer->ContentScaleY, 1.0);
  EXPECT_EQ(Drawer->Mode, 0);
  ASSERT_NE(Drawer->TextureSource, nullptr);
  EXPECT_EQ(Drawer->TextureSource->Screen, Screen.Get());
  ASSERT_NE(Drawer->ShaderStack, nullptr);
  EXPECT_EQ(Drawer->Effecter, nullptr);

  // Set before CreateShaders because the effecter's Rect and ClipRect, checked further down, are
  // expected to equal this area.
  Drawer->View.Area = {0, 0, 100, 60};
  Drawer->CreateShaders();

  const std::vector<TShaderCase> Cases = {
      {"unsharp", &T3DDrawer::UnsharpShader, 1, 1},
      {"color_grading", &T3DDrawer::ColorGradingShader, 0, 1},
      {"color_grade_prem", &T3DDrawer::ColorGradePremShader, 1, 1},
      {"color_grade_video", &T3DDrawer::ColorGradeVideoShader, 0, 1},
      {"color_grade_deinter", &T3DDrawer::ColorGradeDeinterShader, 0, 3},
      {"color_grade_chromakey", &T3DDrawer::ColorGradeChromakeyShader, 0, 3},
      {"color_grade_chroma_deinter", &T3DDrawer::ColorGradeChromaDeinterShader, 0, 5},
      {"color_grade_linear", &T3DDrawer::ColorGradeLinearShader, 0, 1},
      {"color_grade_linear_prem", &T3DDrawer::ColorGradeLinearPremShader, 1, 1},
      {"motion_blur", &T3DDrawer::MotionBlurShader, 0, 1},
      {"premul4", &T3DDrawer::Premul4Shader, 1, 1},
      {"premul3", &T3DDrawer::Premul3Shader, 0, 1},
      {"heightmap", &T3DDrawer::HeightmapShader, 0, 1},
      {"normalmap", &T3DDrawer::NormalmapShader, 0, 1},
  };
  // Raw pointers kept only to compare identity after the second call; they hold no reference of
  // their own.
  std::vector<TShader*> Made;
  for (const TShaderCase& C : Cases) {
    // The outer parentheses are needed: the member access .Get() binds tighter than .* and would
    // otherwise apply to C.Field.
    TShader* S = ((*Drawer).*C.Field).Get();
    ASSERT_NE(S, nullptr) << C.Name;
    EXPECT_EQ(S->BlendKind, C.BlendKind) << C.Name;
    EXPECT_EQ(S->ParamCount, C.ParamCount) << C.Name;
    EXPECT_EQ(S->Code.View(), SceneShaderCode(C.Name).View()) << C.Name;
    // Made on a ready screen: the operator exists, so the GLSL compiled.
    EXPECT_NE(S->Operator, nullptr) << C.Name;
    Made.push_back(S);
  }
  ASSERT_NE(Drawer->BlurFilter, nullptr);
  ASSERT_NE(Drawer->DirectionBlurFilter, nullptr);
  ASSERT_NE(Drawer->NormalMapFilter, nullptr);

  // Pools at the screen's size rounded up to powers of two.
  ASSERT_NE(Drawer->GroupPool, nullptr);
  // The screen is 100 by 60, so the width goes up to 128 and the height to 64.
  EXPECT_EQ(Drawer->GroupPool->Size.X, 128);
  EXPECT_EQ(Drawer->GroupPool->Size.Y, 64);
  EXPECT_TRUE(Drawer->GroupPool->Premultiplied);
  EXPECT_FALSE(Drawer->GroupPool->HighPrecision);
  EXPECT_TRUE(Drawer->GroupPool->UseKind3);
  ASSERT_NE(Drawer->HighPrecisionPool, nullptr);
  EXPECT_TRUE(Drawer->HighPrecisionPool->Premultiplied);
  EXPECT_TRUE(Drawer->HighPrecisionPool->HighPrecision);
  EXPECT_FALSE(Drawer->HighPrecisionPool->UseKind3);
  EXPECT_EQ(Drawer->HighPrecisionPool->Size.X, 128);

  EXPECT_TRUE(SameRect(Drawer->ScreenRect, {0, 0, 100, 60}));
  // X and Y are the middle of the 100 by 60 screen.
  EXPECT_FLOAT_EQ(Drawer->Camera.X, 50);
  EXPECT_FLOAT_EQ(Drawer->Camera.Y, 30);
  EXPECT_FLOAT_EQ(Drawer->Camera.Z, -60);

  ASSERT_NE(Drawer->Effecter, nullptr);
  // The effecter shares the drawer's group pool itself, not a pool of equal size, so a pair of
  // targets it gives back turns up in GroupPool->Targets.
  EXPECT_EQ(Drawer->Effecter->SharedPool.Get(), Drawer->GroupPool.Get());
  EXPECT_TRUE(SameRect(Drawer->Effecter->Rect, {0, 0, 100, 60}));
  EXPECT_TRUE(SameRect(Drawer->Effecter->ClipRect, {0, 0, 100, 60}));

  // A second call keeps every object it finds.
  TCustom3DEffecter* Effecter = Drawer->Effecter.Get();
  TBlurFilter* Blur = Drawer->BlurFilter.Get();
  TRenderTargetManager* Pool = Drawer->GroupPool.Get();
  Drawer->CreateShaders();
  for (std::size_t I = 0; I < Cases.size(); ++I) EXPECT_EQ(((*Drawer).*Cases[I].Field).Get(), Made[I]) << Cases[I].Name;
  EXPECT_EQ(Drawer->Effecter.Get(), Effecter);
  EXPECT_EQ(Drawer->BlurFilter.Get(), Blur);
  EXPECT_EQ(Drawer->GroupPool.Get(), Pool);

  // Dispose empties the drawer's fields while the fixture's reference keeps the object itself
  // alive, which is why they can still be read below.
  Drawer->Dispose();
  EXPECT_EQ(Drawer->Screen, nullptr);
  EXPECT_EQ(Drawer->Effecter, nullptr);
  EXPECT_EQ(Drawer->UnsharpShader, nullptr);
  EXPECT_EQ(Drawer->GroupPool, nullptr);
  Drawer = nullptr;
}

// A frame's start: the screen's size and the view's area (the show's rectangle) as they stand.
struct TFrameStartCase {
  const char* Name;
  TRect Screen;
  TFloatRect Area;
  // Rounded from Area, with halves going to the even neighbour: 10.4 gives 10 and 90.5 gives 90.
  TRect Effect;        // the effecter's area and clip
  // Starts at 0, 0 and takes the larger of screen and show on each axis: a show from -40 to 140 is
  // 180 wide, which beats the screen's 100.
  TRect Extent;        // ScreenRect
  // The extent rounded up to powers of two: 180 by 70 gives 256 by 128.
  TPoint GroupPool;    // the group pool's targets, which also hold a transition's pair
  // Follows the show's size and not the screen's: an 80 by 60 show keeps 128 by 64 even on the 200
  // by 120 screen.
  TPoint OwnPool;      // the effecter's single target
  bool GivenBack;      // held targets go back to their pools first
};

TEST_F(DrawerTest, UpdateTargetsSizesThePoolsForTheScreenAndTheShowAndGivesHeldTargetsBackFirst) {
  const TRect Device = Screen->Rect;
  // The order of the rows matters, since each starts from the sizes the row before left behind.
  // The second row repeats the first, so nothing changes and held targets stay. The last row keeps
  // the 180 by 70 size and all pool sizes, yet moving the rectangle alone still gives the targets
  // back.
  const TFrameStartCase Cases[] = {
      {"the show inside the screen", Device, {10.4f, 0, 90.5f, 60}, {10, 0, 90, 60}, {0, 0, 100, 60}, {128, 64},
       {128, 64}, true},
      {"the same again: targets held during a frame stay held", Device, {10.4f, 0, 90.5f, 60}, {10, 0, 90, 60},
       {0, 0, 100, 60}, {128, 64}, {128, 64}, false},
      {"a larger screen", {0, 0, 200, 120}, {10.4f, 0, 90.5f, 60}, {10, 0, 90, 60}, {0, 0, 200, 120}, {256, 128},
       {128, 64}, true},
      // -cover: the show's rectangle reaches past the screen's sides; the extent holds it.
      {"the show covering the screen", Device, {-40, -5, 140, 65}, {-40, -5, 140, 65}, {0, 0, 180, 70}, {256, 128},
       {256, 128}, true},
      {"the show moved, its size kept", Device, {-40, 0, 140, 70}, {-40, 0, 140, 70}, {0, 0, 180, 70}, {256, 128},
       {256, 128}, true},
  };
  // Held from either pool: a pair from the group pool, one target from the effecter's own.
  for (bool Pair : {true, false}) {
    Screen->Rect = Device;
    Drawer->View.Area = {0, 0, 100, 60};
    Drawer->CreateShaders();
    for (const TFrameStartCase& C : Cases) {
      SCOPED_TRACE(std::string(Pair ? "pair, " : "single, ") + C.Name);
      Drawer->Effecter->AcquireTargets(Pair);
      // Without a target held here, the null check after UpdateTargets would pass without proving
      // anything.
      ASSERT_NE(Drawer->Effecter->GetTarget(0), nullptr);
      Screen->Rect = C.Screen;
      Drawer->View.Area = C.Area;
      EXPECT_NO_THROW(Drawer->UpdateTargets());
      // Checks both directions: the target must be gone when GivenBack is true and must still be
      // held when it is false.
      EXPECT_EQ(Drawer->Effecter->GetTarget(0) == nullptr, C.GivenBack);
      EXPECT_TRUE(SameRect(Drawer->Effecter->Rect, C.Effect));
      EXPECT_TRUE(SameRect(Drawer->Effecter->ClipRect, C.Effect));
      EXPECT_TRUE(SameRect(Drawer->ScreenRect, C.Extent));
      for (TRenderTargetManager* P : {Drawer->GroupPool.Get(), Drawer->HighPrecisionPool.Get()}) {
        EXPECT_EQ(P->Size.X, C.GroupPool.X);
        EXPECT_EQ(P->Size.Y, C.GroupPool.Y);
      }
      EXPECT_EQ(Drawer->BlurFilter->TargetRect.Right, C.Extent.Right);
      EXPECT_EQ(Drawer->BlurFilter->TargetRect.Bottom, C.Extent.Bottom);
      EXPECT_EQ(Drawer->Effecter->OwnPool->Size.X, C.OwnPool.X);
      EXPECT_EQ(Drawer->Effecter->OwnPool->Size.Y, C.OwnPool.Y);
      // The camera stays the screen's.
      EXPECT_FLOAT_EQ(Drawer->Camera.X, (C.Screen.Left + C.Screen.Right) / 2.0f);
      // Leaves nothing held for the next row. In most rows UpdateTargets has already given the
      // targets back, so this call must also cope with holding none.
      Drawer->Effecter->ReleaseTargets();
    }
    // After five acquisitions the pool holds just one pair or one single target, so targets do not
    // pile up across the size changes.
    EXPECT_EQ((Pair ? Drawer->GroupPool : Drawer->Effecter->OwnPool)->Targets.size(), Pair ? 2u : 1u);
  }
  // The rectangle was overwritten by hand above, so the device's real one is put back before the
  // fixture tears down.
  Screen->Rect = Device;
}

struct TViewRectCase {
  TFloatRect Area;
  TRect Expected;
};

// CreateShaders is not called here: these queries and ClearRect work on a drawer that has no
// shaders, pools or effecter yet.
TEST_F(DrawerTest, QueriesAnswerFromTheScreenAndTheCurrentView) {
  EXPECT_TRUE(Drawer->IsDeviceReady());
  EXPECT_EQ(Drawer->GetApiKind(), 2);

  // Halves go to the even neighbour.
  const std::vector<TViewRectCase> Cases = {
      {{0.5f, 1.5f, 2.5f, 3.5f}, {0, 2, 2, 4}},
      {{-0.5f, -1.5f, 99.4f, 59.6f}, {0, -2, 99, 60}},
      {{10.49f, 10.51f, 100, 60}, {10, 11, 100, 60}},
  };
  for (const TViewRectCase& C : Cases) {
    Drawer->View.Area = C.Area;
    EXPECT_TRUE(SameRect(Drawer->GetViewRect(), C.Expected)) << C.Area.Left << " " << C.Area.Top;
    // The current view keeps the unrounded area; only GetViewRect rounds.
    EXPECT_FLOAT_EQ(Drawer->GetCurrentView().Area.Left, C.Area.Left);
  }

  // Area over size is 1000 / 500 = 2 across and 500 / 250 = 2 down, so both axes agree on the
  // scale.
  Drawer->View.Area = {0, 0, 1000, 500};
  Drawer->View.Size = {500, 250};
  EXPECT_DOUBLE_EQ(Drawer->GetScale(), 2.0);
  // A zero width cannot be divided by, and the scale falls back to 1.
  Drawer->View.Size = {0, 250};
  EXPECT_DOUBLE_EQ(Drawer->GetScale(), 1.0);

  EXPECT_FALSE(Drawer->ForegroundOnly());
  Drawer->SlideCapture = true;
  EXPECT_TRUE(Drawer->ForegroundOnly());

  // ClearRect fills the rectangle only.
  Drawer->ClearRect(0xFF00FF00, {10, 20, 30, 40});
  const TImage F = ImageOf(*Frame());
  EXPECT_EQ(F.At(10, 20), 0xFF00FF00u);
  // Right and bottom are exclusive: with the rectangle ending at 30 and 40, pixel 29, 39 is the
  // last one filled, while column 30 and row 40 stay 0.
  EXPECT_EQ(F.At(29, 39), 0xFF00FF00u);
  EXPECT_EQ(F.At(9, 20), 0u);
  EXPECT_EQ(F.At(30, 39), 0u);
  EXPECT_EQ(F.At(29, 40), 0u);
}

TEST_F(DrawerTest, ViewOperationsWriteTheScreensView) {
  Drawer->View.Area = {0, 0, 100, 60};
  Drawer->CreateShaders();

  Drawer->SetView2D({3.5f, 4.5f});
  T3DViewInfo V{};
  // The view is read back from the screen and not from Drawer->View, so this shows that the call
  // really reached the screen.
  Screen->GetViewInfo(V);
  ExpectSameView(V, View2D({0, 0, 100, 60}, {3.5f, 4.5f}));
  // Literal numbers, independent of the View2D helper used above: the origin 3.5, 4.5 rounds to 4,
  // 4, and adding the 100 by 60 size gives 104, 64.
  EXPECT_TRUE(SameRect(V.Viewport, {4, 4, 104, 64}));

  Drawer->SetViewFromRect({5, 6, 25.5f, 16}, {1, 2});
  Screen->GetViewInfo(V);
  ExpectSameView(V, ViewFromRect({5, 6, 25.5f, 16}, {1, 2}));
  // The width is 25.5 - 5 = 20.5 and keeps its fraction. The area's right edge is also 20.5 and
  // not 25.5, so the area is measured from the rectangle's own corner.
  EXPECT_FLOAT_EQ(V.Size.X, 20.5f);
  EXPECT_FLOAT_EQ(V.Area.Right, 20.5f);
}

}  // namespace drawer3d_test
