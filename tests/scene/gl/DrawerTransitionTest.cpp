// Drawing slide transitions on the headless GL device: the filter cached in the slide's
// holder, the failure rules (no holder, no filter, a time outside the transition), the order
// each kind of filter draws the two slides in, and effect slides captured into the effecter's
// pair of targets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scene/DrawItem.h"
#include "scene/Drawer3D.h"
#include "scene/DrawerViews.h"
#include "scene/Effecter3D.h"
#include "scene/RenderTargetPool.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/SceneGLSupport.h"
#include "scene/transitions/CardEffects.h"
#include "scene/transitions/SlideFilters.h"
#include "scene/transitions/TransitionFactory.h"
#include "show/VykFilter.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"
#include "support/scene/DrawItemDoubles.h"
#include "support/scene/RecordingController.h"
#include "support/scene/TransitionCase.h"

namespace drawertransition_test {

using scenegl_support::TImage;
using transition_case::OneHot;

// A slide of one colour over its whole size; logs its draws ("out", or "out@target" when it
// is drawn into an offscreen target) and its PrepareDraw calls.
class TTransitionSlide : public drawitem_doubles::TSolidBoxItem {
 public:
  TTransitionSlide(std::string AName, TFloatPoint Size, uint32_t AColor, std::vector<std::string>* ALog)
      : TSolidBoxItem({0, 0, Size.X, Size.Y}, AColor), Name(std::move(AName)), Log(ALog) {}
  void Draw(T3DDrawer* Drawer) override {
    const bool Offscreen = Drawer->Screen->TargetStack->Count() > 1;
    Log->push_back(Offscreen ? Name + "@target" : Name);
    CaptureFlags.push_back({EffectCapture, Drawer->SlideCapture});
    Views.push_back(Drawer->View);
    TSolidBoxItem::Draw(Drawer);
  }
  void PrepareDraw(T3DDrawer*, double A, double B) override {
    Log->push_back(Name + " prepared");
    Prepared = {A, B};
  }
  std::string Name;
  std::vector<std::string>* Log;
  std::vector<std::pair<bool, bool>> CaptureFlags;  // EffectCapture, the drawer's SlideCapture
  std::vector<T3DViewInfo> Views;
  std::pair<double, double> Prepared{-1, -1};
};

// The filter of effect slides, recording what the drawer hands it.
class TRecordingSlideEffFilter : public TSlideEffFilter {
 public:
  void Draw(TEffController*) override {}
  void BindSlideBuffers(TCustom3DEffecter* Effecter) override {
    Log->push_back("bind");
    Bound = Effecter;
    if (OnBind) OnBind(Effecter);
  }
  void UnbindSlideBuffers() override { Log->push_back("unbind"); }
  void Preload() override {}
  void SetProgress(float P) override { Progress = P; }
  void SetSlides(TDrawItem* O, TDrawItem* I) override {
    Outgoing = O;
    Incoming = I;
  }
  std::vector<std::string>* Log = nullptr;
  std::function<void(TCustom3DEffecter*)> OnBind;
  TCustom3DEffecter* Bound = nullptr;
  float Progress = -1;
  TDrawItem* Outgoing = nullptr;
  TDrawItem* Incoming = nullptr;
};

// The effect-slide filter the hook hands out next, and how often it was asked.
TRef<TRecordingSlideEffFilter> NextEffectFilter;
int EffectFilterMade = 0;
TRef<TDrawFilter> MakeRecordingEffectFilter(TDrawItem*, TIniSection*, double) {
  ++EffectFilterMade;
  return TRef<TDrawFilter>(NextEffectFilter);
}

constexpr uint32_t OutColor = 0xFF0000FFu, InColor = 0xFFFF0000u;

class DrawerTransitionTest : public scenegl_support::TDrawerGLFixture {
 protected:
  static constexpr int32_t W = 160, H = 90;
  void SetUp() override {
    OpenDrawer(W, H);
    Out = MakeRef<TTransitionSlide>("out", TFloatPoint{W, H}, OutColor, &Log);
    In = MakeRef<TTransitionSlide>("in", TFloatPoint{W, H}, InColor, &Log);
    SavedHook = SlideEffectFilterHook;
    SlideEffectFilterHook = MakeRecordingEffectFilter;
    EffectFilterMade = 0;
  }
  void TearDown() override {
    SlideEffectFilterHook = SavedHook;
    NextEffectFilter = nullptr;
    Out = nullptr;
    In = nullptr;
    TDrawerGLFixture::TearDown();
  }
  static TRef<TVykFilter> Holder(int32_t Kind, std::vector<uint8_t> Options, double Time, double Duration = 2) {
    TRef<TVykFilter> F = MakeRef<TVykFilter>();
    F->Effect = TVykEffect::Create(Kind);
    F->Effect->Options = std::move(Options);
    F->Duration = Duration;
    F->Time = Time;
    F->Smoothness = 0;
    return F;
  }
  // One frame whose root draws the transition; the read-back frame.
  TImage Frame(TVykFilter* Hold, const T3DViewInfo& V, TFloatPoint IncomingSize) {
    Log.clear();
    TRef<drawitem_doubles::TTestDrawItem> Root = MakeRef<drawitem_doubles::TTestDrawItem>();
    Root->OnDraw = [&](T3DDrawer* D) { D->DrawTransition(Out.Get(), In.Get(), Hold, V, IncomingSize); };
    Screen->Clear(0, true);
    Drawer->DrawItem(Root.Get(), Full);
    return ImageOf(*TSceneGLFixture::Frame());
  }
  TImage Frame(TVykFilter* Hold) { return Frame(Hold, Full, {W, H}); }
  // Every pooled target is back and the drawer's transition state is clear.
  void ExpectAllGivenBack() {
    EXPECT_EQ(Drawer->Effecter->TargetA, nullptr);
    EXPECT_EQ(Drawer->Effecter->TargetB, nullptr);
    EXPECT_EQ(Drawer->PendingItem, nullptr);
    EXPECT_FALSE(Drawer->SlideCapture);
    EXPECT_FALSE(Out->EffectCapture);
    EXPECT_FALSE(In->EffectCapture);
  }
  static int Count(const TImage& I, uint32_t Color, int Tolerance = 2) {
    int N = 0;
    const TImage One = scenegl_support::FlatImage(1, 1, Color);
    for (uint32_t P : I.Px) N += MaxDifference(TImage{1, 1, {P}}, One) <= Tolerance;
    return N;
  }

  std::vector<std::string> Log;
  TRef<TTransitionSlide> Out, In;
  TSlideEffectFilterHook SavedHook = nullptr;
};

using TLog = std::vector<std::string>;

TEST_F(DrawerTransitionTest, WithoutAHolderOnlyTheOutgoingSlideIsDrawn) {
  const TImage F = Frame(nullptr);
  EXPECT_EQ(Log, TLog({"out"}));
  EXPECT_EQ(Count(F, OutColor), W * H);
}

TEST_F(DrawerTransitionTest, WithoutAFilterOrOutsideTheTransitionTheIncomingSlideIsDrawnAlone) {
  struct TCase {
    const char* Name;
    int32_t Kind;
    std::vector<uint8_t> Options;
    double Time;
    bool Cached;
  };
  const TCase Cases[] = {
      // A slide with no direction selected has no filter, for the whole transition.
      {"no filter at the start", 8, {0, 0, 0, 0}, 0, false},
      {"no filter half way", 8, {0, 0, 0, 0}, 1, false},
      {"before the start", 1, {}, -0.1, true},
      {"at the end", 1, {}, 2, true},
      {"after the end", 1, {}, 3, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TVykFilter> Hd = Holder(C.Kind, C.Options, C.Time);
    const TImage F = Frame(Hd.Get());
    EXPECT_EQ(Log, TLog({"in"}));
    EXPECT_EQ(Count(F, InColor), W * H);
    EXPECT_EQ(Hd->Filter != nullptr, C.Cached);
    ExpectAllGivenBack();
  }
}

TEST_F(DrawerTransitionTest, TheFilterIsReusedForTheSameAreaAndMadeAgainForANewOne) {
  auto ViewOf = [](int32_t AW) {
    T3DViewInfo V = View2D({0, 0, AW, 720}, {0, 0});
    return V;
  };
  TRef<TVykFilter> Hd = Holder(1, {}, 0.5);
  Frame(Hd.Get(), ViewOf(1280), {1280, 720});
  TRef<TRefObject> First = Hd->Filter;
  ASSERT_NE(First, nullptr);
  Frame(Hd.Get(), ViewOf(1280), {1280, 720});
  EXPECT_EQ(Hd->Filter.Get(), First.Get());
  Frame(Hd.Get(), ViewOf(1281), {1281, 720});
  ASSERT_NE(Hd->Filter, nullptr);
  EXPECT_NE(Hd->Filter.Get(), First.Get());
  auto* F = dynamic_cast<TDrawFilter*>(Hd->Filter.Get());
  ASSERT_NE(F, nullptr);
  for (const TRect& R : {F->Rect, F->OutRect}) {
    EXPECT_EQ(R.Left, 0);
    EXPECT_EQ(R.Top, 0);
    EXPECT_EQ(R.Right, 1281);
    EXPECT_EQ(R.Bottom, 720);
  }
  EXPECT_FLOAT_EQ(F->Duration, 2);
  // The holder releases the filter it caches.
  TRef<TRefObject> Last = Hd->Filter;
  EXPECT_EQ(Last->RefCount(), 2);
  Hd = nullptr;
  EXPECT_EQ(Last->RefCount(), 1);

  // An effect slide's filter is never made again.
  NextEffectFilter = MakeRef<TRecordingSlideEffFilter>();
  NextEffectFilter->Log = &Log;
  TRef<TVykFilter> Eff = Holder(vtkCustom, {}, 0.5);
  Frame(Eff.Get(), ViewOf(1280), {1280, 720});
  Frame(Eff.Get(), ViewOf(1281), {1281, 720});
  EXPECT_EQ(EffectFilterMade, 1);
  EXPECT_EQ(Eff->Filter.Get(), NextEffectFilter.Get());
}

TEST_F(DrawerTransitionTest, CrossFadeMixesAndAReversedShapeDrawsTheOutgoingSlideThroughTheFilter) {
  TRef<TVykFilter> Fade = Holder(vtkDissolve, {}, 1);
  const TImage F = Frame(Fade.Get());
  EXPECT_EQ(Log, TLog({"out", "in@target"}));
  EXPECT_EQ(Count(F, 0xFF7F007Fu, 2), W * H);
  ExpectAllGivenBack();

  // Bands closing from the outside in: the incoming slide below, the outgoing one through
  // the filter over it, so both show half way.
  TRef<TVykFilter> Gates = Holder(vtkGates, {1, 0, 0, 0, 0, 0, 0, 0}, 1);
  const TImage G = Frame(Gates.Get());
  ASSERT_TRUE(dynamic_cast<TDrawFilter*>(Gates->Filter.Get())->Reverse);
  EXPECT_EQ(Log, TLog({"in", "out@target"}));
  EXPECT_GT(Count(G, OutColor), W * H / 10);
  EXPECT_GT(Count(G, InColor), W * H / 10);
  ExpectAllGivenBack();
}

TEST_F(DrawerTransitionTest, PushDrawsTheOutgoingSlideThroughTheMirroredFilterAndLeavesTheFilterAsItWas) {
  TRef<TVykFilter> Hd = Holder(vtkPush, {1, 0, 0, 0}, 1);
  const TImage F = Frame(Hd.Get());
  EXPECT_EQ(Log, TLog({"out@target", "in@target"}));
  auto* P = dynamic_cast<TPushFilter*>(Hd->Filter.Get());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Direction, 2);
  EXPECT_FLOAT_EQ(P->Time, 1);
  // Half way both slides show, each over half of the area, moving together.
  const int Outs = Count(F, OutColor), Ins = Count(F, InColor);
  EXPECT_NEAR(Outs, W * H / 2, H * 2);
  EXPECT_NEAR(Ins, W * H / 2, H * 2);
  EXPECT_EQ(F.At(W / 4, H / 2) == OutColor, F.At(3 * W / 4, H / 2) == InColor);
  EXPECT_NE(F.At(W / 4, H / 2), F.At(3 * W / 4, H / 2));
  ExpectAllGivenBack();
}

TEST_F(DrawerTransitionTest, CardTransitionsDrawTheirSlidesInTheOrderOfTheirHalf) {
  struct TCase {
    const char* Name;
    int32_t Kind;
    double Time;  // of 2 seconds
    TLog Expected;
  };
  const TCase Cases[] = {
      {"overturn, first half", vtkFlip, 0.6, {"out@target", "in prepared"}},
      {"overturn, half way", vtkFlip, 1, {"in@target", "out prepared"}},
      {"two slides, first half", vtkSwap, 0.6, {"in@target", "out@target"}},
      {"two slides, second half", vtkSwap, 1.4, {"out@target", "in@target"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Out->Prepared = In->Prepared = {-1, -1};
    TRef<TVykFilter> Hd = Holder(C.Kind, {1, 0, 0, 0}, C.Time);
    Hd->Effect->FloatParams = {0.5f, 0.5f, 10};
    Frame(Hd.Get());
    EXPECT_EQ(Log, C.Expected);
    const auto& Prepared = C.Expected.back() == "in prepared" ? In->Prepared : Out->Prepared;
    if (C.Kind == vtkFlip) {
      EXPECT_DOUBLE_EQ(Prepared.first, 1);
      EXPECT_DOUBLE_EQ(Prepared.second, 1);
    }
    ExpectAllGivenBack();
  }
}

TEST_F(DrawerTransitionTest, AnEffectSlideDrawsFromTheTwoCapturedSlides) {
  NextEffectFilter = MakeRef<TRecordingSlideEffFilter>();
  TRecordingSlideEffFilter* F = NextEffectFilter.Get();
  F->Log = &Log;
  F->CaptureFirstLayers = true;
  TRef<drawitem_doubles::TRecordingItem> Effect = MakeRef<drawitem_doubles::TRecordingItem>();
  Effect->OnDraw = [&](T3DDrawer* D) {
    Log.push_back("effect slide");
    EXPECT_DOUBLE_EQ(D->ContentScaleX, 0.5);
    EXPECT_DOUBLE_EQ(D->ContentScaleY, 0.5);
  };
  F->EffectSlide = Effect;
  // The two targets bound hold the outgoing and the incoming slide.
  std::vector<TImage> Bound;
  F->OnBind = [&](TCustom3DEffecter* E) {
    for (int I = 0; I < 2; ++I) Bound.push_back(ImageOf(*ReadTarget(E->GetTarget(I))));
  };
  TRef<TVykFilter> Hd = Holder(vtkCustom, {}, 0.5);
  // The incoming slide is half the size, centred.
  In = MakeRef<TTransitionSlide>("in", TFloatPoint{W / 2, H / 2}, InColor, &Log);
  Frame(Hd.Get(), Full, {W / 2, H / 2});
  EXPECT_EQ(Log, TLog({"out@target", "in@target", "bind", "effect slide", "unbind"}));
  // Both captures ran with both flags set, and nothing else did.
  for (TTransitionSlide* S : {Out.Get(), In.Get()}) {
    ASSERT_EQ(S->CaptureFlags.size(), 1u);
    EXPECT_TRUE(S->CaptureFlags[0].first);
    EXPECT_TRUE(S->CaptureFlags[0].second);
  }
  EXPECT_EQ(F->Bound, Drawer->Effecter.Get());
  EXPECT_FLOAT_EQ(F->Progress, 0.25f);
  EXPECT_EQ(F->Outgoing, Out.Get());
  EXPECT_EQ(F->Incoming, In.Get());
  ASSERT_EQ(Bound.size(), 2u);
  EXPECT_EQ(Bound[0].At(W / 2, H / 2), OutColor);
  EXPECT_EQ(Bound[1].At(W / 2, H / 2), InColor);
  // The effect slide is drawn in the incoming slide's view: its size centred in the viewport.
  ASSERT_EQ(Effect->Snapshots.size(), 1u);
  const T3DViewInfo& V = Effect->Snapshots[0].View;
  EXPECT_FLOAT_EQ(V.Size.X, W / 2);
  EXPECT_FLOAT_EQ(V.Size.Y, H / 2);
  EXPECT_FLOAT_EQ(V.Origin.X, W / 4.0f);
  EXPECT_FLOAT_EQ(V.Origin.Y, H / 4.0f);
  // The content scale stays after the transition.
  EXPECT_DOUBLE_EQ(Drawer->ContentScaleX, 0.5);
  EXPECT_DOUBLE_EQ(Drawer->ContentScaleY, 0.5);
  ExpectAllGivenBack();
}

TEST_F(DrawerTransitionTest, EveryFlatFilterDrawsTheTrianglesItGivesARecordingController) {
  struct TCase {
    const char* Name;
    int32_t Kind;
    std::vector<uint8_t> Options;
    std::vector<int32_t> IntParams;
  };
  const TCase Cases[] = {
      {"cross-fade", vtkDissolve, {}, {}},
      {"clock", vtkHourHand, OneHot(11, 6), {}},
      {"circle", vtkShapes, OneHot(5, 2), {50, 50}},
      {"bands from the middle", vtkGates, OneHot(8, 4), {}},
      {"bands from an edge", vtkPage, OneHot(8, 4), {}},
      {"blocks", vtkMosaic, {}, {8, 6, 50, 1234}},
      {"push", vtkPush, OneHot(4, 0), {}},
      {"slide", vtkSlide, OneHot(4, 2), {}},
  };
  Out = MakeRef<TTransitionSlide>("out", TFloatPoint{W, H}, 0xFF000000u, &Log);
  In = MakeRef<TTransitionSlide>("in", TFloatPoint{W, H}, 0xFFFFFFFFu, &Log);
  const TRect R{0, 0, W, H};
  TTempDir Dir;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TVykFilter> Hd = Holder(C.Kind, C.Options, 0.6);
    Hd->Effect->IntParams = C.IntParams;
    Hd->Smoothness = 0.05f;
    const TImage F = Frame(Hd.Get());
    // The same filter at the same time on the recording controller.
    TRef<TDrawFilter> Ref = CreateTransitionFilter(R, Hd->Effect.Get(), Hd->Duration, Hd->Smoothness, In.Get());
    ASSERT_NE(Ref, nullptr);
    Ref->OutRect = R;
    Ref->SetTime(0.6f);
    EXPECT_NEAR(Ref->Progress(), 0.3, 1e-6);
    TRef<TRecordingController> Rec = MakeRef<TRecordingController>();
    const std::vector<float> XB{0, W}, YB{0, H};
    Rec->SetGrid(XB, YB);
    Rec->Clip = R;
    Ref->Draw(Rec.Get());
    const std::string Luma = Dir.File("luma.raw");
    RunToolScript("transition_luma.py",
                  {Dir.Write("ops.json", TileOpsToJson(Rec->Ops)), std::to_string(W), std::to_string(H), Luma});
    const std::string Expected = TTempDir::Read(Luma);
    ASSERT_EQ(Expected.size(), static_cast<std::size_t>(W * H));
    // Pixels on a triangle's edge may fall either way; everywhere else the two agree.
    double Sum = 0;
    int Far = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const int D = std::abs(static_cast<int>((F.At(X, Y) >> 16) & 255) -
                               static_cast<int>(static_cast<uint8_t>(Expected[static_cast<std::size_t>(Y * W + X)])));
        Sum += D;
        Far += D > 24;
      }
    EXPECT_LT(Sum / (W * H), 3.0);
    EXPECT_LT(Far, W * H / 50);
    ExpectAllGivenBack();
  }
}

TEST_F(DrawerTransitionTest, ASlideThatThrowsLeavesNoTargetHeldAndNoCaptureFlagSet) {
  struct TCase {
    const char* Name;
    int32_t Kind;
  };
  for (const TCase C : {TCase{"cross-fade", vtkDissolve}, TCase{"effect slide", vtkCustom}}) {
    SCOPED_TRACE(C.Name);
    NextEffectFilter = MakeRef<TRecordingSlideEffFilter>();
    NextEffectFilter->Log = &Log;
    NextEffectFilter->CaptureFirstLayers = true;
    TRef<drawitem_doubles::TThrowingItem> Failing = MakeRef<drawitem_doubles::TThrowingItem>();
    TRef<TVykFilter> Hd = Holder(C.Kind, {}, 1);
    TRef<drawitem_doubles::TTestDrawItem> Root = MakeRef<drawitem_doubles::TTestDrawItem>();
    Root->OnDraw = [&](T3DDrawer* D) { D->DrawTransition(Out.Get(), Failing.Get(), Hd.Get(), Full, {W, H}); };
    Log.clear();
    EXPECT_THROW(Drawer->DrawItem(Root.Get(), Full), drawitem_doubles::EDrawItemFailed);
    ExpectAllGivenBack();
    EXPECT_FALSE(Failing->EffectCapture);
    EXPECT_LE(Screen->TargetStack->Count(), 1);
    // The next frame draws as usual.
    const TImage F = Frame(Hd.Get());
    EXPECT_FALSE(Log.empty());
    ExpectAllGivenBack();
  }
}

TEST_F(DrawerTransitionTest, AShowRectangleOfNoPixelsShowsTheIncomingSlideAndLeavesNothingForTheNextFrame) {
  // A design far narrower or flatter than the window makes the show's rectangle a line or a
  // point: no transition shows in it. The next frame, with the show's rectangle whole again
  // (the window made larger), draws the transition.
  struct TCase {
    const char* Name;
    TFloatRect Area;
    int32_t Kind;
    TLog Whole;  // the draws of the next frame, at the whole area
  };
  const TCase Cases[] = {
      {"a point, cross-fade", {80, 45, 80, 45}, vtkDissolve, {"out", "in@target"}},
      {"no width, cross-fade", {80, 0, 80, 90}, vtkDissolve, {"out", "in@target"}},
      {"no height, cross-fade", {0, 45, 160, 45}, vtkDissolve, {"out", "in@target"}},
      {"no width, flip", {80, 0, 80, 90}, vtkFlip, {"in@target", "out prepared"}},
      {"no height, effect slide", {0, 45, 160, 45}, vtkCustom, {"out@target", "in@target", "bind", "unbind"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    NextEffectFilter = MakeRef<TRecordingSlideEffFilter>();
    NextEffectFilter->Log = &Log;
    TRef<TVykFilter> Hd = Holder(C.Kind, C.Kind == vtkFlip ? std::vector<uint8_t>{1, 0, 0, 0, 0, 0} : std::vector<uint8_t>{}, 1);
    T3DViewInfo V = Full;
    V.Area = C.Area;
    EXPECT_NO_THROW(Frame(Hd.Get(), V, {W, H}));
    EXPECT_EQ(Log, TLog({"in"}));
    ExpectAllGivenBack();
    Frame(Hd.Get());
    EXPECT_EQ(Log, C.Whole) << "the transition is drawn at the whole area";
    ExpectAllGivenBack();
  }
  // The cross-fade half way over the whole screen after a frame at no pixels.
  TRef<TVykFilter> Fade = Holder(vtkDissolve, {}, 1);
  T3DViewInfo Point = Full;
  Point.Area = {80, 45, 80, 45};
  Frame(Fade.Get(), Point, {W, H});
  EXPECT_EQ(Count(Frame(Fade.Get()), 0xFF7F007Fu, 2), W * H);
}

TEST_F(DrawerTransitionTest, ACaptureViewHoldsItsPartOfTheViewAlsoPastTheScreen) {
  // A covering show: its area reaches past every side of the screen, its content at half
  // scale; one quad lies flat, one leans towards the viewer.
  T3DViewInfo V = Full;
  V.Area = {-20, -15, 180, 105};
  V.Size = {100, 60};
  V.Origin = {30, 15};
  TRef<drawitem_doubles::TTestDrawItem> Item = MakeRef<drawitem_doubles::TTestDrawItem>();
  Item->OnDraw = [](T3DDrawer* D) {
    // Corners top-left, top-right, bottom-left, bottom-right.
    D->Screen->FillColoredQuad({0, 0, 0}, {100, 0, 0}, {0, 60, 0}, {100, 60, 0}, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                               0xFFFFFF00u);
    D->Screen->FillColoredQuad({55, 8, -20}, {90, 8, 0}, {55, 40, -20}, {90, 40, 0}, 0xFFFFFFFFu, 0xFF808080u,
                               0xFFFFFFFFu, 0xFF808080u);
  };
  Screen->Clear(0, true);
  Drawer->DrawItem(Item.Get(), V);
  const TImage OnScreen = ImageOf(*TSceneGLFixture::Frame());
  // The same drawn into a target that holds the area from its corner.
  const TRect R{-20, -15, 180, 105};
  TRef<TRenderTargetTexture> T = MakeRef<TRenderTargetTexture>(Screen.Get(), TPoint{256, 128}, true, false, true);
  Screen->SetRenderTarget(T->GetTexture(), 0, 0, true);
  Screen->Clear(0, true);
  Drawer->DrawItem(Item.Get(), AreaViewInfo(V, R));
  Screen->SetRenderTarget(nullptr, 0, 0, true);
  const TImage Held = ImageOf(*ReadTarget(T.Get()));
  int Differ = 0;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      Differ += MaxDifference(TImage{1, 1, {OnScreen.At(X, Y)}}, TImage{1, 1, {Held.At(X - R.Left, Y - R.Top)}}) > 2;
  EXPECT_LE(Differ, W * H / 500);

  // Past the screen the target has the picture too, and nothing beyond the area.
  for (const TPoint P : {TPoint{2, 2}, TPoint{197, 2}, TPoint{2, 117}, TPoint{197, 117}}) EXPECT_EQ(Held.At(P.X, P.Y) >> 24, 255u);
  EXPECT_EQ(Held.At(202, 60), 0u);
  EXPECT_EQ(Held.At(100, 122), 0u);
}

}  // namespace drawertransition_test
