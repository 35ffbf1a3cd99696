// The themed tab control on a window-less tree at scale 1 with tabs of a fixed width of 60:
// the scrolling strip with its arrows, page activation scrolling tabs into view, centred
// alignment, Ctrl+Tab, the shrinking layout, the automatic size and the arrows' repeat.
#include <gtest/gtest.h>

#include <numeric>

#include "../appframe/FakeClock.h"
#include "RectText.h"
#include "StyledFixtures.h"
#include "controls/ThemedTabControl.h"
#include "text/freetype/FontFixture.h"

namespace tab_control_test {

constexpr int32_t OffX = 20, OffY = 10;

class TabControls : public testing::Test {
 protected:
  void SetUp() override { fontfix::StartFonts(); }
  // A control made through the hook at (OffX, OffY), W x H, with N pages and tabs 60 wide.
  TThemedTabControl* Make(int32_t W, int32_t H, int32_t N, int32_t Fixed = 60) {
    TFrameTabControl* C = TabControlFunc(Tree.Root->CreateChildFrame());
    auto* T = dynamic_cast<TThemedTabControl*>(C);
    EXPECT_NE(T, nullptr);
    T->SetPosition(OffX, OffY);
    T->SetSize(W, H);
    T->SetFixedTabWidth(Fixed);
    for (int32_t I = 0; I < N; ++I) T->AddPage()->GetCaption()->SetText(u"Page " + std::u16string(1, u'1' + I));
    return T;
  }
  static TThemedTabButton* Tab(TThemedTabControl* T, int32_t I) { return T->Pages[static_cast<size_t>(I)]->TabButton; }
  static int32_t StripHeight(TThemedTabControl* T) {
    const TRect R = T->GetStripRect(false);
    return R.Bottom - R.Top;
  }

  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree{Store.Get(), 96};
};

TEST_F(TabControls, OverflowShowsArrowsAndActivationScrollsTabsIntoView) {
  TThemedTabControl* T = Make(150, 120, 3);
  const int32_t H = StripHeight(T);
  EXPECT_EQ(H, T->Theme->TabHeight(T) + 2);
  EXPECT_GT(H, 10) << "the tab height follows the font";
  EXPECT_TRUE(T->Arrows[0]->IsVisible());
  EXPECT_TRUE(T->Arrows[1]->IsVisible());
  const TRect Strip = T->GetStripRect(true);
  EXPECT_EQ(Strip.Right, 150 - 2 * (H - 2)) << "narrowed by two arrow squares";
  EXPECT_EQ(RectText(T->Arrows[0]->GetBoundsRect()), RectText({150 - (H - 2), 0, 150, H}));
  EXPECT_EQ(RectText(T->Arrows[1]->GetBoundsRect()), RectText({150 - 2 * (H - 2), 0, 150 - (H - 2), H}));
  const int32_t A = Strip.Right - Strip.Left;
  EXPECT_EQ(Tab(T, 1)->ClipFlags, tcfEnd) << "the second tab is cut at the end";
  EXPECT_EQ(T->Pages[2]->TabHidden, 1);
  EXPECT_EQ(T->ActivePage, nullptr) << "a new page is not activated";

  T->SetActivePage(T->Pages[2]);
  EXPECT_EQ(T->ScrollOffset, 180 - A);
  EXPECT_EQ(Tab(T, 2)->GetPosition().X + 60, Strip.Right) << "the last tab's right edge meets the strip's end";
  EXPECT_EQ(Tab(T, 2)->ClipFlags, 0);
  EXPECT_TRUE(T->Pages[2]->IsVisible());
  EXPECT_TRUE(T->Pages[2]->IsEnabled());
  ASSERT_EQ(Tab(T, 1)->ClipFlags, tcfStart) << "the middle tab is cut at the start now";

  T->SetActivePage(T->Pages[1]);
  EXPECT_EQ(T->ScrollOffset, 60 - 12) << "12 pixels before the middle tab's left edge";
  EXPECT_FALSE(T->Pages[2]->IsVisible());
  EXPECT_FALSE(T->Pages[2]->IsEnabled());

  T->SetActivePage(T->Pages[0]);
  EXPECT_EQ(T->ScrollOffset, 0);
  EXPECT_EQ(Tab(T, 0)->GetPosition().X, 0);
  EXPECT_EQ(RectText(T->Pages[0]->GetBoundsRect()), RectText(T->GetPageRect()));

  // A press on the second tab (partly shown) activates its page.
  const TPoint P = Tab(T, 1)->GetPosition();
  Tree.Press(OffX + P.X + 10, OffY + P.Y + 5);
  Tree.Release(OffX + P.X + 10, OffY + P.Y + 5);
  EXPECT_EQ(T->ActivePage, T->Pages[1]);
  EXPECT_EQ(Tab(T, 1)->Pressed, 0) << "tabs keep no pressed state";
  EXPECT_EQ(T->GetPage(3), nullptr);
  EXPECT_EQ(T->GetPage(-1), nullptr);
}

TEST_F(TabControls, WideningAScrolledStripLeavesNoSpaceAfterTheLastTab) {
  TThemedTabControl* T = Make(150, 120, 3);
  T->SetActivePage(T->Pages[2]);
  EXPECT_EQ(Tab(T, 2)->EdgeStyle, tesLastFlush) << "the last tab meets the strip's end";
  EXPECT_EQ(Tab(T, 1)->EdgeStyle, tesMiddle);
  EXPECT_EQ(Tab(T, 0)->EdgeStyle, tesFirst) << "scrolled off the start";
  EXPECT_EQ(T->Pages[0]->TabHidden, 1);
  T->SetSize(160, 120);
  const TRect Strip = T->GetStripRect(true);
  EXPECT_EQ(T->ScrollOffset, 180 - (Strip.Right - Strip.Left)) << "the offset shrinks with the wider strip";
  EXPECT_EQ(Tab(T, 2)->GetBoundsRect().Right, Strip.Right);
  T->SetSize(400, 120);
  EXPECT_EQ(T->ScrollOffset, 0);
  EXPECT_FALSE(T->Arrows[0]->IsVisible());
  for (int32_t I = 0; I < 3; ++I) {
    EXPECT_EQ(Tab(T, I)->ClipFlags, 0);
    EXPECT_EQ(T->Pages[size_t(I)]->TabHidden, 0);
    EXPECT_EQ(Tab(T, I)->GetPosition().X, 60 * I);
  }
}

TEST_F(TabControls, CentredAlignmentAppliesOnlyWhileTheTabsFit) {
  TThemedTabControl* T = Make(400, 120, 3);
  T->SetTabAlignment(taCentred);
  T->ScrollOffset = 30;
  T->Relayout();
  EXPECT_EQ(T->ScrollOffset, 0);
  for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(Tab(T, I)->GetPosition().X, 110 + 60 * I);
  EXPECT_FALSE(T->Arrows[0]->IsVisible());
  EXPECT_EQ(Tab(T, 0)->EdgeStyle, tesFirst);
  EXPECT_EQ(Tab(T, 1)->EdgeStyle, tesMiddle);
  EXPECT_EQ(Tab(T, 2)->EdgeStyle, tesLast);

  T->SetSize(150, 120);
  EXPECT_EQ(Tab(T, 0)->GetPosition().X, 0) << "overflowing tabs align to the start";
  EXPECT_EQ(Tab(T, 0)->EdgeStyle, tesFirstFlush);
  EXPECT_TRUE(T->Arrows[0]->IsVisible());

  // One visible tab takes the single style.
  T->Pages[1]->SetTabVisible(false);
  T->Pages[2]->SetTabVisible(false);
  EXPECT_EQ(Tab(T, 0)->EdgeStyle, tesSingle);
  EXPECT_FALSE(T->Arrows[0]->IsVisible());
}

TEST_F(TabControls, CtrlTabCyclesThroughPagesWithVisibleTabs) {
  TThemedTabControl* T = Make(400, 120, 4);
  T->Pages[0]->SetTabVisible(false);
  T->SetActivePage(T->Pages[3]);
  TFrameControl::SetActiveChild(Tree.Root.Get(), T);
  struct TCase {
    uint8_t Shift;
    int32_t Want;
  } Cases[] = {{ssCtrl, 1}, {ssCtrl, 2}, {ssCtrl | ssShift, 1}, {ssCtrl | ssShift, 3}, {ssCtrl, 1}};
  for (const TCase& C : Cases) {
    TRef<TKeyboardData> K = framefix::MakeKey(9, C.Shift, 2);
    TFrameControl::DispatchKey(Tree.Root.Get(), K.Get());
    EXPECT_EQ(K->Handled, 1);
    EXPECT_EQ(T->ActivePage, T->Pages[static_cast<size_t>(C.Want)]) << "shift " << int(C.Shift);
  }
  // A plain Tab is not the tab control's.
  TRef<TKeyboardData> K = framefix::MakeKey(9, 0, 2);
  T->KeyInputUnhandled(K.Get());
  EXPECT_EQ(T->ActivePage, T->Pages[1]);
}

TEST_F(TabControls, ShrinkingTabsShareTheStripWithoutGaps) {
  TThemedTabControl* T = Make(103, 120, 5);
  T->SetLayoutMode(tlmShrinking);
  EXPECT_FALSE(T->Arrows[0]->IsVisible());
  EXPECT_FALSE(T->Arrows[1]->IsVisible());
  int32_t Sum = 0, Right = 0;
  for (int32_t I = 0; I < 5; ++I) {
    const TRect R = Tab(T, I)->GetBoundsRect();
    EXPECT_EQ(R.Left, Right) << "tab " << I;
    EXPECT_EQ(Tab(T, I)->ClipFlags, 0);
    Sum += R.Right - R.Left;
    Right = R.Right;
  }
  EXPECT_EQ(Sum, 103);
  EXPECT_EQ(Right, 103);
  EXPECT_EQ(Tab(T, 0)->EdgeStyle, tesFirstFlush);
  EXPECT_EQ(Tab(T, 4)->EdgeStyle, tesLastFlush);
  // Room for every tab: the scrolling layout again.
  T->SetSize(400, 120);
  EXPECT_EQ(Tab(T, 4)->GetBoundsRect().Right, 300);
}

TEST_F(TabControls, AutomaticSizeFollowsThePageContentAndKeeps50) {
  TThemedTabControl* T = Make(200, 150, 2);
  T->SetActivePage(T->Pages[0]);
  auto* Content = new TFrameControl(T->Pages[1]->CreateChildFrame());
  Content->SetBounds({0, 0, 300, 200});
  EXPECT_EQ(RectText(T->GetBoundsRect()), RectText({OffX, OffY, OffX + 200, OffY + 150})) << "no automatic size yet";
  T->SetAutoSize(tasWidth | tasHeight);
  TRect PR = T->GetPageRect();
  EXPECT_EQ(PR.Right - PR.Left, 300);
  EXPECT_EQ(PR.Bottom - PR.Top, 200);
  EXPECT_EQ(RectText(T->PageArea->GetBoundsRect()), RectText(PR));
  Content->SetBounds({0, 0, 120, 80});
  PR = T->GetPageRect();
  EXPECT_EQ(PR.Right - PR.Left, 120) << "follows a child that shrinks";
  EXPECT_EQ(PR.Bottom - PR.Top, 80);
  Content->SetBounds({0, 0, 5, 5});
  EXPECT_EQ(T->Width, 50);
  EXPECT_EQ(T->Height, 50);
  // Content on the page area counts too.
  auto* Shared = new TFrameControl(T->PageArea->CreateChildFrame());
  Shared->SetBounds({0, 0, 90, 60});
  PR = T->GetPageRect();
  EXPECT_EQ(PR.Right - PR.Left, 90);
  EXPECT_EQ(PR.Bottom - PR.Top, 60);
}

// The same wherever the tick stands: at 0, just before a signed 32-bit count of the
// milliseconds ends (2^31) and just before an unsigned one wraps (2^32).
TEST_F(TabControls, AHeldArrowStepsEvery120Ms) {
  for (const uint64_t Start : {uint64_t{0}, (uint64_t{1} << 31) - 200, (uint64_t{1} << 32) - 200}) {
    SCOPED_TRACE(Start);
    TFakeClock Clock;
    Clock.Pass(Start);
    TThemedTabControl* T = Make(150, 120, 8);
    const TRect AR = T->Arrows[0]->GetBoundsRect();
    const int32_t X = OffX + (AR.Left + AR.Right) / 2, Y = OffY + (AR.Top + AR.Bottom) / 2;
    std::vector<int32_t> Offsets;
    auto Updates = [&] { Tree.Device->ProcessUpdates(); };
    Tree.Mouse(mkMove, X, Y);
    Tree.Press(X, Y);
    EXPECT_EQ(T->Arrows[0]->Pressed, 1);
    Updates();
    EXPECT_EQ(T->ScrollOffset, 0) << "no step at the press";
    Clock.Advance(119);
    Updates();
    EXPECT_EQ(T->ScrollOffset, 0);
    for (int32_t I = 0; I < 3; ++I) {
      Clock.Advance(I == 0 ? 1 : 120);
      Updates();
      Offsets.push_back(T->ScrollOffset);
    }
    ASSERT_GT(Offsets[0], 0);
    EXPECT_GT(Offsets[1], Offsets[0]);
    EXPECT_GT(Offsets[2], Offsets[1]);
    Clock.Advance(60);
    Updates();
    EXPECT_EQ(T->ScrollOffset, Offsets[2]) << "not before 120 ms";
    Tree.Release(X, Y);
    EXPECT_GT(T->ScrollOffset, Offsets[2]) << "the release steps once more";
    const int32_t AtRelease = T->ScrollOffset;
    Clock.Advance(500);
    Updates();
    EXPECT_EQ(T->ScrollOffset, AtRelease) << "released: no more steps";
    // The other arrow walks back to the start.
    const TRect BR = T->Arrows[1]->GetBoundsRect();
    for (int32_t I = 0; I < 10; ++I) T->Arrows[1]->Step();
    EXPECT_EQ(T->ScrollOffset, 0);
    EXPECT_EQ(BR.Right, AR.Left);
    // The mouse leaving the arrow ends the repeat, and a release away from it steps nothing.
    Tree.Press(X, Y);
    Tree.Mouse(mkMove, OffX + 5, OffY + 100);
    EXPECT_EQ(T->Arrows[0]->Held, 0);
    EXPECT_EQ(T->Arrows[0]->Hot, 0);
    Clock.Advance(500);
    Updates();
    EXPECT_EQ(T->ScrollOffset, 0);
    Tree.Release(OffX + 5, OffY + 100);
    EXPECT_EQ(T->ScrollOffset, 0);
    EXPECT_EQ(T->Arrows[0]->Pressed, 0);
    // Freed while an arrow is held: the pending repeat goes with it.
    Tree.Press(X, Y);
    T->Free();
    Clock.Advance(500);
    Updates();
  }
}

TEST_F(TabControls, ThemeIsSharedAndItsImagesHaveTheirSizes) {
  TThemedTabControl* A = Make(150, 120, 1);
  TThemedTabControl* B = Make(150, 120, 1);
  EXPECT_EQ(A->Theme.Get(), B->Theme.Get()) << "one theme for the window's styles";
  TFrameTabControlTheme* Th = A->Theme.Get();
  EXPECT_EQ(Th->StateName(tsfSelected | tsfHot, tpBottom), u"bsh");
  EXPECT_EQ(Th->StateName(tsfHot, tpTop), u"h");
  struct TCase {
    const char16_t* State;
    uint8_t Edge;
    TPoint Size, Offset;
  } Cases[] = {{u"", tesFirst, {60, 20}, {0, 0}},
               {u"s", tesMiddle, {64, 24}, {-2, -2}},
               {u"s", tesFirstFlush, {60, 24}, {0, -2}}};
  for (const TCase& C : Cases) {
    TPoint Offset{9, 9};
    TRef<TImage> I = Th->RenderTab(C.State, C.Edge, 0, {60, 20}, Offset);
    ASSERT_TRUE(I);
    EXPECT_EQ(PointText(I->Params().Size), PointText(C.Size));
    EXPECT_EQ(PointText(Offset), PointText(C.Offset));
  }
  TRect R;
  Th->PageRect(R, {200, 100}, tpTop);
  EXPECT_EQ(RectText(R), RectText({6, 26, 194, 94}));
  Th->PageRect(R, {200, 100}, tpBottom);
  EXPECT_EQ(RectText(R), RectText({6, 4, 194, 72}));
  Th->CaptionRect(R, {60, 20});
  EXPECT_EQ(RectText(R), RectText({7, 2, 53, 20}));
  EXPECT_EQ(Th->TabHeight(nullptr), 22);
  EXPECT_EQ(Th->TabWidthFor(40), 54);
  // Tabs at the bottom: the strip moves down.
  A->SetTabPosition(tpBottom);
  EXPECT_EQ(A->GetStripRect(false).Bottom, 120);
  EXPECT_EQ(Tab(A, 0)->GetPosition().Y, 120 - StripHeight(A));
  A->SetActivePage(A->Pages[0]);
  EXPECT_EQ(RectText(A->Pages[0]->GetBoundsRect()), RectText({6, 4, 144, 120 - 22 - 6}));
  EXPECT_EQ(RectText(A->PageArea->GetBoundsRect()), RectText({6, 4, 144, 120 - 22 - 6}));
}

}  // namespace tab_control_test

namespace tab_control_test {

TEST_F(TabControls, ForeignPagesAreRefusedAndADisposedPageLeavesWithItsTab) {
  TThemedTabControl* A = Make(300, 120, 3);
  TThemedTabControl* B = Make(300, 120, 1);
  A->SetActivePage(A->Pages[1]);
  A->SetActivePage(B->Pages[0]);
  EXPECT_EQ(A->ActivePage, A->Pages[1]) << "a page of another control";
  A->SetActivePage(A->PageArea);
  EXPECT_EQ(A->ActivePage, A->Pages[1]) << "the page area is no page to activate";

  TThemedPage* Gone = A->Pages[1];
  const int32_t Children = A->ChildCount;
  Gone->Free();
  ASSERT_EQ(A->GetPageCount(), 2);
  EXPECT_EQ(A->ActivePage, nullptr);
  EXPECT_EQ(A->ChildCount, Children - 2) << "the page and its tab";
  int32_t Tabs = 0;
  for (int32_t I = 0; I < A->ChildCount; ++I) Tabs += dynamic_cast<TThemedTabButton*>(A->Children[size_t(I)]) != nullptr;
  EXPECT_EQ(Tabs, 2);
  EXPECT_EQ(Tab(A, 1)->GetPosition().X, 60) << "the strip closed the gap";
  A->SetActivePage(A->Pages[1]);
  EXPECT_EQ(A->ActivePage, A->Pages[1]);
  // A page's caption change lays the strip out again.
  A->SetFixedTabWidth(0);
  const int32_t Before = Tab(A, 0)->Width;
  A->Pages[0]->GetCaption()->SetText(u"A much longer caption");
  EXPECT_GT(Tab(A, 0)->Width, Before);
  EXPECT_EQ(Tab(A, 1)->GetPosition().X, Tab(A, 0)->Width);
  EXPECT_EQ(TFrameControlTheme::GetTheme(nullptr, "tabctrl", TabThemeClass), nullptr);
  EXPECT_EQ(TFrameControlTheme::GetTheme(A->GetControlStyles(), "tabctrl", nullptr), nullptr);
}

}  // namespace tab_control_test

namespace tab_control_test {

// Tab buttons, captions and pages freed on their own, in any order, and the control freed while
// others still hold its parts: nothing is left pointing at freed memory (AddressSanitizer), and
// what stays keeps working.
TEST_F(TabControls, PartsFreedInAnyOrderLeaveNothingDangling) {
  {
    // A tab button freed on its own: its page stays without a tab and the strip closes up.
    TThemedTabControl* T = Make(150, 120, 3);
    T->SetActivePage(T->Pages[0]);
    Tab(T, 1)->Free();
    EXPECT_EQ(T->Pages[1]->TabButton, nullptr);
    EXPECT_EQ(T->Pages[1]->GetCaption(), nullptr);
    EXPECT_EQ(Tab(T, 2)->GetPosition().X, 60);
    T->SetActivePage(T->Pages[2]);
    EXPECT_EQ(T->ActivePage, T->Pages[2]);
    for (int32_t I = 0; I < 3; ++I) T->Arrows[1]->Step();
    T->SetLayoutMode(tlmShrinking);
    T->SetSize(100, 120);
    T->Pages[1]->Free();
    EXPECT_EQ(T->GetPageCount(), 2);
    T->Free();
  }
  {
    // A tab's caption freed by the application: the tab measures and places nothing.
    TThemedTabControl* T = Make(300, 120, 2, 0);
    TThemedPage* P = T->Pages[0];
    P->GetCaption()->Free();
    EXPECT_EQ(P->GetCaption(), nullptr);
    T->SetFixedTabWidth(0);
    T->SetActivePage(P);
    T->SetSize(280, 120);
    EXPECT_EQ(Tab(T, 0)->Width, T->Theme->TabWidthFor(0));
    T->Free();
  }
  {
    // Pages freed last to first, the active one among them, then the empty control steps and
    // cycles without a page.
    TThemedTabControl* T = Make(150, 120, 4);
    T->SetActivePage(T->Pages[2]);
    for (int32_t I = 3; I >= 0; --I) T->Pages[static_cast<size_t>(I)]->Free();
    EXPECT_EQ(T->GetPageCount(), 0);
    EXPECT_EQ(T->ActivePage, nullptr);
    EXPECT_FALSE(T->Arrows[0]->IsVisible());
    T->Arrows[0]->Step();
    TRef<TKeyboardData> K = framefix::MakeKey(9, ssCtrl, 2);
    T->KeyInputUnhandled(K.Get());
    T->Free();
  }
  {
    // An arrow and the page area freed on their own: the control forgets them.
    TThemedTabControl* T = Make(150, 120, 3);
    T->Arrows[1]->Free();
    T->PageArea->Free();
    EXPECT_EQ(T->Arrows[1], nullptr);
    EXPECT_EQ(T->PageArea, nullptr);
    T->SetAutoSize(tasWidth);
    T->SetSize(140, 120);
    EXPECT_TRUE(T->Arrows[0]->IsVisible());
    T->SetActivePage(T->Pages[2]);
    EXPECT_GT(T->ScrollOffset, 0);
    T->Free();
  }
  {
    // The control freed while a page, a tab button and an arrow are still held elsewhere.
    TThemedTabControl* T = Make(150, 120, 3);
    T->SetActivePage(T->Pages[1]);
    TRef<TThemedPage> Page = ShareRef(T->Pages[1]);
    TRef<TThemedTabButton> Button = ShareRef(Tab(T, 2));
    TRef<TThemedTabArrow> Arrow = ShareRef(T->Arrows[0]);
    T->Free();
    Page->SetTabVisible(false);
    Page->SetActive(true);
    EXPECT_EQ(Button->GetPreferredWidth(), Button->PreferredTabWidth());
    Button->SetClipFlags(tcfStart);
    Arrow->Step();
    Arrow->DoUpdate();
    Page = nullptr;
    Button = nullptr;
    Arrow = nullptr;
  }
}

}  // namespace tab_control_test
