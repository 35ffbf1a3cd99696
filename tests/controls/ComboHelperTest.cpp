// Combo helpers: a styled button that opens its list by a click or Alt+Down and not again at
// once after a close, Esc putting the text back, stepping by keys and wheel with the list
// closed, typed search, dividers, the direction by the monitor's edges, the height bound and
// the drop-down icon (at 96 DPI and, in a process of its own, at 144 DPI).
#include "controls/ComboHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PopupFixtures.h"
#include "RectText.h"
#include "appframe/Screen.h"
#include "appframe/wnd/headless/HeadlessPixelStore.h"
#include "controls/ComboIcon.h"
#include "controls/FrameButton.h"
#include "controls/FrameCaption.h"
#include "controls/FrameEdit.h"
#include "controls/StdControlHooks.h"
#include "imaging/FrameworkServices.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"
#include "text/freetype/FontFixture.h"

namespace combo_helper_test {

class ComboHelpers : public framefix::TPopupTest {
 public:
  using framefix::TPopupTest::Pump;
  void SetUp() override {
    fontfix::StartFonts();
    TPopupTest::SetUp();
    if (Dpi() > 0) Headless->SetDisplayDPI(Dpi(), Dpi());
    FSavedPpi = ScreenPixelsPerInchHook;
    InitializeScreen();
    MakeHost();
    ASSERT_NE(CreateButtonFunc, nullptr);
    Button = CreateButtonFunc(Component->CreateChildFrame(), u"Combo");
    Button->SetBounds({150, 10, 250, 32});
    Button->GetCaption()->SetText(u"Beta");
    Button->TabStop = 1;
    Button->SetFocus();
    Helper = GetComboHelper(nullptr, Button, true);
    Helper->OnSelect = MakeMethod<&ComboHelpers::Selected>(this);
    for (const char16_t* S : {u"Alpha", u"Beta", u"-", u"Bench", u"Gamma", u"Delta", u"Epsilon", u"Zeta"})
      Helper->Items->Add(S);
  }
  void TearDown() override {
    ScreenPixelsPerInchHook = FSavedPpi;
    TPopupTest::TearDown();
  }
  virtual float Dpi() { return 0; }

  // The choice written: recorded and shown in the button.
  void Selected(TComboHelper* H, TFrameControl* Face, const std::u16string& Text, bool Final) {
    EXPECT_EQ(H, Helper);
    Writes.push_back({Text, Final});
    if (auto* C = dynamic_cast<TFrameCaption*>(Face)) C->SetText(Text);
  }
  std::u16string Shown() { return Button->GetCaption()->Text; }
  bool Open() {
    TPopupMenu* M = Helper->GetMenu();
    return M && M->FormServices->GetVisible();
  }
  void ClickButton() { ClickIn(Host, 200, 20); }
  // Alt+Down in the host window.
  void AltDown() {
    ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmSysKeyDown, vkDown, 1 | kfAltDown));
    ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmSysKeyUp, vkDown, 1 | kfAltDown));
    Pump();
  }
  TFrameListItem* ActiveItem() { return Helper->GetMenu()->List()->ActiveItem(); }
  void Wheel(int32_t Steps) {
    auto M = MakeRef<TMouseData>();
    M->Kind = mkWheel;
    M->WheelInfo = MakeWheelRecord(Steps, 0, nullptr);
    Button->Notify(fcnMouseInput, M.Get());
  }

  struct TWrite {
    std::u16string Text;
    bool Final;
    bool operator==(const TWrite&) const = default;
  };
  TFrameButton* Button = nullptr;
  TComboHelper* Helper = nullptr;
  std::vector<TWrite> Writes;

 private:
  TScreenPixelsPerInchFunc FSavedPpi = nullptr;
};

TEST_F(ComboHelpers, TheHelperIsTheControlsOwnAndRegistersEachAnchorOnce) {
  EXPECT_EQ(GetComboHelper(nullptr, Button, true), Helper);
  EXPECT_EQ(Helper->Owner, Host->RootControl);
  EXPECT_EQ(Helper->Register(Button, Button, {}, {}, {}, false), nullptr) << "registered already";
  ASSERT_EQ(Helper->Controls.size(), 1u);
  EXPECT_EQ(Helper->Controls[0]->Face, static_cast<TFrameControl*>(Button->GetCaption()));
  struct TCase {
    const char16_t* Text;
    int32_t Start, Expected;
  };
  for (const TCase& C : {TCase{u"b", 0, 1}, {u"BE", 0, 1}, {u"ben", 0, 3}, {u"b", 2, 3}, {u"q", 0, -1},
                         {u"", 4, 4}, {u"zeta", 0, 7}, {u"a", 9, -1}}) {
    SCOPED_TRACE(std::string(C.Text, C.Text + std::char_traits<char16_t>::length(C.Text)));
    EXPECT_EQ(Helper->FindItemWithPrefix(C.Text, C.Start), C.Expected);
  }
}

TEST_F(ComboHelpers, AClickOpensAClickClosesAndTheNext200MsDoNotReopen) {
  ClickButton();
  ASSERT_TRUE(Open());
  EXPECT_TRUE(Button->DownLook) << "shown pressed while open";
  EXPECT_EQ(ActiveItem()->ItemIndex, 1) << "the current text's item";
  ClickButton();
  EXPECT_FALSE(Open()) << "the press closed it and its click did not reopen it";
  EXPECT_FALSE(Button->DownLook);
  Clock.Advance(150);
  ClickButton();
  EXPECT_FALSE(Open()) << "150 ms after the close";
  Clock.Advance(100);
  ClickButton();
  EXPECT_TRUE(Open()) << "250 ms after the close";
  for (const TWrite& W : Writes) EXPECT_EQ(W, (TWrite{u"Beta", true})) << "a close without a choice puts the text back";
  EXPECT_EQ(Shown(), u"Beta");
}

TEST_F(ComboHelpers, AltDownOpensAndClosesEscPutsTheTextBack) {
  Helper->LiveUpdate = 1;
  AltDown();
  ASSERT_TRUE(Open());
  Key(vkDown);
  EXPECT_EQ(ActiveItem()->ItemIndex, 3) << "past the divider";
  EXPECT_EQ(Shown(), u"Bench") << "shown while browsing";
  Key(vkEscape);
  EXPECT_FALSE(Open());
  EXPECT_TRUE(Helper->GetMenu()->Cancelled);
  EXPECT_EQ(Shown(), u"Beta");
  EXPECT_EQ(Writes.back(), (TWrite{u"Beta", true}));

  Clock.Advance(300);
  AltDown();
  ASSERT_TRUE(Open());
  AltDown();
  EXPECT_FALSE(Open());

  // Enter chooses the active item for good.
  Clock.Advance(300);
  AltDown();
  ASSERT_TRUE(Open());
  Key(vkDown);
  Key(vkDown);
  ASSERT_TRUE(Headless->SimulateInput(HostWindow(), wmChar, vkReturn, 1));
  Pump();
  EXPECT_FALSE(Open());
  EXPECT_EQ(Shown(), u"Gamma");
  EXPECT_EQ(Writes.back(), (TWrite{u"Gamma", true}));
}

TEST_F(ComboHelpers, LiveUpdateShowsTheBrowsedItemAndTheHoverFlagIgnoresTheMouse) {
  Helper->LiveUpdate = 1;
  for (bool Hover : {false, true}) {
    SCOPED_TRACE(Hover ? "hover flag" : "no hover flag");
    Helper->HoverOnly = Hover ? 1 : 0;
    Button->GetCaption()->SetText(u"Beta");
    Clock.Advance(300);
    ClickButton();
    ASSERT_TRUE(Open());
    Writes.clear();
    // The pointer over "Gamma": hot tracking makes it the active item.
    TPopupMenu* M = Helper->GetMenu();
    TFrameListItem* Gamma = M->List()->Item(4);
    const TRect B = BoundsOf(M->FormServices);
    const TPoint P = Gamma->ClientToScreen(5, Gamma->Height / 2);
    MoveTo(static_cast<TDrawFormServices*>(M->FormServices)->Form, P.X - B.Left, P.Y - B.Top);
    ASSERT_EQ(ActiveItem(), Gamma);
    if (Hover) EXPECT_TRUE(Writes.empty()) << "an item only under the mouse is not shown";
    else EXPECT_EQ(Writes, (std::vector<TWrite>{{u"Gamma", false}}));
    // A key always shows the item it reaches.
    Writes.clear();
    Key(vkDown);
    EXPECT_EQ(Writes, (std::vector<TWrite>{{u"Delta", false}}));
    Key(vkEscape);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Shown(), u"Beta");
  }
}

TEST_F(ComboHelpers, KeysAndTheWheelStepTheValueWhileClosed) {
  struct TCase {
    const char16_t* From;
    uint16_t Key;  // 0: one wheel step up
    const char16_t* To;
  };
  const TCase Cases[] = {
      {u"Zeta", vkDown, u"Zeta"},     {u"Delta", vkUp, u"Gamma"},   {u"Gamma", vkHome, u"Alpha"},
      {u"Alpha", vkEnd, u"Zeta"},     {u"Alpha", vkNext, u"Gamma"}, {u"Zeta", vkPrior, u"Bench"},
      {u"Beta", vkDown, u"Bench"},    {u"Bench", vkUp, u"Beta"},    {u"Alpha", 0, u"Beta"},
      {u"Nothing", vkDown, u"Alpha"}, {u"Alpha", vkUp, u"Alpha"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "key " << C.Key);
    Button->GetCaption()->SetText(C.From);
    Writes.clear();
    if (C.Key) Key(C.Key);
    else Wheel(1);
    EXPECT_EQ(Shown(), C.To);
    ASSERT_EQ(Writes.size(), 1u);
    EXPECT_FALSE(Writes[0].Final) << "OnSelect hears a step as not final";
    EXPECT_FALSE(Open());
  }
  Helper->Items->Clear();
  Writes.clear();
  for (uint16_t K : {vkDown, vkUp, vkHome, vkEnd, vkNext}) Key(K);
  Wheel(-1);
  EXPECT_TRUE(Writes.empty()) << "no items: nothing written";
  EXPECT_EQ(Shown(), u"Alpha");
}

TEST_F(ComboHelpers, TypingSearchesTheOpenListAndAPauseStartsAgain) {
  Helper->Items->Clear();
  for (const char16_t* S : {u"Alpha", u"Bank", u"-", u"bench", u"Bert"}) Helper->Items->Add(S);
  Button->GetCaption()->SetText(u"Alpha");
  ClickButton();
  ASSERT_TRUE(Open());
  TFrameList* L = Helper->GetMenu()->List();
  ASSERT_EQ(L->Count(), 5);
  EXPECT_NE(dynamic_cast<TDivItem*>(L->Item(2)), nullptr) << "\"-\" is a divider";
  Type(u"b");
  EXPECT_EQ(ActiveItem()->ItemIndex, 1);
  Clock.Advance(900);
  Type(u"E");
  EXPECT_EQ(ActiveItem()->ItemIndex, 3) << "\"be\" in any letter case";
  Clock.Advance(1100);
  Type(u"a");
  EXPECT_EQ(ActiveItem()->ItemIndex, 0) << "a new search after the pause";

  // A click on the divider chooses nothing; one on an item chooses it.
  TPopupMenu* M = Helper->GetMenu();
  const TRect B = BoundsOf(M->FormServices);
  const TPoint P = L->Item(2)->ClientToScreen(5, L->Item(2)->Height / 2);
  ClickIn(static_cast<TDrawFormServices*>(M->FormServices), P.X - B.Left, P.Y - B.Top);
  EXPECT_TRUE(Open()) << "a divider is not chosen";
  const TPoint Q = L->Item(4)->ClientToScreen(5, L->Item(4)->Height / 2);
  ClickIn(static_cast<TDrawFormServices*>(M->FormServices), Q.X - B.Left, Q.Y - B.Top);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Shown(), u"Bert");
}

TEST_F(ComboHelpers, NearTheBottomTheListOpensUpwardsAndStaysWithinTwoThirds) {
  for (int I = 0; I < 100; ++I) Helper->Items->Add(u"More " + std::u16string(1, char16_t(u'a' + I % 26)));
  // The button's top at 900: below it lie 158 pixels, above it 900.
  TRect R = BoundsOf(Host);
  Host->SetBounds({R.Left, 900 - 10, R.Right, 900 - 10 + (R.Bottom - R.Top)});
  Pump();
  ClickButton();
  ASSERT_TRUE(Open());
  const TRect M = BoundsOf(Helper->GetMenu()->FormServices);
  EXPECT_LE(M.Bottom - M.Top, 1040 * 2 / 3 + 2);
  EXPECT_GE(M.Bottom - M.Top, 1040 * 2 / 3) << "the bound, not less";
  EXPECT_EQ(M.Bottom, Button->ClientToScreen(0, 0).Y) << "ends at the button's top";
  EXPECT_GE(M.Right - M.Left, Button->Width) << "at least the anchor's width";
  const TScrollSteps Steps = Helper->GetMenu()->ListBox->VSteps;
  const int32_t Row = Helper->GetMenu()->List()->Item(0)->Height;
  EXPECT_EQ(Steps.Small, Row);
  EXPECT_EQ(Steps.Big, Helper->GetMenu()->ListBox->Viewport->Height - Row);

  // With room below it opens downwards.
  Helper->GetMenu()->Close();
  Pump();
  Clock.Advance(300);
  Host->SetBounds({R.Left, 100 - 10, R.Right, 100 - 10 + (R.Bottom - R.Top)});
  Pump();
  ClickButton();
  ASSERT_TRUE(Open());
  EXPECT_EQ(BoundsOf(Helper->GetMenu()->FormServices).Top, Button->ClientToScreen(0, Button->Height).Y);
}

// Hears the helper's hook before a drop and makes every other list item itself.
struct TComboProbe {
  std::vector<TFrameControl*> Dropped;
  void Before(TFrameControl* Anchor) { Dropped.push_back(Anchor); }
  TFrameListItem* Make(TFrameList* L, int32_t Index, const std::u16string& Text) {
    return Index % 2 ? nullptr : L->AddTextItem(Text + u"!");
  }
};

TEST_F(ComboHelpers, TheItemFactoryTheHookBeforeADropAndTheFixedDirections) {
  TComboProbe Probe;
  Helper->OnBeforeDrop = MakeMethod<&TComboProbe::Before>(&Probe);
  Helper->ItemFactory = MakeMethod<&TComboProbe::Make>(&Probe);
  Helper->AlwaysUpwards = 1;
  Helper->AlwaysRightAligned = 1;
  PutAnchorAt(10, 500);  // room above the button for the whole list
  ClickButton();
  ASSERT_TRUE(Open());
  EXPECT_EQ(Probe.Dropped, std::vector<TFrameControl*>{Button});
  TPopupMenu* M = Helper->GetMenu();
  TFrameList* L = M->List();
  ASSERT_EQ(L->Count(), 8);
  EXPECT_EQ(L->Item(0)->GetCaption(false)->Text, u"Alpha!") << "made by the factory";
  EXPECT_EQ(L->Item(1)->GetCaption(false)->Text, u"Beta") << "the factory made none";
  const TRect R = BoundsOf(M->FormServices);
  const TPoint A = Button->ClientToScreen(Button->Width, 0);
  EXPECT_EQ(R.Bottom, A.Y) << "upwards although there is room below";
  EXPECT_EQ(R.Right, A.X) << "right-aligned";
  // A factory's item is chosen by its click like any other; the text written is the choice's.
  const TPoint P = L->Item(4)->ClientToScreen(5, L->Item(4)->Height / 2);
  ClickIn(static_cast<TDrawFormServices*>(M->FormServices), P.X - R.Left, P.Y - R.Top);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Shown(), u"Gamma");

  // Without refill the list stays as it was made.
  Helper->Refill = 0;
  Helper->Items->Add(u"Eta");
  Clock.Advance(300);
  ClickButton();
  ASSERT_TRUE(Open());
  EXPECT_EQ(L->Count(), 8);
  EXPECT_EQ(Probe.Dropped.size(), 2u);
}

// Reads and writes an edit's text for its combo helper.
struct TComboEditAccess {
  TFrameEdit* Edit;
  int32_t Sets = 0;
  std::u16string Get(TFrameControl*) { return Edit->GetText(); }
  void Set(TFrameControl*, const std::u16string& Text, bool) {
    ++Sets;
    Edit->SetText(Text);
  }
};

TEST_F(ComboHelpers, AnEditableAnchorsTextFocusesItsMatchAndTheAnchorGoingClosesTheList) {
  auto* Edit = new TFrameEdit(Component->CreateChildFrame());
  Edit->SetBounds({300, 10, 400, 34});
  ASSERT_NE(Edit->Editor, nullptr);
  TComboEditAccess Access{Edit};
  auto H = MakeRef<TComboHelper>(Component);
  for (const char16_t* S : {u"Alpha", u"Gamma", u"Delta", u"Dell"}) H->Items->Add(S);
  TComboData* D = H->Register(Edit, Edit->Editor, MakeMethod<&TComboEditAccess::Get>(&Access),
                              MakeMethod<&TComboEditAccess::Set>(&Access), {}, true);
  ASSERT_NE(D, nullptr);
  Edit->SetText(u"Gam");
  H->OpenList(D);
  ASSERT_TRUE(H->GetMenu()->FormServices->GetVisible());
  TFrameList* L = H->GetMenu()->List();
  EXPECT_EQ(L->ActiveItem()->ItemIndex, 1);
  EXPECT_TRUE(Edit->Editor->Focused) << "the face takes the focus with the focus flag";
  Edit->SetText(u"de");
  EXPECT_EQ(L->ActiveItem()->ItemIndex, 2);
  Edit->SetText(u"DEL");
  EXPECT_EQ(L->ActiveItem()->ItemIndex, 2) << "the active item begins with the text already";
  Edit->SetText(u"dell");
  EXPECT_EQ(L->ActiveItem()->ItemIndex, 3);

  // The anchor is forgotten before its list closes: nothing is written into the going edit.
  const int32_t Sets = Access.Sets;
  Edit->Free();
  Pump();
  EXPECT_EQ(Access.Sets, Sets) << "the saved text is not written back into the going anchor";
  EXPECT_FALSE(H->GetMenu()->FormServices->GetVisible());
  EXPECT_EQ(H->OpenAnchor, nullptr);
  EXPECT_TRUE(H->Controls.empty()) << "unregistered";
}

// Records what a combo helper tells a control's drop state.
struct TComboDropProbe {
  std::vector<bool> States;
  void Drop(TComboData*, bool Dropped) { States.push_back(Dropped); }
};

TEST_F(ComboHelpers, AListWithNowhereToPopUpLeavesTheHelperClosed) {
  // A control straight on the window's root lies in no form component: no list can pop up there.
  framefix::TFillControl* Bare = AddFill(Host->RootControl, {300, 200, 400, 220}, 0xFF00FF00);
  TComboDropProbe Probe;
  auto H = MakeRef<TComboHelper>(Component);
  H->Items->Add(u"Alpha");
  TComboData* D = H->Register(Bare, Bare, {}, {}, MakeMethod<&TComboDropProbe::Drop>(&Probe), false);
  ASSERT_NE(D, nullptr);
  H->OpenList(D);
  EXPECT_FALSE(H->GetMenu()->FormServices->GetVisible());
  EXPECT_EQ(H->OpenAnchor, nullptr) << "not left believing a list is open";
  EXPECT_EQ(Probe.States, (std::vector<bool>{true, false})) << "not left looking pressed";
  // The helper still opens the list of an anchor inside a form component at once.
  TComboData* E = H->Register(Anchor, Anchor, {}, {}, {}, false);
  H->OpenList(E);
  EXPECT_TRUE(H->GetMenu()->FormServices->GetVisible());
  EXPECT_EQ(H->OpenAnchor, static_cast<TFrameControl*>(Anchor));
}

// The icon's place and its pixels in the window: the text colour where the triangle is.
void CheckDropDownIcon(ComboHelpers* T, double Scale, int32_t W, int32_t H, int32_t Gap) {
  TFrameImage* Icon = T->Helper->Icon;
  ASSERT_NE(Icon, nullptr);
  EXPECT_EQ(Icon->Width, W);
  EXPECT_EQ(Icon->Height, H);
  EXPECT_EQ(Icon->GetPosition().X + Icon->Width, T->Button->Width - Gap);
  EXPECT_EQ(Icon->GetPosition().Y, (T->Button->Height - H) / 2);
  // Kept in place when the button is resized.
  T->Button->SetSize(T->Button->Width + 30, T->Button->Height + 10);
  EXPECT_EQ(Icon->GetPosition().X + Icon->Width, T->Button->Width - Gap);
  EXPECT_EQ(Icon->GetPosition().Y, (T->Button->Height - H) / 2);
  T->Host->Refresh();
  T->Pump();
  std::vector<uint32_t> Pixels;
  int32_t WW = 0, WH = 0;
  ASSERT_TRUE(HeadlessWindowFrame(T->HostWindow(), Pixels, WW, WH));
  const TPoint Origin = T->Host->RootControl->ScreenToClient(Icon->ClientToScreen(0, 0).X, Icon->ClientToScreen(0, 0).Y);
  const TFColor C = T->Button->GetControlStyles()->Font.Color;
  const uint32_t Text = (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B;
  auto IsText = [&](int32_t X, int32_t Y) {
    const uint32_t P = Pixels[size_t(Origin.Y + Y) * WW + Origin.X + X];
    for (int Shift : {0, 8, 16})
      if (std::abs(int((P >> Shift) & 255) - int((Text >> Shift) & 255)) > 2) return false;
    return true;
  };
  // Against the numpy model of the triangle, with a ring of one pixel around it.
  const std::string Mask = TTempDir::Read(ToolScriptOutput("dropdown_icon.py", {std::to_string(Scale)}) + "/icon.a");
  ASSERT_EQ(Mask.size(), size_t(W) * H);
  int32_t Mismatches = 0;
  for (int32_t Y = -1; Y <= H; ++Y)
    for (int32_t X = -1; X <= W; ++X) {
      const bool In = X >= 0 && Y >= 0 && X < W && Y < H && Mask[size_t(Y) * W + X];
      if (IsText(X, Y) != In && ++Mismatches <= 5) ADD_FAILURE() << "pixel (" << X << ", " << Y << ")";
    }
  EXPECT_EQ(Mismatches, 0);
}

TEST_F(ComboHelpers, TheDropDownIconIs7By4Kept8PixelsFromTheRightEdge) { CheckDropDownIcon(this, 1, 7, 4, 8); }

// At 144 DPI (set before the first form) the icon scales by 1.5.
class ComboIcon144 : public ComboHelpers {
 public:
  float Dpi() override { return 144; }
};

TEST_F(ComboIcon144, TheDropDownIconIs10By6Kept12PixelsFromTheRightEdge) {
  // The screen reads its DPI once per process: ctest runs this case in a process of its own.
  if (GetScreen()->PixelsPerInch().X != 144) GTEST_SKIP() << "the screen's DPI was read before this case";
  CheckDropDownIcon(this, 1.5, 10, 6, 12);
}

}  // namespace combo_helper_test
