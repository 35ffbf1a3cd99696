/*
 * Drives plain check boxes and radio buttons by clicks, keys, focus moves and direct setters, then
 * compares state, events, key handling and repaints. Controls are made under the fixture's root or
 * under a group control, and the log counts events just for the controls it was told to watch.
 * Check boxes step through their own states; a radio button also acts on siblings with the same
 * parent, so the choice of parent decides what a test sees. Many steps build on the state left by
 * the one before, so their order matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StdControlsFixtures.h"
#include "imaging/Colors.h"

namespace check_and_radio_test {

using stdfix::TPlainCheckBox;
using stdfix::TPlainRadioButton;

// Space and Tab have the same number as key and as character, so one constant serves for both
// kinds of key message.
constexpr uint16_t KeySpace = 32, KeyTab = 9, KeyDown = 40, KeyUp = 38;
constexpr uint8_t U = cbsUnchecked, G = cbsGrayed, C = cbsChecked;

class CheckBoxes : public stdfix::TStdControlsTest {};
class RadioButtons : public stdfix::TStdControlsTest {};

TEST_F(CheckBoxes, EachClickAdvancesTheStateThroughItsCycle) {
  struct TCase {
    bool AllowGrayed, GrayedFirst;
    uint8_t Start;
    // The states after the first, second and third click. GrayedFirst puts grayed before checked:
    // U, G, C instead of U, C, G. Without AllowGrayed grayed is never entered, but a box that
    // starts there leaves it as in the full cycle: to U, or to C with GrayedFirst.
    uint8_t After[3];
  } Cases[] = {
      {true, false, U, {C, G, U}}, {true, true, U, {G, C, U}},  {true, false, G, {U, C, G}},
      {true, true, C, {U, G, C}},  {true, true, G, {C, U, G}},  {false, false, U, {C, U, C}},
      {false, false, G, {U, C, U}}, {false, true, G, {C, U, C}}, {false, true, C, {U, C, U}},
  };
  for (const TCase& X : Cases) {
    SCOPED_TRACE(std::to_string(X.AllowGrayed) + "/" + std::to_string(X.GrayedFirst) + "/" + std::to_string(X.Start));
    auto* B = Make<TPlainCheckBox>(Root.Get());
    Log->Watch(B, fcnClick);
    B->AllowGrayed = X.AllowGrayed;
    B->GrayedFirst = X.GrayedFirst;
    B->SetState(X.Start);
    // Setting the start state can count as a change itself, so the counter is cleared after it.
    B->StateChanges = 0;
    for (int I = 0; I < 3; ++I) {
      B->Toggle();
      EXPECT_EQ(B->State, X.After[I]) << "after click " << I + 1;
    }
    EXPECT_EQ(B->StateChanges, 3);
    EXPECT_EQ(Log->CountOf(B, fcnClick), 3);
    // Grayed does not count as checked: the rows ending in G expect false here.
    EXPECT_EQ(B->IsChecked(), B->State == C);
  }
}

TEST_F(CheckBoxes, WithoutAutoToggleAClickKeepsTheState) {
  auto* B = Make<TPlainCheckBox>(Root.Get());
  Log->Watch(B, fcnClick);
  Log->Watch(B, fcnChanged);
  B->AutoToggle = false;
  B->SetChecked(true);
  EXPECT_EQ(Log->CountOf(B, fcnChanged), 1) << "StateChanged fires Changed";
  B->Toggle();
  EXPECT_EQ(B->State, C);
  EXPECT_EQ(B->StateChanges, 1);
  EXPECT_EQ(Log->CountOf(B, fcnClick), 1) << "the click still happens";
  B->SetChecked(true);
  EXPECT_EQ(B->StateChanges, 1) << "no change, no notice";
  B->SetChecked(false);
  EXPECT_EQ(B->State, U);
}

TEST_F(CheckBoxes, SpaceTogglesOnlyWhileEnabled) {
  auto* B = Make<TPlainCheckBox>(Root.Get());
  EXPECT_TRUE(B->GetTabStop());
  B->SetFocus();
  // The default kind of Press is the key-down, the one kind that toggles; Handled tells whether
  // the control took the key.
  TRef<TKeyboardData> K = Press(KeySpace);
  EXPECT_EQ(B->State, C);
  EXPECT_EQ(K->Handled, 1);
  EXPECT_EQ(Press(KeySpace, 0)->Handled, 0) << "a key-up is not taken";
  EXPECT_EQ(Press(KeySpace, 2)->Handled, 0) << "nor the character";
  EXPECT_EQ(B->State, C);
  Root->SetEnabled(false);
  K = Press(KeySpace);
  EXPECT_EQ(B->State, C) << "disabled with its parent";
  EXPECT_EQ(K->Handled, 0);
  Root->SetEnabled(true);
  Press(KeySpace);
  EXPECT_EQ(B->State, U);
}

// Disabled check boxes and radio buttons write in the styles' "3DShadow" colour, and both
// repaint when their enabled state changes.
TEST_F(CheckBoxes, DisabledTextTakesTheShadowColourAndEnablingRepaints) {
  TControlStyles* S = Root->GetControlStyles();
  ASSERT_NE(S, nullptr);
  const TFColor Shadow = MakeFColor(static_cast<uint8_t>(S->Shadow3D >> 16), static_cast<uint8_t>(S->Shadow3D >> 8),
                                    static_cast<uint8_t>(S->Shadow3D));
  // With equal colours the check for the shadow colour would pass even if disabling changed
  // nothing.
  ASSERT_NE(Shadow, S->Font.Color) << "the test needs the two to differ";
  auto* Box = Make<TPlainCheckBox>(Root.Get());
  auto* Radio = Make<TPlainRadioButton>(Root.Get());
  for (TFrameControl* X : {static_cast<TFrameControl*>(Box), static_cast<TFrameControl*>(Radio)}) {
    TFontParams F;
    X->GetFont(F);
    EXPECT_EQ(F.Color, S->Font.Color);
    X->SetEnabled(false);
    X->GetFont(F);
    EXPECT_EQ(F.Color, Shadow);
    EXPECT_TRUE(FontParamsSameFont(F, S->Font)) << "only the colour changes";
  }
}

// The base classes paint nothing, but they ask for a repaint whenever their look would change:
// the check box on enabling and focus, the radio button on enabling and on becoming or ceasing
// to be the active child.
TEST_F(CheckBoxes, ChangesOfTheLookRepaintTheControl) {
  auto* Box = Make<TPlainCheckBox>(Root.Get());
  auto* Radio = Make<TPlainRadioButton>(Root.Get());
  Radio->SetPosition(30, 0);
  Box->SetFocus();
  // The rectangles an update pass gives after Step.
  auto RepaintedBy = [&](const std::function<void()>& Step) {
    // This first pass uses up repaints still pending from earlier steps; with the list then
    // cleared, what the second pass records comes from Step alone.
    TDrawFrame::UpdatePass(Root->Frame, {0, 0}, {0, 0, 400, 400});
    Dev->Rects.clear();
    Step();
    TDrawFrame::UpdatePass(Root->Frame, {0, 0}, {0, 0, 400, 400});
    const TRect D = Dev->Dirty();
    return std::vector<int32_t>{D.Left, D.Top, D.Right, D.Bottom};
  };
  // The two rectangles lie apart, so each result shows which control was repainted.
  const std::vector<int32_t> BoxRect{0, 0, 20, 10}, RadioRect{30, 0, 50, 10};
  EXPECT_EQ(RepaintedBy([&] { Box->SetEnabled(false); }), BoxRect);
  EXPECT_EQ(RepaintedBy([&] { Radio->SetEnabled(false); }), RadioRect);
  // The box still holds the focus here although it was disabled above. Taking the focus away now
  // also keeps the box out of the next step's rectangle.
  EXPECT_EQ(RepaintedBy([&] { Root->SetFocused(false); }), BoxRect) << "the check box lost the focus";
  EXPECT_EQ(RepaintedBy([&] { TFrameControl::SetActiveChild(Root.Get(), Radio); }), RadioRect)
      << "the radio button became active; the check box had no focus to lose";
  EXPECT_EQ(RepaintedBy([&] { TFrameControl::SetActiveChild(Root.Get(), nullptr); }), RadioRect);
}

TEST_F(RadioButtons, CheckingOneUnchecksItsSiblingsOnly) {
  auto* GroupA = Make<TPlainCheckBox>(Root.Get());
  auto* GroupB = Make<TPlainCheckBox>(Root.Get());
  TPlainRadioButton* A[3] = {Make<TPlainRadioButton>(GroupA), Make<TPlainRadioButton>(GroupA),
                             Make<TPlainRadioButton>(GroupA)};
  auto* Other = Make<TPlainRadioButton>(GroupB);
  auto* Box = Make<TPlainCheckBox>(GroupA);
  for (TFrameControl* X : {static_cast<TFrameControl*>(A[0]), static_cast<TFrameControl*>(A[1]),
                           static_cast<TFrameControl*>(A[2]), static_cast<TFrameControl*>(Other)})
    Log->Watch(X, fcnChanged);
  // Checked before the others, so that a check in GroupA reaching beyond its parent would show as
  // a lost one here.
  Other->SetChecked(true);
  A[0]->SetChecked(true);
  A[1]->SetChecked(true);
  EXPECT_EQ(A[0]->Checked, 0);
  EXPECT_EQ(A[1]->Checked, 1);
  EXPECT_EQ(A[2]->Checked, 0);
  EXPECT_EQ(Other->Checked, 1) << "another parent, another group";
  Box->SetChecked(true);
  EXPECT_EQ(A[1]->Checked, 1) << "a check box is no radio button";
  // Once when it was checked itself and once when A[1] unchecked it; A[2] was never checked, so it
  // has nothing to report.
  EXPECT_EQ(Log->CountOf(A[0], fcnChanged), 2);
  EXPECT_EQ(Log->CountOf(A[2], fcnChanged), 0);
  A[1]->SetChecked(true);
  EXPECT_EQ(Log->CountOf(A[1], fcnChanged), 1) << "the same value changes nothing";

  // Unchecking the parent's active child leaves the parent without one.
  A[1]->SetFocus();
  EXPECT_EQ(GroupA->ActiveChild, A[1]);
  A[1]->SetChecked(false);
  EXPECT_EQ(GroupA->ActiveChild, nullptr);
  EXPECT_EQ(A[1]->Focused, 0);
}

TEST_F(RadioButtons, TabSkipsUncheckedOnesAndTheArrowsReachAndCheckThem) {
  auto* First = Make<TPlainCheckBox>(Root.Get());
  auto* Group = Make<TPlainCheckBox>(Root.Get());
  // Otherwise Tab from First could stop at the group itself before reaching its buttons.
  Group->SetTabStop(false);
  TPlainRadioButton* R[3] = {Make<TPlainRadioButton>(Group), Make<TPlainRadioButton>(Group),
                             Make<TPlainRadioButton>(Group)};
  auto* After = Make<TPlainCheckBox>(Root.Get());
  // The middle one is checked so that an unchecked one lies on either side: R[0] is passed over on
  // entering, R[2] on leaving.
  R[1]->SetChecked(true);
  // An unchecked button has bit 1 alone, a checked one bits 0 and 1. This fits the moves below,
  // where arrows reach both kinds and Tab only the checked one.
  EXPECT_EQ(R[0]->NavigationMask(), 2);
  EXPECT_EQ(R[1]->NavigationMask(), 3);

  First->SetFocus();
  Press(KeyTab, 2);
  EXPECT_EQ(FocusEnd(), R[1]) << "Tab lands on the checked one";
  Press(KeyTab, 2);
  EXPECT_EQ(FocusEnd(), After) << "and leaves the group past the unchecked one";

  R[1]->SetFocus();
  Press(KeyDown);
  EXPECT_EQ(FocusEnd(), R[2]) << "an arrow reaches an unchecked one";
  EXPECT_EQ(R[2]->Checked, 1) << "and checks it";
  EXPECT_EQ(R[1]->Checked, 0);
  // From R[2] the first press goes to R[1] and the second to R[0], the check moving along with the
  // focus.
  Press(KeyUp);
  Press(KeyUp);
  EXPECT_EQ(FocusEnd(), R[0]);
  EXPECT_EQ(R[0]->Checked, 1);
  EXPECT_EQ(R[2]->Checked, 0);
}

TEST_F(RadioButtons, FocusAndClickChecksAndClicks) {
  auto* A = Make<TPlainRadioButton>(Root.Get());
  auto* B = Make<TPlainRadioButton>(Root.Get());
  Log->Watch(B, fcnClick);
  // A starts checked, so the call on B must also clear a sibling, as a plain SetChecked does.
  A->SetChecked(true);
  B->FocusAndClick();
  EXPECT_EQ(FocusEnd(), B);
  EXPECT_EQ(B->Checked, 1);
  EXPECT_EQ(A->Checked, 0);
  // Focusing, checking and clicking together give one click event, not one for each step.
  EXPECT_EQ(Log->CountOf(B, fcnClick), 1);
}

}  // namespace check_and_radio_test
