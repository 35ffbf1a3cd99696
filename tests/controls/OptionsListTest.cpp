// The options list on a 96-DPI tree (and one case at 144 DPI): props placed in the columns of
// their line's format, the bar appearing once the content is taller than the list, scrolling
// by bar and wheel within the content, radio groups, the spacer of an empty line, a delayed
// visibility change, choice props and their value texts, and the edit prop's value.
#include <gtest/gtest.h>

#include <string>

#include "../appframe/FakeClock.h"
#include "RectText.h"
#include "StyledFixtures.h"
#include "controls/ComboHelper.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameEdit.h"
#include "controls/FrameOptionsList.h"
#include "controls/FrameRadioButton.h"
#include "controls/FrameScrollBar.h"
#include "foundation/Assert.h"
#include "foundation/NumberText.h"
#include "support/LinesLog.h"
#include "text/freetype/FontFixture.h"

namespace options_list_test {

// Where a prop lies in the list's coordinates.
TRect PropInList(TFrameOptionsList* L, TOptionsProp* P) {
  const TPoint C = L->ContentPanel->GetPosition();
  const TPoint Ln = P->Line->GetPosition();
  const TPoint At = P->GetPosition();
  const int32_t X = C.X + Ln.X + At.X, Y = C.Y + Ln.Y + At.Y;
  return {X, Y, X + P->Width, Y + P->Height};
}

class OptionsLists : public testing::Test {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    Tree.Root->SetSize(800, 600);
  }
  // A list of W x H at (0, 0) with format 0's columns at 12 and 100.
  TFrameOptionsList* MakeList(int32_t W, int32_t H) {
    TFrameOptionsList* L = CreateOptionsList(Tree.Root.Get());
    L->SetBounds({0, 0, W, H});
    L->GetFormat(0)->AddColumn(100);
    return L;
  }
  // A line of format 0 with a label and an edit box.
  static TOptionsLine* LabelAndEdit(TFrameOptionsList* L, std::u16string_view Label) {
    TOptionsLine* Line = L->AddLine(0);
    L->AddProp(Line, CreateLabelProp, Label);
    L->AddProp(Line, CreateEditProp, std::nullopt, u"text");
    return Line;
  }
  void Wheel(TFrameOptionsList* L, int32_t Steps, float Precise = 0) {
    auto M = MakeRef<TMouseData>();
    M->Kind = mkWheel;
    M->WheelInfo = MakeWheelRecord(Steps, 0, nullptr);
    M->WheelInfo.VerticalDelta = Precise;
    L->ContentPanel->MouseInput(M.Get());
  }
  static int32_t ContentTop(TFrameOptionsList* L) { return L->ContentPanel->GetPosition().Y; }

  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree{Store.Get(), 96};
};

TEST_F(OptionsLists, PropsSitInTheColumnsOfTheirFormatAndTheBarNarrowsThem) {
  TFrameOptionsList* L = MakeList(400, 300);
  TOptionsLine* First = LabelAndEdit(L, u"&Name");
  TOptionsProp* Label = First->Props[0];
  TOptionsProp* Edit = First->Props[1];
  EXPECT_EQ(Label->GetCaptionText(), u"Name");
  EXPECT_EQ(RectText(PropInList(L, Label)).substr(0, 4), "(15,");
  EXPECT_EQ(Label->Width, 82);
  EXPECT_EQ(PropInList(L, Edit).Left, 103);
  EXPECT_EQ(Edit->Width, 294);
  // Vertically centred in the line: the taller prop decides the line's height.
  EXPECT_EQ(First->Height, Edit->Height + 8);
  EXPECT_EQ(Label->GetPosition().Y, (First->Height - Label->Height) / 2);
  TOptionsLine* Second = LabelAndEdit(L, u"Other");
  EXPECT_EQ(PropInList(L, Second->Props[1]).Left, 103);
  EXPECT_EQ(Second->GetPosition().Y, First->Height);
  // A prop beyond the format's columns starts at the usable width.
  TOptionsProp* Third = L->AddProp(First, CreateLabelProp, u"beyond");
  EXPECT_EQ(First->ColumnStart(2), 400);
  EXPECT_EQ(PropInList(L, Third).Left, 403);
  EXPECT_EQ(Third->Width, 0);
  EXPECT_FALSE(L->ScrollBarShown());
  // Taller content than the list: the 16-pixel bar at the right edge, the columns narrowed.
  while (L->ContentPanel->Height <= 300) LabelAndEdit(L, u"more");
  ASSERT_TRUE(L->ScrollBarShown());
  EXPECT_EQ(RectText(L->ScrollBar->GetBoundsRect()), "(384, 0, 400, 300)");
  EXPECT_EQ(L->UsableWidth(), 384);
  EXPECT_EQ(Edit->Width, 278);
  EXPECT_EQ(L->Lines[L->LineCount - 1]->Props[1]->Width, 278);
  EXPECT_EQ(L->ContentPanel->Width, 384);
  EXPECT_EQ(L->ScrollBar->TabStop, 0);
  // Growing the list until everything fits hides the bar and widens the props again.
  L->SetSize(400, 2000);
  EXPECT_FALSE(L->ScrollBarShown());
  EXPECT_EQ(Edit->Width, 294);
  EXPECT_EQ(L->ContentPanel->Height, 2000);
}

TEST_F(OptionsLists, FormatsAndColumnStarts) {
  TFrameOptionsList* L = MakeList(300, 200);
  EXPECT_EQ(L->GetFormat(-1), nullptr);
  TOptionsLineFormat* F0 = L->GetFormat(0);
  ASSERT_EQ(F0->ColumnCount, 2);
  EXPECT_EQ(F0->Columns[0], 12);
  EXPECT_EQ(F0->Clip, 1);
  // Made on demand, the same object when asked again; growing past its first four columns.
  TOptionsLineFormat* F9 = L->GetFormat(9);
  ASSERT_NE(F9, nullptr);
  EXPECT_EQ(L->GetFormat(9), F9);
  for (int32_t X : {10, 20, 30, 40, 50, 60}) F9->AddColumn(X);
  EXPECT_EQ(F9->ColumnCount, 6);
  EXPECT_EQ(F9->Columns[5], 60);
  struct TCase {
    std::vector<int32_t> Columns;
    bool Clip;
    std::vector<int32_t> Starts;  // of props 0, 1, 2
  } Cases[] = {
      {{}, false, {0, 300, 300}},            // no columns: the first at 0, the rest at the usable width
      {{50, 30}, false, {50, 30, 300}},      // unclipped: as given
      {{50, 30}, true, {30, 30, 300}},       // clipped: never after a later column
      {{500, 40}, false, {300, 40, 300}},    // never past the usable width
      {{20, 400, 250}, true, {20, 250, 250}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Columns) + (C.Clip ? " clipped" : ""));
    TOptionsLineFormat* F = L->GetFormat(3);
    F->ClearColumns();
    for (int32_t X : C.Columns) F->AddColumn(X);
    F->Clip = C.Clip;
    TOptionsLine* Line = L->AddLine(3);
    for (size_t I = 0; I < C.Starts.size(); ++I) EXPECT_EQ(Line->ColumnStart(int32_t(I)), C.Starts[I]);
  }
  // A line of a format never made has no columns.
  TOptionsLine* Missing = L->AddLine(40);
  EXPECT_EQ(Missing->ColumnStart(0), 0);
  EXPECT_EQ(Missing->ColumnStart(1), 300);
}

TEST_F(OptionsLists, BarAndWheelKeepTheContentBetweenItsTopAndItsEnd) {
  TFrameOptionsList* L = MakeList(400, 200);
  while (L->ContentPanel->Height < 600) LabelAndEdit(L, u"line");
  ASSERT_TRUE(L->ScrollBarShown());
  const int32_t Range = L->ContentPanel->Height - 200;
  TFrameScrollBar* Bar = L->ScrollBar;
  EXPECT_FLOAT_EQ(Bar->Position, 0);
  EXPECT_FLOAT_EQ(Bar->PageSize, 200.0f / float(L->ContentPanel->Height));
  EXPECT_FLOAT_EQ(Bar->SmallStep, 32.0f / float(Range));
  EXPECT_FLOAT_EQ(Bar->BigStep, 200.0f / float(Range));
  // The wheel at the top moves nothing up; one step down moves 32 pixels.
  Wheel(L, 1);
  EXPECT_EQ(ContentTop(L), 0);
  Wheel(L, -1);
  EXPECT_EQ(ContentTop(L), -32);
  EXPECT_FLOAT_EQ(Bar->Position, 32.0f / float(Range));
  // A precise amount is taken as it is.
  Wheel(L, -1, -10);
  EXPECT_EQ(ContentTop(L), -42);
  for (int32_t I = 0; I < 100; ++I) Wheel(L, -3);
  EXPECT_EQ(ContentTop(L), -Range);
  EXPECT_FLOAT_EQ(Bar->Position, 1);
  for (int32_t I = 0; I < 100; ++I) Wheel(L, 2);
  EXPECT_EQ(ContentTop(L), 0);
  // The bar moves the content.
  Bar->SetParams(0.5f, Bar->PageSize, true);
  EXPECT_EQ(ContentTop(L), -((Range + 1) / 2));
  // Scrolling a rectangle into view: below the view it meets the list's bottom, above it
  // the list's top, inside nothing moves; an empty one moves nothing.
  Bar->SetParams(0, Bar->PageSize, true);
  L->ScrollIntoView({0, 300, 10, 320});
  EXPECT_EQ(ContentTop(L), -120);
  L->ScrollIntoView({0, 150, 10, 160});
  EXPECT_EQ(ContentTop(L), -120);
  L->ScrollIntoView({0, 50, 10, 60});
  EXPECT_EQ(ContentTop(L), -50);
  L->ScrollIntoView({0, 500, 0, 500});
  EXPECT_EQ(ContentTop(L), -50);
  EXPECT_FLOAT_EQ(Bar->Position, 50.0f / float(Range));
  // Without the bar (no-scroll) the wheel does nothing.
  L->NoScroll = 1;
  L->Relayout(0);
  EXPECT_FALSE(L->ScrollBarShown());
  EXPECT_EQ(ContentTop(L), 0);
  Wheel(L, -1);
  EXPECT_EQ(ContentTop(L), 0);
}

TEST_F(OptionsLists, FocusingAPropBringsItIntoView) {
  TFrameOptionsList* L = MakeList(400, 120);
  for (int32_t I = 0; I < 10; ++I) LabelAndEdit(L, u"line");
  TOptionsProp* Last = L->Lines[9]->Props[1];
  Last->Content->SetFocus();
  const TRect R = PropInList(L, Last);
  EXPECT_EQ(R.Bottom + Last->Margins.Bottom, 120);
  L->Lines[0]->Props[1]->Content->SetFocus();
  EXPECT_EQ(ContentTop(L), 0);
}

TEST_F(OptionsLists, AClickOnEmptySpaceTakesTheFocusFromTheProps) {
  for (bool ClickFocus : {true, false}) {
    SCOPED_TRACE(ClickFocus ? "click focus" : "no click focus");
    TFrameOptionsList* L = MakeList(400, 300);
    L->ClickFocus = ClickFocus;
    TOptionsProp* Edit = LabelAndEdit(L, u"name")->Props[1];
    Edit->Content->SetFocus();
    ASSERT_EQ(Edit->Content->Focused, 1);
    Tree.Press(200, 250);
    Tree.Release(200, 250);
    EXPECT_EQ(Edit->Content->Focused, ClickFocus ? 0 : 1);
    EXPECT_EQ(L->ContentPanel->Focused, 1);
    L->Free();
  }
}

TEST_F(OptionsLists, AddPropWantsALineAndAFactoryThatMakesAProp) {
  TFrameOptionsList* L = MakeList(400, 300);
  TOptionsLine* Line = L->AddLine(0);
  EXPECT_THROW(L->AddProp(nullptr, CreateLabelProp), EAssertionFailed);
  EXPECT_THROW(L->AddProp(Line, nullptr), EAssertionFailed);
  EXPECT_THROW(L->AddProp(Line, [](TDrawFrame*) -> TOptionsProp* { return nullptr; }), EAssertionFailed);
  EXPECT_EQ(Line->PropCount, 0);
}

TEST_F(OptionsLists, RadioPropsUncheckTheirGroupAcrossTheList) {
  TFrameOptionsList* L = MakeList(400, 300);
  L->GroupId = 1;
  TOptionsProp* A = L->AddProp(L->AddLine(0), CreateRadioProp, u"&A");
  TOptionsProp* B = L->AddProp(L->AddLine(0), CreateRadioProp, u"B");
  L->GroupId = 2;
  TOptionsProp* C = L->AddProp(L->AddLine(0), CreateRadioProp, u"C");
  EXPECT_EQ(A->GetCaptionText(), u"A");
  EXPECT_EQ(A->GroupId, 1);
  EXPECT_EQ(C->GroupId, 2);
  C->SetValueText(u"1");
  A->SetValueText(u"1");
  EXPECT_EQ(A->GetValueText(), u"1");
  B->SetValueText(u"1");
  EXPECT_EQ(A->GetValueText(), u"0");
  EXPECT_EQ(B->GetValueText(), u"1");
  EXPECT_EQ(C->GetValueText(), u"1");
  // By the mouse too: a click on A's button.
  const TRect R = PropInList(L, A);
  Tree.Press(R.Left + 6, (R.Top + R.Bottom) / 2);
  Tree.Release(R.Left + 6, (R.Top + R.Bottom) / 2);
  EXPECT_EQ(A->GetValueText(), u"1");
  EXPECT_EQ(B->GetValueText(), u"0");
  EXPECT_EQ(C->GetValueText(), u"1");
}

TEST_F(OptionsLists, AnEmptyLastLineGetsASpacer) {
  TFrameOptionsList* L = MakeList(400, 300);
  TOptionsLine* Empty = L->AddLine(0);
  EXPECT_EQ(Empty->PropCount, 0);
  EXPECT_EQ(Empty->Height, 0);
  TOptionsLine* Next = L->AddLine(0);
  ASSERT_EQ(Empty->PropCount, 1);
  EXPECT_EQ(Empty->Props[0]->Content, nullptr);
  EXPECT_EQ(Empty->Height, 16);
  EXPECT_EQ(Next->GetPosition().Y, 16);
  EXPECT_EQ(Next->LineIndex, 1);
  EXPECT_EQ(L->LastLine(), Next);
  // A line with props keeps them: no spacer goes in.
  L->AddProp(Next, CreateLabelProp, u"x");
  L->AddLine(0);
  EXPECT_EQ(Next->PropCount, 1);
  // Without lines, LastLine adds one of format 0.
  TFrameOptionsList* Fresh = MakeList(200, 100);
  TOptionsLine* Made = Fresh->LastLine();
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Fresh->LineCount, 1);
  EXPECT_EQ(Made->FormatIndex, 0);
}

TEST_F(OptionsLists, APendingVisibilityChangeWaitsForItsDelay) {
  TFakeClock Clock;
  TFrameOptionsList* L = MakeList(400, 300);
  TOptionsLine* First = LabelAndEdit(L, u"first");
  TOptionsLine* Second = LabelAndEdit(L, u"second");
  const int32_t H = First->Height;
  ASSERT_GT(H, 0);
  EXPECT_EQ(Second->GetPosition().Y, H);
  First->SetVisibleDelayed(false, 200);
  Tree.Device->ProcessUpdates();
  Clock.Advance(199);
  Tree.Device->ProcessUpdates();
  EXPECT_TRUE(First->IsVisible());
  EXPECT_EQ(Second->GetPosition().Y, H);
  Clock.Advance(1);
  Tree.Device->ProcessUpdates();
  EXPECT_FALSE(First->IsVisible());
  EXPECT_EQ(Second->GetPosition().Y, 0);
  First->SetVisibleDelayed(true, 0);
  Tree.Device->ProcessUpdates();
  EXPECT_TRUE(First->IsVisible());
  EXPECT_EQ(Second->GetPosition().Y, H);
}

TEST_F(OptionsLists, ChoicePropsStoreTheIndexOfTheShownChoice) {
  TFrameOptionsList* L = MakeList(400, 300);
  TOptionsLine* Line = L->AddLine(0);
  auto* P = dynamic_cast<TComboProp*>(L->AddProp(Line, CreateComboProp, u"Low|Medium|High"));
  ASSERT_NE(P, nullptr);
  ASSERT_NE(P->Combo, nullptr);
  EXPECT_TRUE(P->IsEditable());
  EXPECT_EQ(P->GetShownText(), u"Low");
  EXPECT_EQ(P->GetValue(), u"0");
  EXPECT_EQ(P->GetChoicesText(), u"Low|Medium|High");
  ASSERT_EQ(P->Combo->Items->GetCount(), 3);
  EXPECT_EQ(P->Combo->Items->Get(2), u"High");
  P->SetValueText(u"High");
  EXPECT_EQ(P->GetValue(), u"2");
  EXPECT_EQ(P->GetShownText(), u"High");
  EXPECT_EQ(P->GetValueText(), u"High");
  // Texts that are no choice, and indexes out of range, change nothing.
  for (const char16_t* Text : {u"Highest", u"3", u"-1", u"", u"1x", u"99999999999"}) {
    SCOPED_TRACE(std::string(Text, Text + std::char_traits<char16_t>::length(Text)));
    P->SetValueText(Text);
    EXPECT_EQ(P->GetValueText(), u"High");
  }
  P->SetValueText(u"1");
  EXPECT_EQ(P->GetShownText(), u"Medium");
  // The last choice equal to the shown text gives the value; '&' leaves the captions.
  struct TCase {
    const char16_t* Caption;
    const char16_t* Shown;
    const char16_t* Value;
  } Cases[] = {
      {u"a|b|a", u"a", u"2"},
      {u"&Yes|&No", u"Yes", u"0"},
      {u"one", u"one", u"0"},
      {u"|x", u"", u"0"},
      {u"", u"", u""},
  };
  for (const TCase& C : Cases) {
    auto* Q = static_cast<TComboProp*>(L->AddProp(Line, CreateComboProp, C.Caption));
    EXPECT_EQ(Q->GetShownText(), C.Shown);
    EXPECT_EQ(Q->GetValue(), C.Value);
  }
  // The value given to AddProp is a choice text.
  auto* V = static_cast<TComboProp*>(L->AddProp(Line, CreateComboProp, u"x|y|z", u"z"));
  EXPECT_EQ(V->GetValue(), u"2");
  // Once the face is gone the prop answers empty and writes nothing.
  V->Face->Free();
  EXPECT_EQ(V->Face, nullptr);
  EXPECT_EQ(V->GetValue(), u"");
  V->SetValueText(u"y");
}

// A choice text is cut at its bound of choices (each becomes a drop-down item), and the cut is
// logged; a list of exactly the bound is kept whole.
TEST_F(OptionsLists, AChoiceListIsCutAtItsBound) {
  TLinesLog* Log = InstallLinesLog();
  TFrameOptionsList* L = MakeList(400, 300);
  TOptionsLine* Line = L->AddLine(0);
  auto Choices = [](int32_t N, bool Named) {
    std::u16string T;
    for (int32_t I = 0; I < N; ++I) {
      if (I > 0) T += u'|';
      if (Named) T += u"c" + IntToStr(I);
    }
    return T;
  };
  struct TCase {
    const char* What;
    std::u16string Caption;
    bool Cut;
  };
  const TCase Cases[] = {
      {"exactly the bound", Choices(4096, true), false},
      {"one more", Choices(4097, true), true},
      {"separators alone", std::u16string(100000, u'|'), true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const int Before = Log->Count(u"Options list: more than 4096 choices, the rest dropped");
    auto* P = static_cast<TComboProp*>(L->AddProp(Line, CreateComboProp, C.Caption));
    EXPECT_EQ(P->Choices.Count(), 4096);
    ASSERT_NE(P->Combo, nullptr);
    EXPECT_EQ(P->Combo->Items->GetCount(), 4096);
    EXPECT_EQ(Log->Count(u"Options list: more than 4096 choices, the rest dropped"), Before + (C.Cut ? 1 : 0));
    if (C.Caption[0] == u'c') {
      P->SetValueText(u"c4095");
      EXPECT_EQ(P->GetValue(), u"4095");
      P->SetValueText(u"c4096");  // dropped: no choice
      EXPECT_EQ(P->GetValueText(), u"c4095");
    }
    P->Free();
  }
}

TEST_F(OptionsLists, EditPropsReadAndWriteTheirBox) {
  TFrameOptionsList* L = MakeList(400, 300);
  TOptionsLine* Line = L->AddLine(0);
  auto* P = dynamic_cast<TOptionsPropProxy*>(L->AddProp(Line, CreateEditProp, std::nullopt, u"start"));
  ASSERT_NE(P, nullptr);
  ASSERT_NE(P->Edit, nullptr);
  EXPECT_TRUE(P->IsEditable());
  EXPECT_EQ(P->Edit->GetText(), u"start");
  P->SetValueText(u"next");
  EXPECT_EQ(P->GetValueText(), u"next");
  // A name table turns names into values.
  P->Names.Items.resize(2);
  P->Names.Items[0] = {TByteString::FromUnicode(u"seven"), 7};
  P->Names.Count = 1;
  P->SetValueByName(u"SEVEN");
  EXPECT_EQ(P->GetValueText(), u"7");
  P->SetValueByName(u"eight");
  EXPECT_EQ(P->GetValueText(), u"7");
  // A label's value is its caption; a spacer has none.
  TOptionsProp* Label = L->AddProp(Line, CreateLabelProp, u"cap", u"value");
  EXPECT_EQ(Label->GetValueText(), u"value");
  EXPECT_FALSE(Label->IsEditable());
  TOptionsProp* Spacer = L->AddProp(Line, CreateSpacerProp, u"ignored", u"ignored");
  EXPECT_EQ(Spacer->GetValueText(), u"");
  EXPECT_EQ(Spacer->Height, 8);
  P->Edit->Free();
  EXPECT_EQ(P->Edit, nullptr);
  EXPECT_EQ(P->GetValueText(), u"");
  P->SetValueText(u"nothing");
}

TEST_F(OptionsLists, PropsLinesAndTheBarFreedByOthersLeaveTheList) {
  TFrameOptionsList* L = MakeList(400, 80);
  TOptionsLine* A = LabelAndEdit(L, u"a");
  TOptionsLine* B = LabelAndEdit(L, u"b");
  TOptionsLine* C = LabelAndEdit(L, u"c");
  ASSERT_TRUE(L->ScrollBarShown());
  TOptionsProp* Edit = A->Props[1];
  A->Props[0]->Free();
  ASSERT_EQ(A->PropCount, 1);
  EXPECT_EQ(A->Props[0], Edit);
  B->Free();
  ASSERT_EQ(L->LineCount, 2);
  EXPECT_EQ(L->Lines[1], C);
  EXPECT_EQ(C->LineIndex, 1);
  EXPECT_EQ(C->GetPosition().Y, A->Height);
  L->ScrollBar->Free();
  EXPECT_EQ(L->ScrollBar, nullptr);
  // Made again on the next need.
  LabelAndEdit(L, u"d");
  LabelAndEdit(L, u"e");
  EXPECT_TRUE(L->ScrollBarShown());
  EXPECT_EQ(L->LineCount, 4);
  L->ContentPanel->Free();
  EXPECT_EQ(L->ContentPanel, nullptr);
  EXPECT_EQ(L->LineCount, 0);
  EXPECT_EQ(L->Relayout(0), 0);
}

TEST(OptionsListsScaled, MarginsAndTheFirstColumnFollowTheScale) {
  fontfix::StartFonts();
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree{Store.Get(), 144};
  TFrameOptionsList* L = CreateOptionsList(Tree.Root.Get());
  L->SetBounds({0, 0, 600, 400});
  EXPECT_EQ(L->GetFormat(0)->Columns[0], 18);
  TOptionsProp* P = L->AddProp(L->AddLine(0), CreateLabelProp, u"x");
  EXPECT_EQ(RectText(P->Margins), "(4, 6, 4, 6)");
  EXPECT_EQ(P->GetPosition().X, 22);
}

}  // namespace options_list_test
