#include <gtest/gtest.h>

#include "RectText.h"
#include "StdControlsFixtures.h"
#include "controls/FrameAnchor.h"

namespace frame_anchor_test {

class FrameAnchors : public stdfix::TStdControlsTest {
 protected:
  // An anchor control at (10, 10), 200 x 100, on the root.
  TFrameControl* MakeAnchorControl() {
    auto* A = Make<TFrameControl>(Root.Get());
    A->SetBounds({10, 10, 210, 110});
    return A;
  }
};

TEST_F(FrameAnchors, ChosenSidesFollowTheAnchorAndTheOthersKeepTheSize) {
  struct TCase {
    uint8_t Sides;
    TRect After;  // the target's bounds in the anchor once it is 300 x 150
  } Cases[] = {
      {fasRight, {250, 20, 280, 30}},                             // slides, keeps its width
      {fasLeft | fasRight, {150, 20, 280, 30}},                   // stretches
      {fasBottom, {150, 70, 180, 80}},                            // slides down
      {fasTop | fasBottom, {150, 20, 180, 80}},                   // stretches down
      {fasLeft | fasTop, {150, 20, 180, 30}},                     // stays
      {0, {150, 20, 180, 30}},                                    // nothing chosen
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Sides));
    TFrameControl* A = MakeAnchorControl();
    auto* T = Make<TFrameControl>(A);
    T->SetBounds({150, 20, 180, 30});
    TRef<TFrameAnchor> Anchor = CreateFrameAnchor(A, T, C.Sides);
    EXPECT_EQ(RectText(Anchor->Margins), RectText((TRect{150, 20, 20, 70})));
    A->SetSize(300, 150);
    EXPECT_EQ(RectText(T->GetBoundsRect()), RectText(C.After));
    // Back to the old size: back to the old place, the margins untouched by the moves.
    A->SetSize(200, 100);
    EXPECT_EQ(RectText(T->GetBoundsRect()), RectText((TRect{150, 20, 180, 30})));
    EXPECT_EQ(RectText(Anchor->Margins), RectText((TRect{150, 20, 20, 70})));
    A->Free();
  }
}

TEST_F(FrameAnchors, MarginsAreAbsoluteSoATargetElsewhereInTheTreeFollows) {
  TFrameControl* A = MakeAnchorControl();
  auto* Holder = Make<TFrameControl>(Root.Get());
  Holder->SetBounds({5, 300, 105, 400});
  auto* T = Make<TFrameControl>(Holder);
  T->SetBounds({20, 10, 40, 20});  // absolute (25, 310)
  TRef<TFrameAnchor> Anchor = CreateFrameAnchor(A, T, fasLeft | fasBottom);
  EXPECT_EQ(RectText(Anchor->Margins), RectText((TRect{15, 300, 165, -210})));
  A->SetPosition(40, 60);  // 30 right, 50 down
  EXPECT_EQ(RectText(T->GetBoundsRect()), RectText((TRect{50, 60, 70, 70})));
  A->SetSize(200, 80);  // the bottom 20 higher
  EXPECT_EQ(RectText(T->GetBoundsRect()), RectText((TRect{50, 40, 70, 50})));
  // Zero margins on every side: the target covers the anchor exactly.
  Anchor->Sides = fasLeft | fasTop | fasRight | fasBottom;
  Anchor->ResetMargins();
  EXPECT_EQ(RectText(AbsoluteControlRect(T)), RectText(AbsoluteControlRect(A)));
}

TEST_F(FrameAnchors, AManualChangeOfTheTargetSetsTheNewDistances) {
  TFrameControl* A = MakeAnchorControl();
  auto* T = Make<TFrameControl>(A);
  T->SetBounds({150, 20, 180, 30});
  TRef<TFrameAnchor> Anchor = CreateFrameAnchor(A, T, fasRight);
  T->SetSize(50, 10);  // right edge now at 200: margin 0
  EXPECT_EQ(Anchor->Margins.Right, 0);
  A->SetSize(300, 100);
  EXPECT_EQ(RectText(T->GetBoundsRect()), RectText((TRect{250, 20, 300, 30})));
  T->SetPosition(200, 20);  // right edge 250: margin 50
  A->SetSize(260, 100);
  EXPECT_EQ(RectText(T->GetBoundsRect()), RectText((TRect{160, 20, 210, 30})));
}

TEST_F(FrameAnchors, NothingMovesOnceAControlOrTheAnchorIsGone) {
  // The anchor control destroyed: the target stays, and its later changes are harmless.
  {
    TFrameControl* A = MakeAnchorControl();
    auto* T = Make<TFrameControl>(Root.Get());
    T->SetBounds({150, 20, 180, 30});
    TRef<TFrameAnchor> Anchor = CreateFrameAnchor(A, T, fasRight);
    A->Free();
    EXPECT_EQ(Anchor->Anchor, nullptr);
    EXPECT_EQ(RectText(T->GetBoundsRect()), RectText((TRect{150, 20, 180, 30})));
    T->SetSize(60, 10);
    Anchor->SetMargins({1, 2, 3, 4});
    EXPECT_EQ(RectText(T->GetBoundsRect()), RectText((TRect{150, 20, 210, 30})));
    T->Free();
  }
  // The target destroyed: the anchor's changes no longer reach it.
  {
    TFrameControl* A = MakeAnchorControl();
    auto* T = Make<TFrameControl>(A);
    TRef<TFrameAnchor> Anchor = CreateFrameAnchor(A, T, fasRight);
    T->Free();
    EXPECT_EQ(Anchor->Target, nullptr);
    A->SetSize(300, 150);
    A->Free();
  }
  // The anchor object released: the controls keep their places.
  {
    TFrameControl* A = MakeAnchorControl();
    auto* T = Make<TFrameControl>(A);
    T->SetBounds({150, 20, 180, 30});
    TRef<TFrameAnchor> Anchor = CreateFrameAnchor(A, T, fasRight);
    Anchor = nullptr;
    A->SetSize(300, 150);
    EXPECT_EQ(RectText(T->GetBoundsRect()), RectText((TRect{150, 20, 180, 30})));
  }
  // The target's own move, made by the anchor, destroys the target and lets the anchor
  // object go: the anchor finishes the move on neither.
  {
    TFrameControl* A = MakeAnchorControl();
    auto* T = Make<TFrameControl>(A);
    T->SetBounds({150, 20, 180, 30});
    TRef<TFrameAnchor> Anchor = CreateFrameAnchor(A, T, fasRight);
    auto Owner = MakeRef<stdfix::TNotes>();
    Owner->Watch(T, fcnMoved);
    Owner->OnNote = [&](TRefObject*, int32_t) {
      T->Free();
      Anchor = nullptr;
    };
    A->SetSize(300, 150);
    EXPECT_EQ(Anchor, nullptr);
    EXPECT_EQ(A->ChildCount, 0);
    A->SetSize(250, 150);
  }
}

}  // namespace frame_anchor_test
