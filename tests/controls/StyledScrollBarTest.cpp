// The styled scroll bar at scale 1 (and its arrow glyphs at other scales): the layout of its
// parts and thumb, the thumb's drag, and the auto-repeat of arrows and track on a test clock.
#include <gtest/gtest.h>

#include <cmath>

#include "../appframe/FakeClock.h"
#include "RectText.h"
#include "StdControlsFixtures.h"
#include "StyledFixtures.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledScrollBar.h"
#include "controls/StyledThumb.h"

namespace styled_scroll_bar_test {

// Where the bars sit in the root.
constexpr int32_t OffX = 10, OffY = 20;

class StyledScrollBars : public testing::Test {
 protected:
  // A bar of Kind made through the hook at (OffX, OffY), Length long.
  TStyledScrollBar* MakeBar(uint8_t Kind, int32_t Length, float Page, float Pos) {
    auto* B = dynamic_cast<TStyledScrollBar*>(CreateScrollBarFunc(Tree.Root->CreateChildFrame(), Kind, u"bar"));
    EXPECT_NE(B, nullptr);
    B->SetPosition(OffX, OffY);
    B->SetSize(Length, Length);
    B->SetParams(Pos, Page, false);
    return B;
  }
  // Mouse records at a bar's point.
  void Press(int32_t X, int32_t Y) { Tree.Press(OffX + X, OffY + Y); }
  void DragTo(int32_t X, int32_t Y) { Tree.DragTo(OffX + X, OffY + Y); }
  void Release(int32_t X, int32_t Y) { Tree.Release(OffX + X, OffY + Y); }
  // Steps of Size taken from Start.
  static int32_t StepsFrom(float Start, float Size, TStyledScrollBar* B) {
    return static_cast<int32_t>(std::lround((B->Position - Start) / Size));
  }

  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree{Store.Get(), 96};
};

TEST_F(StyledScrollBars, PartsAndThumbFollowPageAndPosition) {
  struct TCase {
    uint8_t Kind;
    float Page, Pos;
    TRect Bounds, Thumb, TrackBefore, TrackAfter;
  } Cases[] = {
      {1, 0.25f, 0.5f, {10, 20, 210, 36}, {79, 0, 121, 16}, {8, 0, 87, 16}, {113, 0, 192, 16}},
      {1, 0.0f, 0.5f, {10, 20, 210, 36}, {92, 0, 108, 16}, {8, 0, 100, 16}, {100, 0, 192, 16}},
      {3, 1.0f, 1.0f, {10, 20, 210, 36}, {16, 0, 184, 16}, {8, 0, 24, 16}, {176, 0, 192, 16}},
      {0, 0.25f, 0.5f, {10, 20, 26, 220}, {0, 79, 16, 121}, {0, 8, 16, 87}, {0, 113, 16, 192}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Kind) + " " + std::to_string(C.Page));
    TStyledScrollBar* B = MakeBar(C.Kind, 200, C.Page, C.Pos);
    EXPECT_EQ(B->ArrowSize(), 16);
    EXPECT_EQ(RectText(B->GetBoundsRect()), RectText(C.Bounds)) << "the thickness is the arrow size";
    EXPECT_EQ(RectText(B->Thumb->GetBoundsRect()), RectText(C.Thumb));
    EXPECT_EQ(RectText(B->GetPartRect(sbpTrackBefore)), RectText(C.TrackBefore));
    EXPECT_EQ(RectText(B->GetPartRect(sbpTrackAfter)), RectText(C.TrackAfter));
    EXPECT_EQ(B->Thumb->AcceptsWheel, 0) << "the wheel passes through the thumb";
    B->Free();
  }
}

TEST_F(StyledScrollBars, HitPartsLeaveTheThumbToItself) {
  TStyledScrollBar* B = MakeBar(1, 200, 0.25f, 0.5f);  // thumb 79..121
  struct TCase {
    int32_t X, Y, Part;
  } Cases[] = {
      {0, 8, sbpFirstArrow},  {15, 0, sbpFirstArrow},  {199, 15, sbpSecondArrow}, {184, 8, sbpSecondArrow},
      {16, 8, sbpTrackBefore}, {78, 8, sbpTrackBefore}, {122, 8, sbpTrackAfter},  {183, 8, sbpTrackAfter},
      {82, 8, sbpNone},  // under the thumb, though inside the track part's rectangle
      {100, 8, sbpNone},       {200, 8, sbpNone},       {-1, 8, sbpNone},         {50, 16, sbpNone},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(PointText({C.X, C.Y}));
    EXPECT_EQ(B->PartAt(C.X, C.Y), C.Part);
    EXPECT_EQ(B->ContainsPoint(C.X, C.Y), C.Part != sbpNone);
  }
  EXPECT_TRUE(B->Thumb->ContainsPoint(3, 8)) << "the thumb answers its own pixels";
}

TEST_F(StyledScrollBars, DraggingTheThumbClampsAndKeepsTheDraggedPixel) {
  TStyledScrollBar* B = MakeBar(1, 200, 0.25f, 0.5f);  // thumb 79..121
  // An owner that snaps the position to sevenths whenever the bar tells it: the thumb must
  // stay where the mouse put it, not where the snapped value would lay it out.
  auto Owner = MakeRef<stdfix::TNotes>();
  Owner->Watch(B, fcnChanged);
  Owner->OnNote = [&](TRefObject*, int32_t) {
    B->SetParams(std::round(B->Position * 7) / 7, B->PageSize, false);
  };
  Press(100, 8);
  EXPECT_EQ(B->Thumb->MouseFlags & tmfPressed, tmfPressed);
  for (int32_t X = 99; X >= 0; --X) {
    DragTo(X, 30);
    const int32_t Want = std::max(X - 21, 16);
    ASSERT_EQ(B->Thumb->GetPosition().X, Want) << "mouse at " << X;
    ASSERT_EQ(B->Thumb->GetPosition().Y, 0);
  }
  EXPECT_EQ(B->Position, 0.0f);
  DragTo(400, 8);
  EXPECT_EQ(B->Thumb->GetPosition().X, 142) << "stops at the end";
  EXPECT_EQ(B->Position, 1.0f);
  Release(400, 8);
  EXPECT_EQ(B->Thumb->MouseFlags & tmfPressed, 0u);
  // Once released, the owner's value lays the thumb out again.
  B->SetParams(0.5f, 0.25f, false);
  EXPECT_EQ(B->Thumb->GetPosition().X, 79);
}

// The same wherever the tick stands: at 0, just before a signed 32-bit count of the
// milliseconds ends (2^31) and just before an unsigned one wraps (2^32).
TEST_F(StyledScrollBars, AHeldArrowStepsAtOnceThenAfterTheDelayThenEvery50Ms) {
  for (const uint64_t Start : {uint64_t{0}, (uint64_t{1} << 31) - 300, (uint64_t{1} << 32) - 300}) {
    SCOPED_TRACE(Start);
    TFakeClock Clock;
    Clock.Pass(Start);
    TStyledScrollBar* B = MakeBar(1, 200, 0.25f, 0.5f);
    const float S = B->SmallStep;
    auto Updates = [&] { Tree.Device->ProcessUpdates(); };
    Press(195, 8);  // the second arrow
    EXPECT_EQ(StepsFrom(0.5f, S, B), 1) << "a step at the press";
    EXPECT_EQ(B->PressedPart, sbpSecondArrow);
    for (int32_t I = 0; I < 45; ++I) {
      Clock.Advance(10);
      Updates();
    }
    EXPECT_EQ(StepsFrom(0.5f, S, B), 1) << "nothing within 450 ms";
    Clock.Advance(1);
    Updates();
    EXPECT_EQ(StepsFrom(0.5f, S, B), 2) << "the first repeat after more than 450 ms";
    Clock.Advance(50);
    Updates();
    EXPECT_EQ(StepsFrom(0.5f, S, B), 2) << "50 ms are not enough";
    Clock.Advance(1);
    Updates();
    Updates();
    EXPECT_EQ(StepsFrom(0.5f, S, B), 3) << "one step per 50 ms, however often the updates run";
    // Off the arrow the repeat pauses; back on it, it steps at once and goes on.
    DragTo(120, 40);
    Clock.Advance(500);
    Updates();
    EXPECT_EQ(StepsFrom(0.5f, S, B), 3);
    EXPECT_EQ(B->PressedPart, sbpNone);
    DragTo(190, 5);
    EXPECT_EQ(StepsFrom(0.5f, S, B), 4);
    Clock.Advance(51);
    Updates();
    EXPECT_EQ(StepsFrom(0.5f, S, B), 5);
    // Released: no step, and no update keeps being asked for.
    Release(190, 5);
    Clock.Advance(500);
    Updates();
    Updates();
    EXPECT_EQ(StepsFrom(0.5f, S, B), 5);
    EXPECT_EQ(B->RepeatRequests, 0);
    EXPECT_EQ(Tree.Device->UpdatePending, 0);
    B->Free();
  }
}

TEST_F(StyledScrollBars, ATrackRepeatStopsWhenTheThumbReachesThePressPoint) {
  TFakeClock Clock;
  TStyledScrollBar* B = MakeBar(1, 200, 0.25f, 0.0f);  // thumb 16..58
  const float S = B->BigStep;
  Press(120, 8);
  EXPECT_EQ(StepsFrom(0.0f, S, B), 1);
  for (int32_t I = 0; I < 40; ++I) {
    Clock.Advance(60);
    Tree.Device->ProcessUpdates();
  }
  // 0.4 puts the thumb at 66..108, 0.5 at 79..121, over the press point.
  EXPECT_EQ(StepsFrom(0.0f, S, B), 5);
  EXPECT_EQ(B->Thumb->GetPosition().X, 79);
  EXPECT_EQ(B->PressedPart, sbpNone) << "stopped with the button still held";
  EXPECT_EQ(B->RepeatRequests, 0);
  // The track before the thumb steps back.
  Release(120, 8);
  Press(20, 8);
  EXPECT_EQ(StepsFrom(0.0f, S, B), 4);
  Release(20, 8);
  // A disabled bar takes no clicks.
  B->SetEnabled(false);
  Press(20, 8);
  Release(20, 8);
  EXPECT_EQ(StepsFrom(0.0f, S, B), 4);
}

TEST_F(StyledScrollBars, DisablingTheBarEndsARepeatInProgress) {
  TFakeClock Clock;
  TStyledScrollBar* B = MakeBar(1, 200, 0.25f, 0.5f);
  const float S = B->SmallStep;
  Press(195, 8);
  EXPECT_EQ(StepsFrom(0.5f, S, B), 1);
  B->SetEnabled(false);
  EXPECT_EQ(B->PressedPart, sbpNone);
  for (int32_t I = 0; I < 20; ++I) {
    Clock.Advance(100);
    Tree.Device->ProcessUpdates();
  }
  Release(195, 8);
  Clock.Advance(100);
  Tree.Device->ProcessUpdates();
  EXPECT_EQ(StepsFrom(0.5f, S, B), 1) << "no step once disabled, nor after the release it ignores";
  EXPECT_EQ(B->RepeatRequests, 0);
  EXPECT_EQ(Tree.Device->UpdatePending, 0);
}

TEST_F(StyledScrollBars, AThumbDestroyedBySomeoneElseIsForgotten) {
  TStyledScrollBar* B = MakeBar(1, 200, 0.25f, 0.5f);
  B->Thumb->Free();
  FreeDeferredHandlers();  // the thumb's memory goes now, not at the end of the test
  EXPECT_EQ(B->Thumb, nullptr);
  // Layout, hit test and a track click go on without it (the whole track lies after a
  // thumb that is not there).
  B->SetSize(300, 16);
  B->SetParams(0.25f, 0.5f, true);
  EXPECT_EQ(B->PartAt(100, 8), sbpTrackAfter);
  Press(100, 8);
  Release(100, 8);
  EXPECT_FLOAT_EQ(B->Position, 0.25f + B->BigStep);
  EXPECT_EQ(RectText(B->GetPartRect(sbpThumb)), RectText({0, 0, 0, 0}));
}

TEST(ScrollStyles, ArrowGlyphSideFollowsTheScaleAndTheArrowParity) {
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  struct TCase {
    float Scale;
    int32_t ArrowSize, Side;
  } Cases[] = {{1, 16, 8}, {1.125f, 18, 10}, {1.25f, 20, 10}, {1.5f, 24, 12}, {1.0625f, 17, 9}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Scale);
    styledfix::TStyledTree Tree(Store.Get(), 96 * C.Scale);
    TScrollStyle* St = GetControlStyle<TScrollStyle>(Tree.Root.Get(), "scroll");
    ASSERT_NE(St, nullptr);
    EXPECT_EQ(St->ArrowSize, C.ArrowSize);
    for (int32_t Dir = sadLeft; Dir <= sadDown; ++Dir)
      for (int32_t Colour = sacNormal; Colour <= sacDimmed; ++Colour) {
        TImage* G = St->GetArrowGlyph(Dir, Colour);
        ASSERT_NE(G, nullptr);
        // The icon keeps its shape in the square: its long side lies across the direction.
        const bool Across = Dir == sadLeft || Dir == sadRight;
        EXPECT_EQ(Across ? G->GetBitmap()->Height() : G->GetBitmap()->Width(), C.Side);
        EXPECT_LT(Across ? G->GetBitmap()->Width() : G->GetBitmap()->Height(), C.Side);
        EXPECT_EQ(St->GetArrowGlyph(Dir, Colour), G) << "cached";
      }
    EXPECT_EQ(St->GetArrowGlyph(4, 0), nullptr);
    EXPECT_EQ(St->GetArrowGlyph(0, 3), nullptr);
  }
}

}  // namespace styled_scroll_bar_test
