/*
 * Presses Enter and Esc on small control trees and checks which button is clicked, what the key
 * record's handled flag says and which buttons the shared helper still points to. Buttons of one
 * tree share a single helper, found through the root, which keeps the focused, default and cancel
 * entries; setters and focus changes update those entries, and a key press reads them. Much of the
 * code covers lifetime: buttons, parents or whole trees go away during a click, after it, or while
 * a reference is still held. The rest covers the default look, the lazily made caption, size modes
 * and the focus helper.
 */
#include "controls/FrameButton.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "StdControlsFixtures.h"
#include "controls/FocusHelper.h"
#include "controls/FrameCaption.h"
#include "controls/StdControlHooks.h"

namespace frame_button_test {

using stdfix::TPlainCheckBox;

// Keys the button helper answers.
constexpr uint16_t KeyEnter = 13, KeyEscape = 27;

// Counts DefaultChanged.
class TCountingButton : public TFrameButton {
 public:
  using TFrameButton::TFrameButton;
  void DefaultChanged() override {
    ++Changes;
    TFrameButton::DefaultChanged();
  }
  int32_t Changes = 0;
};

class FrameButtons : public stdfix::TStdControlsTest {
 protected:
  // DefaultFollowsFocus is a global that tests switch off. Restoring it here also covers a test
  // that leaves early on a failed assertion, so the next one starts with the focus leading.
  void TearDown() override {
    DefaultFollowsFocus = true;
    stdfix::TStdControlsTest::TearDown();
  }
  // A button whose clicks the log records.
  TFrameButton* AddButton(TFrameControl* Parent) {
    auto* B = Make<TFrameButton>(Parent);
    Log->Watch(B, fcnClick);
    return B;
  }
  int32_t Clicks(TFrameControl* C) const { return Log->CountOf(C, fcnClick); }
};

// Reading goes from left to right: a mark is dropped and the character after it is taken as it is,
// even if it is another mark. In "&&&" the first goes, the second stays and the third, with
// nothing after it, goes too, leaving "&".
TEST(StripAmpersands, MarksGoAndTheCharacterAfterOneStays) {
  struct TCase {
    std::u16string_view In, Out;
  } Cases[] = {{u"&&", u"&"},       {u"&x", u"x"},       {u"a&", u"a"},
               {u"&&&", u"&"},      {u"Save && Exit", u"Save & Exit"},
               {u"&Open", u"Open"}, {u"", u""},          {u"no marks", u"no marks"},
               {u"&&&&", u"&&"},    {u"&\u00C4rger", u"\u00C4rger"}};
  for (const TCase& C : Cases) {
    // Each UTF-16 unit is narrowed to a char, which is enough for a trace label; the comparison
    // itself uses the full text.
    SCOPED_TRACE(std::string(C.In.begin(), C.In.end()));
    EXPECT_EQ(StripAmpersands(C.In), C.Out);
  }
}

TEST_F(FrameButtons, EnterClicksTheFocusedOrTheDefaultButtonWhenEnabled) {
  enum TFocus { fNone, fOther, fCheckBox };
  struct TCase {
    const char* Name;
    TFocus Focus;
    bool DefaultEnabled, OtherEnabled, FollowsFocus, HasDefault;
    // 1 is the key press the helper acts on; 0 is a key-up and 2 a character record, and both must
    // leave the clicks and the flag at 0.
    uint8_t Action;
    int32_t DefaultClicks, OtherClicks;
    uint8_t Handled;
  } Cases[] = {
      {"no focus: the default", fNone, true, true, true, true, 1, 1, 0, 1},
      {"focused button, not the default", fOther, true, true, true, true, 1, 0, 1, 1},
      {"a focused check box is no button", fCheckBox, true, true, true, true, 1, 1, 0, 1},
      {"disabled default", fNone, false, true, true, true, 1, 0, 0, 0},
      {"disabled focused button", fOther, true, false, true, true, 1, 0, 0, 0},
      {"no default", fNone, true, true, true, false, 1, 0, 0, 0},
      {"focus does not lead", fOther, true, true, false, true, 1, 1, 0, 1},
      {"a key-up record", fNone, true, true, true, true, 0, 0, 0, 0},
      {"a character record", fNone, true, true, true, true, 2, 0, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Root->DestroyChildren();
    // Clicks are counted per control pointer, and a new button may get the address of one freed in
    // the row before, so old notes have to go first.
    Log->Notes.clear();
    DefaultFollowsFocus = C.FollowsFocus;
    TFrameButton* Def = AddButton(Root.Get());
    TFrameButton* Other = AddButton(Root.Get());
    auto* Box = Make<TPlainCheckBox>(Root.Get());
    if (C.HasDefault) Def->SetDefault(true);
    if (C.Focus == fOther) Other->SetFocus();
    if (C.Focus == fCheckBox) Box->SetFocus();
    // Enabling comes last, so the focus and the default standing are already assigned when a row
    // disables a button. A disabled focused button does not pass Enter on to the default one: that
    // row expects no click on either.
    Def->SetEnabled(C.DefaultEnabled);
    Other->SetEnabled(C.OtherEnabled);
    TRef<TKeyboardData> K = Press(KeyEnter, C.Action);
    EXPECT_EQ(Clicks(Def), C.DefaultClicks);
    EXPECT_EQ(Clicks(Other), C.OtherClicks);
    EXPECT_EQ(K->Handled, C.Handled);
  }
}

TEST_F(FrameButtons, EscClicksAnEnabledCancelButtonAndLeavesTheKeyAsItWas) {
  TFrameButton* Ok = AddButton(Root.Get());
  TFrameButton* Cancel = AddButton(Root.Get());
  Ok->SetDefault(true);
  Ok->SetFocus();
  // Ok is both focused and default here, so zero clicks show that Esc falls back on neither role.
  TRef<TKeyboardData> K = Press(KeyEscape);
  EXPECT_EQ(Clicks(Ok) + Clicks(Cancel), 0) << "without a cancel button";
  EXPECT_EQ(K->Handled, 0);

  Cancel->SetCancel(true);
  K = Press(KeyEscape);
  EXPECT_EQ(Clicks(Cancel), 1);
  EXPECT_EQ(Clicks(Ok), 0);
  EXPECT_EQ(K->Handled, 0) << "Esc leaves the handled flag alone";
  EXPECT_EQ(Press(KeyEscape, 0)->Handled, 0);
  EXPECT_EQ(Clicks(Cancel), 1) << "a key-up is ignored";

  Cancel->SetEnabled(false);
  Press(KeyEscape);
  EXPECT_EQ(Clicks(Cancel), 1) << "a disabled cancel button";

  // Ok never was the cancel button, so its false must not wipe the entry that Cancel holds, even
  // though Cancel is disabled at this point.
  Ok->SetCancel(false);
  EXPECT_EQ(Cancel->Helper->CancelButton, Cancel) << "false clears only its own entry";
  Cancel->SetCancel(false);
  EXPECT_EQ(Cancel->Helper->CancelButton, nullptr);
}

// A click from Enter or Esc that frees the button, its parent or the whole tree (a dialog
// closing on OK or Cancel): the helper touches nothing freed, the key is marked as usual, and
// the buttons left take themselves out of the helper. Run under ASan.
TEST_F(FrameButtons, AClickThatFreesTheButtonOrItsTreeLeavesNothingDangling) {
  enum TRole { rFocused, rDefault, rCancel };
  enum TGone { gButton, gParent, gRoot };
  struct TCase {
    const char* Name;
    TRole Role;
    TGone Gone;
    uint8_t Handled;
  } Cases[] = {
      {"focused frees itself", rFocused, gButton, 1}, {"default frees its parent", rDefault, gParent, 1},
      {"default frees the tree", rDefault, gRoot, 1}, {"cancel frees itself", rCancel, gButton, 0},
      {"cancel frees the tree", rCancel, gRoot, 0},   {"focused frees the tree", rFocused, gRoot, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each row needs a new tree because the rows with gRoot destroy theirs.
    Root = MakeRef<TRootControl>(TDrawFrame::CreateRoot(Dev.Get()).Detach(), 0);
    Log->Notes.clear();
    auto* Holder = Make<TPlainCheckBox>(Root.Get());
    TFrameButton* Target = AddButton(Holder);
    TFrameButton* Other = AddButton(Root.Get());
    // Other takes the roles the row does not test. With Target as the default button, Other is the
    // cancel button, so the opposite key can still reach it after Target is gone; with Target
    // focused, Other has both roles.
    Other->SetDefault(C.Role != rDefault);
    Other->SetCancel(C.Role != rCancel);
    if (C.Role == rFocused) Target->SetFocus();
    if (C.Role == rDefault) Target->SetDefault(true);
    if (C.Role == rCancel) Target->SetCancel(true);
    // Read before the click, since Target may be freed by it. The pointer is used afterwards only
    // in rows that keep the root.
    TButtonHelper* H = Target->Helper;
    Log->OnNote = [&](TRefObject* Sender, int32_t Code) {
      // Other's clicks arrive here as well, and the second key press produces one; only Target's
      // click may free anything.
      if (Code != fcnClick || Sender != Target) return;
      if (C.Gone == gButton) Target->Free();
      if (C.Gone == gParent) Holder->Free();
      if (C.Gone == gRoot) Root = nullptr;
    };
    TRef<TKeyboardData> K = Press(C.Role == rCancel ? KeyEscape : KeyEnter);
    // The handler captures this row's locals by reference, so it is taken off before they go out
    // of scope, and before the second key press below.
    Log->OnNote = nullptr;
    EXPECT_EQ(Log->CountOf(Target, fcnClick), 1);
    EXPECT_EQ(K->Handled, C.Handled);
    if (C.Gone != gRoot) {
      EXPECT_NE(H->FocusedButton, Target);
      EXPECT_NE(H->DefaultButton, Target);
      EXPECT_NE(H->CancelButton, Target);
      // The button left behind still answers the keys.
      Press(C.Role == rCancel ? KeyEnter : KeyEscape);
      // The total for the row is one, so the first key did not also click Other after Target had
      // gone.
      EXPECT_EQ(Log->CountOf(Other, fcnClick), 1);
    }
    FreeDeferredHandlers();
  }
}

// A button someone else still holds outlives its tree (the tree's teardown drops only the
// tree's reference): it keeps its helper alive, so its own teardown and its setters touch
// nothing freed. Run under ASan.
TEST_F(FrameButtons, AButtonHeldPastItsTreeKeepsItsHelper) {
  for (const bool Focus : {false, true}) {
    SCOPED_TRACE(Focus ? "focused" : "default and cancel");
    Root = MakeRef<TRootControl>(TDrawFrame::CreateRoot(Dev.Get()).Detach(), 0);
    TFrameButton* B = AddButton(Root.Get());
    B->SetDefault(true);
    B->SetCancel(true);
    if (Focus) B->SetFocus();
    // The second reference is what lets the button survive the root's release below.
    TRef<TFrameButton> Kept = ShareRef(B);
    Root = nullptr;
    FreeDeferredHandlers();
    ASSERT_NE(Kept->Helper, nullptr);
    // Clearing first makes the following true a real change, so both setters have to write to the
    // helper after the tree is gone, and IsDefault reads the result back.
    Kept->SetDefault(false);
    Kept->SetDefault(true);
    EXPECT_TRUE(Kept->IsDefault());
    // The last reference goes here, so the button's own teardown runs with no tree around it.
    Kept = nullptr;
    FreeDeferredHandlers();
  }
}

// A button whose subclass constructor refuses (as a styled button's does when its style
// cannot be had): the base part's reference to the helper is given back all the same.
class TRefusingButton : public TFrameButton {
 public:
  // By the time the body throws, the TFrameButton part is complete, so the language runs the
  // destructors of the base parts but not one for this class. Giving the helper back therefore has
  // to happen in the base.
  explicit TRefusingButton(TDrawFrame* Frame) : TFrameButton(Frame) {
    AbandonCreation();
    throw std::runtime_error("refused");
  }
};

TEST_F(FrameButtons, ARefusedButtonGivesItsHelperBack) {
  // Asking for the helper before any button exists makes it part of the baseline, so a later
  // difference in the count comes from buttons alone.
  TButtonHelper* H = ButtonHelperOf(Root.Get());
  const int32_t Refs = H->RefCount();
  EXPECT_THROW((void)new TRefusingButton(Root->CreateChildFrame()), std::runtime_error);
  EXPECT_EQ(H->RefCount(), Refs);
  TFrameButton* B = AddButton(Root.Get());
  EXPECT_EQ(H->RefCount(), Refs + 1) << "a live button holds one";
  B->Free();
  EXPECT_EQ(H->RefCount(), Refs);
}

TEST_F(FrameButtons, TheDefaultLookFollowsTheFocus) {
  auto* Def = Make<TCountingButton>(Root.Get());
  auto* Other = Make<TCountingButton>(Root.Get());
  auto* Box = Make<TPlainCheckBox>(Root.Get());
  EXPECT_FALSE(Def->HasDefaultLook()) << "no default button yet";
  Def->SetDefault(true);
  EXPECT_EQ(Def->Changes, 1);
  EXPECT_TRUE(Def->IsDefault());
  EXPECT_TRUE(Def->HasDefaultLook()) << "no button has the focus";
  EXPECT_FALSE(Other->HasDefaultLook());

  Other->SetFocus();
  EXPECT_EQ(Other->Helper->FocusedButton, Other);
  EXPECT_TRUE(Other->HasDefaultLook());
  EXPECT_FALSE(Def->HasDefaultLook());
  // One change came from SetDefault and the second from Other taking the focus, which moves the
  // default look away from Def. Focusing the check box below moves it back and makes three.
  EXPECT_EQ(Def->Changes, 2) << "the default button hears of the focused one";
  EXPECT_EQ(Other->Changes, 1);

  Box->SetFocus();
  EXPECT_EQ(Other->Helper->FocusedButton, nullptr) << "losing the focus clears the entry";
  EXPECT_TRUE(Def->HasDefaultLook());
  EXPECT_EQ(Def->Changes, 3);

  // Switching the global notifies no button: the count of 5 at the end is the earlier 3, plus one
  // for Other's focus and one for SetDefault(false). The look still follows the new value, because
  // HasDefaultLook is asked afresh.
  DefaultFollowsFocus = false;
  Other->SetFocus();
  EXPECT_FALSE(Other->HasDefaultLook());
  EXPECT_TRUE(Def->HasDefaultLook());
  Def->SetDefault(false);
  EXPECT_FALSE(Def->IsDefault());
  EXPECT_EQ(Def->Changes, 5) << "one more for the focus, one for losing the standing";
}

TEST_F(FrameButtons, OneHelperPerTreeAndButtonsLeaveItAsTheyGo) {
  auto* Box = Make<TPlainCheckBox>(Root.Get());
  auto* A = Make<TCountingButton>(Box);
  TFrameButton* B = AddButton(Root.Get());
  ASSERT_NE(A->Helper, nullptr);
  EXPECT_EQ(A->Helper, B->Helper);
  EXPECT_EQ(Root->FindTag<TButtonHelper>(), A->Helper) << "kept in the root's tags";
  // Kept as a plain pointer because it is read after both buttons are gone, while the root is
  // still there.
  TButtonHelper* H = A->Helper;

  TRef<TRootControl> OtherRoot = MakeRef<TRootControl>(TDrawFrame::CreateRoot(Dev.Get()).Detach(), 0);
  TFrameButton* C = AddButton(OtherRoot.Get());
  EXPECT_NE(C->Helper, H) << "another tree has its own";

  A->SetDefault(true);
  A->SetCancel(true);
  B->SetFocus();
  // Taken after B has the focus, so the one further change can only come from B being freed.
  const int32_t Before = A->Changes;
  B->Free();
  EXPECT_EQ(H->FocusedButton, nullptr);
  EXPECT_TRUE(A->HasDefaultLook()) << "with the focused button gone the default leads again";
  EXPECT_EQ(A->Changes, Before + 1) << "and is told so, to draw its look";
  // A holds two roles at once, and leaving must clear both entries, not just the first one found.
  A->Free();
  EXPECT_EQ(H->DefaultButton, nullptr);
  EXPECT_EQ(H->CancelButton, nullptr);
  EXPECT_EQ(Press(KeyEnter)->Handled, 0);
  Press(KeyEscape);
  EXPECT_TRUE(Log->Notes.empty());
}

TEST_F(FrameButtons, TheCaptionIsMadeOnceCentredAndFiltered) {
  TFrameButton* B = AddButton(Root.Get());
  EXPECT_EQ(B->Caption, nullptr) << "made on first request";
  Log->Watch(B, fcnChanged);
  TFrameCaption* C = B->GetCaption();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(B->GetCaption(), C);
  EXPECT_EQ(C->Parent, B);
  EXPECT_EQ(C->Alignment, caCenter);
  // The text is filtered as it is stored: the pair becomes one visible ampersand and the single
  // mark before the x disappears.
  C->SetText(u"Save && E&xit");
  EXPECT_EQ(C->Text, u"Save & Exit");
  EXPECT_EQ(Log->CountOf(B, fcnChanged), 1) << "the caption's change reaches the button";
  // The filtered result of the first call is not protected from a second pass. Its lone ampersand
  // now counts as a mark and goes, while the spaces on both sides stay, hence two spaces in a row.
  C->SetText(u"Save & Exit");
  EXPECT_EQ(C->Text, u"Save  Exit");
  EXPECT_EQ(Log->CountOf(B, fcnChanged), 2);

  C->Free();
  EXPECT_EQ(B->Caption, nullptr) << "a caption freed first is forgotten";
  TFrameCaption* Again = B->GetCaption();
  EXPECT_EQ(B->Caption, Again);
  // The filter is set up with each new caption, not just the first.
  EXPECT_EQ(Again->TextFilter, ButtonCaptionFilter);
}

TEST_F(FrameButtons, SizeModesAndTheDownLookChangeOnlyOnADifference) {
  struct TDownCounter : TFrameButton {
    using TFrameButton::TFrameButton;
    void DownChanged() override {
      ++Downs;
      TFrameButton::DownChanged();
    }
    int32_t Downs = 0;
  };
  DefaultButtonSizeMode = 5;
  auto* B = Make<TDownCounter>(Root.Get());
  // The global is read when a button is created: B took 5 for both modes and is not touched by the
  // later 3.
  DefaultButtonSizeMode = 3;
  EXPECT_EQ(B->WidthMode, 5);
  EXPECT_EQ(B->HeightMode, 5);
  EXPECT_TRUE(B->GetTabStop());
  Log->Watch(B, fcnChanged);
  B->SetWidthMode(5);
  B->SetHeightMode(5);
  EXPECT_EQ(Log->CountOf(B, fcnChanged), 0);
  // Each setter that meets a different value sends one note, so the width and the height together
  // give two.
  B->SetWidthMode(1);
  B->SetHeightMode(2);
  EXPECT_EQ(Log->CountOf(B, fcnChanged), 2);
  EXPECT_EQ(B->WidthMode, 1);
  EXPECT_EQ(B->HeightMode, 2);
  B->SetDownLook(true);
  // The repeated true must not reach DownChanged; otherwise Downs would be 2 here and 3 after the
  // release.
  B->SetDownLook(true);
  EXPECT_EQ(B->Downs, 1);
  B->SetDownLook(false);
  EXPECT_EQ(B->Downs, 2);
  EXPECT_EQ(B->DownLook, 0);
}

TEST_F(FrameButtons, TheFocusHelperIsOnePerTree) {
  EXPECT_EQ(GetFocusHelper(nullptr), nullptr);
  auto* Box = Make<TPlainCheckBox>(Root.Get());
  TFrameButton* B = AddButton(Box);
  // B sits two levels below the root, yet asking from it, from its parent or from the root gives
  // the same helper, whose owner is the root and not the control that asked first.
  TFocusHelper* H = GetFocusHelperFunc(B);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(GetFocusHelper(Root.Get()), H);
  EXPECT_EQ(GetFocusHelper(Box), H);
  EXPECT_EQ(H->Owner(), Root.Get());
  EXPECT_TRUE(H->ShowFocus());
  EXPECT_EQ(Root->FindTag<TFocusHelper>(), H);
  TRef<TRootControl> OtherRoot = MakeRef<TRootControl>(TDrawFrame::CreateRoot(Dev.Get()).Detach(), 0);
  EXPECT_NE(GetFocusHelper(OtherRoot.Get()), H);
}

}  // namespace frame_button_test
