// The dialog form's buttons panel and the message box on the headless backend: the panel's
// right-aligned row, the box's layout (icon, wrapped lines, check box, buttons, even sizes,
// the 250 minimum), the answers Enter, Esc, a click and the window's close give, centring, the
// 144-DPI wrap width, and the box that only logs where nobody can answer.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "DialogFixtures.h"
#include "ServiceFormFixtures.h"
#include "appframe/Screen.h"
#include "appframe/wnd/VirtualKeys.h"
#include "imaging/FrameworkServices.h"
#include "controls/AskUser.h"
#include "controls/ButtonsPanel.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameCheckBox.h"
#include "controls/FrameDialogForm.h"
#include "controls/FrameImage.h"
#include "controls/FrameMessageBox.h"
#include "controls/FramePanel.h"
#include "controls/StdControlHooks.h"
#include "foundation/TextConv.h"
#include "RectText.h"
#include "text/freetype/FontFixture.h"

namespace message_box_test {

// A plain check box for a build where no styled one is installed: a 13-pixel box beside its
// caption.
class TPlainCheckBox : public TFrameCheckBox {
 public:
  using TFrameCheckBox::TFrameCheckBox;
  TFrameCaption* GetCaption() override {
    if (!Caption) {
      Caption = CreateFrameCaption(CreateChildFrame(), u"");
      Caption->SetPosition(19, 0);
      Caption->GetEvents()->AddHandler(fcnChanged, this);
    }
    return Caption;
  }
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    if (Sender == Caption && Code == fcnChanged) {
      Caption->SetWidthAutoHeight(Caption->GetPreferredWidth());
      SetSize(19 + Caption->Width, std::max(13, Caption->Height));
    } else {
      TFrameCheckBox::HandleEvent(Sender, Code, Data);
    }
  }
  void ChildRemoved(TFrameControl* Child) override {
    if (Child == Caption) Caption = nullptr;
    TFrameCheckBox::ChildRemoved(Child);
  }
  TFrameCaption* Caption = nullptr;
};
TFrameCheckBox* CreatePlainCheckBox(TDrawFrame* Frame, std::u16string_view Name) {
  auto* C = new TPlainCheckBox(Frame);
  C->SetName(Name);
  return C;
}

// Counts the clicks it hears.
class TClickCount : public TEventHandler {
 public:
  void HandleEvent(TRefObject*, int32_t Code, void*) override { Count += Code == fcnClick; }
  int32_t Count = 0;
};

// A button of a fixed width in a size mode of its own.
TFrameButton* FixedButton(TButtonsPanel* P, int32_t W) {
  TFrameButton* B = P->AddButton(u"b", u"", nullptr);
  B->SetWidthMode(0);
  B->SetSize(W, B->Height);
  P->ArrangeButtons();
  return B;
}

class MessageBoxes : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    fontfix::StartFonts();
    ForceModalDialogs = true;
    FSavedCheckBox = CreateCheckBoxFunc;
    if (!CreateCheckBoxFunc) CreateCheckBoxFunc = CreatePlainCheckBox;
    if (Dpi() > 0) Headless->SetDisplayDPI(Dpi(), Dpi());
    // Icons at the screen's DPI, as the program starts.
    FSavedPpi = ScreenPixelsPerInchHook;
    InitializeScreen();
    // The program's main window: the application ends when its last form goes.
    Shown(2, {0, 0, 100, 100});
  }
  // The display's DPI, set before the first form; 0 leaves the backend's.
  virtual float Dpi() { return 0; }
  void TearDown() override {
    CreateCheckBoxFunc = FSavedCheckBox;
    ScreenPixelsPerInchHook = FSavedPpi;
    ForceModalDialogs = false;
    MessageWrapWidth = 420;
    if (Headless) Headless->SetDisplays({});
    TServicesTest::TearDown();
  }
  // Runs Act inside the modal loop of the next box (posted before it runs).
  struct TInBox : framefix::TInDialog<TFrameMessageBox> {
    TInBox() { RootName = u"MessageBox"; }
  };
  void InBox(TInBox& Probe) { Probe.Post(App); }
  // Presses a key on the box's window.
  void Press(TWindowHandle W, int32_t Key) {
    ASSERT_TRUE(Headless->SimulateInput(W, wmKeyDown, Key, 1));
    ASSERT_TRUE(Headless->SimulateInput(W, wmKeyUp, Key, 1));
  }
  // A box made and filled outside a modal run; freed by the test's end.
  TFrameMessageBox* NewBox() {
    TFrameMessageBox* B = CreateMessageBoxForm();
    Boxes.push_back(B->FormServices);
    return B;
  }
  void FreeForms() override {
    for (TFormServices* S : Boxes) S->Free();
    Boxes.clear();
    TServicesTest::FreeForms();
  }
  static std::u16string Joined(TFrameMessageBox* B) {
    std::u16string S;
    for (TFrameCaption* L : B->TextLines) S += L->Text + u"|";
    return S;
  }
  std::vector<TFormServices*> Boxes;

 private:
  TCreateCheckBoxFunc FSavedCheckBox = nullptr;
  TScreenPixelsPerInchFunc FSavedPpi = nullptr;
};

TEST_F(MessageBoxes, TheButtonsPanelPlacesItsRowFromTheRightAndPrefersWhatItNeeds) {
  TDrawFormServices* S = Shown(3, {0, 0, 400, 300});
  auto* Dialog = TFormComponent::Create<TFrameDialogForm>(S->RootControl, true, true, true);
  EXPECT_EQ(Dialog->ButtonsPanel, nullptr) << "a dialog that never asked for buttons has no row";
  ASSERT_NE(Dialog->Content, nullptr);
  EXPECT_EQ(RectText(Dialog->Content->GetBoundsRect()), RectText(TRect{0, 0, 400, 300})) << "the content fills the form";
  EXPECT_EQ(Dialog->Content->Color, std::bit_cast<TFColorA>(S->RootControl->GetControlStyles()->DlgBack));

  TButtonsPanel* P = Dialog->GetButtonsPanel();
  EXPECT_EQ(P->GetPreferredWidth(), 0);
  EXPECT_EQ(P->GetPreferredHeight(400), 0);
  TFrameButton* B1 = FixedButton(P, 80);
  TFrameButton* B2 = FixedButton(P, 80);
  TFrameButton* B3 = FixedButton(P, 100);
  EXPECT_EQ(P->Width, 400);
  EXPECT_EQ(B1->GetPosition().X, 114);
  EXPECT_EQ(B2->GetPosition().X, 202);
  EXPECT_EQ(B3->GetPosition().X, 290);
  EXPECT_EQ(P->GetPreferredWidth(), 296);
  const int32_t H = B1->Height + 26;
  EXPECT_EQ(P->GetPreferredHeight(400), H);
  EXPECT_EQ(RectText(P->GetBoundsRect()), RectText(TRect{0, 300 - H, 400, 300})) << "adding buttons arranged the form";
  EXPECT_EQ(RectText(Dialog->Content->GetBoundsRect()), RectText(TRect{0, 0, 400, 300 - H}));

  // A resize keeps the row right-aligned and centred; a click reaches the handler given.
  Dialog->SetSize(500, 200);
  EXPECT_EQ(B3->GetPosition().X, 390);
  EXPECT_EQ(B3->GetPosition().Y, (H - B3->Height) / 2);
  EXPECT_EQ(RectText(P->GetBoundsRect()), RectText(TRect{0, 200 - H, 500, 200}));
  auto Clicks = MakeRef<TClickCount>();
  TFrameButton* B4 = P->AddButton(u"Go", u"go", Clicks.Get());
  EXPECT_EQ(B4->GetName(), u"go");
  B4->Click();
  EXPECT_EQ(Clicks->Count, 1);
  B4->Events->RemoveAllOf(Clicks.Get());
}

TEST_F(MessageBoxes, TheLayoutFollowsTextIconAndCheckBoxWithEvenSizes) {
  // A box's window is a kind-3 window drawn in software, whatever new windows are given.
  ServiceFormDrawerSelection = 1;
  TFrameMessageBox* Plain = NewBox();
  EXPECT_EQ(ServiceFormDrawerSelection, 1);
  ServiceFormDrawerSelection = 0;
  EXPECT_EQ(Plain->FormServices->Kind, 3);
  EXPECT_FALSE(Plain->FormServices->GetOption(foAccelerated));
  EXPECT_EQ(Plain->FormServices->RootControl->GetName(), u"MessageBox");
  EXPECT_EQ(Plain->ChosenIndex, -1);
  TIconImageRec Icon;
  GetDialogIcon(Icon, ditError);
  ASSERT_NE(Icon.Image, nullptr);
  EXPECT_EQ(Icon.Width, 32);
  EXPECT_EQ(Icon.Height, 32);
  struct TCase {
    const char* What;
    bool WithIcon;
    const char16_t* Check;  // nil: no check box
    std::vector<std::u16string> Buttons;
  };
  const TCase Cases[] = {
      {"short text, one Ok", false, nullptr, {u"Ok"}},
      {"icon", true, nullptr, {u"Ok"}},
      {"check box", false, u"Do not ask again", {u"Yes", u"No"}},
      {"icon and check box", true, u"Remember", {u"Yes", u"No", u"Cancel"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TFrameMessageBox* B = NewBox();
    if (C.WithIcon) SetDialogIcon(B->Icon, Icon, true);
    for (const std::u16string& Caption : C.Buttons) B->AddButton(Caption);
    B->AddWrappedText(u"Short text.", 420);
    TFrameCheckBox* Check = nullptr;
    if (C.Check) {
      Check = CreateCheckBoxFunc(B->Content->CreateChildFrame(), u"CheckBox");
      Check->GetCaption()->SetText(C.Check);
      B->AddCheckBox(Check);
    }
    ASSERT_EQ(B->TextLines.size(), 1u);
    TFrameCaption* Line = B->TextLines[0];
    const int32_t TextX = C.WithIcon ? 72 : 16;
    EXPECT_EQ(Line->GetPosition().X, TextX);
    const int32_t Block = C.WithIcon ? std::max(32, Line->Height) : Line->Height;
    if (C.WithIcon) {
      EXPECT_EQ(RectText(B->Icon->GetBoundsRect()), RectText(TRect{24, 24 + (Block - 32) / 2, 56, 24 + (Block - 32) / 2 + 32}));
    }
    EXPECT_EQ(Line->GetPosition().Y, 24 + (Block - Line->Height) / 2);
    int32_t Tall = Block;
    if (Check) {
      EXPECT_EQ(Check->GetPosition().X, TextX);
      EXPECT_EQ(Check->GetPosition().Y, 39 + Block + 1);
      Tall += 1 + Check->Height;
    }
    const int32_t W = B->Content->Width;
    EXPECT_EQ(W % 2, 0);
    EXPECT_EQ(B->Content->Height % 2, 0);
    EXPECT_EQ(B->Content->Height, Tall + 48 + (Tall & 1));
    if (C.Buttons.size() == 1) {
      EXPECT_EQ(W, 250) << "a short text with one button gives the narrowest box";
    }
    EXPECT_GE(W, 250);
    // The bar: the first button's height and twice its half, rounded to even; the buttons
    // right-aligned from W - 10 with gaps of 8.
    const int32_t BH = B->Buttons[0]->Height;
    const int32_t Bar = B->ButtonBar->Height;
    EXPECT_EQ(Bar, BH + 2 * (BH / 2) + ((BH + 2 * (BH / 2)) & 1));
    EXPECT_EQ(RectText(B->ButtonBar->GetBoundsRect()), RectText(TRect{0, B->Content->Height, W, B->Content->Height + Bar}));
    int32_t X = W - 10;
    for (size_t I = B->Buttons.size(); I-- > 0;) {
      TFrameButton* Btn = B->Buttons[I];
      EXPECT_EQ(Btn->GetPosition().X, X - Btn->Width);
      EXPECT_EQ(Btn->GetPosition().Y, (Bar - Btn->Height) / 2);
      EXPECT_GE(Btn->Width, 10) << "never below the default width";
      X -= Btn->Width + 8;
    }
    TControlStyles* Styles = B->GetControlStyles();
    EXPECT_EQ(B->Content->Color, std::bit_cast<TFColorA>(Styles->DlgBack));
    EXPECT_EQ(B->ButtonBar->Color, std::bit_cast<TFColorA>(Styles->DefBack));
    EXPECT_EQ(B->FormServices->RootControl->Width, W) << "the form's client area is the box";
    EXPECT_EQ(B->FormServices->RootControl->Height, B->Content->Height + Bar);
  }
}

TEST_F(MessageBoxes, TextIsWrappedByWordsAndLosesEveryAmpersand) {
  TFrameMessageBox* B = NewBox();
  TFrameButton* Save = B->AddButton(u"Save && Exit");
  EXPECT_EQ(Save->GetCaption()->Text, u"Save  Exit");
  EXPECT_GE(Save->Width, Save->GetCaption()->GetPreferredWidth()) << "the width follows the caption";
  EXPECT_EQ(B->AddText(u"&One&&two\nthree", u"\n", 420), 2);
  EXPECT_EQ(Joined(B), u"Onetwo|three|");

  // A word wider than the width stays whole on its own line and the words around it wrap.
  TFrameMessageBox* Long = NewBox();
  const std::u16string Word(60, u'W');
  Long->AddWrappedText(u"Before " + Word + u" after", 100);
  EXPECT_EQ(Joined(Long), u"Before |" + Word + u" |after|");
  EXPECT_GT(Long->TextLines[1]->Width, 100);
  EXPECT_GT(Long->Content->Width, Long->TextLines[1]->Width) << "the box is still made around it";
  Long->AddWrappedText(Word, 100);
  EXPECT_EQ(Long->TextLines.back()->Text, Word) << "a single word alone ends the paragraph";
}

// A paragraph of a few hundred words of mixed lengths: nothing is lost, and every line is as
// full as it can be (it fits unless it is a single word, and its next word would not fit).
TEST_F(MessageBoxes, ALongParagraphFillsEveryLineAndLosesNothing) {
  // A screen tall enough for every line.
  Headless->SetDisplays({{{0, 0, 1920, 30000}, {0, 0, 1920, 30000}}});
  std::u16string Text;
  const std::u16string Words[] = {u"a", u"message", u"of", u"considerable", u"length,", u"with", u"Words", u"I"};
  for (int I = 0; I < 600; ++I) Text += Words[(I * 7 + I / 3) % 8] + (I % 11 == 0 ? u"  " : u" ");
  Text += u"end";
  for (int32_t Width : {60, 200, 420}) {
    SCOPED_TRACE(Width);
    TFrameMessageBox* B = NewBox();
    B->AddWrappedText(Text, Width);
    std::u16string All;
    for (TFrameCaption* L : B->TextLines) All += L->Text;
    EXPECT_EQ(All, Text);
    TFrameCaption* Probe = CreateFrameCaption(B->Content->CreateChildFrame(), u"");
    for (size_t I = 0; I + 1 < B->TextLines.size(); ++I) {
      const std::u16string& Line = B->TextLines[I]->Text;
      const std::u16string& Next = B->TextLines[I + 1]->Text;
      Probe->SetText(Line);
      const bool OneWord = Line.find_last_not_of(u' ') < Line.find(u' ');
      if (!OneWord) {
        ASSERT_LE(Probe->GetPreferredWidth(), Width) << "line " << I;
      }
      // A line is measured with the blanks that end it.
      Probe->SetText(Line + Next.substr(0, Next.find_first_not_of(u' ', Next.find(u' '))));
      ASSERT_GT(Probe->GetPreferredWidth(), Width) << "line " << I << " could take its next word";
    }
  }
}

// Texts from outside (a show's values, error messages, file names) never make the box larger
// than the work area: a word wider than the box is cut with "…", lines past its height give way
// to a last "…" line (and the text past what any box shows is not even laid out), buttons with
// long captions share the width.
TEST_F(MessageBoxes, HugeWordsManyLinesAndLongButtonsStayInsideTheWorkArea) {
  const TRect Work = framefix::SetPanelledScreen(Headless);
  std::u16string Lines;
  for (int I = 0; I < 20000; ++I) Lines += u"Line " + std::u16string(1, static_cast<char16_t>(u'a' + I % 26)) + u"\r";
  const std::u16string Feeds = framefix::RepeatedText(u"Entry\n", 20000);
  const std::u16string Words = framefix::RepeatedText(u"word ", 40000);
  struct TCase {
    const char* What;
    std::u16string Text;
    std::vector<std::u16string> Buttons;
    bool Cut;  // lines left out: the last line shown is "…"
  };
  const TCase Cases[] = {
      {"a word of 100,000 characters", std::u16string(100000, u'W'), {u"Ok"}, false},
      {"20,000 lines", Lines, {u"Ok"}, true},
      {"20,000 lines ending in line feeds", Feeds, {u"Ok"}, true},
      {"a paragraph of 40,000 words", Words, {u"Ok"}, true},
      {"a button caption of 50,000 characters", u"Short.", {std::u16string(50000, u'O'), u"Cancel"}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TInBox Probe;
    TRect Bounds{};
    Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
      B->FormServices->GetBounds(Bounds);
      const int32_t ContentW = B->Content->Width, ContentH = B->Content->Height;
      EXPECT_EQ(B->FormServices->RootControl->Width, ContentW);
      EXPECT_LE(B->TextLines.size(), 100u) << "lines past the screen are not made";
      EXPECT_EQ(B->LinesCut != 0 || B->TextLines.size() > 1, C.Cut);
      int32_t Bottom = 0;
      for (TFrameCaption* L : B->TextLines) {
        if (!L->IsVisible()) continue;
        EXPECT_LE(L->GetPosition().X + L->Width, ContentW);
        Bottom = std::max(Bottom, L->GetPosition().Y + L->Height);
      }
      EXPECT_EQ(B->MoreLine != nullptr && B->MoreLine->IsVisible(), C.Cut);
      if (C.Cut) {
        EXPECT_EQ(B->MoreLine->Text, u"\u2026");
        EXPECT_GE(B->MoreLine->GetPosition().Y, Bottom) << "the last line shown";
        Bottom = B->MoreLine->GetPosition().Y + B->MoreLine->Height;
        EXPECT_GT(Bottom, ContentH - 200) << "the lines fill the height";
      }
      EXPECT_LE(Bottom, ContentH);
      if (C.Text.size() == 100000) {
        ASSERT_EQ(B->TextLines.size(), 1u);
        EXPECT_EQ(B->TextLines[0]->DisplayMode, cdmShortened) << "cut with the ellipsis";
        EXPECT_GT(ContentW, 1000) << "as wide as the work area allows";
      }
      for (TFrameButton* Btn : B->Buttons) {
        EXPECT_GE(Btn->GetPosition().X, 0);
        EXPECT_LE(Btn->GetPosition().X + Btn->Width, ContentW);
      }
      Press(W, vkEscape);
    };
    InBox(Probe);
    ShowFrameMessageBox(nullptr, C.Text, u"Caption", C.Buttons, {}, 0, static_cast<int32_t>(C.Buttons.size()) - 1);
    ASSERT_TRUE(Probe.Ran);
    EXPECT_TRUE(framefix::RectInside(Bounds, Work)) << RectText(Bounds);
    EXPECT_GT(Bounds.Right - Bounds.Left, 0);
  }
}

// A line feed breaks a line as a carriage return does (and right after one, belongs to it);
// none reaches a caption, where it would show as a missing glyph.
TEST_F(MessageBoxes, LineFeedsBreakLinesAsCarriageReturnsDo) {
  const std::pair<std::u16string, std::u16string> Cases[] = {
      {u"one\ntwo", u"one|two|"},         {u"one\r\ntwo", u"one|two|"},
      {u"one\rtwo", u"one|two|"},         {u"one\n\ntwo", u"one||two|"},
      {u"one\n\rtwo", u"one||two|"},     {u"one\r\n\r\ntwo", u"one||two|"},
      {u"\none\n", u"|one||"},           {u"a b\nc d", u"a b|c d|"},
  };
  for (const auto& [Text, Want] : Cases) {
    TFrameMessageBox* B = NewBox();
    EXPECT_EQ(B->AddLines(Text, 420), static_cast<int32_t>(std::count(Want.begin(), Want.end(), u'|')));
    EXPECT_EQ(Joined(B), Want) << ToUtf8(Text);
  }
  // The shown box splits the same way.
  TInBox Probe;
  std::u16string Shown;
  Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
    Shown = Joined(B);
    Press(W, vkEscape);
  };
  InBox(Probe);
  ShowFrameMessageBox(nullptr, u"The show cannot be opened:\n/shows/x.vykav", u"Error", {u"Ok"}, {}, 0, 0);
  EXPECT_EQ(Shown, u"The show cannot be opened:|/shows/x.vykav|");
}

TEST_F(MessageBoxes, EnterEscAClickAndClosingGiveTheirAnswers) {
  const std::vector<std::u16string> YesNoCancel{u"&Yes", u"&No", u"Cancel"};
  struct TCase {
    const char* What;
    std::vector<std::u16string> Buttons;
    int32_t Default, Cancel;
    std::function<void(TFrameMessageBox*, TWindowHandle)> Act;
    int32_t Want;
  };
  const TCase Cases[] = {
      {"Enter clicks the default", YesNoCancel, 0, 2, [this](auto*, auto W) { Press(W, vkReturn); }, 0},
      {"Esc clicks the cancel button", YesNoCancel, 0, 2, [this](auto*, auto W) { Press(W, vkEscape); }, 2},
      {"a click answers the button's position", YesNoCancel, 0, 2, [](auto* B, auto) { B->Buttons[1]->Click(); },
       1},
      {"closing the window gives the cancel index", YesNoCancel, 0, 2,
       [this](auto*, auto W) { Headless->SimulateClose(W); }, 2},
      {"a default outside focuses none; Esc still cancels", YesNoCancel, 7, 1,
       [this](auto* B, auto W) {
         for (TFrameButton* Btn : B->Buttons) EXPECT_FALSE(Btn->Focused);
         Press(W, vkEscape);
       },
       1},
      {"a single button is also the cancel button", {u"Close"}, 0, 1,
       [this](auto*, auto W) { Press(W, vkEscape); }, 0},
      {"no buttons give one Ok", {}, 0, 5,
       [this](auto* B, auto W) {
         ASSERT_EQ(B->Buttons.size(), 1u);
         EXPECT_EQ(B->Buttons[0]->GetCaption()->Text, u"Ok");
         EXPECT_TRUE(B->Buttons[0]->IsDefault());
         Press(W, vkReturn);
       },
       0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TInBox Probe;
    Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
      if (C.Default >= 0 && C.Default < static_cast<int32_t>(C.Buttons.size())) {
        EXPECT_TRUE(B->Buttons[C.Default]->IsDefault());
        EXPECT_TRUE(B->Buttons[C.Default]->Focused);
      }
      C.Act(B, W);
    };
    InBox(Probe);
    const int32_t Forms = FormCount();
    const int32_t Got = ShowFrameMessageBox(nullptr, u"Replace the file?", u"Question", C.Buttons, {}, C.Default,
                                            C.Cancel);
    EXPECT_TRUE(Probe.Ran);
    EXPECT_EQ(Got, C.Want);
    EXPECT_EQ(FormCount(), Forms) << "the box's services were freed";
  }
}

TEST_F(MessageBoxes, TheCheckBoxStateComesBackAndTheBoxIsCentred) {
  TDrawFormServices* Owner = Shown(2, {100, 100, 900, 700});
  for (bool Start : {false, true}) {
    TInBox Probe;
    TRect Bounds{};
    Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
      ASSERT_EQ(B->CheckBoxes.size(), 1u);
      EXPECT_EQ(B->CheckBoxes[0]->GetCaption()->Text, u"Do not ask again");
      EXPECT_EQ(B->CheckBoxes[0]->IsChecked(), Start);
      B->CheckBoxes[0]->Toggle();
      B->FormServices->GetBounds(Bounds);
      Press(W, vkReturn);
    };
    InBox(Probe);
    bool Checked = Start;
    EXPECT_EQ(ShowFrameMessageBoxEx(Owner, u"Text", u"Caption", u"Do not &ask again", {u"Yes", u"No"}, Checked, {}, 0,
                                    1),
              0);
    EXPECT_EQ(Checked, !Start);
    EXPECT_NEAR((Bounds.Left + Bounds.Right) / 2, 500, 1) << "centred on the visible owner";
    EXPECT_NEAR((Bounds.Top + Bounds.Bottom) / 2, 400, 1);
  }
  // A hidden owner: the screen's work area.
  Owner->SetOption(foVisible, false);
  TInBox Probe;
  TRect Bounds{}, Work{};
  GetScreen()->PrimaryWorkArea(Work);
  Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
    B->FormServices->GetBounds(Bounds);
    Press(W, vkEscape);
  };
  InBox(Probe);
  EXPECT_EQ(ShowFrameMessageBox(Owner, u"Text", u"Caption", {u"Ok"}, {}, 0, 1), 0);
  EXPECT_NEAR((Bounds.Left + Bounds.Right) / 2, (Work.Left + Work.Right) / 2, 1);
  EXPECT_NEAR((Bounds.Top + Bounds.Bottom) / 2, (Work.Top + Work.Bottom) / 2, 1);
}

TEST_F(MessageBoxes, ParagraphsComeFromCarriageReturnsAndWrapAt420) {
  TInBox Probe;
  std::u16string Lines;
  int32_t Widest = 0;
  Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
    Lines = Joined(B);
    for (TFrameCaption* L : B->TextLines) Widest = std::max(Widest, L->Width);
    Press(W, vkEscape);
  };
  InBox(Probe);
  std::u16string Long;
  for (int I = 0; I < 40; ++I) Long += u"word ";
  ShowFrameMessageBox(nullptr, u"First\rSecond\r\n" + Long + u"end", u"C", {u"Ok"}, {}, 0, 0);
  EXPECT_EQ(Lines.substr(0, 14), u"First|Second|w");
  EXPECT_LE(Widest, 420);
  EXPECT_GT(Widest, 360) << "lines fill the wrap width";
}

// A box the test never closes (its probe acts and leaves it open, or finds no box of its name)
// fails the test by name once the probe's limit has passed, and is closed: the case ends
// instead of holding its ctest slice until the time-out.
TEST_F(MessageBoxes, ABoxThatNeverClosesFailsItsTestByName) {
  const std::string Name = "MessageBoxes.ABoxThatNeverClosesFailsItsTestByName";
  for (const char16_t* Root : {u"MessageBox", u"NoSuchBox"}) {
    SCOPED_TRACE(ToUtf8(Root));
    TInBox Probe;
    Probe.RootName = Root;
    Probe.LimitMs = 50;
    Probe.Act = [](TFrameMessageBox*, TWindowHandle) {};
    testing::TestPartResultArray Failures;
    int32_t Got = -1;
    {
      testing::ScopedFakeTestPartResultReporter Reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &Failures);
      InBox(Probe);
      Got = ShowFrameMessageBox(nullptr, u"Never answered", u"C", {u"Yes", u"No"}, {}, 0, 1);
    }
    EXPECT_EQ(Got, 1) << "closed: the cancel index";
    EXPECT_TRUE(Probe.Watch.Expired());
    ASSERT_GE(Failures.size(), 1);
    const std::string Last = Failures.GetTestPartResult(Failures.size() - 1).message();
    EXPECT_NE(Last.find(Name + ": the modal box"), std::string::npos) << Last;
    EXPECT_EQ(Failures.size(), Probe.Ran ? 1 : 2) << "a box not found fails the probe too";
  }
}

// The box where nobody can answer: logged and answered with the cancel index at once.
TEST_F(MessageBoxes, WithoutAPersonToAnswerTheBoxIsLoggedAndCancelled) {
  ForceModalDialogs = false;
  EXPECT_FALSE(CanAskUser()) << "headless";
  const int32_t Forms = FormCount();
  bool Checked = true;
  EXPECT_EQ(ShowFrameMessageBoxEx(nullptr, u"The show cannot be opened.", u"Error", u"Again", {u"Ok", u"Cancel"},
                                  Checked, {}, 0, 1),
            1);
  EXPECT_TRUE(Checked);
  EXPECT_EQ(FormCount(), Forms) << "no window was made";
  EXPECT_TRUE(Log->Has(u"Message box \"Error\": The show cannot be opened."));
  ForceModalDialogs = true;
  EXPECT_TRUE(CanAskUser());
}

// SDL's offscreen driver (the tests' SDL_VIDEODRIVER) has nobody to answer either.
class MessageBoxesOffscreen : public TAppTest {
 protected:
  MessageBoxesOffscreen() : TAppTest(TPlatformKind::Sdl) {}
};

TEST_F(MessageBoxesOffscreen, TheBoxOnTheOffscreenDriverIsLoggedAndCancelled) {
  EXPECT_FALSE(CanAskUser());
  EXPECT_EQ(ShowFrameMessageBox(nullptr, u"Nobody sees this", u"Note", {u"Ok"}, {}, 0, 3), 3);
  EXPECT_TRUE(Log->Has(u"Message box \"Note\": Nobody sees this"));
}

// Neither of SDL's drivers without a screen has anybody to answer; nor has a process without
// a backend.
TEST(AskUser, NobodyAnswersOnSdlsScreenlessDriversOrWithoutABackend) {
  const char* Saved = std::getenv("SDL_VIDEODRIVER");
  const std::string Before = Saved ? Saved : "";
  EXPECT_FALSE(CanAskUser()) << "no backend";
  for (const char* Driver : {"offscreen", "dummy", "evdev"}) {
    SCOPED_TRACE(Driver);
    setenv("SDL_VIDEODRIVER", Driver, 1);
    ASSERT_EQ(InitializePlatform(TPlatformKind::Sdl), TPlatformKind::Sdl);
    EXPECT_EQ(WndAPI()->VideoDriverName(), Driver);
    EXPECT_FALSE(CanAskUser());
    ForceModalDialogs = true;
    EXPECT_TRUE(CanAskUser());
    ForceModalDialogs = false;
    FinalizePlatform();
  }
  if (Saved) setenv("SDL_VIDEODRIVER", Before.c_str(), 1);
  else unsetenv("SDL_VIDEODRIVER");
}

// At 144 DPI (set before the first form) the lengths scale by 1.5.
class MessageBoxes144 : public MessageBoxes {
 protected:
  float Dpi() override { return 144; }
};

TEST_F(MessageBoxes144, TheWrapWidthIs630AndTheIconScales) {
  // The screen reads its DPI once per process: ctest runs this case in a process of its own.
  if (GetScreen()->PixelsPerInch().X != 144) GTEST_SKIP() << "the screen's DPI was read before this case";
  TIconImageRec Icon;
  GetDialogIcon(Icon, ditInformation);
  EXPECT_EQ(Icon.Width, 48);
  TInBox Probe;
  int32_t Widest = 0, TextX = 0, MinWidth = 0;
  Probe.Act = [&](TFrameMessageBox* B, TWindowHandle W) {
    for (TFrameCaption* L : B->TextLines) Widest = std::max(Widest, L->Width);
    TextX = B->TextLines[0]->GetPosition().X;
    MinWidth = B->Content->Width;
    Press(W, vkEscape);
  };
  InBox(Probe);
  std::u16string Long;
  for (int I = 0; I < 60; ++I) Long += u"word ";
  ShowFrameMessageBox(nullptr, Long, u"C", {u"Ok"}, Icon, 0, 0);
  EXPECT_LE(Widest, 630);
  EXPECT_GT(Widest, 560);
  EXPECT_EQ(TextX, 36 + 48 + 24);
  EXPECT_GE(MinWidth, 375);
}

}  // namespace message_box_test
