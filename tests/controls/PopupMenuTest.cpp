// Pop-up menus: the list box inside the form, choosing by a click, cancelling with Esc, a
// divider never chosen, and the sizes SetMenuWidth gives (the work area bounding the height).
#include "controls/PopupMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PopupFixtures.h"
#include "RectText.h"
#include "text/freetype/FontFixture.h"

namespace popup_menu_test {

class PopupMenus : public framefix::TPopupTest {
 public:
  // MakeHost comes last because it shows a window, which needs the headless monitors that
  // TPopupTest::SetUp puts in place. Each test thus starts with an Anchor ready.
  void SetUp() override {
    fontfix::StartFonts();
    TPopupTest::SetUp();
    MakeHost();
  }
  TPopupMenu* NewMenu() {
    TPopupMenu* M = TPopupMenu::CreateMenu(MakeMethod<&PopupMenus::Closed>(this));
    return M;
  }
  // Copies the flag and the index at the moment of closing, so a later opening of the same menu
  // cannot alter earlier entries. The cast relies on the handler being bound only to menus.
  void Closed(TPopupForm* Sender) {
    auto* M = static_cast<TPopupMenu*>(Sender);
    Closes.push_back({M->Cancelled != 0, M->SelectedIndex()});
  }
  // Clicks the middle of Item in its menu's window.
  void ClickItem(TPopupMenu* M, TFrameListItem* Item) {
    // ClickIn wants client coordinates, so the window's top-left is taken off the item's screen
    // point. This is right only while the window has no border or caption, so that its client area
    // starts at its bounds.
    const TRect B = BoundsOf(M->FormServices);
    const TPoint P = Item->ClientToScreen(Item->Width / 2, Item->Height / 2);
    ClickIn(static_cast<TDrawFormServices*>(M->FormServices), P.X - B.Left, P.Y - B.Top);
  }
  // A shown menu of "One", a divider, "Two", "Three".
  TPopupMenu* ShownMenu() {
    // The divider takes an index as well: "One" is 0, the divider 1, "Two" 2 and "Three" 3.
    TPopupMenu* M = NewMenu();
    M->AddItem(u"One");
    M->AddDivider();
    M->AddItem(u"Two");
    M->AddItem(u"Three");
    M->SetMenuWidth(Anchor->Width);
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a pointer.
    EXPECT_TRUE(PopupAt(M, Anchor, false, false));
    Pump();
    return M;
  }

  struct TClose {
    bool Cancelled;
    int32_t Selected;
    bool operator==(const TClose&) const = default;
  };
  std::vector<TClose> Closes;
};

TEST_F(PopupMenus, TheMenuHoldsAFocusedHotTrackingListInABoxAtOneOne) {
  TPopupMenu* M = NewMenu();
  ASSERT_NE(M->ListBox, nullptr);
  EXPECT_EQ(M->ListBox->GetName(), u"MenuListBox");
  ASSERT_NE(M->List(), nullptr);
  EXPECT_EQ(M->List()->GetName(), u"MenuList");
  EXPECT_EQ(PointText(M->ListBox->GetPosition()), PointText({1, 1}));
  EXPECT_TRUE(M->List()->Focused);
  EXPECT_TRUE(M->List()->HotTrack);
  EXPECT_EQ(M->List()->BackColor, 0u);
  EXPECT_TRUE(M->ListBox->ListFollowsContent);
  EXPECT_TRUE(M->ListBox->ScrollFlags & lbsFixedWheelStep);
  EXPECT_TRUE(M->ListBox->AutoBars);
  // The first monitor's work area is 1080 - 40 = 1040 high; less one pixel above and one below the
  // box, 1038 remain.
  EXPECT_EQ(M->MaxHeight, 1038) << "the work area's height less 2";
}

TEST_F(PopupMenus, AClickChoosesAnItemEscCancelsADividerIsNeverChosen) {
  TPopupMenu* M = ShownMenu();
  ClickItem(M, M->List()->Item(2));
  EXPECT_FALSE(M->FormServices->GetVisible());
  EXPECT_EQ(Closes, (std::vector<TClose>{{false, 2}}));
  EXPECT_EQ(M->SelectedIndex(), 2);

  ASSERT_TRUE(PopupAt(M, Anchor, false, false));
  Pump();
  ClickItem(M, M->List()->Item(1));
  EXPECT_TRUE(M->FormServices->GetVisible()) << "a divider's click does not close the menu";
  // The index is -1, not the 2 chosen in the first opening, so no old choice survives into this
  // one.
  EXPECT_EQ(M->SelectedIndex(), -1);
  Key(vkEscape);
  EXPECT_FALSE(M->FormServices->GetVisible());
  // ASSERT stops the test here if the second entry is missing, before Closes[1] would read past
  // the end.
  ASSERT_EQ(Closes.size(), 2u);
  EXPECT_TRUE(Closes[1].Cancelled);

  // A press outside closes the menu without a choice, too.
  ASSERT_TRUE(PopupAt(M, Anchor, false, false));
  Pump();
  EXPECT_FALSE(M->Cancelled) << "a new opening starts without the flag";
  ClickIn(Host, 400, 250);
  ASSERT_EQ(Closes.size(), 3u);
  EXPECT_TRUE(Closes[2].Cancelled);
}

TEST_F(PopupMenus, SetMenuWidthSizesTheBoxAndTheFormAroundIt) {
  TPopupMenu* M = NewMenu();
  M->AddItem(u"A");
  M->AddItem(u"B");
  const int32_t Preferred = M->ListBox->GetPreferredWidth();
  ASSERT_GT(Preferred, 0);
  for (int32_t Minimum : {0, Preferred + 2, Preferred + 50}) {
    SCOPED_TRACE(Minimum);
    M->SetMenuWidth(Minimum);
    // Minimum counts the whole form, so the box gets 2 less. For 0 the box keeps Preferred;
    // Preferred + 2 is the limit where both are equal; Preferred + 50 widens the box to Preferred
    // + 48.
    const int32_t W = std::max(Preferred, Minimum - 2);
    EXPECT_EQ(M->ListBox->Width, W);
    EXPECT_EQ(M->ListBox->Height, M->List()->ContentHeight);
    EXPECT_EQ(RectText(M->ListBox->GetBoundsRect()), RectText({1, 1, 1 + W, 1 + M->ListBox->Height}));
    const TRect F = BoundsOf(M->FormServices);
    EXPECT_EQ(F.Right - F.Left, W + 2);
    EXPECT_EQ(F.Bottom - F.Top, M->ListBox->Height + 2);
  }

  // Many items: the box stops at the work area's height less 2 and scrolls.
  for (int I = 0; I < 200; ++I) M->AddItem(u"Item " + std::u16string(1, char16_t(u'a' + I % 26)));
  M->SetMenuWidth(0);
  EXPECT_EQ(M->ListBox->Height, 1038);
  const TRect F = BoundsOf(M->FormServices);
  EXPECT_EQ(F.Bottom - F.Top, 1040) << "the whole work area";
  EXPECT_NE(M->ListBox->VScrollBar, nullptr);
}

}  // namespace popup_menu_test
