// The scroll box with the styled bars (16 pixels thick at 96 DPI): which bars the content's
// size calls for, where bars and viewport go, how bars and content move each other, and that
// the box itself is never the mouse's target.
#include <gtest/gtest.h>

#include "RectText.h"
#include "StdControlsFixtures.h"
#include "StyledFixtures.h"
#include "controls/FrameAnchor.h"
#include "controls/FrameScrollBox.h"
#include "controls/StyledScrollBar.h"

namespace frame_scroll_box_test {

class FrameScrollBoxes : public testing::Test {
 protected:
  void SetUp() override { Tree.Root->SetSize(800, 600); }
  // A box of W x H at (0, 0) whose content is CW x CH.
  TFrameScrollBox* MakeBox(int32_t W, int32_t H, int32_t CW, int32_t CH) {
    TFrameScrollBox* B = CreateFrameScrollBox(Tree.Root->CreateChildFrame(), u"box");
    B->SetSize(W, H);
    B->Content->SetSize(CW, CH);
    return B;
  }
  static std::string Bounds(TFrameControl* C) { return C ? RectText(C->GetBoundsRect()) : "none"; }

  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree{Store.Get(), 96};
};

TEST_F(FrameScrollBoxes, TheContentSizeDecidesTheBars) {
  struct TCase {
    int32_t W, H, CW, CH;
    int32_t Bars;
    const char *HBar, *VBar, *Viewport;
  } Cases[] = {
      {400, 400, 500, 300, sbbHorizontal, "(0, 384, 400, 400)", "none", "(0, 0, 400, 384)"},
      {400, 400, 500, 390, sbbHorizontal | sbbVertical, "(0, 384, 384, 400)", "(384, 0, 400, 384)", "(0, 0, 384, 384)"},
      {400, 400, 300, 500, sbbVertical, "none", "(384, 0, 400, 400)", "(0, 0, 384, 400)"},
      {400, 400, 390, 500, sbbHorizontal | sbbVertical, "(0, 384, 384, 400)", "(384, 0, 400, 384)", "(0, 0, 384, 384)"},
      {400, 400, 400, 400, 0, "none", "none", "(0, 0, 400, 400)"},
      {30, 30, 100, 100, sbbHorizontal | sbbVertical, "(0, 14, 48, 30)", "(14, 0, 30, 48)", "(0, 0, 14, 14)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.W) + " / " + std::to_string(C.CW) + " x " + std::to_string(C.CH));
    TFrameScrollBox* B = MakeBox(C.W, C.H, C.CW, C.CH);
    EXPECT_EQ(B->Bars, C.Bars);
    EXPECT_EQ(Bounds(B->HScrollBar), C.HBar);
    EXPECT_EQ(Bounds(B->VScrollBar), C.VBar);
    EXPECT_EQ(Bounds(B->Viewport), C.Viewport);
    if (B->HScrollBar) {
      EXPECT_EQ(B->HScrollBar->Kind, 3);
    }
    if (B->VScrollBar) {
      EXPECT_EQ(B->VScrollBar->Kind, 2);
    }
    B->Free();
  }
}

TEST_F(FrameScrollBoxes, BarsAndContentMoveEachOther) {
  TFrameScrollBox* B = MakeBox(400, 400, 300, 1000);  // the vertical bar: 600 pixels to scroll
  TFrameScrollBar* V = B->VScrollBar;
  ASSERT_NE(V, nullptr);
  EXPECT_TRUE(V->IsEnabled());
  EXPECT_FLOAT_EQ(V->PageSize, 0.4f);
  EXPECT_FLOAT_EQ(V->SmallStep, 8.0f / 600);
  EXPECT_FLOAT_EQ(V->BigStep, 64.0f / 600);
  V->SetParams(0.5f, V->PageSize, true);
  EXPECT_EQ(B->Content->GetPosition().Y, -300);
  // A press on the bar's lower arrow scrolls by the small step: 8 pixels.
  Tree.Press(392, 395);
  Tree.Release(392, 395);
  EXPECT_EQ(B->Content->GetPosition().Y, -308);
  B->SetVSteps({20, 100});
  EXPECT_FLOAT_EQ(V->SmallStep, 20.0f / 600);
  // Scrolled to the end, the content shrinks: it is pulled back, no empty space below it.
  V->SetParams(1, V->PageSize, true);
  EXPECT_EQ(B->Content->GetPosition().Y, -600);
  B->Content->SetSize(300, 700);
  EXPECT_EQ(B->Content->GetPosition().Y, -300);
  EXPECT_FLOAT_EQ(V->Position, 1);
  // The content moved by its owner: the bar follows.
  B->Content->SetPosition(0, -150);
  EXPECT_FLOAT_EQ(V->Position, 0.5f);
  // Come to fit while scrolled: the bar goes and the content shows from its top again.
  B->Content->SetSize(300, 350);
  EXPECT_EQ(B->VScrollBar, nullptr);
  EXPECT_EQ(B->Content->GetPosition().Y, 0);
}

TEST_F(FrameScrollBoxes, BarsChosenByHandAreDisabledWhileNothingScrolls) {
  TFrameScrollBox* B = MakeBox(400, 400, 200, 200);
  auto Log = MakeRef<stdfix::TNotes>();
  Log->Watch(B, fcnChanged);
  B->SetBars(sbbVertical);
  EXPECT_EQ(B->Bars, 0) << "ignored while the content decides";
  B->SetAutoBars(false);
  B->SetBars(sbbVertical);
  ASSERT_NE(B->VScrollBar, nullptr);
  EXPECT_EQ(Log->CountOf(B, fcnChanged), 1);
  EXPECT_FALSE(B->VScrollBar->IsEnabled());
  EXPECT_EQ(Bounds(B->Viewport), "(0, 0, 384, 400)");
  B->Content->SetSize(200, 1000);
  EXPECT_TRUE(B->VScrollBar->IsEnabled());
  EXPECT_EQ(B->HScrollBar, nullptr);
  B->SetBars(0);
  EXPECT_EQ(B->VScrollBar, nullptr);
  // A header shortens the viewport and sits above it.
  B->SetAutoBars(true);
  TFrameControl* Header = new TFrameControl(B->TFrameControl::CreateChildFrame());
  Header->SetSize(400, 30);
  B->SetHeader(Header);
  EXPECT_EQ(Bounds(B->Viewport), "(0, 30, 384, 400)");
  EXPECT_FLOAT_EQ(B->VScrollBar->PageSize, 0.37f);
  Header->Free();
  EXPECT_EQ(B->Header, nullptr);
}

TEST_F(FrameScrollBoxes, ChildrenLandInTheContentAndTheBoxIsNeverHit) {
  TFrameScrollBox* B = MakeBox(300, 300, 600, 600);
  B->SetPosition(50, 50);
  auto* Child = new TFrameControl(B->CreateChildFrame());
  Child->SetBounds({10, 10, 60, 60});
  EXPECT_EQ(Child->Parent, B->Content);
  auto Log = MakeRef<stdfix::TNotes>();
  for (TFrameControl* C : std::initializer_list<TFrameControl*>{B, B->Viewport, B->Content, Child, Tree.Root.Get()})
    Log->Watch(C, fcnMouseInput);
  Tree.Press(80, 80);  // on the child
  Tree.Release(80, 80);
  EXPECT_EQ(Log->CountOf(Child, fcnMouseInput), 2);
  Tree.Press(200, 200);  // an empty area of the content
  Tree.Release(200, 200);
  EXPECT_EQ(Log->CountOf(B, fcnMouseInput), 0);
  EXPECT_EQ(Log->CountOf(Tree.Root.Get(), fcnMouseInput), 2) << "passed on to what lies beneath";
  EXPECT_FALSE(B->ContainsPoint(100, 100));
  // Scrolled, the child moves with the content.
  B->HScrollBar->SetParams(1, B->HScrollBar->PageSize, true);
  EXPECT_EQ(RectText(AbsoluteControlRect(Child)), RectText({50 - 316 + 10, 60, 50 - 316 + 60, 110}));
}

TEST_F(FrameScrollBoxes, PartsDestroyedBySomeoneElseAreForgotten) {
  // Each part freed on its own, its memory gone at once; the box then resizes, scrolls,
  // makes children and goes without touching it.
  const auto Pick = [](TFrameScrollBox* B, const std::string& Part) -> TFrameControl* {
    if (Part == "hbar") return B->HScrollBar;
    if (Part == "vbar") return B->VScrollBar;
    if (Part == "viewport") return B->Viewport;
    return B->Content;
  };
  for (const char* Part : {"hbar", "vbar", "viewport", "content"}) {
    SCOPED_TRACE(Part);
    TFrameScrollBox* B = MakeBox(400, 400, 500, 500);
    TFrameControl* C = Pick(B, Part);
    ASSERT_NE(C, nullptr);
    C->Free();
    FreeDeferredHandlers();
    EXPECT_EQ(Pick(B, Part), nullptr);
    if (std::string(Part) == "viewport") {
      EXPECT_EQ(B->Content, nullptr) << "the content goes with its viewport";
    }
    B->SetSize(300, 300);
    if (B->VScrollBar) B->VScrollBar->SetParams(1, B->VScrollBar->PageSize, true);
    if (B->HScrollBar) B->HScrollBar->SetParams(1, B->HScrollBar->PageSize, true);
    B->SetVSteps({16, 128});
    auto* Child = new TFrameControl(B->CreateChildFrame());
    Child->SetSize(10, 10);
    B->Free();
    FreeDeferredHandlers();
  }
}

}  // namespace frame_scroll_box_test
