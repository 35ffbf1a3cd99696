/*
 * Checks what speed buttons and scroll bars store and which notifications they send. Where
 * notifications matter, a test makes the control under Root, lets Log watch some codes, calls the
 * control and compares the counts with its fields. The counts add up within a test, so an expected
 * number includes the calls made before it. The wheel test instead sends input through Dev, moving
 * the mouse over the bar before turning the wheel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "StdControlsFixtures.h"
#include "controls/FrameScrollBar.h"

namespace speed_and_scroll_test {

using stdfix::TPlainSpeedButton;

class SpeedButtons : public stdfix::TStdControlsTest {};
class ScrollBars : public stdfix::TStdControlsTest {};

TEST_F(SpeedButtons, ClickPartTellsThePartsApartAndIsClearedAfterwards) {
  auto* B = Make<TPlainSpeedButton>(Root.Get());
  EXPECT_EQ(B->Flat, DefaultSpeedButtonFlat ? 1 : 0);
  std::vector<int32_t> Seen;
  bool Raise = false;
  Log->Watch(B, fcnClick);
  // ClickPart is set only while the click is being reported, so it has to be read inside the
  // notification; after the call it is sbcNone again.
  Log->OnNote = [&](TRefObject*, int32_t Code) {
    if (Code != fcnClick) return;
    Seen.push_back(B->ClickPart);
    // The part is stored before the throw, so clicks that fail are in Seen as well, which makes
    // four entries at the end.
    if (Raise) throw std::runtime_error("handler fails");
  };
  B->Click();
  B->DropDownClick();
  EXPECT_EQ(Seen, (std::vector<int32_t>{sbcMain, sbcDropDown}));
  EXPECT_EQ(B->ClickPart, sbcNone);
  Raise = true;
  EXPECT_THROW(B->Click(), std::runtime_error);
  EXPECT_EQ(B->ClickPart, sbcNone) << "cleared when a handler raises";
  EXPECT_THROW(B->DropDownClick(), std::runtime_error);
  EXPECT_EQ(B->ClickPart, sbcNone);
  EXPECT_EQ(Seen, (std::vector<int32_t>{sbcMain, sbcDropDown, sbcMain, sbcDropDown}));
}

TEST_F(SpeedButtons, DoClickTogglesDownOnlyWithoutADropDownPart) {
  struct TCase {
    bool DropDown, ToggleOnClick;
    uint8_t DownAfterOne, DownAfterTwo;
  } Cases[] = {{false, true, 1, 0}, {true, true, 0, 0}, {false, false, 0, 0}, {true, false, 0, 0}};
  // Only the button without a drop-down part and with ToggleOnClick goes 0, 1, 0, which makes two
  // Changed notes. The other three stay at 0 and send none, yet each click is still reported.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.DropDown) + "/" + std::to_string(C.ToggleOnClick));
    auto* B = Make<TPlainSpeedButton>(Root.Get());
    Log->Watch(B, fcnClick);
    Log->Watch(B, fcnChanged);
    B->DropDown = C.DropDown;
    B->ToggleOnClick = C.ToggleOnClick;
    B->DoClick();
    EXPECT_EQ(B->Down, C.DownAfterOne);
    B->DoClick();
    EXPECT_EQ(B->Down, C.DownAfterTwo);
    EXPECT_EQ(Log->CountOf(B, fcnClick), 2);
    EXPECT_EQ(Log->CountOf(B, fcnChanged), C.DownAfterOne ? 2 : 0) << "DownChanged fires Changed";
  }
}

TEST_F(SpeedButtons, FlatFixedSizeAndDownChangeOnlyOnADifference) {
  // The default is read when the button is made: changing it back to true afterwards leaves this
  // button's Flat at 0.
  DefaultSpeedButtonFlat = false;
  auto* B = Make<TPlainSpeedButton>(Root.Get());
  DefaultSpeedButtonFlat = true;
  EXPECT_EQ(B->Flat, 0);
  Log->Watch(B, fcnChanged);
  B->SetFixedSize(false);
  B->SetDown(false);
  EXPECT_EQ(Log->CountOf(B, fcnChanged), 0);
  B->SetFixedSize(true);
  B->SetDown(true);
  B->SetFlat(true);
  // Three fields go to 1 but only two notes are expected, so one of these setters stores its value
  // without sending Changed.
  EXPECT_EQ(Log->CountOf(B, fcnChanged), 2);
  EXPECT_EQ(B->FixedSize, 1);
  EXPECT_EQ(B->Down, 1);
  EXPECT_EQ(B->Flat, 1);
}

TEST_F(ScrollBars, SetParamsClampsAndNotifiesOnlyOnAChange) {
  struct TCountingBar : TFrameScrollBar {
    using TFrameScrollBar::TFrameScrollBar;
    // Counts moves apart from Changed, because SetParams without the notify flag must still move
    // the thumb.
    void PositionChanged() override { ++Moves; }
    int32_t Moves = 0;
  };
  auto* Bar = Make<TCountingBar>(Root.Get(), uint8_t{1});
  EXPECT_FLOAT_EQ(Bar->SmallStep, 0.01f);
  EXPECT_FLOAT_EQ(Bar->BigStep, 0.1f);
  Log->Watch(Bar, fcnChanged);
  // Both values are clamped to the range 0 to 1: 1.5 becomes 1.0 and -0.2 becomes 0.0.
  Bar->SetParams(1.5f, -0.2f, true);
  EXPECT_EQ(Bar->Position, 1.0f);
  EXPECT_EQ(Bar->PageSize, 0.0f);
  EXPECT_EQ(Bar->Moves, 1);
  EXPECT_EQ(Log->CountOf(Bar, fcnChanged), 1);
  // The change has to be judged on the clamped values; comparing the raw 1.5 with the stored 1.0
  // would notify again.
  Bar->SetParams(1.5f, -0.2f, true);
  EXPECT_EQ(Bar->Moves, 1);
  EXPECT_EQ(Log->CountOf(Bar, fcnChanged), 1) << "the same call again notifies nothing";

  Bar->SetParams(0.25f, 0.5f, false);
  EXPECT_EQ(Bar->Position, 0.25f);
  EXPECT_EQ(Bar->PageSize, 0.5f);
  EXPECT_EQ(Bar->Moves, 2) << "the thumb moves";
  EXPECT_EQ(Log->CountOf(Bar, fcnChanged), 1) << "without the notify flag";
  // Comparisons with NaN are false, so it needs care beyond an ordinary range check. Position
  // falls from 0.25 to 0, a real change, hence the second note.
  Bar->SetParams(NAN, 0.5f, true);
  EXPECT_EQ(Bar->Position, 0.0f) << "a NaN is no share of the track";
  EXPECT_EQ(Log->CountOf(Bar, fcnChanged), 2);

  // These equal the starting steps, so the count stays at 2; the two new values below add one note
  // each and make 4.
  Bar->SetSmallStep(0.01f);
  Bar->SetBigStep(0.1f);
  EXPECT_EQ(Log->CountOf(Bar, fcnChanged), 2);
  Bar->SetSmallStep(0.05f);
  Bar->SetBigStep(0.5f);
  EXPECT_EQ(Log->CountOf(Bar, fcnChanged), 4);
  EXPECT_EQ(Bar->SmallStep, 0.05f);
  EXPECT_EQ(Bar->BigStep, 0.5f);
}

TEST_F(ScrollBars, KindsZeroAndTwoAreVertical) {
  for (uint8_t Kind : {0, 1, 2, 3}) {
    auto* Bar = Make<TFrameScrollBar>(Root.Get(), Kind);
    EXPECT_EQ(Bar->Kind, Kind);
    EXPECT_EQ(Bar->IsVertical(), Kind == 0 || Kind == 2) << int(Kind);
  }
}

TEST_F(ScrollBars, TheWheelPassesThroughToTheControlBeneath) {
  auto* Beneath = Make<TFrameControl>(Root.Get());
  Beneath->SetSize(100, 100);
  auto* Bar = Make<TFrameScrollBar>(Beneath, uint8_t{0});
  // The bar covers the right 20 pixels of the control, so the point (90, 50) lies in both.
  Bar->SetBounds({80, 0, 100, 100});
  EXPECT_EQ(Bar->AcceptsWheel, 0);
  Log->Watch(Beneath, fcnMouseInput);
  Log->Watch(Bar, fcnMouseInput);
  TDrawFrame::UpdatePass(Root->Frame, {0, 0}, {0, 0, 400, 400});
  Dev->RouteMove(Root->Frame, {90, 50}, {90, 50}, true);
  EXPECT_EQ(Log->CountOf(Bar, fcnMouseInput), 1) << "the bar is under the mouse";
  EXPECT_EQ(Log->CountOf(Beneath, fcnMouseInput), 0);
  TWheelRecord W = MakeWheelRecord(1, 0, nullptr);
  Dev->RouteWheel(Root->Frame, 0, W);
  // The bar's single note is still the one from the mouse move; the wheel adds nothing to it
  // because AcceptsWheel is 0.
  EXPECT_EQ(Log->CountOf(Bar, fcnMouseInput), 1);
  EXPECT_EQ(Log->CountOf(Beneath, fcnMouseInput), 1) << "the wheel reached the control beneath";
}

}  // namespace speed_and_scroll_test
