// The drawer's draw items on the headless GL device: the frame around the root item, the
// effect chain (blur and sharpening passes, opacity and colour groups, blur groups), what the
// passes give back when an item throws, and capturing the frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appframe/wnd/Platform.h"
#include "appframe/wnd/WndAPI.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "appframe/wnd/headless/HeadlessWndAPI.h"
#include "device3d/CustomTexture.h"
#include "device3d/DrawDevice.h"
#include "device3d/Shader3D.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLRenderer.h"
#include "imaging/Image.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "scene/BlurFilter.h"
#include "scene/DirectionBlurFilter.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/RenderTargetPool.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"
#include "support/scene/DrawItemDoubles.h"

namespace draweritems_test {

using drawitem_doubles::EDrawItemFailed;
using drawitem_doubles::TGradientItem;
using drawitem_doubles::TRecordingItem;
using drawitem_doubles::TSolidBoxItem;
using drawitem_doubles::TTestDrawItem;
using drawitem_doubles::TThrowingItem;
using scenegl_support::TImage;
using scenegl_support::TRgba;
using scenegl_support::TVolume;

// A lookup volume handed to the grading shaders.
class TVolumeColoring : public TCustomColoringTexture {
 public:
  TVolumeColoring(T3DScreen* Screen, TRef<T3DTexture> Volume) : TCustomColoringTexture(Screen) {
    // The reference kept here holds the volume texture for as long as the lookup itself lives, so
    // GetTexture can hand out a plain pointer.
    Texture = std::move(Volume);
  }
  T3DTexture* GetTexture() override { return Texture.Get(); }
};

// Blur filters that note what a pass set up before they blur as usual.
class TNotingBlurFilter : public TBlurFilter {
 public:
  explicit TNotingBlurFilter(T3DScreen* Screen) : TBlurFilter(Screen) {}
  // The values are copied before the base class runs, so a test sees what the pass handed over
  // even if the blur changes its own fields while it works. The blur still happens, so the pixels
  // of the frame can be checked as well.
  void Apply(TCustomTexture* Source, const T3DViewInfo& AView) override {
    ++Applied;
    Given = Radius;
    GivenClamp = ClampEdges;
    GivenAreaView = AreaView;
    GivenDirt = DirtyRect;
    GivenArea = ItemArea;
    TBlurFilter::Apply(Source, AView);
  }
  int Applied = 0;
  // -1 is no radius a pass would set here, so a value still at -1 means that Apply did not run
  // since the last MarkFilters.
  double Given = -1;
  bool GivenClamp = false, GivenAreaView = false;
  TRect GivenDirt{0, 0, 0, 0};
  TFloatRect GivenArea{0, 0, 0, 0};
};
class TNotingDirectionFilter : public TDirectionBlurFilter {
 public:
  explicit TNotingDirectionFilter(T3DScreen* Screen) : TDirectionBlurFilter(Screen) {}
  // Same scheme as the Gaussian filter above: note first, then blur. Mode and ExtendEdges are
  // noted too, because the pass derives them from the item's blur mode.
  void Apply(TCustomTexture* Source, const T3DViewInfo& AView) override {
    ++Applied;
    Given = Radius;
    GivenMode = Mode;
    GivenExtend = ExtendEdges;
    GivenBokeh = Bokeh;
    GivenAngle = Angle;
    GivenAreaView = AreaView;
    GivenDirt = DirtyRect;
    TDirectionBlurFilter::Apply(Source, AView);
  }
  int Applied = 0;
  double Given = -1;  // the working radius: half, or a quarter in mode 2, of the one handed over
  // 99 is outside the modes the tests expect (0, 2, 3 and 4), so a filter that was never set up
  // cannot pass for one that was.
  uint8_t GivenMode = 99;
  bool GivenExtend = false, GivenAreaView = false;
  double GivenBokeh = 0, GivenAngle = 0;
  TRect GivenDirt{0, 0, 0, 0};
};

// Lookup volumes with gentle slopes (the colour read back is rounded before the reference
// looks it up): the channels turned round, and the colours inverted.
TVolume DrawerItemsTurnedVolume() {
  // Entry (X, Y, Z) holds (Y, Z, X) / 31, so entry (31, 0, 0) holds (0, 0, 1). Dividing by 31, the
  // last index of 32 entries, makes each channel reach exactly 0 and 1.
  TVolume V;
  for (int32_t Z = 0; Z < 32; ++Z)
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < 32; ++X) V.At(X, Y, Z) = scenegl_support::ArgbOf({Y / 31.0, Z / 31.0, X / 31.0, 1});
  return V;
}
TVolume DrawerItemsInvertedVolume() {
  // The first two channels run backwards, from 1 at index 0 to 0 at index 31. The third rises from
  // 0.5 at Z = 0 to 1 at Z = 31, so this volume differs from the turned one in each channel and a
  // mix of the two cannot be mistaken for either.
  TVolume V;
  for (int32_t Z = 0; Z < 32; ++Z)
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < 32; ++X)
        V.At(X, Y, Z) = scenegl_support::ArgbOf({1 - X / 31.0, 1 - Y / 31.0, 0.5 + Z / 62.0, 1});
  return V;
}

// T = 0 gives A and T = 1 gives B; GradedDifference uses T = 0.5, the midpoint.
double DrawerItemsLerp(double A, double B, double T) { return A + (B - A) * T; }

// Compared without a tolerance: a view that is saved and put back must return exactly, and a small
// drift would add up over the frames.
bool SameView(const T3DViewInfo& A, const T3DViewInfo& B) {
  return A.Viewport.Left == B.Viewport.Left && A.Viewport.Top == B.Viewport.Top &&
         A.Viewport.Right == B.Viewport.Right && A.Viewport.Bottom == B.Viewport.Bottom &&
         A.Area.Left == B.Area.Left && A.Area.Top == B.Area.Top && A.Area.Right == B.Area.Right &&
         A.Area.Bottom == B.Area.Bottom && A.Size.X == B.Size.X && A.Size.Y == B.Size.Y &&
         A.Origin.X == B.Origin.X && A.Origin.Y == B.Origin.Y;
}

// What a frame must leave as it found it.
struct TDrawerState {
  // State fills these fields before and after a frame, and ExpectSameState compares them one by
  // one.
  int32_t TargetDepth;
  T3DViewInfo ScreenView;
  T3DViewInfo DrawerView;
  // Targets lying unused in the group pool. A frame that needs more targets than the pool holds
  // makes this grow, so tests either draw the same passes once before taking the first state or
  // copy this field across before comparing.
  std::size_t FreeGroupTargets;
  int32_t DrawLevel;
  int32_t DrawDepth;
  bool InEffect;
  // True while a sharpening pass or a blur group holds its target.
  bool PassesOpen;
  int32_t Shaders;
};

class DrawerItemsTest : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override {
    OpenDrawer(100, 60);
    // The drawer's references own both filters; Gauss and Directional are plain pointers to look
    // into them. They stay valid only while the drawer keeps these filters, so a test that
    // replaces one must not use its pointer afterwards.
    Gauss = new TNotingBlurFilter(Screen.Get());
    Drawer->BlurFilter = TRef<TBlurFilter>(Gauss);
    Directional = new TNotingDirectionFilter(Screen.Get());
    Drawer->DirectionBlurFilter = TRef<TDirectionBlurFilter>(Directional);
    Drawer->UpdateTargets();
    Drawer->SetView2D({0, 0});
    Screen->Clear(0, true);
  }
  TDrawerState State() const {
    TDrawerState S{};
    // The screen's current view and the drawer's own view are saved separately, because a pass can
    // restore one and forget the other.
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
  // These are EXPECT checks, so one run lists every field that was not restored instead of
  // stopping at the first.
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
    // The lambda keeps a plain pointer, so the caller must hold Child for as long as the root is
    // drawn. D->View is read when the root draws, which hands the child whatever view is current
    // then, not the one at the time of this call.
    Root->OnDraw = [Child](T3DDrawer* D) { D->DrawItem(Child, D->View); };
    return Root;
  }
  bool DrawFrame(TDrawItem* Root) {
    // Clearing to 0 first makes untouched pixels read as 0, which the tests rely on when they
    // check that nothing was drawn outside an item. An exception from an item passes through to
    // the caller.
    Screen->Clear(0, true);
    return Drawer->DrawItem(Root, Full);
  }
  TImage FrameImage() { return ImageOf(*Frame()); }
  // Sentinels in both blur filters, so that a test sees which one a pass set up.
  void MarkFilters() {
    // Only the counters, the radii and the directional mode are reset. The clamp flags,
    // rectangles, angle and the rest keep their last values, so they mean something only once
    // Applied is above 0.
    Gauss->Applied = 0;
    Gauss->Given = -1;
    Directional->Applied = 0;
    Directional->Given = -1;
    Directional->GivenMode = 99;
  }
  // Grading of Kind 1 halfway between two volumes.
  TColorGradeInfo VolumeGrade(const TVolume& A, const TVolume& B) {
    // The fixture's members hold both lookups, so they outlive this call whatever the grade itself
    // keeps. A second call replaces them; a grade from an earlier call should not be drawn after
    // that.
    Lut1 = MakeRef<TVolumeColoring>(Screen.Get(), Volume(A));
    Lut2 = MakeRef<TVolumeColoring>(Screen.Get(), Volume(B));
    TColorGradeInfo G;
    G.Kind = 1;
    // Must match the 0.5 that GradedDifference mixes with; changing only one of them makes the
    // graded tests fail.
    G.Amount = 0.5f;
    G.Lut1 = Lut1.Get();
    G.Lut2 = Lut2.Get();
    return G;
  }
  // The largest channel difference between Got and Plain graded by the two volumes, over the
  // pixels of R.
  static int GradedDifference(const TImage& Got, const TImage& Plain, const TVolume& A, const TVolume& B,
                              const TRect& R) {
    // The reference is worked out on the CPU: each plain pixel is looked up in both volumes and
    // the two results are averaged. The difference is counted in 8-bit steps, so 0.01 counts as
    // 2.55, rounded to 3. Alpha is left out, and the tests check it on their own.
    int Worst = 0;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) {
        const TRgba C = Plain.Rgba(X, Y), P = A.Lookup(C[0], C[1], C[2]), Q = B.Lookup(C[0], C[1], C[2]);
        const TRgba G = Got.Rgba(X, Y);
        for (int K = 0; K < 3; ++K)
          Worst = std::max(Worst, static_cast<int>(std::lround(std::abs(G[K] - DrawerItemsLerp(P[K], Q[K], 0.5)) * 255)));
      }
    return Worst;
  }

  TRef<TVolumeColoring> Lut1, Lut2;
  TNotingBlurFilter* Gauss = nullptr;            // the drawer's
  TNotingDirectionFilter* Directional = nullptr;  // the drawer's
};

TEST_F(DrawerItemsTest, TheRootOpensTheFrameDrawsItsChildrenNestedAndAfterDrawRunsOnce) {
  TRef<TRecordingItem> Child = MakeRef<TRecordingItem>();
  TRef<TSolidBoxItem> Box = MakeRef<TSolidBoxItem>(TFloatRect{10, 10, 30, 20}, 0xFF00FF00u);
  Child->OnDraw = [&](T3DDrawer* D) { D->DrawItem(Box.Get(), D->View); };
  TRef<TRecordingItem> Root = MakeRef<TRecordingItem>();
  Root->OnDraw = [&](T3DDrawer* D) {
    // The child drawn under a view that shows it shifted by (20, 5).
    T3DViewInfo V = D->View;
    // The viewport is moved but still 100 x 60, so the child is shifted and not scaled. The box
    // from (10, 10) to (30, 20) therefore lands on (30, 15) to (50, 25).
    V.Viewport = {20, 5, 120, 65};
    V.Origin = {20, 5};
    D->DrawItem(Child.Get(), V);
  };
  // Taken outside the frame, so it also shows that drawing depth, targets and both views return to
  // their resting values.
  const TDrawerState Before = State();
  EXPECT_TRUE(DrawFrame(Root.Get()));
  ExpectSameState(State(), Before);

  // The order matters as well as the names: the drawer has to know about blur and groups before
  // Draw, since they decide which target the item draws into.
  const std::vector<std::string> RootCalls = {"GetBlur", "NeedsOpacityGroup", "NeedsColorGroup", "Draw", "AfterDraw"};
  EXPECT_EQ(Root->Calls, RootCalls);
  // Only the outermost item hears that the frame ended.
  EXPECT_EQ(Child->Count("AfterDraw"), 0);
  EXPECT_EQ(Box->AfterDrawCount, 0);
  ASSERT_EQ(Root->Snapshots.size(), 1u);
  ASSERT_EQ(Child->Snapshots.size(), 1u);
  EXPECT_EQ(Root->Snapshots[0].DrawDepth, 1);
  EXPECT_EQ(Child->Snapshots[0].DrawDepth, 2);
  // Without blur or group the child draws into the same target as the frame around it; only the
  // view changes.
  EXPECT_EQ(Child->Snapshots[0].TargetDepth, Before.TargetDepth);
  EXPECT_EQ(Child->Snapshots[0].View.Viewport.Left, 20);
  // The camera stays at 50, half the view's width of 100, although the child's viewport starts at
  // 20.
  EXPECT_FLOAT_EQ(Child->Snapshots[0].Camera.X, 50);
  EXPECT_FLOAT_EQ(Child->Snapshots[0].Camera.Z, -60);

  const TImage F = FrameImage();
  // First and last pixel inside the shifted box, then one pixel outside on the left and on the
  // right. Right and bottom edges are exclusive, so column 49 is filled and column 50 is not.
  EXPECT_EQ(F.At(30, 15), 0xFF00FF00u);
  EXPECT_EQ(F.At(49, 24), 0xFF00FF00u);
  EXPECT_EQ(F.At(29, 15), 0u);
  EXPECT_EQ(F.At(50, 24), 0u);
}

// The cases of an item that throws: drawn plainly, or inside each kind of pass.
struct TThrowCase {
  const char* Name;
  // Applied to a well-behaved item and to the throwing one alike, so both frames open the same
  // kind of pass.
  std::function<void(TTestDrawItem&)> Wrap;
};

TEST_F(DrawerItemsTest, AThrowingItemLeavesTargetsViewsPoolsAndShadersAsTheyWereAndTheNextFrameDraws) {
  const std::vector<TThrowCase> Cases = {
      {"plain", [](TTestDrawItem&) {}},
      {"blur pass", [](TTestDrawItem& I) { I.Blur = 2000; }},
      {"directional blur pass", [](TTestDrawItem& I) {
         // Mode 3 sends the same blur value to the directional filter instead of the Gaussian one.
         I.Blur = 2000;
         I.BlurMode = 3;
       }},
      {"sharpening pass", [](TTestDrawItem& I) { I.Blur = -50; }},
      {"opacity group", [](TTestDrawItem& I) {
         // Both are needed to open a group: the flag alone at opacity 100 draws directly, as the
         // opacity group test shows.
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
    // Taken after the good frame, when the pool already holds the targets this kind of pass needs.
    // Taken earlier, the pool's normal growth would look like a target that was not restored.
    const TDrawerState Before = State();

    TRef<TThrowingItem> Bad = MakeRef<TThrowingItem>();
    C.Wrap(*Bad);
    TRef<TTestDrawItem> Root = RootOf(Bad.Get());
    EXPECT_THROW(DrawFrame(Root.Get()), EDrawItemFailed);
    // The exception reaches the caller, yet the root still hears that its frame ended, exactly
    // once.
    EXPECT_EQ(Root->AfterDrawCount, 1);
    ExpectSameState(State(), Before);

    // Thrown by the root itself.
    EXPECT_THROW(DrawFrame(Bad.Get()), EDrawItemFailed);
    // As a child in the frame before, this item got no AfterDraw, so the single call counted here
    // comes from its own frame as the root.
    EXPECT_EQ(Bad->AfterDrawCount, 1);
    ExpectSameState(State(), Before);

    // The next frame draws normally.
    TRef<TSolidBoxItem> Next = MakeRef<TSolidBoxItem>(TFloatRect{40, 20, 60, 40}, 0xFFFF0000u);
    TRef<TTestDrawItem> NextRoot = RootOf(Next.Get());
    // A normal frame after the failure shows that the drawer does not believe it is still inside
    // the frame or pass that was cut short.
    EXPECT_TRUE(DrawFrame(NextRoot.Get()));
    EXPECT_EQ(FrameImage().At(50, 30), 0xFFFF0000u);
    ExpectSameState(State(), Before);
  }

  // A root that opened a sharpening pass or a blur group for the whole frame and never got
  // to close it: the end of the failed frame gives the pass's target back.
  for (int Opener = 0; Opener < 2; ++Opener) {
    SCOPED_TRACE(Opener == 0 ? "root sharpening" : "root blur group");
    TRef<TThrowingItem> Bad = MakeRef<TThrowingItem>();
    TRef<TTestDrawItem> Root = MakeRef<TTestDrawItem>();
    Root->OnDraw = [&](T3DDrawer* D) {
      if (Opener == 0)
        D->BeginSharpen();
      else
        D->BeginBlurGroup();
      // Makes sure a pass really is open when the item throws; otherwise the comparison afterwards
      // would prove nothing.
      EXPECT_TRUE(D->SharpenTarget || D->GroupTarget);
      D->DrawItem(Bad.Get(), D->View);
    };
    const TDrawerState Before = State();
    EXPECT_THROW(DrawFrame(Root.Get()), EDrawItemFailed);
    EXPECT_EQ(Root->AfterDrawCount, 1);
    // The frames above filled the pool: the pass's target is back among the free ones.
    ExpectSameState(State(), Before);
  }
}

TEST_F(DrawerItemsTest, TheBlurValueScaledByTheViewGivesTheRadiusFromTheSmallestValueThatCounts) {
  // 1000 pixels of area shown at size 500: scale 2, so 2000 blurs by 2000 / 1000 x 2.
  TRef<TSolidBoxItem> Child = MakeRef<TSolidBoxItem>(TFloatRect{10, 10, 30, 20}, 0xFFFFFFFFu);
  Child->Blur = 2000;
  TRef<TTestDrawItem> Root = MakeRef<TTestDrawItem>();
  T3DViewInfo Scaled = Full;
  Scaled.Area = {0, 0, 1000, 600};
  Scaled.Size = {500, 300};
  Root->OnDraw = [&](T3DDrawer* D) { D->DrawItem(Child.Get(), Scaled); };
  MarkFilters();
  DrawFrame(Root.Get());
  EXPECT_EQ(Gauss->Applied, 1);
  // The scale comes from the area divided by the size it is shown at, 1000 / 500 = 2. Under the
  // plain view the same item would blur by 2.
  EXPECT_DOUBLE_EQ(Gauss->Given, 4.0);

  // The smallest blur value that counts: one below it draws directly.
  struct TThresholdCase {
    float Blur;
    bool Pass;
  };
  // Two values on either side of the limit, which itself counts as a blur.
  for (const TThresholdCase C : {TThresholdCase{0.000009f, false}, TThresholdCase{0.00001f, true}}) {
    SCOPED_TRACE(C.Blur);
    TRef<TRecordingItem> Item = MakeRef<TRecordingItem>();
    Item->Blur = C.Blur;
    // Neither item has anything to draw here; they only record the state in which they were
    // called.
    TRef<TRecordingItem> Parent = MakeRef<TRecordingItem>();
    Parent->OnDraw = [&](T3DDrawer* D) { D->DrawItem(Item.Get(), D->View); };
    MarkFilters();
    const std::size_t Free = Drawer->GroupPool->Targets.size();
    DrawFrame(Parent.Get());
    ASSERT_EQ(Item->Snapshots.size(), 1u);
    EXPECT_EQ(Item->Snapshots[0].InEffect, C.Pass);
    // A pass pushes one target above the parent's, and a direct draw pushes none.
    EXPECT_EQ(Item->Snapshots[0].TargetDepth, Parent->Snapshots[0].TargetDepth + (C.Pass ? 1 : 0));
    // A pass whose item drew nothing has nothing to blur.
    EXPECT_EQ(Gauss->Applied, 0);
    // Checked only without a pass, because a pass may leave a newly made target in the pool.
    if (!C.Pass) {
      EXPECT_EQ(Drawer->GroupPool->Targets.size(), Free);
    }
  }
}

TEST_F(DrawerItemsTest, NestedBlurAndSharpeningAddNoPassOfTheirOwn) {
  struct TNestCase {
    const char* Name;
    float ParentBlur;        // 0: a root that sharpens the whole frame itself
    float ChildBlur;
    bool ChildInEffect;      // the child is drawn inside a recording pass
    int32_t ChildTargets;    // targets pushed above the root's when the child draws
    bool ChildSharpening;
  };
  // Each case expects one target above the root's, whoever opened the pass. A value of 2 would
  // mean that the nested item had opened a second one.
  const std::vector<TNestCase> Cases = {
      {"sharpen alone", 0, -50, true, 1, true},
      {"sharpen inside a sharpening root", -1, -50, false, 1, true},
      {"blur inside a blurred parent", 2000, 2000, true, 1, false},
      {"sharpen inside a blurred parent", 2000, -50, true, 1, false},
  };
  for (const TNestCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TRecordingItem> Child = MakeRef<TRecordingItem>();
    Child->Blur = C.ChildBlur;
    TRef<TTestDrawItem> Parent = MakeRef<TTestDrawItem>();
    // A negative ParentBlur is only a marker for the root below and is not handed on. With 0 the
    // parent is plain, so the child's own blur value is the only reason for a pass.
    Parent->Blur = C.ParentBlur > 0 ? C.ParentBlur : 0;
    Parent->OnDraw = [&](T3DDrawer* D) { D->DrawItem(Child.Get(), D->View); };
    TRef<TRecordingItem> Root = MakeRef<TRecordingItem>();
    Root->OnDraw = [&](T3DDrawer* D) {
      // The root opens the sharpening pass itself and must close it after the parent has drawn, so
      // that the child draws while the pass is open.
      if (C.ParentBlur < 0) D->BeginSharpen();
      D->DrawItem(Parent.Get(), D->View);
      if (C.ParentBlur < 0) D->EndSharpen(50);
    };
    DrawFrame(Root.Get());
    ASSERT_EQ(Child->Snapshots.size(), 1u);
    // InEffect and Sharpening are separate. An item's own sharpening sets both, a pass the root
    // opened with BeginSharpen sets only Sharpening, and inside a blurred parent the child's
    // sharpening is dropped, so only InEffect is set.
    EXPECT_EQ(Child->Snapshots[0].InEffect, C.ChildInEffect);
    EXPECT_EQ(Child->Snapshots[0].TargetDepth, Root->Snapshots[0].TargetDepth + C.ChildTargets);
    EXPECT_EQ(Child->Snapshots[0].Sharpening, C.ChildSharpening);
    EXPECT_FALSE(Drawer->InEffect);
    EXPECT_EQ(Drawer->SharpenTarget, nullptr);
  }
}

TEST_F(DrawerItemsTest, BlurModesGoToTheGaussianOrTheDirectionalFilterWithTheirKindAndEdges) {
  struct TModeCase {
    int32_t Mode;
    bool Directional;
    bool ClampEdges;
    // The mode the directional filter should receive, which is not the item's own number: item
    // mode 3 becomes 0, 4 becomes 3 and 5 becomes 4, while 2 stays 2. It is not used for the
    // Gaussian cases.
    uint8_t K;
    bool ExtendEdges;
  };
  // Numbers outside 1 to 5, negative or large, behave like mode 0: a Gaussian blur without clamped
  // edges.
  const std::vector<TModeCase> Cases = {
      {-3, false, false, 0, false}, {0, false, false, 0, false}, {1, false, true, 0, false},
      {2, true, false, 2, true},    {3, true, false, 0, true},   {4, true, false, 3, false},
      {5, true, false, 4, false},   {6, false, false, 0, false}, {1000, false, false, 0, false},
  };
  for (const TModeCase& C : Cases) {
    SCOPED_TRACE(C.Mode);
    TRef<TSolidBoxItem> Child = MakeRef<TSolidBoxItem>(TFloatRect{10, 10, 30, 20}, 0xFFFFFFFFu);
    // At scale 1 this gives a radius of 4000 / 1000 = 4.
    Child->Blur = 4000;
    Child->BlurMode = C.Mode;
    Child->Bokeh = 0.7;
    Child->BlurAngle = 30;
    Child->BlurOption = true;
    TRef<TTestDrawItem> Root = RootOf(Child.Get());
    MarkFilters();
    DrawFrame(Root.Get());
    if (!C.Directional) {
      EXPECT_EQ(Gauss->Applied, 1);
      EXPECT_DOUBLE_EQ(Gauss->Given, 4.0);
      EXPECT_EQ(Gauss->GivenClamp, C.ClampEdges);
      EXPECT_TRUE(Gauss->GivenAreaView);
      // The dirty rectangle is just the box that was drawn, while the item area below is the whole
      // 100 x 60 view.
      EXPECT_EQ(Gauss->GivenDirt.Left, 10);
      EXPECT_EQ(Gauss->GivenDirt.Top, 10);
      EXPECT_EQ(Gauss->GivenDirt.Right, 30);
      EXPECT_EQ(Gauss->GivenDirt.Bottom, 20);
      EXPECT_FLOAT_EQ(Gauss->GivenArea.Right, 100);
      EXPECT_FLOAT_EQ(Gauss->GivenArea.Bottom, 60);
      EXPECT_EQ(Directional->Applied, 0);
    } else {
      EXPECT_EQ(Directional->Applied, 1);
      EXPECT_EQ(Directional->GivenMode, C.K);
      EXPECT_EQ(Directional->GivenExtend, C.ExtendEdges);
      // From the radius 4 the filter works with half, 2, or with a quarter, 1, in mode 2.
      EXPECT_DOUBLE_EQ(Directional->Given, C.K == 2 ? 1.0 : 2.0);
      EXPECT_DOUBLE_EQ(Directional->GivenBokeh, 0.7);
      EXPECT_DOUBLE_EQ(Directional->GivenAngle, 30);
      EXPECT_TRUE(Directional->GivenAreaView);
      EXPECT_EQ(Directional->GivenDirt.Left, 10);
      EXPECT_EQ(Directional->GivenDirt.Right, 30);
      EXPECT_EQ(Gauss->Applied, 0);
    }
    // The blurred box spreads beyond its edges and keeps its middle.
    const TImage F = FrameImage();
    EXPECT_GT(F.At(20, 15) >> 24, 100u);
  }
}

TEST_F(DrawerItemsTest, OpacityGroupsCompositeWithTheirAlphaAndColourGroupsWithTheirGrading) {
  struct TGroupCase {
    const char* Name;
    bool OpacityGroup;
    float Opacity;
    bool ColorGroup;
    bool Grouped;
    // Expected alpha of an opaque box after compositing: 40 percent of 255 is 102.
    uint32_t Alpha;
  };
  // Opacity has an effect only when the item asks for a group and is below 100. A colour group
  // gets its own target even with kind 0, which leaves the colours as they are.
  const std::vector<TGroupCase> Cases = {
      {"opacity 100", true, 100, false, false, 255},
      {"opacity 40", true, 40, false, true, 102},
      {"opacity 40 without a group", false, 40, false, false, 255},
      {"colour group of kind 0", false, 100, true, true, 255},
  };
  for (const TGroupCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TRecordingItem> Item = MakeRef<TRecordingItem>();
    Item->OpacityGroup = C.OpacityGroup;
    Item->Opacity = C.Opacity;
    Item->ColorGroup = C.ColorGroup;
    Item->OnDraw = [](T3DDrawer* D) {
      TDrawBoxParams P = DefaultBoxParams;
      P.Color1 = 0xFF20C0FFu;
      // The box covers columns 10 to 29 and rows 10 to 19, so (15, 15) is inside and (31, 15)
      // outside.
      P.Size = {20, 10};
      D->DrawBox({10, 10, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
    };
    TRef<TRecordingItem> Root = MakeRef<TRecordingItem>();
    Root->OnDraw = [&](T3DDrawer* D) { D->DrawItem(Item.Get(), D->View); };
    DrawFrame(Root.Get());
    ASSERT_EQ(Item->Snapshots.size(), 1u);
    EXPECT_EQ(Item->Snapshots[0].TargetDepth, Root->Snapshots[0].TargetDepth + (C.Grouped ? 1 : 0));
    // Drawn into the group's target at its corner: the local view starts at (0, 0).
    EXPECT_EQ(Item->Snapshots[0].View.Viewport.Left, 0);
    const TImage F = FrameImage();
    const uint32_t Px = F.At(15, 15);
    EXPECT_NEAR(static_cast<double>(Px >> 24), C.Alpha, 1);
    // Premultiplied: each channel scaled with the alpha.
    EXPECT_NEAR(static_cast<double>((Px >> 16) & 255), 0x20 * C.Alpha / 255.0, 1.5);
    // With alpha 102 the blue 255 becomes 102 and the red 32 becomes 12.8; the tolerance covers
    // rounding to 8 bits.
    EXPECT_NEAR(static_cast<double>(Px & 255), 0xFF * C.Alpha / 255.0, 1.5);
    EXPECT_EQ(F.At(31, 15), 0u);
    EXPECT_EQ(Drawer->ShaderStack->Count(), 0);
  }

  // Kind 1 goes through the volume lookup, halfway between the two volumes.
  const TVolume A = DrawerItemsTurnedVolume(), B = DrawerItemsInvertedVolume();
  // The same gradient is drawn twice, first plain and then graded. The plain frame as read back is
  // what GradedDifference looks up, so the two items must keep the same box and colours.
  TRef<TGradientItem> Plain = MakeRef<TGradientItem>(TFloatRect{0, 0, 100, 60}, 0xFF1040F0u, 0xFFF0C010u, 0);
  TRef<TTestDrawItem> PlainRoot = RootOf(Plain.Get());
  DrawFrame(PlainRoot.Get());
  const TImage Reference = FrameImage();
  TRef<TGradientItem> Graded = MakeRef<TGradientItem>(TFloatRect{0, 0, 100, 60}, 0xFF1040F0u, 0xFFF0C010u, 0);
  Graded->ColorGroup = true;
  Graded->Grade = VolumeGrade(A, B);
  TRef<TTestDrawItem> GradedRoot = RootOf(Graded.Get());
  DrawFrame(GradedRoot.Get());
  const TImage Got = FrameImage();
  // The plain pixels were already rounded to 8 bits before the lookup, and the graded ones are
  // rounded after it, so a few steps of difference are allowed.
  EXPECT_LE(GradedDifference(Got, Reference, A, B, {0, 0, 100, 60}), 3);
  EXPECT_EQ(Got.At(50, 30) >> 24, 255u);
  EXPECT_EQ(Drawer->ShaderStack->Count(), 0);
  // The group must take its shader off again; left in place it would grade whatever is drawn next.
  EXPECT_EQ(static_cast<TGLRenderer*>(Screen->Renderer.Get())->CurrentOperator, nullptr);
}

TEST_F(DrawerItemsTest, ABlurGroupIgnoresASecondBeginAndBlursWhatWasDrawnInside) {
  TRef<TRecordingItem> Root = MakeRef<TRecordingItem>();
  TRenderTargetTexture* First = nullptr;
  int32_t DepthInGroup = 0;
  Root->OnDraw = [&](T3DDrawer* D) {
    D->BeginBlurGroup();
    // Kept only to compare addresses and to see that a target existed. The group gives the target
    // up at its end, so this pointer is not to be followed after that.
    First = D->GroupTarget.Get();
    DepthInGroup = Screen->TargetStack->Count();
    EXPECT_TRUE(D->InEffect);
    EXPECT_EQ(D->View.Viewport.Left, 0);
    // The second begin must push no target and replace none, since a single end has to close the
    // group.
    D->BeginBlurGroup();
    EXPECT_EQ(D->GroupTarget.Get(), First);
    EXPECT_EQ(Screen->TargetStack->Count(), DepthInGroup);
    TDrawBoxParams P = DefaultBoxParams;
    P.Color1 = 0xFFFFFFFFu;
    P.Size = {40, 30};
    D->DrawBox({30, 15, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
    // The radius is given directly here, not in thousandths like an item's blur value.
    D->EndBlurGroup(4, false);
    EXPECT_EQ(D->GroupTarget, nullptr);
    EXPECT_FALSE(D->InEffect);
    EXPECT_EQ(Screen->TargetStack->Count(), DepthInGroup - 1);
    EXPECT_TRUE(SameView(D->View, Full));
    // A second end has nothing to close.
    D->EndBlurGroup(4, false);
    EXPECT_EQ(Screen->TargetStack->Count(), DepthInGroup - 1);
  };
  const TDrawerState Before = State();
  MarkFilters();
  DrawFrame(Root.Get());
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(Gauss->Applied, 1);
  // The box starts at 30 and is 40 wide, so the rectangle handed to the blur ends at 70.
  EXPECT_EQ(Gauss->GivenDirt.Left, 30);
  EXPECT_EQ(Gauss->GivenDirt.Right, 70);
  EXPECT_DOUBLE_EQ(Gauss->Given, 4.0);
  EXPECT_FALSE(Gauss->GivenClamp);
  TDrawerState After = State();
  After.FreeGroupTargets = Before.FreeGroupTargets;  // the first frame may add a target
  ExpectSameState(After, Before);
  // The box's edges are soft, its middle full.
  const TImage F = FrameImage();
  // The middle lies 15 pixels or more from each edge, beyond the reach of a radius of 4. Column
  // 29, just outside the box, picks up some of it, and column 30, just inside, loses some.
  EXPECT_GT(F.At(50, 30) >> 24, 250u);
  EXPECT_GT(F.At(29, 30) >> 24, 10u);
  EXPECT_LT(F.At(30, 30) >> 24, 250u);
}

TEST_F(DrawerItemsTest, EndSharpenDrawsTheFrameThroughTheUnsharpMask) {
  const TImage Src = scenegl_support::RandomImage(100, 60, 17, 255);
  TRef<scenegl_support::TArrayTexture> Tex = Texture(Src);
  TRef<TTestDrawItem> Image = MakeRef<TTestDrawItem>();
  Image->OnDraw = [&](T3DDrawer* D) {
    D->Screen->DrawTexture(Tex.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 100, 60});
  };
  TRef<TTestDrawItem> Plain = RootOf(Image.Get());
  // The plain frame as read back, not Src, is the input of the reference, so drawing the texture
  // affects both sides of the comparison equally.
  DrawFrame(Plain.Get());
  const TImage P = FrameImage();

  // The root sharpens the whole frame; what it draws in between goes to the pass's target
  // under the view moved to the target's corner.
  TRef<TTestDrawItem> Sharp = MakeRef<TTestDrawItem>();
  Sharp->OnDraw = [&](T3DDrawer* D) {
    D->BeginSharpen();
    D->DrawItem(Image.Get(), LocalViewInfo(D->SharpenView));
    // 150 is a percentage: the difference from the blurred pixel is added 1.5 times.
    D->EndSharpen(150);
  };
  const TDrawerState Before = State();
  DrawFrame(Sharp.Get());
  TDrawerState After = State();
  After.FreeGroupTargets = Before.FreeGroupTargets;
  ExpectSameState(After, Before);
  const TImage S = FrameImage();
  // c + (c - binomial 3 x 3) x 1.5, every difference reaching the threshold 0.
  int Worst = 0;
  // The outermost pixels are skipped because the 3 x 3 reference needs a neighbour on every side.
  for (int32_t Y = 1; Y < 59; ++Y)
    for (int32_t X = 1; X < 99; ++X)
      for (int K = 0; K < 3; ++K) {
        // The products of these weights give 1 at the corners, 2 at the sides and 4 in the centre,
        // 16 in all, hence the division by 16 below.
        const int W[3] = {1, 2, 1};
        double Blurred = 0;
        for (int DY = -1; DY <= 1; ++DY)
          for (int DX = -1; DX <= 1; ++DX) Blurred += W[DX + 1] * W[DY + 1] * P.Rgba(X + DX, Y + DY)[K];
        const double C = P.Rgba(X, Y)[K];
        // For example, a channel of 0.5 whose neighbourhood blurs to 0.4 becomes 0.5 + 0.1 x 1.5 =
        // 0.65. The clamp matches what an 8-bit target can hold.
        const double E = std::clamp(C + (C - Blurred / 16) * 1.5, 0.0, 1.0);
        Worst = std::max(Worst, static_cast<int>(std::lround(std::abs(S.Rgba(X, Y)[K] - E) * 255)));
      }
  EXPECT_LE(Worst, 3);
  EXPECT_EQ(S.At(50, 30) >> 24, 255u);
}

TEST_F(DrawerItemsTest, CaptureToImageReadsTheFrameOnlyInCaptureMode) {
  TRef<TGradientItem> Item = MakeRef<TGradientItem>(TFloatRect{5, 5, 95, 55}, 0xFF0000FFu, 0xFFFFFF00u, 0);
  TRef<TTestDrawItem> Root = RootOf(Item.Get());
  DrawFrame(Root.Get());
  // Outside capture mode both ways of reading the frame must refuse, ReadBack with false and
  // CaptureToImage with null.
  TBitmap* Unused = nullptr;
  EXPECT_FALSE(Drawer->ReadBack(Unused));
  EXPECT_EQ(Drawer->CaptureToImage(), nullptr);

  Drawer->CaptureMode = true;
  DrawFrame(Root.Get());
  // The leading :: picks the imaging class, because TImage alone names the test's own pixel image
  // here.
  TRef<::TImage> Image = Drawer->CaptureToImage();
  ASSERT_NE(Image, nullptr);
  // The bitmap belongs to Image, which has to stay alive while B is read.
  auto* B = dynamic_cast<TSysBitmap*>(Image->GetBitmap());
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat()->Name.View(), "R8G8B8");
  ASSERT_EQ(B->Width(), 100);
  ASSERT_EQ(B->Height(), 60);
  // The frame went to a target of its own: the same frame drawn as usual is the reference.
  Drawer->CaptureMode = false;
  DrawFrame(Root.Get());
  const TImage F = FrameImage();
  int Worst = 0;
  for (int32_t Y = 0; Y < 60; ++Y)
    for (int32_t X = 0; X < 100; ++X) {
      const TFColor C = B->Line24(Y)[X];
      const uint32_t E = F.At(X, Y);
      Worst = std::max({Worst, std::abs(C.R - static_cast<int>((E >> 16) & 255)),
                        std::abs(C.G - static_cast<int>((E >> 8) & 255)), std::abs(C.B - static_cast<int>(E & 255))});
    }
  // No tolerance: both images come from the same drawing, so a different target must not change a
  // single colour step.
  EXPECT_EQ(Worst, 0);
}

TEST_F(DrawerItemsTest, PushShaderMakesTheTopOfTheStackTheRenderersOperator) {
  auto* R = static_cast<TGLRenderer*>(Screen->Renderer.Get());
  auto Current = [R] { return static_cast<TDrawOperator*>(R->CurrentOperator); };
  Drawer->PushShader(Drawer->UnsharpShader.Get());
  EXPECT_EQ(Current(), Drawer->UnsharpShader->Operator.Get());
  Drawer->PushShader(Drawer->Premul4Shader.Get());
  EXPECT_EQ(Current(), Drawer->Premul4Shader->Operator.Get());
  EXPECT_EQ(Drawer->ShaderStack->Count(), 2);
  // Pushing null takes the top shader off, and the one beneath becomes current again.
  Drawer->PushShader(nullptr);
  EXPECT_EQ(Current(), Drawer->UnsharpShader->Operator.Get());
  Drawer->PushShader(nullptr);
  EXPECT_EQ(Current(), nullptr);
  // A pop on an empty stack leaves it empty and the screen's own shaders current.
  Drawer->PushShader(nullptr);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(Drawer->ShaderStack->Count(), 0);
}

TEST_F(DrawerItemsTest, AGradedBoxGoesThroughTheVolumeLookup) {
  const TVolume A = DrawerItemsTurnedVolume(), B = DrawerItemsInvertedVolume();
  TDrawBoxParams P = DefaultBoxParams;
  P.Mode = 0;
  P.Color1 = 0xFF2080E0u;
  P.Color2 = 0xFFE08020u;
  P.Size = {80, 40};
  // Drawn straight through the drawer with no item around it, so the grading here comes from the
  // box's own parameters and not from a colour group.
  Drawer->DrawBox({10, 10, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  const TImage Plain = FrameImage();
  Screen->Clear(0, true);
  P.Grade = VolumeGrade(A, B);
  Drawer->DrawBox({10, 10, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  const TImage Got = FrameImage();
  // The box spans (10, 10) to (90, 50). The rectangle leaves out one pixel on each side, so edge
  // pixels do not enter the comparison.
  EXPECT_LE(GradedDifference(Got, Plain, A, B, {11, 11, 89, 49}), 3);
  EXPECT_EQ(Got.At(50, 30) >> 24, 255u);
  // Below the box nothing was drawn, and the lookup must not colour the empty background.
  EXPECT_EQ(Got.At(50, 55), 0u);
  EXPECT_EQ(Drawer->ShaderStack->Count(), 0);
}

TEST_F(DrawerItemsTest, ASteadySceneMakesNoDeviceTextureAfterItsFirstFrames) {
  const TVolume A = scenegl_support::RandomVolume(3), B = scenegl_support::RandomVolume(4);
  TRef<TSolidBoxItem> Blurred = MakeRef<TSolidBoxItem>(TFloatRect{5, 5, 30, 30}, 0xFFFF0000u);
  Blurred->Blur = 3000;
  // This local item hides the fixture's filter pointer of the same name for the rest of the test.
  TRef<TSolidBoxItem> Directional = MakeRef<TSolidBoxItem>(TFloatRect{35, 5, 60, 30}, 0xFF00FF00u);
  Directional->Blur = 3000;
  Directional->BlurMode = 4;
  TRef<TSolidBoxItem> Faded = MakeRef<TSolidBoxItem>(TFloatRect{65, 5, 95, 30}, 0xFF0000FFu);
  Faded->OpacityGroup = true;
  Faded->Opacity = 50;
  TRef<TGradientItem> Graded = MakeRef<TGradientItem>(TFloatRect{5, 35, 50, 55}, 0xFF000000u, 0xFFFFFFFFu, 1);
  Graded->ColorGroup = true;
  Graded->Grade = VolumeGrade(A, B);
  TRef<TSolidBoxItem> Sharpened = MakeRef<TSolidBoxItem>(TFloatRect{55, 35, 95, 55}, 0xFF808080u);
  Sharpened->Blur = -30;
  TRef<TTestDrawItem> Root = MakeRef<TTestDrawItem>();
  // One frame runs through each kind of item pass: Gaussian and directional blur, opacity group,
  // colour group and sharpening.
  Root->OnDraw = [&](T3DDrawer* D) {
    for (TDrawItem* I : std::vector<TDrawItem*>{Blurred.Get(), Directional.Get(), Faded.Get(), Graded.Get(),
                                                 Sharpened.Get()})
      D->DrawItem(I, D->View);
  };
  auto* R = static_cast<TGLRenderer*>(Screen->Renderer.Get());
  DrawFrame(Root.Get());
  DrawFrame(Root.Get());
  // Counted after two frames, when the pools have filled. A pass that failed to give its target
  // back would need a new one in each of the three frames that follow and so raise these counts.
  const std::size_t Textures = R->Textures.size();
  const int32_t Framebuffers = R->FramebufferCount();
  for (int I = 0; I < 3; ++I) DrawFrame(Root.Get());
  EXPECT_EQ(R->Textures.size(), Textures);
  EXPECT_EQ(R->FramebufferCount(), Framebuffers);
}

struct TCaptureWindowProc {
  // The window needs a procedure to be created; this one answers each message with 0.
  intptr_t Proc(TWindowHandle, uint32_t, intptr_t, intptr_t) { return 0; }
};

// A window's back buffer cannot be read back, so a print (a frame drawn in capture mode) of a
// window's screen must come from a target of its own; the window keeps showing what it showed.
TEST(DrawerCapture, AWindowsScreenCapturesTheFrameAndKeepsWhatItShows) {
  ASSERT_TRUE(GLTestContext());
  bool Installed = false;
  // Installs the headless platform only if none was chosen yet. Installed remembers this, so the
  // end of the test removes only a platform it set up itself.
  if (CurrentPlatformKind() == TPlatformKind::Auto) {
    InitializePlatform(TPlatformKind::Headless);
    Installed = true;
  }
  // The test reads the window's picture through HeadlessWindowFrame, so it makes sense only on the
  // headless backend.
  if (!HeadlessWndAPI()) GTEST_SKIP() << "another backend is installed";
  InitializeImaging();
  InitializeDevice3D();
  InitializeGLEngine();
  InitializeScene();
  Release3DEngine();
  constexpr int32_t W = 100, H = 60;
  // Declared outside the block below, so the procedure's object is still there when the window is
  // destroyed.
  TCaptureWindowProc NoProc;
  TCreateWindowParams P;
  P.Style = wsOpenGL;
  P.Width = W;
  P.Height = H;
  const TWindowHandle Window = WndAPI()->CreateWindow(P, MakeMethod<&TCaptureWindowProc::Proc>(&NoProc));
  ASSERT_NE(Window, 0u);
  {
    // Device, screen and drawer live in this inner block, so their references are released before
    // the window they draw to is destroyed.
    TRef<TDrawDevice> Device(new TDrawDevice(Window));
    Device->SetBounds({0, 0, W, H}, {0, 0}, 0);
    TRef<T3DScreen> Screen(new T3DScreen);
    Screen->SetDrawDevice(Device.Get());
    ASSERT_TRUE(Screen->IsReady());
    ASSERT_FALSE(static_cast<TGLRenderer*>(Screen->Renderer.Get())->Offscreen) << "a window-mode renderer";
    TRef<T3DDrawer> Drawer = MakeRef<T3DDrawer>(Screen.Get());
    const T3DViewInfo Full = View2D({0, 0, W, H}, {0, 0});
    Drawer->View = Full;
    Drawer->CreateShaders();
    // Returns what the window currently shows, row by row from the top, so pixel (X, Y) is at Y x
    // W + X.
    auto Shown = [=] {
      std::vector<uint32_t> Px;
      int32_t FW = 0, FH = 0;
      EXPECT_TRUE(HeadlessWindowFrame(Window, Px, FW, FH));
      EXPECT_EQ(FW, W);
      EXPECT_EQ(FH, H);
      return Px;
    };
    auto RootOfItem = [](TDrawItem* Child) {
      TRef<TTestDrawItem> Root = MakeRef<TTestDrawItem>();
      Root->OnDraw = [Child](T3DDrawer* D) { D->DrawItem(Child, D->View); };
      return Root;
    };
    // Frame 1, shown: red to green. Frame 2, printed: blue to yellow, over the whole screen
    // but for a margin left to the capture's own background.
    TRef<TGradientItem> Shown1 = MakeRef<TGradientItem>(TFloatRect{0, 0, W, H}, 0xFFFF0000u, 0xFF00FF00u, 0);
    // The last 10 rows stay free, so the capture's background can be seen in the print.
    TRef<TGradientItem> Printed = MakeRef<TGradientItem>(TFloatRect{0, 0, W, H - 10}, 0xFF0000FFu, 0xFFFFFF00u, 0);
    TRef<TTestDrawItem> Root1 = RootOfItem(Shown1.Get()), Root2 = RootOfItem(Printed.Get());
    ASSERT_TRUE(Drawer->DrawItem(Root1.Get(), Full));
    const std::vector<uint32_t> Before = Shown();

    Drawer->CaptureMode = true;
    Drawer->DrawItem(Root2.Get(), Full);
    TRef<::TImage> Image = Drawer->CaptureToImage();
    // Switched off before the same root is drawn again, so that the next frame goes to the window.
    Drawer->CaptureMode = false;
    ASSERT_NE(Image, nullptr) << "the frame drawn for the print is read";
    EXPECT_EQ(Drawer->CaptureTarget, nullptr) << "the capture target is not kept";
    EXPECT_EQ(Shown(), Before) << "the window still shows frame 1";
    EXPECT_EQ(Screen->TargetStack->Count(), 1) << "only the back buffer stays on the target stack";

    // The same frame presented: the print matches it pixel for pixel, the margin is black.
    Screen->BeginDraw();
    Screen->Clear(0xFF000000u, true);
    ASSERT_TRUE(Drawer->DrawItem(Root2.Get(), Full));
    ASSERT_TRUE(Screen->EndDraw(true));
    const std::vector<uint32_t> After = Shown();
    auto* B = dynamic_cast<TSysBitmap*>(Image->GetBitmap());
    ASSERT_NE(B, nullptr);
    ASSERT_EQ(B->Width(), W);
    ASSERT_EQ(B->Height(), H);
    int Worst = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const TFColor C = B->Line24(Y)[X];
        const uint32_t E = After[static_cast<std::size_t>(Y) * W + X];
        Worst = std::max({Worst, std::abs(C.R - static_cast<int>((E >> 16) & 255)),
                          std::abs(C.G - static_cast<int>((E >> 8) & 255)), std::abs(C.B - static_cast<int>(E & 255))});
      }
    EXPECT_EQ(Worst, 0);
    // Row 57 lies in the free margin of rows 50 to 59. The pixel at (2, 2) is close to the
    // gradient's blue start, so a print that was upside down or empty would fail one of the checks
    // below.
    const TFColor Margin = B->Line24(H - 3)[W / 2], Top = B->Line24(2)[2];
    EXPECT_EQ(Margin.R + Margin.G + Margin.B, 0);
    EXPECT_GT(Top.B, 200) << "the gradient's first colour at the top left";
    // The drawer lets go of its resources while the screen and the device still exist.
    Drawer->Dispose();
  }
  WndAPI()->DestroyWindow(Window);
  // The engine is released only after the window's screen is gone. InitializeDevice3D then runs
  // again, because the GL engine has just been shut down and later tests in the same process need
  // the device layer.
  Release3DEngine();
  FinalizeGLEngine();
  InitializeDevice3D();
  ResetBuiltin3DPixelShaders();
  if (Installed) FinalizePlatform();
}

}  // namespace draweritems_test
