// The input box on the headless backend: its buttons' texts and its size, password masking,
// the answers OK, Enter, Cancel, Esc and closing give, a choice list kept whole, the focus and
// selection of the edit, and the box that only logs where nobody can answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DialogFixtures.h"
#include "RectText.h"
#include "appframe/Screen.h"
#include "appframe/wnd/VirtualKeys.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "controls/AskUser.h"
#include "controls/ComboHelper.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameEdit.h"
#include "controls/FrameInputBox.h"
#include "controls/FrameOptionsList.h"
#include "text/freetype/FontFixture.h"

namespace input_box_test {

class InputBoxes : public framefix::TInputBoxTest {
 protected:
  void Press(TWindowHandle W, int32_t Key) {
    ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, Key, 1));
    ASSERT_TRUE(Headless->SimulateInput(W, wmKeyUp, Key, 1));
  }
  // Types Text character by character, as the window's text input delivers it.
  void Type(TWindowHandle W, std::u16string_view Text) {
    for (char16_t C : Text) ASSERT_TRUE(Headless->SimulateInput(W, wmChar, C, 1));
  }
  // The box's presented pixels after a repaint.
  static std::vector<uint32_t> Frame(TInputBoxFrame* Box, TWindowHandle W) {
    Box->FormServices->Refresh();
    std::vector<uint32_t> P;
    int32_t Width = 0, Height = 0;
    EXPECT_TRUE(HeadlessWindowFrame(W, P, Width, Height));
    for (uint32_t& C : P) C &= 0xFFFFFF;
    return P;
  }
  static TFrameEdit* EditOf(TInputBoxFrame* Box) {
    auto* P = dynamic_cast<TOptionsPropProxy*>(Box->ValueProp);
    return P ? P->Edit : nullptr;
  }
  // A box made outside a modal run; freed by the test's end.
  TInputBoxFrame* NewBox(std::optional<std::u16string_view> Choices, bool Password = false) {
    TInputBoxFrame* B = CreateInputBox(u"Caption", u"Label:", Choices, u"", u"", Password);
    Boxes.push_back(B->FormServices);
    return B;
  }
  void FreeForms() override {
    for (TFormServices* S : Boxes) S->Free();
    Boxes.clear();
    TInputBoxTest::FreeForms();
  }
  std::vector<TFormServices*> Boxes;
};

// The client size and the buttons' texts, at the scale the test runs at.
void InputBoxExpectSizes(TInputBoxFrame* Edit, TInputBoxFrame* Choice, double Scale) {
  ASSERT_NE(Edit->OkButton, nullptr);
  ASSERT_NE(Edit->CancelButton, nullptr);
  EXPECT_EQ(Edit->OkButton->GetCaption()->Text, u"Ok");
  EXPECT_EQ(Edit->CancelButton->GetCaption()->Text, u"Cancel");
  EXPECT_TRUE(Edit->OkButton->IsDefault());
  EXPECT_EQ(Edit->Width, static_cast<int32_t>(350 * Scale));
  EXPECT_EQ(Choice->Width, static_cast<int32_t>(300 * Scale));
  // The height holds the two lines and the buttons panel.
  ASSERT_NE(Edit->OptionsList, nullptr);
  ASSERT_NE(Edit->ButtonsPanel, nullptr);
  EXPECT_EQ(Edit->Height, Edit->OptionsList->Relayout(0) + Edit->ButtonsPanel->Height);
  EXPECT_GT(Edit->OptionsList->Relayout(0), static_cast<int32_t>(30 * Scale));
}

TEST_F(InputBoxes, EmptyButtonTextsAreTranslatedAndTheWidthFollowsTheValueKind) {
  InputBoxExpectSizes(NewBox(std::nullopt), NewBox(u"One|Two"), 1.0);
}

TEST_F(InputBoxes, PasswordModePaintsCirclesAndAnswersTheRealText) {
  // What a masked edit shows: the same pixels as six typed circles in a plain edit, and not
  // those of the text itself.
  auto Painted = [&](bool Password, std::u16string_view Typed) {
    TInputBoxFrame* Box = NewBox(std::nullopt, Password);
    Box->FormServices->SetOption(foVisible, true);
    Pump();
    const TWindowHandle W = WindowOf(static_cast<TDrawFormServices*>(Box->FormServices));
    Type(W, Typed);
    Pump();
    EXPECT_EQ(GetInputValue(Box), Typed);
    std::vector<uint32_t> P = Frame(Box, W);
    Box->FormServices->SetOption(foVisible, false);
    return P;
  };
  const auto Masked = Painted(true, u"secret");
  const auto Circles = Painted(false, u"\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");
  const auto Plain = Painted(false, u"secret");
  ASSERT_EQ(Masked.size(), Circles.size());
  EXPECT_TRUE(Masked == Circles) << "the password edit shows six circles";
  EXPECT_FALSE(Masked == Plain) << "the password edit does not show the text";

  // The answers: OK and Enter confirm the typed text; Cancel, Esc and closing leave Text alone.
  struct TCase {
    const char* What;
    std::function<void(TInputBoxFrame*, TWindowHandle)> Act;
    bool Want;
  };
  const TCase Cases[] = {
      {"OK", [](auto* B, auto) { B->OkButton->Click(); }, true},
      {"Enter", [this](auto*, auto W) { Press(W, vkReturn); }, true},
      {"Cancel", [](auto* B, auto) { B->CancelButton->Click(); }, false},
      {"Esc", [this](auto*, auto W) { Press(W, vkEscape); }, false},
      {"closing the window", [this](auto*, auto W) { Headless->SimulateClose(W); }, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TInBox Probe;
    Probe.Act = [&](TInputBoxFrame* B, TWindowHandle W) {
      Type(W, u"secret");
      C.Act(B, W);
    };
    InBox(Probe);
    std::u16string Text = u"before";
    const int32_t Forms = FormCount();
    EXPECT_EQ(InputBox(nullptr, Text, std::nullopt, u"Enter password:", u"Password required", u"", u"", true),
              C.Want);
    EXPECT_TRUE(Probe.Ran);
    EXPECT_EQ(Text, C.Want ? u"secret" : u"before");
    EXPECT_EQ(FormCount(), Forms) << "the box's services were freed";
  }
}

TEST_F(InputBoxes, TheEditHasTheFocusAndTypingReplacesTheInitialText) {
  TInBox Probe;
  bool Focused = false, WholeSelected = false;
  Probe.Act = [&](TInputBoxFrame* B, TWindowHandle W) {
    TFrameEdit* E = EditOf(B);
    ASSERT_NE(E, nullptr);
    ASSERT_NE(E->Editor, nullptr);
    Focused = E->Editor->Focused != 0;
    WholeSelected = E->Editor->HasSelection() && E->Editor->GetSelText() == u"old name";
    Type(W, u"new");
    Press(W, vkReturn);
  };
  InBox(Probe);
  std::u16string Text = u"old name";
  EXPECT_TRUE(InputBox(nullptr, Text, std::nullopt, u"Name:", u"Rename", u"", u"", false));
  EXPECT_TRUE(Focused) << "the edit has the keyboard focus as the box shows";
  EXPECT_TRUE(WholeSelected);
  EXPECT_EQ(Text, u"new");
}

TEST_F(InputBoxes, TheBoxIsCentredOnAVisibleOwnerElseOnTheScreen) {
  TDrawFormServices* Owner = Shown(2, {100, 100, 900, 700});
  TRect Work{};
  GetScreen()->PrimaryWorkArea(Work);
  for (bool Visible : {true, false}) {
    SCOPED_TRACE(Visible ? "visible owner" : "hidden owner");
    Owner->SetOption(foVisible, Visible);
    TInBox Probe;
    TRect Bounds{};
    Probe.Act = [&](TInputBoxFrame* B, TWindowHandle W) {
      B->FormServices->GetBounds(Bounds);
      Press(W, vkEscape);
    };
    InBox(Probe);
    std::u16string Text;
    EXPECT_FALSE(InputBox(Owner, Text, std::nullopt, u"Name:", u"Rename", u"", u"", false));
    const TRect Around = Visible ? TRect{100, 100, 900, 700} : Work;
    EXPECT_NEAR((Bounds.Left + Bounds.Right) / 2, (Around.Left + Around.Right) / 2, 1);
    EXPECT_NEAR((Bounds.Top + Bounds.Bottom) / 2, (Around.Top + Around.Bottom) / 2, 1);
  }
}

// The caption of Root's tree whose text starts with Start; nil when there is none.
TFrameCaption* InputBoxCaptionStarting(TFrameControl* Root, std::u16string_view Start) {
  if (auto* C = dynamic_cast<TFrameCaption*>(Root))
    if (std::u16string_view(C->Text).substr(0, Start.size()) == Start) return C;
  for (int32_t I = 0; I < Root->ChildCount; ++I)
    if (TFrameCaption* C = InputBoxCaptionStarting(Root->Children[I], Start)) return C;
  return nullptr;
}

// A show's texts of any length (the password prompt's label and button captions) give a box
// of the usual size inside the work area: the long label and caption are laid out only as far
// as a line shows and end in "…".
TEST_F(InputBoxes, LongLabelsAndButtonCaptionsKeepTheBoxInsideTheWorkArea) {
  const TRect Work = framefix::SetPanelledScreen(Headless);
  const std::u16string Words = framefix::RepeatedText(u"word ", 40000);
  std::u16string Label;
  while (Label.size() < 22889) Label += u"Enter the password of this show: ";
  Label.resize(22889);
  struct TCase {
    const char* What;
    std::u16string Label, Ok;
  };
  const TCase Cases[] = {
      {"a label of 40,000 words", Words, u"OK"},
      {"a label of 22,889 characters and an OK of 50,000", Label, std::u16string(50000, u'K')},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TInBox Probe;
    TRect Bounds{};
    Probe.Act = [&](TInputBoxFrame* B, TWindowHandle W) {
      B->FormServices->GetBounds(Bounds);
      EXPECT_EQ(B->Width, 350);
      TFrameCaption* Shown = InputBoxCaptionStarting(B, C.Label.substr(0, 10));
      ASSERT_NE(Shown, nullptr);
      EXPECT_TRUE(Shown->TextCut());
      EXPECT_EQ(Shown->DisplayMode, cdmShortened);
      EXPECT_LE(Shown->ShownWidth(), 350);
      ASSERT_NE(B->OkButton, nullptr);
      EXPECT_EQ(B->OkButton->GetCaption()->TextCut(), C.Ok.size() > 2);
      EXPECT_LE(B->OkButton->Width, CaptionLineLimit + 100) << "a button no wider than its widest line";
      Press(W, vkReturn);
    };
    InBox(Probe);
    std::u16string Text;
    EXPECT_TRUE(InputBox(nullptr, Text, std::nullopt, C.Label, u"Password required", C.Ok, u"Cancel", true));
    EXPECT_TRUE(Probe.Ran);
    EXPECT_TRUE(framefix::RectInside(Bounds, Work)) << RectText(Bounds);
    EXPECT_GT(Bounds.Bottom - Bounds.Top, 30);
  }
  Headless->SetDisplays({});
}

TEST_F(InputBoxes, AChoiceListShowsTheTextAndKeepsEveryChoice) {
  TInBox Probe;
  std::u16string Face;
  int32_t Items = -1;
  Probe.Act = [&](TInputBoxFrame* B, TWindowHandle) {
    auto* Combo = dynamic_cast<TComboProp*>(B->ValueProp);
    ASSERT_NE(Combo, nullptr);
    Face = Combo->GetShownText();
    if (Combo->Combo) Items = Combo->Combo->Items->GetCount();
    EXPECT_EQ(Combo->GetChoicesText(), u"One|Two|Three");
    B->OkButton->Click();
  };
  InBox(Probe);
  std::u16string Text = u"Two";
  EXPECT_TRUE(InputBox(nullptr, Text, u"One|Two|Three", u"Pick:", u"Choice", u"", u"", false));
  EXPECT_EQ(Face, u"Two");
  EXPECT_EQ(Items, 3) << "the drop-down still lists every choice";
  EXPECT_EQ(Text, u"Two");
}

// The box ends (OK, closing its window, Esc) while the choice's drop-down is open: the box and
// its list go and the menu with them, touching nothing freed (AddressSanitizer watches).
TEST_F(InputBoxes, TheBoxEndsWhileItsDropDownIsOpen) {
  struct TCase {
    const char* What;
    std::function<void(TInputBoxFrame*, TWindowHandle)> End;
    bool Want;
  };
  const TCase Cases[] = {
      {"OK", [](auto* B, auto) { B->FormServices->Close(1); }, true},
      {"closing the window", [this](auto*, auto W) { Headless->SimulateClose(W); }, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TInBox Probe;
    bool Dropped = false;
    Probe.Act = [&](TInputBoxFrame* B, TWindowHandle W) {
      auto* Combo = dynamic_cast<TComboProp*>(B->ValueProp);
      ASSERT_NE(Combo, nullptr);
      ASSERT_NE(Combo->Combo, nullptr);
      Combo->Combo->OpenList(Combo->Combo->Find(Combo->Face, true));
      TPopupMenu* M = Combo->Combo->GetMenu();
      Dropped = M && M->FormServices && M->FormServices->GetVisible();
      C.End(B, W);
    };
    InBox(Probe);
    std::u16string Text = u"Two";
    const int32_t Forms = FormCount();
    EXPECT_EQ(InputBox(nullptr, Text, u"One|Two|Three", u"Pick:", u"Choice", u"", u"", false), C.Want);
    EXPECT_TRUE(Probe.Ran);
    EXPECT_TRUE(Dropped) << "the drop-down was open as the box ended";
    EXPECT_EQ(Text, u"Two");
    Pump();
    EXPECT_EQ(FormCount(), Forms) << "the box and its drop-down were freed";
  }
}

TEST_F(InputBoxes, OnChangeHearsTheEditAndAnUnchangedValue) {
  TInputBoxFrame* Box = NewBox(std::nullopt);
  struct TCounter {
    int32_t Calls = 0;
    void Changed(TInputBoxFrame*) { ++Calls; }
  } Counter;
  Box->OnChange = MakeMethod<&TCounter::Changed>(&Counter);
  SetInputValue(Box, u"abc");
  EXPECT_GE(Counter.Calls, 1);
  EXPECT_EQ(GetInputValue(Box), u"abc");
  // RunInputBox with the value already in place calls OnChange once before it shows.
  const int32_t Before = Counter.Calls;
  TInBox Probe;
  Probe.Act = [&](TInputBoxFrame* B, TWindowHandle) { B->CancelButton->Click(); };
  InBox(Probe);
  std::u16string Text = u"abc";
  EXPECT_FALSE(RunInputBox(Box, nullptr, Text, true));
  EXPECT_EQ(Counter.Calls, Before + 1);
}

TEST_F(InputBoxes, WithoutAnyoneToAnswerTheBoxOnlyLogs) {
  ForceModalDialogs = false;
  const int32_t Forms = FormCount();
  std::u16string Text = u"kept";
  EXPECT_FALSE(InputBox(nullptr, Text, std::nullopt, u"Enter password:", u"Password required", u"", u"", true));
  EXPECT_EQ(Text, u"kept");
  EXPECT_EQ(FormCount(), Forms) << "no window was made";
  EXPECT_TRUE(Log->Has(u"Input box \"Password required\": Enter password:"));
}

// At 144 DPI (set before the first form) the widths scale by 1.5.
class InputBoxes144 : public InputBoxes {
 protected:
  float Dpi() override { return 144; }
};

TEST_F(InputBoxes144, TheWidthsScaleByOneAndAHalf) {
  // The screen reads its DPI once per process: ctest runs this case in a process of its own.
  if (GetScreen()->PixelsPerInch().X != 144) GTEST_SKIP() << "the screen's DPI was read before this case";
  InputBoxExpectSizes(NewBox(std::nullopt), NewBox(u"One|Two"), 1.5);
}

}  // namespace input_box_test
