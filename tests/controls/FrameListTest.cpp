// The frame list and the list box on a window-less control tree (text measured by the text
// services): keyboard and mouse selection, dividers, removal, batched updates, the layout, and
// the list box's scrolling, paging and focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RectText.h"
#include "StdControlsFixtures.h"
#include "StyledFixtures.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/FrameList.h"
#include "controls/FrameListBox.h"
#include "foundation/Assert.h"
#include "text/freetype/FontFixture.h"

namespace frame_list_test {

using stdfix::TNotes;

class FrameListTest : public testing::Test {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    Tree.Root->SetSize(400, 400);
  }
  void TearDown() override { Log = nullptr; }

  // A list of W x H at (0, 0) with items of Texts; "-" gives a divider, a leading '!' a
  // disabled item.
  TFrameList* MakeList(const std::vector<std::u16string>& Texts, int32_t W = 200, int32_t H = 300) {
    TFrameList* L = CreateFrameList(Tree.Root->CreateChildFrame(), u"list");
    L->SetSize(W, H);
    Fill(L, Texts);
    return L;
  }
  static void Fill(TFrameList* L, const std::vector<std::u16string>& Texts) {
    L->BeginUpdate();
    for (const std::u16string& T : Texts) {
      if (T == u"-") {
        L->AddDivider();
      } else if (!T.empty() && T[0] == u'!') {
        L->AddTextItem(T.substr(1))->SetEnabled(false);
      } else {
        L->AddTextItem(T);
      }
    }
    L->EndUpdate();
  }
  // A key record of Action (1 down, 2 character) with Shift, dispatched from the root.
  TRef<TKeyboardData> Key(uint16_t Code, uint8_t Shift = 0, uint8_t Action = 1) {
    TRef<TKeyboardData> K = framefix::MakeKey(Code, Shift, Action);
    TFrameControl::DispatchKey(Tree.Root.Get(), K.Get());
    return K;
  }
  // The centre of item I of L in root coordinates.
  static TPoint ItemCentre(TFrameList* L, int32_t I) {
    TFrameListItem* It = L->Item(I);
    const TPoint P = It->ClientToScreen(It->Width / 2, It->Height / 2);
    return P;
  }
  void Click(TFrameList* L, int32_t I, uint8_t Mods = 0) {
    const TPoint P = ItemCentre(L, I);
    Tree.Mouse(mkDown, P.X, P.Y, static_cast<uint8_t>(msLeftHeld | Mods), mbLeft);
    Tree.Mouse(mkUp, P.X, P.Y, Mods, mbLeft);
  }
  static int32_t ActiveIndex(TFrameList* L) { return L->ActiveItem() ? L->ActiveItem()->ItemIndex : -1; }
  // "0,2,3": the indexes of the selected items.
  static std::string SelectedText(TFrameList* L) {
    std::string S;
    for (int32_t I = 0; I < L->Count(); ++I)
      if (L->Item(I)->Selected) S += (S.empty() ? "" : ",") + std::to_string(I);
    return S;
  }
  static void ExpectIndexesConsistent(TFrameList* L) {
    for (int32_t I = 0; I < L->Count(); ++I) {
      EXPECT_EQ(L->Item(I)->ItemIndex, I);
      EXPECT_EQ(L->Item(I)->List, L);
    }
  }

  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree{Store.Get(), 96};
  TRef<TNotes> Log = MakeRef<TNotes>();
};

TEST_F(FrameListTest, KeysSkipDividersAndDisabledItemsAndWrapOnlyWhenAsked) {
  // 0 "a", 1 divider, 2 "b" disabled, 3 "c", 4 divider, 5 "d".
  struct TCase {
    bool Wrap;
    int32_t Start;  // -1: no active item
    uint16_t Key;
    int32_t Expected;
  } Cases[] = {
      {false, -1, vkHome, 0}, {false, -1, vkEnd, 5},  {false, 0, vkDown, 3},  {false, 3, vkUp, 0},
      {false, 3, vkDown, 5},  {false, 5, vkUp, 3},    {false, 5, vkDown, 5},  {true, 5, vkDown, 0},
      {false, 0, vkUp, 0},    {true, 0, vkUp, 5},     {false, -1, vkDown, 0}, {false, -1, vkUp, 5},
      {false, 3, vkLeft, 3},  {false, 3, vkRight, 3}, {true, 3, vkHome, 0},   {true, 0, vkEnd, 5},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Start) + " key " + std::to_string(C.Key) + (C.Wrap ? " wrapping" : ""));
    TFrameList* L = MakeList({u"a", u"-", u"!b", u"c", u"-", u"d"});
    L->WrapAround = C.Wrap ? 1 : 0;
    L->SetFocus();
    if (C.Start >= 0) TFrameControl::SetActiveChild(L, L->Item(C.Start));
    TRef<TKeyboardData> K = Key(C.Key);
    EXPECT_EQ(ActiveIndex(L), C.Expected);
    EXPECT_TRUE(K->Handled);
    EXPECT_EQ(SelectedText(L), std::to_string(C.Expected)) << "the active item alone is selected";
    L->Free();
  }
  // Neither selecting everything nor a click reaches a divider.
  TFrameList* L = MakeList({u"a", u"-", u"b"});
  L->MultiSelect = 1;
  L->SelectAll();
  EXPECT_EQ(SelectedText(L), "0,2");
  L->Item(1)->SetSelected(true);
  Click(L, 1);
  EXPECT_FALSE(L->Item(1)->Selected);
  EXPECT_FALSE(L->Item(1)->GetSelectable());
  EXPECT_NE(L->ActiveItem(), L->Item(1));
  // A space without Ctrl and a letter are left to others.
  EXPECT_FALSE(Key(vkSpace)->Handled);
  EXPECT_FALSE(Key('Q')->Handled);
}

TEST_F(FrameListTest, ShiftAndCtrlSelectRangesAndToggleWithMultiSelect) {
  TFrameList* L = MakeList({u"a", u"b", u"c", u"d", u"e"});
  L->MultiSelect = 1;
  L->SetFocus();
  Key(vkHome);
  Key(vkDown, ssShift);
  Key(vkDown, ssShift);
  EXPECT_EQ(SelectedText(L), "0,1,2");
  EXPECT_EQ(ActiveIndex(L), 2);
  // Ctrl+Space toggles the active item alone, which becomes the anchor.
  Key(vkSpace, ssCtrl);
  EXPECT_EQ(SelectedText(L), "0,1");
  EXPECT_EQ(L->Anchor, L->Item(2));
  Key(vkSpace, ssCtrl);
  EXPECT_EQ(SelectedText(L), "0,1,2");
  // Ctrl moves the focus alone; Shift+Ctrl adds the anchor's range.
  Key(vkDown, ssCtrl);
  Key(vkDown, ssCtrl);
  EXPECT_EQ(ActiveIndex(L), 4);
  EXPECT_EQ(SelectedText(L), "0,1,2");
  L->Anchor = L->Item(3);
  Key(vkUp, ssShift | ssCtrl);
  EXPECT_EQ(SelectedText(L), "0,1,2") << "the anchor (3) is not selected: the range takes its state";
  L->Anchor = L->Item(2);
  Key(vkDown, ssShift | ssCtrl);
  EXPECT_EQ(SelectedText(L), "0,1,2,3,4");
  // Without MultiSelect the modifiers change nothing.
  TFrameList* S = MakeList({u"a", u"b", u"c"});
  S->SetFocus();
  Key(vkHome);
  Key(vkDown, ssShift);
  EXPECT_EQ(SelectedText(S), "1");
  Key(vkSpace, ssCtrl);
  EXPECT_EQ(SelectedText(S), "") << "Ctrl+Space toggles in a single-selection list too";
}

TEST_F(FrameListTest, MouseCollapsesMultipleSelectionsAndDefersOnSelectedItems) {
  struct TCase {
    const char* Name;
    int32_t Target;
    const char* AfterPress;
    const char* AfterRelease;
    int32_t Active;
  } Cases[] = {
      // The active item of the selection: selected at once, the others dropped.
      {"active", 2, "2", "2", 2},
      // Another selected item: the selection waits for the release.
      {"selected", 0, "0,1,2", "0", 0},
      // An unselected item: at once.
      {"unselected", 3, "3", "3", 3},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFrameList* L = MakeList({u"a", u"b", u"c", u"d"});
    L->MultiSelect = 1;
    L->SetFocus();
    Key(vkHome);
    Key(vkDown, ssShift);
    Key(vkDown, ssShift);
    ASSERT_EQ(SelectedText(L), "0,1,2");
    const TPoint P = ItemCentre(L, C.Target);
    Tree.Mouse(mkDown, P.X, P.Y, msLeftHeld, mbLeft);
    EXPECT_EQ(SelectedText(L), C.AfterPress);
    Tree.Mouse(mkUp, P.X, P.Y, 0, mbLeft);
    EXPECT_EQ(SelectedText(L), C.AfterRelease);
    EXPECT_EQ(ActiveIndex(L), C.Active);
    L->Free();
  }
  // Shift extends from the anchor, Ctrl toggles one item; a press focuses an unfocused list.
  TFrameList* L = MakeList({u"a", u"b", u"c", u"d"});
  L->MultiSelect = 1;
  TFrameList* Other = MakeList({u"x"}, 100, 40);
  Other->SetFocus();
  ASSERT_FALSE(L->Focused);
  Click(L, 1);
  EXPECT_TRUE(L->Focused);
  Click(L, 3, ssShift);
  EXPECT_EQ(SelectedText(L), "1,2,3");
  Click(L, 2, ssCtrl);
  EXPECT_EQ(SelectedText(L), "1,3");
  // A click on the active item clicks it; a double click clicks the list.
  Log->Watch(L->Item(2), fcnClick);
  Log->Watch(L, fcnClick);
  Click(L, 2);
  EXPECT_EQ(Log->CountOf(L->Item(2), fcnClick), 1);
  const TPoint P = ItemCentre(L, 2);
  Tree.Mouse(mkDouble, P.X, P.Y, msLeftHeld, mbLeft);
  EXPECT_EQ(Log->CountOf(L, fcnClick), 1);
  // A disabled item takes no click.
  L->Item(0)->SetEnabled(false);
  Log->Watch(L->Item(0), fcnClick);
  Click(L, 0);
  EXPECT_EQ(Log->CountOf(L->Item(0), fcnClick), 0);
  EXPECT_EQ(ActiveIndex(L), 2);
}

TEST_F(FrameListTest, HotTrackFollowsTheMouseAndLetsGoWhenItLeaves) {
  TFrameList* L = MakeList({u"a", u"b", u"c"}, 200, 200);
  L->HotTrack = 1;
  const TPoint B = ItemCentre(L, 1);
  Tree.Mouse(mkMove, B.X, B.Y);
  EXPECT_EQ(ActiveIndex(L), 1);
  EXPECT_EQ(SelectedText(L), "1");
  const TPoint C = ItemCentre(L, 2);
  Tree.Mouse(mkMove, C.X, C.Y);
  EXPECT_EQ(ActiveIndex(L), 2);
  Tree.Mouse(mkMove, 300, 300);  // off the list
  EXPECT_EQ(L->ActiveItem(), nullptr);
  // Without HotTrack a move selects nothing.
  L->HotTrack = 0;
  Tree.Mouse(mkMove, B.X, B.Y);
  EXPECT_EQ(L->ActiveItem(), nullptr);
}

TEST_F(FrameListTest, RemovingTheActiveItemActivatesTheNextElseThePrevious) {
  struct TCase {
    int32_t Active, Removed;
    const char* ActiveText;  // the caption of the item active afterwards
  } Cases[] = {
      {1, 1, "d"},  // the next enabled one: "c" is disabled
      {3, 3, "b"},  // the last one: the previous enabled one
      {0, 3, "a"},  // another item: the active one stays
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Removed);
    TFrameList* L = MakeList({u"a", u"b", u"!c", u"d"});
    TFrameControl::SetActiveChild(L, L->Item(C.Active));
    L->Anchor = L->Item(C.Removed);
    L->Item(C.Removed)->Free();
    ASSERT_EQ(L->Count(), 3);
    ExpectIndexesConsistent(L);
    ASSERT_NE(L->ActiveItem(), nullptr);
    EXPECT_EQ(L->ActiveItem()->GetCaption(false)->Text, std::u16string(C.ActiveText, C.ActiveText + 1));
    EXPECT_EQ(L->ActiveItem()->Selected, 1);
    EXPECT_EQ(L->Anchor, C.Active == C.Removed ? L->ActiveItem() : nullptr);
    L->Free();
  }
  // The last item removed leaves no active item; Clear empties the list at once.
  TFrameList* L = MakeList({u"a", u"b"});
  TFrameControl::SetActiveChild(L, L->Item(0));
  L->Item(1)->Free();
  L->Item(0)->Free();
  EXPECT_EQ(L->ActiveItem(), nullptr);
  EXPECT_EQ(L->ContentHeight, 0);
  Fill(L, {u"x", u"y", u"z"});
  TFrameControl::SetActiveChild(L, L->Item(1));
  L->Clear();
  EXPECT_EQ(L->Count(), 0);
  EXPECT_EQ(L->ChildCount, 0);
  EXPECT_EQ(L->ActiveItem(), nullptr);
  EXPECT_EQ(L->ContentHeight, 0);
}

TEST_F(FrameListTest, AnUpdateDefersTheLayoutAndTheChangeToItsEnd) {
  TFrameList* L = MakeList({});
  Log->Watch(L, fcnChanged);
  L->BeginUpdate();
  L->BeginUpdate();
  for (int32_t I = 0; I < 10; ++I) L->AddTextItem(u"item " + std::u16string(1, char16_t(u'0' + I)));
  L->EndUpdate();
  EXPECT_EQ(L->ContentHeight, 0) << "laid out inside the update";
  EXPECT_EQ(Log->CountOf(L, fcnChanged), 0);
  L->EndUpdate();
  EXPECT_EQ(Log->CountOf(L, fcnChanged), 1);
  const int32_t Row = L->Item(0)->Height;
  EXPECT_GT(Row, 6);
  EXPECT_EQ(L->ContentHeight, 10 * Row);
  EXPECT_EQ(L->Item(9)->GetBoundsRect().Top, 9 * Row);
  EXPECT_THROW(L->EndUpdate(), EAssertionFailed);
  EXPECT_EQ(L->UpdateCount, 0);
  // A resize inside an update lays out at its end, with a change only when the height moved.
  L->BeginUpdate();
  L->SetSize(150, 300);
  EXPECT_EQ(L->Item(0)->Width, 200);
  L->EndUpdate();
  EXPECT_EQ(L->Item(0)->Width, 150);
  EXPECT_EQ(Log->CountOf(L, fcnChanged), 1);
}

TEST_F(FrameListTest, ItemsStackAtTheListWidthWithTheThemeMargins) {
  TFrameList* L = MakeList({u"wide item text", u"-", u"b"}, 300, 200);
  TFrameListItem* A = L->Item(0);
  TFrameCaption* C = A->GetCaption(false);
  ASSERT_NE(C, nullptr);
  // Margins 6, 3, 6, 3 at 96 DPI around the caption.
  EXPECT_EQ(A->GetPreferredWidth(), 12 + C->GetPreferredWidth());
  EXPECT_EQ(A->Height, 6 + C->GetPreferredHeight(300 - 12));
  EXPECT_EQ(RectText(C->GetBoundsRect()), RectText(TRect{6, 3, 294, A->Height - 3}));
  EXPECT_EQ(L->Item(1)->Height, 8) << "a divider: margins and two lines";
  EXPECT_EQ(RectText(L->Item(2)->GetBoundsRect()), RectText(TRect{0, A->Height + 8, 300, 2 * A->Height + 8}));
  EXPECT_EQ(L->ContentHeight, 2 * A->Height + 8);
  EXPECT_EQ(L->GetPreferredWidth(), A->GetPreferredWidth());
  EXPECT_EQ(L->GetPreferredHeight(300), L->ContentHeight);
  // A fixed divider height, inserts at the front and out of range.
  EXPECT_EQ(L->InsertDivider(0, 5)->Height, 5);
  EXPECT_EQ(L->InsertTextItem(L->Count() + 1, u"x"), nullptr);
  EXPECT_EQ(L->InsertTextItem(-1, u"x"), nullptr);
  TFrameListItem* First = L->InsertTextItem(0, u"first");
  EXPECT_EQ(First->ItemIndex, 0);
  EXPECT_EQ(First->GetBoundsRect().Top, 0);
  ExpectIndexesConsistent(L);
  EXPECT_EQ(L->Children[0], First) << "the frame goes in front of the former first item's";
  // A caption's new text re-measures the item.
  const int32_t Before = L->Item(4)->GetPreferredWidth();
  L->Item(4)->GetCaption(false)->SetText(u"a much longer caption than before");
  EXPECT_GT(L->Item(4)->GetPreferredWidth(), Before);
  // A hidden item takes no room.
  const int32_t Height = L->ContentHeight;
  L->Item(4)->SetVisible(false);
  EXPECT_EQ(L->ContentHeight, Height - A->Height);
  // Item states.
  TFrameControl::SetActiveChild(L, L->Item(0));
  L->MultiSelect = 1;
  L->Item(2)->SetSelected(true);
  EXPECT_EQ(L->ItemState(0), lisActive | lisSelected);
  EXPECT_EQ(L->ItemState(2), lisSelected);
  EXPECT_EQ(L->ItemState(3), 0);
  EXPECT_EQ(L->ItemState(99), 0);
}

TEST_F(FrameListTest, BrokenOrderAndSelectionModesAreAssertions) {
  TFrameList* L = MakeList({u"a", u"b"});
  TFrameList* M = MakeList({u"x"});
  EXPECT_THROW(L->SetItemIndex(M->Item(0), 0), EAssertionFailed);
  EXPECT_THROW(L->RemoveItem(M->Item(0)), EAssertionFailed);
  EXPECT_THROW(new TFrameListItem(nullptr, 0), EAssertionFailed);
  L->MultiSelect = 1;
  L->SelectionMode = 7;
  EXPECT_THROW(TFrameControl::SetActiveChild(L, L->Item(1)), EAssertionFailed);
  EXPECT_EQ(L->UpdateCount, 0) << "the update opened for the change is closed";
  // Moving an item renumbers the range and keeps the order.
  L->SelectionMode = 0;
  TFrameListItem* A = L->Item(0);
  L->SetItemIndex(A, 1);
  EXPECT_EQ(L->Item(1), A);
  ExpectIndexesConsistent(L);
}

TEST_F(FrameListTest, EnterClicksTheActiveItemAndTheTabStopFollowsIt) {
  TFrameList* L = MakeList({u"a", u"b"});
  EXPECT_TRUE(L->GetTabStop());
  L->SetFocus();
  Key(vkDown);
  TFrameListItem* B = L->Item(0);
  ASSERT_EQ(L->ActiveItem(), B);
  EXPECT_FALSE(L->GetTabStop()) << "the active item is the tab stop";
  EXPECT_TRUE(B->GetTabStop());
  Log->Watch(B, fcnClick);
  TRef<TKeyboardData> K = Key(vkReturn, 0, 2);
  EXPECT_TRUE(K->Handled);
  EXPECT_EQ(Log->CountOf(B, fcnClick), 1);
  Key(vkDown);
  EXPECT_FALSE(B->GetTabStop());
  L->SetTabStop(false);
  EXPECT_FALSE(L->Item(1)->GetTabStop());
}

// Counts the themes it makes.
int32_t GThemesMade = 0;
TListTheme* CountedListTheme(TControlStyles* Styles) {
  ++GThemesMade;
  return CreateListTheme(Styles);
}

TEST_F(FrameListTest, ListsOfOneStoreShareTheThemeTheHookMakes) {
  EXPECT_EQ(ListThemeFactory, &CreateListTheme) << "set when the toolkit starts";
  TRef<TStylesStore> Fresh = styledfix::BuiltInLightStore();
  const TListThemeFactory Saved = ListThemeFactory;
  ListThemeFactory = CountedListTheme;
  GThemesMade = 0;
  {
    styledfix::TStyledTree A(Fresh.Get(), 96), B(Fresh.Get(), 144);
    TFrameList* L1 = CreateFrameList(A.Root->CreateChildFrame(), u"one");
    TFrameList* L2 = CreateFrameList(A.Root->CreateChildFrame(), u"two");
    TFrameList* L3 = CreateFrameList(B.Root->CreateChildFrame(), u"three");
    EXPECT_EQ(GThemesMade, 1);
    EXPECT_EQ(L1->Theme.Get(), L2->Theme.Get());
    EXPECT_EQ(L1->Theme.Get(), L3->Theme.Get());
    EXPECT_EQ(L1->Theme->Margins, (TListMargins{6, 3, 6, 3}));
    EXPECT_EQ(L1->Theme->FrameColor, A.Root->GetControlStyles()->TextFrame);
    // At 144 DPI the margins are half as large again, halves rounded to even.
    L3->AddTextItem(u"x");
    EXPECT_EQ(L3->Item(0)->GetMargins(), (TListMargins{9, 4, 9, 4}));
    EXPECT_EQ(L1->Theme->ItemHeight(nullptr), 6);
    EXPECT_GT(L1->Theme->ItemHeight(A.Device.Get()), 6 + 6);
  }
  // The windows are gone, the theme stays with the store: it still reads valid styles.
  {
    styledfix::TStyledTree C(Fresh.Get(), 96);
    TFrameList* L = CreateFrameList(C.Root->CreateChildFrame(), u"later");
    EXPECT_EQ(GThemesMade, 1);
    TFrameListItem* It = L->AddTextItem(u"x");
    TFontParams F;
    It->GetFont(F);
    EXPECT_EQ(F.Name, C.Root->GetControlStyles()->TextFont.Name);
    EXPECT_EQ(FColorToARGB(F.BkColor, 0), C.Root->GetControlStyles()->TextBack & 0xFFFFFF);
  }
  ListThemeFactory = Saved;
}

// ---- the list box ----

class FrameListBoxTest : public FrameListTest {
 protected:
  // A box of W x H at (0, 0) whose list holds N items "item <i>".
  TFrameListBox* MakeBox(int32_t N, int32_t W = 200, int32_t H = 100) {
    TFrameListBox* B = CreateFrameListBox(Tree.Root->CreateChildFrame(), u"box");
    B->SetSize(W, H);
    std::vector<std::u16string> Texts;
    for (int32_t I = 0; I < N; ++I) Texts.push_back(u"item " + std::u16string(1, char16_t(u'A' + I)));
    Fill(B->List, Texts);
    return B;
  }
  static int32_t Offset(TFrameListBox* B) { return B->Content->GetPosition().Y; }
};

TEST_F(FrameListBoxTest, AShortListSitsAtTheTopWithoutBars) {
  TFrameListBox* B = MakeBox(3, 200, 200);
  EXPECT_EQ(B->List->GetName(), u"list");
  EXPECT_EQ(B->Bars, 0);
  EXPECT_EQ(B->VScrollBar, nullptr);
  EXPECT_EQ(Offset(B), 0);
  EXPECT_EQ(B->Content->Width, B->Viewport->Width) << "a narrow content is fitted to the view";
  EXPECT_EQ(B->List->Height, B->List->ContentHeight);
  EXPECT_EQ(B->List->BackColor, 0u);
  EXPECT_EQ(B->Viewport->Color.A, 255);
  EXPECT_EQ(B->GetPreferredWidth(), B->List->GetPreferredWidth());
  // With the list following the content it takes the content's width.
  B->ListFollowsContent = 1;
  B->UpdateListLayout();
  EXPECT_EQ(B->List->Width, B->Viewport->Width);
}

TEST_F(FrameListBoxTest, KeysPageAndKeepTheActiveItemInView) {
  TFrameListBox* B = MakeBox(20);
  TFrameList* L = B->List;
  const int32_t Row = L->Item(0)->Height;
  ASSERT_GT(Row, 0);
  ASSERT_NE(B->VScrollBar, nullptr);
  const int32_t View = B->Viewport->Height;
  const int32_t PerPage = View / Row;
  L->SetFocus();
  TRef<TKeyboardData> K = Key(vkNext);
  EXPECT_TRUE(K->Handled);
  EXPECT_EQ(ActiveIndex(L), 0) << "no active item: the first";
  Key(vkNext);
  EXPECT_EQ(ActiveIndex(L), PerPage - 1) << "the bottom item of the page";
  Key(vkNext);
  EXPECT_EQ(ActiveIndex(L), 2 * PerPage - 2) << "the bottom of the next page";
  EXPECT_LE(L->Item(ActiveIndex(L))->GetBoundsRect().Bottom + Offset(B), View);
  Key(vkPrior);
  const int32_t Top = ActiveIndex(L);
  EXPECT_GE(L->Item(Top)->GetBoundsRect().Top + Offset(B), 0);
  EXPECT_LT(L->Item(Top - 1)->GetBoundsRect().Top + Offset(B), 0) << "the topmost whole item of the page";
  EXPECT_LT(Top, 2 * PerPage - 2);
  Key(vkEnd);
  EXPECT_EQ(ActiveIndex(L), 19);
  EXPECT_EQ(Offset(B), View - L->ContentHeight) << "scrolled to the end";
  Key(vkNext);
  EXPECT_EQ(ActiveIndex(L), 19) << "the last page keeps the last item";
  Key(vkHome);
  EXPECT_EQ(Offset(B), 0);
  Key(vkDown);
  Key(vkPrior);
  EXPECT_EQ(ActiveIndex(L), 0);
  // Ctrl+Page Down is left to others.
  EXPECT_FALSE(Key(vkNext, ssCtrl)->Handled);
}

TEST_F(FrameListBoxTest, CtrlASelectsAllOnlyInAMultipleSelectionList) {
  TFrameListBox* B = MakeBox(4);
  B->List->SetFocus();
  Key(vkDown);
  Key('A', ssCtrl);
  EXPECT_EQ(SelectedText(B->List), "0");
  B->List->MultiSelect = 1;
  Key('A', ssCtrl);
  EXPECT_EQ(SelectedText(B->List), "0,1,2,3");
}

TEST_F(FrameListBoxTest, RowStepsAndTheWheel) {
  TFrameListBox* B = MakeBox(20);
  const int32_t Row = B->List->Item(0)->Height;
  B->ScrollFlags = lbsRows;
  B->UpdateListLayout();
  EXPECT_EQ(B->VSteps, (TScrollSteps{Row, B->Viewport->Height}));
  // A wheel step down: one row; with the fixed step that many pixels; a precise amount as given.
  struct TCase {
    int32_t Flags, Steps;
    float Delta;
    int32_t Moved;
  } Cases[] = {{0, -1, 0, -Row}, {lbsFixedWheelStep, -2, 0, -2 * 7}, {0, -1, -15.0f, -15}, {0, 1, 0, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Moved);
    B->ScrollFlags = C.Flags;
    B->WheelStep = 7;
    const int32_t Before = Offset(B);
    auto M = MakeRef<TMouseData>();
    M->Kind = mkWheel;
    M->WheelInfo.VerticalSteps = C.Steps;
    M->WheelInfo.VerticalDelta = C.Delta;
    B->List->MouseInput(M.Get());
    EXPECT_EQ(Offset(B) - Before, C.Moved);
    B->ScrollContentTo(0);
  }
  // A list that fits takes no wheel.
  TFrameListBox* Short = MakeBox(2, 200, 200);
  auto M = MakeRef<TMouseData>();
  M->Kind = mkWheel;
  M->WheelInfo.VerticalSteps = -3;
  Short->List->MouseInput(M.Get());
  EXPECT_EQ(Offset(Short), 0);
}

TEST_F(FrameListBoxTest, APressInTheBoxFocusesTheList) {
  TFrameListBox* B = MakeBox(2, 200, 200);
  TFrameList* Other = MakeList({u"x"}, 50, 30);
  Other->SetPosition(300, 300);
  Other->SetFocus();
  ASSERT_FALSE(B->List->Focused);
  Tree.Press(100, 180);  // below the items
  Tree.Release(100, 180);
  EXPECT_TRUE(B->List->Focused);
  EXPECT_EQ(B->List->ActiveItem(), nullptr) << "no item was hit";
  // Without the click-focus flag the box is not hit at all.
  Other->SetFocus();
  B->ClickFocus = 0;
  Tree.Press(100, 180);
  Tree.Release(100, 180);
  EXPECT_FALSE(B->List->Focused);
}

}  // namespace frame_list_test
