// The root item of each frame: which slide entries it draws at a show time (a table of
// entries and times), the times it gives them, what marks a change, and its drawing on the
// headless GL device: the transition, the sharpening pass and the bars in the hider colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "objects/DrawContainer.h"
#include "objects/VykSlide.h"
#include "scene/DrawParams.h"
#include "scene/Drawer3D.h"
#include "show/VykEffect.h"
#include "show/VykFilter.h"
#include "show/VykSource.h"
#include "support/scene/DrawItemDoubles.h"
#include "support/scene/DrawerGLFixture.h"
#include "viewer/RootItem.h"
#include "viewer/ViewerPictures.h"

namespace root_item_test {

using drawitem_doubles::TRecordingItem;
using drawitem_doubles::TTestDrawItem;
using scenegl_support::TImage;

// A slide that records the times it is given and its draws, and draws one colour over its
// whole size.
class TProbeSlide : public TVykSlide {
 public:
  TProbeSlide(TFloatPoint ASize, uint32_t AColor) : Color(AColor) {
    InitRoot(nullptr, 0, nullptr);
    SetSize(ASize);
  }
  void SetTime(double Time, bool) override { Times.push_back(Time); }
  bool IsChanged() override { return Dirty; }
  void Draw(T3DDrawer* Drawer) override {
    ++DrawCount;
    Sharpening.push_back(Drawer->SharpenTarget != nullptr);
    TDrawBoxParams P = DefaultBoxParams;
    P.Color1 = Color;
    P.Size = Size;
    Drawer->DrawBox({0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  }
  uint32_t Color;
  bool Dirty = false;
  std::vector<double> Times;
  std::vector<bool> Sharpening;
  int32_t DrawCount = 0;
};

// A slide entry of the show timeline; Effect: its incoming transition has an effect to draw
// (every entry has a transition holder, as the producer makes them).
struct TEntryTimes {
  double Begin, End, Own, Next;
  bool Effect;
};

// Entries sharing one show clock.
struct TEntries {
  TRef<TTiming> Clock = MakeRef<TTiming>(0.0);
  std::vector<TRef<TDrawContainer>> List;
  std::vector<TDrawContainer*> Raw;

  void Add(const TEntryTimes& S, TFloatPoint Size = {64, 48}, uint32_t Color = 0xFFFFFFFFu) {
    TRef<TDrawContainer> E = MakeRef<TDrawContainer>();
    E->Timing = Clock;
    E->Slide = TRef<TVykSlide>(new TProbeSlide(Size, Color));
    E->SlideSize = Size;
    E->Begin = S.Begin;
    E->End = S.End;
    E->OwnTransition = S.Own;
    E->NextTransition = S.Next;
    E->Filter = MakeRef<TVykFilter>();
    E->Filter->Duration = S.Own / 1000;
    if (S.Effect) E->Filter->Effect = TVykEffect::Create(vtkDissolve);
    List.push_back(E);
    Raw.push_back(E.Get());
  }
  TProbeSlide* Slide(size_t I) const { return static_cast<TProbeSlide*>(List[I]->Slide.Get()); }
  bool Prepare(TRootItem& Root, TDrawItem* Overlay) {
    return Root.Prepare(Raw.empty() ? nullptr : Raw.data(), 0, static_cast<int32_t>(Raw.size()), Overlay);
  }
};

constexpr int NotSet = -1;
constexpr int OverlayItem = -2;
constexpr int NoItem = -3;

TEST(RootItem, PrepareChoosesTheEntriesOfTheFrame) {
  const struct {
    const char* Name;
    std::vector<TEntryTimes> Entries;
    double Time;
    double Offset;
    bool Ok;
    std::vector<int> Items;  // entry indexes, OverlayItem
    int Transition;          // the entry whose holder is the transition, or NotSet
    std::vector<double> Times;  // the time each entry's slide was given, NotSet for none
  } Cases[] = {
      {"no entries", {}, 1000, 0, false, {}, NotSet, {}},
      {"none started", {{1000, 3000, 0, 500, false}, {3000, 5000, 500, 0, true}}, 999, 0, false, {}, NotSet,
       {NotSet, NotSet}},
      {"one entry in its own incoming transition, no earlier entry",
       {{2000, 4000, 500, 0, true}},
       2200,
       0,
       true,
       {0, OverlayItem},
       NotSet,
       {2200}},
      {"two entries inside a transition with an effect",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 0, true}},
       2200,
       0,
       true,
       {0, 1, OverlayItem},
       1,
       {2200, 2200}},
      {"the shared clock shifted by the time offset",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 0, true}},
       1200,
       1000,
       true,
       {0, 1, OverlayItem},
       1,
       {2200, 2200}},
      {"the transition's first moment",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 0, true}},
       2000,
       0,
       true,
       {0, 1, OverlayItem},
       1,
       {2000, 2000}},
      {"the outgoing slide's visible end",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 0, true}},
       2500,
       0,
       true,
       {0, 1, OverlayItem},
       1,
       {2500, 2500}},
      {"past the outgoing slide's visible end",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 0, true}},
       2501,
       0,
       true,
       {1, OverlayItem},
       NotSet,
       {NotSet, 2501}},
      {"a transition without an effect: the outgoing slide until its visible end",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 0, false}},
       2200,
       0,
       true,
       {0, OverlayItem},
       NotSet,
       {2200, 2200}},
      {"a transition without an effect: the incoming one from the outgoing slide's visible end",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 0, false}},
       2500,
       0,
       true,
       {1, OverlayItem},
       NotSet,
       {NotSet, 2500}},
      {"a transition without an effect: then the incoming one",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 0, false}},
       2600,
       0,
       true,
       {1, OverlayItem},
       NotSet,
       {NotSet, 2600}},
      {"a cut: the newer slide alone",
       {{0, 2000, 0, 0, false}, {2000, 4000, 0, 0, true}},
       2000,
       0,
       true,
       {1, OverlayItem},
       NotSet,
       {NotSet, 2000}},
      {"a later entry not started yet",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 500, true}, {4000, 6000, 500, 0, true}},
       2300,
       0,
       true,
       {0, 1, OverlayItem},
       1,
       {2300, 2300, NotSet}},
      {"the newest slide past its visible end is held at that end",
       {{0, 2000, 0, 500, false}},
       9000,
       0,
       true,
       {0, OverlayItem},
       NotSet,
       {2500}},
      {"the newest of two past its visible end",
       {{0, 2000, 0, 500, false}, {2000, 4000, 500, 250, true}},
       5000,
       0,
       true,
       {1, OverlayItem},
       NotSet,
       {NotSet, 4250}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEntries E;
    for (const TEntryTimes& S : C.Entries) E.Add(S);
    E.Clock->SetTime(C.Time);
    TRef<TRootItem> Root = MakeRef<TRootItem>(true);
    Root->TimeOffset = C.Offset;
    TRef<TTestDrawItem> Overlay = MakeRef<TTestDrawItem>();
    EXPECT_EQ(E.Prepare(*Root, Overlay.Get()), C.Ok);
    std::vector<int> Items;
    for (const TRef<TDrawItem>& Item : Root->Items) {
      int Index = Item.Get() == Overlay.Get() ? OverlayItem : NoItem;
      for (size_t I = 0; I < E.List.size(); ++I)
        if (Item.Get() == E.List[I]->Slide.Get()) Index = static_cast<int>(I);
      Items.push_back(Index);
    }
    EXPECT_EQ(Items, C.Items);
    EXPECT_EQ(Root->HasTransition, C.Transition != NotSet);
    EXPECT_EQ(Root->Transition.Get(),
              C.Transition == NotSet ? nullptr : E.List[static_cast<size_t>(C.Transition)]->Filter.Get());
    for (size_t I = 0; I < E.List.size(); ++I) {
      SCOPED_TRACE(I);
      const std::vector<double>& T = E.Slide(I)->Times;
      if (C.Times[I] == NotSet) {
        EXPECT_TRUE(T.empty());
      } else {
        ASSERT_EQ(T.size(), 1u);
        EXPECT_EQ(T[0], C.Times[I]);
        // The holder counts seconds into the entry's transition.
        EXPECT_DOUBLE_EQ(E.List[I]->Filter->Time, (C.Times[I] - C.Entries[I].Begin) / 1000);
      }
    }
    // The newest slide given a time is the last one prepared.
    double Newest = 0;
    for (double T : C.Times)
      if (T != NotSet) Newest = T;
    if (C.Ok) {
      EXPECT_EQ(Root->SlideTime, Newest);
    }
  }
}

TEST(RootItem, WhatMarksAChange) {
  TEntries E;
  E.Add({0, 2000, 0, 500, false});
  E.Add({2000, 4000, 500, 0, true});
  TRef<TRootItem> Root = MakeRef<TRootItem>(true);
  TRef<TTestDrawItem> Overlay = MakeRef<TTestDrawItem>(), Other = MakeRef<TTestDrawItem>();

  E.Clock->SetTime(1000);
  ASSERT_TRUE(E.Prepare(*Root, Overlay.Get()));
  EXPECT_TRUE(Root->IsChanged()) << "the first frame";
  // The same items at the same time again: nothing.
  ASSERT_TRUE(E.Prepare(*Root, Overlay.Get()));
  EXPECT_FALSE(Root->Changed);
  EXPECT_FALSE(Root->IsChanged());
  // Another overlay.
  ASSERT_TRUE(E.Prepare(*Root, Other.Get()));
  EXPECT_TRUE(Root->Changed);
  ASSERT_TRUE(E.Prepare(*Root, Other.Get()));
  EXPECT_FALSE(Root->IsChanged());
  // An item that reports a change of its own.
  E.Slide(0)->Dirty = true;
  EXPECT_TRUE(Root->IsChanged());
  EXPECT_FALSE(Root->Changed);
  E.Slide(0)->Dirty = false;

  // Into the transition: new items.
  E.Clock->SetTime(2100);
  ASSERT_TRUE(E.Prepare(*Root, Other.Get()));
  EXPECT_TRUE(Root->Changed);
  EXPECT_DOUBLE_EQ(Root->TransitionTime, 0.1);
  // The same items and the same holder time: nothing.
  ASSERT_TRUE(E.Prepare(*Root, Other.Get()));
  EXPECT_FALSE(Root->IsChanged());
  // The holder's time moves on with the same items: a change.
  E.Clock->SetTime(2150);
  ASSERT_TRUE(E.Prepare(*Root, Other.Get()));
  EXPECT_TRUE(Root->Changed);
  EXPECT_DOUBLE_EQ(Root->TransitionTime, 0.15);
  // SetTransition alone: the same time marks nothing, another one does.
  Root->Changed = false;
  Root->SetTransition(E.List[1]->Filter.Get());
  EXPECT_FALSE(Root->Changed);
  Root->SetTransition(nullptr);
  EXPECT_TRUE(Root->Changed);
  EXPECT_EQ(Root->TransitionTime, 0);

  // Nothing to draw: the lists are emptied, and nothing is held.
  ASSERT_FALSE(Root->Prepare(nullptr, 0, 0, Other.Get()));
  EXPECT_TRUE(Root->Items.empty());
  EXPECT_EQ(Root->Transition, nullptr);
  EXPECT_FALSE(Root->IsChanged());
}

// A transition filter that counts its after-draw calls.
class TCountingFilter : public TDrawFilter {
 public:
  void Draw(TEffController*) override {}
  void AfterDraw() override { ++AfterDraws; }
  int AfterDraws = 0;
};

TEST(RootItem, AfterDrawReachesTheItemsAndTheTransitionFilter) {
  TEntries E;
  E.Add({0, 2000, 0, 500, false});
  E.Add({2000, 4000, 500, 0, true});
  TRef<TCountingFilter> Filter = MakeRef<TCountingFilter>();
  E.List[1]->Filter->Filter = Filter;
  TRef<TRootItem> Root = MakeRef<TRootItem>(true);
  TRef<TTestDrawItem> Overlay = MakeRef<TTestDrawItem>();
  E.Clock->SetTime(2100);
  ASSERT_TRUE(E.Prepare(*Root, Overlay.Get()));
  Root->AfterDraw();
  EXPECT_EQ(Overlay->AfterDrawCount, 1);
  EXPECT_EQ(Filter->AfterDraws, 1);
  // Without an overlay or a transition.
  E.Clock->SetTime(3000);
  ASSERT_TRUE(E.Prepare(*Root, nullptr));
  Root->AfterDraw();
  EXPECT_EQ(Filter->AfterDraws, 1);
}

// ---- Drawing

constexpr int32_t W = 80, H = 60;
// The slide rectangle inside the view: 64 x 48 centred.
constexpr float SlideW = 64, SlideH = 48;
constexpr uint32_t OutColor = 0xFF0000FFu, InColor = 0xFFFF0000u, OverlayColor = 0xFF00FF00u;

class TRootDrawTest : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override {
    OpenDrawer(W, H);
    Root = MakeRef<TRootItem>(true);
    Root->View = Full;
    const float L = (W - SlideW) / 2, T = (H - SlideH) / 2;
    Root->View.Area = {L, T, L + SlideW, T + SlideH};
    Root->View.Size = {SlideW, SlideH};
    Root->HiderColor[0] = 200;  // red
    Root->HiderColor[1] = 100;
    Root->HiderColor[2] = 50;
  }
  void TearDown() override {
    Root = nullptr;
    TDrawerGLFixture::TearDown();
  }
  // One frame of the root on a screen cleared to transparent black.
  TImage DrawFrame(const char* Png = nullptr) {
    Screen->Clear(0, true);
    EXPECT_TRUE(Drawer->DrawItem(Root.Get(), Root->View));
    TImage I = ImageOf(*TSceneGLFixture::Frame());
    if (Png) viewer_pictures::WriteViewerFramePng(I, Png);
    return I;
  }
  static bool Near(uint32_t A, uint32_t B, int Tolerance = 2) {
    for (int Shift = 0; Shift < 32; Shift += 8)
      if (std::abs(static_cast<int>((A >> Shift) & 255) - static_cast<int>((B >> Shift) & 255)) > Tolerance)
        return false;
    return true;
  }
  // Pixels of R (right and bottom excluded) that are not near Color.
  static int Misses(const TImage& I, const TRect& R, uint32_t Color, int Tolerance = 2) {
    int N = 0;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) N += !Near(I.At(X, Y), Color, Tolerance);
    return N;
  }
  TRef<TRootItem> Root;
};

const uint32_t HiderArgb = 0xFFC86432u;
// The four bands around the slide rectangle (8, 6, 72, 54).
const TRect Bands[] = {{0, 0, W, 6}, {0, 54, W, H}, {0, 6, 8, 54}, {72, 6, W, 54}};
const TRect SlideRect{8, 6, 72, 54};

TEST_F(TRootDrawTest, BarsInTheHiderColourOnlyWithoutAnOverlay) {
  TEntries E;
  E.Add({0, 2000, 0, 0, false}, {SlideW, SlideH}, OutColor);
  E.Clock->SetTime(500);
  // No overlay: the bands in the hider colour, the slide inside them.
  ASSERT_TRUE(E.Prepare(*Root, nullptr));
  TImage F = DrawFrame("root-bars");
  for (const TRect& B : Bands) EXPECT_EQ(Misses(F, B, HiderArgb), 0);
  EXPECT_EQ(Misses(F, SlideRect, OutColor), 0);
  EXPECT_EQ(E.Slide(0)->DrawCount, 1);

  // An overlay: the bands are left as they were (the overlay draws nothing).
  TRef<TRecordingItem> Overlay = MakeRef<TRecordingItem>();
  ASSERT_TRUE(E.Prepare(*Root, Overlay.Get()));
  F = DrawFrame("root-overlay");
  for (const TRect& B : Bands) EXPECT_EQ(Misses(F, B, 0), 0);
  EXPECT_EQ(Misses(F, SlideRect, OutColor), 0);
  EXPECT_EQ(Overlay->Count("Draw"), 1);
  EXPECT_EQ(Overlay->Count("AfterDraw"), 1) << "the frame's end reaches the overlay through the root";

  // No overlay and no bars asked for.
  TRef<TRootItem> Bare = MakeRef<TRootItem>(false);
  Bare->View = Root->View;
  Root = Bare;
  ASSERT_TRUE(E.Prepare(*Root, nullptr));
  F = DrawFrame();
  for (const TRect& B : Bands) EXPECT_EQ(Misses(F, B, 0), 0);
}

TEST_F(TRootDrawTest, BarsSurroundTheViewRectangleWhereverItSits) {
  // A view rectangle away from the screen's corner: its viewport inset on every side, the
  // slide centred in it, so the slide lands at (10, 7, 74, 55) and the bars fill the rest.
  T3DViewInfo Off = Root->View;
  Off.Viewport = {8, 4, 76, 58};
  Off.Area = {2, 3, 2 + SlideW, 3 + SlideH};
  const struct {
    const char* Name;
    T3DViewInfo View;
    TRect Slide;
  } Views[] = {{"full", Root->View, SlideRect}, {"off-corner", Off, {10, 7, 74, 55}}};
  for (const auto& V : Views) {
    SCOPED_TRACE(V.Name);
    TEntries E;
    E.Add({0, 2000, 0, 0, false}, {SlideW, SlideH}, OutColor);
    E.Clock->SetTime(500);
    Root->View = V.View;
    ASSERT_TRUE(E.Prepare(*Root, nullptr));
    const TImage F = DrawFrame((std::string("root-bars-") + V.Name).c_str());
    const TRect& R = V.Slide;
    EXPECT_EQ(Misses(F, R, OutColor), 0);
    const TRect Around[] = {{0, 0, W, R.Top}, {0, R.Bottom, W, H}, {0, R.Top, R.Left, R.Bottom}, {R.Right, R.Top, W, R.Bottom}};
    for (const TRect& B : Around) EXPECT_EQ(Misses(F, B, HiderArgb), 0) << B.Left << "," << B.Top;
  }
}

TEST_F(TRootDrawTest, SharpeningPassOnlyWithAnAmount) {
  ASSERT_EQ(Drawer->GetApiKind(), 2);
  constexpr uint32_t Grey = 0xFF606060u;
  // The whole screen as the view, and a view rectangle 16 pixels in from the left, whose
  // content the pass draws at the target's origin and puts back in place.
  T3DViewInfo Inset = Root->View;
  Inset.Viewport = {16, 0, W, H};
  Inset.Area = {0, 6, SlideW, 6 + SlideH};
  const struct {
    const char* Name;
    T3DViewInfo View;
    TRect Slide;  // where the slide lands on the screen
  } Views[] = {{"full", Root->View, SlideRect}, {"inset", Inset, {16, 6, 80, 54}}};
  for (const auto& V : Views) {
    for (float Amount : {0.0f, 40.0f}) {
      SCOPED_TRACE(std::string(V.Name) + " " + std::to_string(Amount));
      TEntries E;
      E.Add({0, 2000, 0, 0, false}, {SlideW, SlideH}, Grey);
      E.Clock->SetTime(500);
      TRef<TRecordingItem> Overlay = MakeRef<TRecordingItem>();
      Root->View = V.View;
      Root->UnsharpAmount = Amount;
      ASSERT_TRUE(E.Prepare(*Root, Overlay.Get()));
      const TImage F = DrawFrame((std::string("root-") + V.Name + (Amount > 0 ? "-sharpened" : "-plain")).c_str());
      // The slide is drawn inside the pass, the overlay after it.
      EXPECT_EQ(E.Slide(0)->Sharpening, std::vector<bool>{Amount > 0});
      ASSERT_EQ(Overlay->Snapshots.size(), 1u);
      EXPECT_FALSE(Overlay->Snapshots[0].Sharpening);
      EXPECT_EQ(Drawer->SharpenTarget, nullptr) << "the pass is closed";
      // The slide lands in its rectangle either way, black around it; its inside stays flat,
      // and sharpening brightens its bottom row against the black below.
      const TRect& R = V.Slide;
      EXPECT_EQ(Misses(F, {R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2}, Grey, 3), 0);
      EXPECT_EQ(Misses(F, {0, 0, W, R.Top}, 0), 0);
      EXPECT_EQ(Misses(F, {0, R.Top, R.Left, R.Bottom}, 0), 0);
      const int Edge = static_cast<int>(F.At(40, R.Bottom - 1) & 255);
      if (Amount > 0) {
        EXPECT_GT(Edge, 0x60 + 5);
      } else {
        EXPECT_NEAR(Edge, 0x60, 2);
      }
    }
  }
}

TEST_F(TRootDrawTest, TwoSlidesOfATransitionAreBlended) {
  TEntries E;
  E.Add({0, 2000, 0, 1000, false}, {SlideW, SlideH}, OutColor);
  E.Add({2000, 4000, 1000, 0, true}, {SlideW, SlideH}, InColor);
  TRef<TRecordingItem> Overlay = MakeRef<TRecordingItem>();
  E.Clock->SetTime(2500);
  ASSERT_TRUE(E.Prepare(*Root, Overlay.Get()));
  const TImage F = DrawFrame("root-transition");
  // Half way through the cross-fade: both slides drawn once, the transition filter made for
  // the holder, half of each colour.
  EXPECT_EQ(E.Slide(0)->DrawCount, 1);
  EXPECT_EQ(E.Slide(1)->DrawCount, 1);
  EXPECT_NE(E.List[1]->Filter->Filter, nullptr);
  EXPECT_EQ(Misses(F, {10, 8, 70, 52}, 0xFF80007Fu, 3), 0);
  EXPECT_EQ(Overlay->Count("Draw"), 1);
}

}  // namespace root_item_test
