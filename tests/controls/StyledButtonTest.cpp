// The styled push button and speed button without a window: the state each set of flags
// shows, mouse and Space handling, the default look following the focus, the sizes at two
// scales, and the speed button's flat look, hit parts and drop-down press.
#include "controls/StyledButton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "StyledFixtures.h"
#include "controls/ButtonHelper.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledSpeedButton.h"
#include "text/freetype/FontFixture.h"

namespace styled_button_test {

using styledfix::TStyledTree;

constexpr uint16_t KeySpace = 32;

// The name of the state C shows, "" for none; "?" when no name gives it.
template <class T>
std::u16string ShownState(T* C, TStyleItem* Item, float Scale) {
  if (!C->CurrentState) return u"";
  // States are compared by address, which relies on the item answering the same object for the
  // same name and scale. Scale must therefore be the one the control itself uses, or the search
  // ends in "?".
  for (const char16_t* N : {u"disabled", u"down", u"hot", u"focused", u"def"})
    if (Item->GetState(N, Scale) == C->CurrentState) return N;
  return u"?";
}
// The scale is fixed at 1, so this form suits trees made at 96 DPI; the speed button's form reads
// the scale from its style instead.
std::u16string ShownState(TStyledButton* B) { return ShownState(B, B->Style->Item, 1.0f); }
std::u16string ShownState(TStyledSpeedButton* B) { return ShownState(B, B->Style->Item, B->Style->Scale); }

// Counts the clicks of a control, with the speed button's click part at each.
class TClicks : public TEventHandler {
 public:
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    (void)Data;
    if (Code != fcnClick) return;
    ++Count;
    // The part has to be read while the click is being handled, since ClickPart is 0 again once
    // the press has returned.
    if (auto* S = dynamic_cast<TFrameSpeedButton*>(Sender)) Parts.push_back(S->ClickPart);
  }
  int32_t Count = 0;
  std::vector<int32_t> Parts;
};

class StyledButtons : public testing::Test {
 protected:
  void SetUp() override { fontfix::StartFonts(); }
  // A styled button made through the factory hook at (X, Y) of T's root.
  static TStyledButton* AddButton(TStyledTree& T, int32_t X = 10, int32_t Y = 10) {
    TFrameButton* B = CreateButtonFunc(T.Root->CreateChildFrame(), u"btn");
    B->SetPosition(X, Y);
    // The hook answers the base type, so the cast gives null if it made some other kind of button.
    return dynamic_cast<TStyledButton*>(B);
  }
  // Members are built before SetUp runs, so the store exists before the fonts are started;
  // anything that measures text belongs in the test body. One store serves all the trees of a
  // test.
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  TRef<TClicks> Clicks = MakeRef<TClicks>();
};

TEST_F(StyledButtons, TheFlagsChooseTheState) {
  struct TCase {
    bool Enabled, DownLook, KeyPressed, MousePressed, Hot, Focused, Default;
    const char16_t* State;
  };
  // The rows run in order of precedence. Disabled beats everything; down needs DownLook, a held
  // key, or a mouse press with the pointer over the button; a press with the pointer elsewhere
  // shows hot, as does hovering; then focus or the default look gives focused, and def is what
  // remains.
  const TCase Cases[] = {
      {false, true, true, true, true, true, true, u"disabled"},
      {true, true, false, false, false, false, false, u"down"},
      {true, false, true, false, false, false, false, u"down"},
      {true, false, false, true, true, false, false, u"down"},
      {true, false, false, true, false, true, false, u"hot"},
      {true, false, false, false, true, true, true, u"hot"},
      {true, false, false, false, false, true, false, u"focused"},
      {true, false, false, false, false, false, true, u"focused"},
      {true, false, false, false, false, false, false, u"def"},
  };
  for (const TCase& C : Cases) {
    // A fresh tree for each case keeps the focus and flags of one row out of the next.
    TStyledTree T(Store.Get(), 96);
    TStyledButton* B = AddButton(T);
    ASSERT_NE(B, nullptr);
    if (C.Focused) B->SetFocus();
    B->SetDefault(C.Default);
    B->SetDownLook(C.DownLook);
    // These three are plain fields written directly, without the mouse or key handling that
    // normally sets them, so UpdateState is called below to bring the shown state in line.
    B->KeyPressed = C.KeyPressed;
    B->MousePressed = C.MousePressed;
    B->Hot = C.Hot;
    B->SetEnabled(C.Enabled);
    B->UpdateState();
    EXPECT_EQ(ShownState(B), C.State) << C.Enabled << C.DownLook << C.KeyPressed << C.MousePressed << C.Hot
                                      << C.Focused << C.Default;
  }
}

TEST_F(StyledButtons, AClickNeedsPressAndReleaseOnTheOpaqueArea) {
  TStyledTree T(Store.Get(), 96);
  TStyledButton* B = AddButton(T);
  B->GetEvents()->AddHandler(fcnClick, Clicks.Get());
  // The button's corner is at (10, 10), so (20, 20) lies on it and (300, 150) well outside. The
  // move comes first because a mouse press shows down only while the button is hot.
  T.Mouse(mkMove, 20, 20);
  EXPECT_EQ(ShownState(B), u"hot");
  T.Press(20, 20);
  EXPECT_EQ(ShownState(B), u"down");
  EXPECT_TRUE(B->Focused) << "a tab stop takes the focus";
  // Dragging off clears Hot but keeps the press, which is why the state falls back to hot and not
  // to focused.
  T.DragTo(300, 150);
  EXPECT_FALSE(B->Hot);
  EXPECT_EQ(ShownState(B), u"hot") << "pressed, off the button";
  T.Release(300, 150);
  EXPECT_EQ(Clicks->Count, 0);
  // The release ends the press without a click, yet the focus taken at the press stays.
  EXPECT_EQ(ShownState(B), u"focused");

  T.Mouse(mkMove, 20, 20);
  T.Press(20, 20);
  T.DragTo(300, 150);
  // Coming back before the release makes the button hot again, so the same press can still become
  // a click.
  T.DragTo(21, 21);
  EXPECT_EQ(ShownState(B), u"down") << "back over it";
  T.Release(21, 21);
  EXPECT_EQ(Clicks->Count, 1);
  // After the release the pointer is still over the button; it has to leave before the focused
  // state can show.
  T.Mouse(mkMove, 300, 150);
  EXPECT_EQ(ShownState(B), u"focused") << "the pointer left it";

  // A disabled button ignores the mouse.
  B->SetEnabled(false);
  T.Mouse(mkMove, 20, 20);
  T.Press(20, 20);
  T.Release(20, 20);
  EXPECT_EQ(Clicks->Count, 1);
  EXPECT_EQ(ShownState(B), u"disabled");
}

TEST_F(StyledButtons, OnlyTheOpaquePixelsOfTheHitTestStateTakeTheMouse) {
  // Rounded corners: the corner pixels are clear.
  auto Rounded = styledfix::TextStore("[light_btn]\nobject hittest\n  fone=#000000\n  round=8\nend\n");
  TStyledTree T(Rounded.Get(), 96);
  TStyledButton* B = AddButton(T);
  B->GetEvents()->AddHandler(fcnClick, Clicks.Get());
  ASSERT_NE(B->HitView, nullptr);
  EXPECT_FALSE(B->ContainsPoint(0, 0));
  EXPECT_TRUE(B->ContainsPoint(B->Width / 2, B->Height / 2));
  // Points are valid from 0 to Width - 1, so Width is the first column outside.
  EXPECT_FALSE(B->ContainsPoint(B->Width, 0));
  // In the button's own coordinates (10, 10) is its clear corner (0, 0), so even the hover is
  // refused there; (30, 20) below is (20, 10), on the opaque part.
  T.Mouse(mkMove, 10, 10);
  T.Press(10, 10);
  T.Release(10, 10);
  EXPECT_FALSE(B->Hot);
  EXPECT_EQ(Clicks->Count, 0) << "a press on a clear corner";
  T.Mouse(mkMove, 30, 20);
  EXPECT_TRUE(B->Hot);
  T.Press(30, 20);
  T.Release(30, 20);
  EXPECT_EQ(Clicks->Count, 1);
}

TEST_F(StyledButtons, HeldSpaceShowsDownOnceAndClicksOnceOnRelease) {
  TStyledTree T(Store.Get(), 96);
  TStyledButton* B = AddButton(T);
  B->GetEvents()->AddHandler(fcnClick, Clicks.Get());
  B->SetFocus();
  ASSERT_EQ(ShownState(B), u"focused");
  EXPECT_TRUE(T.Key(KeySpace, 1)->Handled);
  EXPECT_EQ(ShownState(B), u"down");
  // The view of the down state, as a paint would make it: repeated key-downs keep it.
  B->View = B->CurrentState->GetStage(B->Width, B->Height);
  TStageView* Shown = B->View.Get();
  // Each repeat is still reported as handled, although the press is already recorded and the view
  // must stay the same object.
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(T.Key(KeySpace, 1)->Handled);
  EXPECT_EQ(B->View.Get(), Shown) << "auto-repeat changes nothing";
  EXPECT_EQ(Clicks->Count, 0);
  EXPECT_TRUE(T.Key(KeySpace, 0)->Handled);
  EXPECT_EQ(Clicks->Count, 1);
  EXPECT_EQ(ShownState(B), u"focused");
  // The first release cleared the press, so a second one finds nothing to finish and is left for
  // others to handle.
  EXPECT_FALSE(T.Key(KeySpace, 0)->Handled) << "a key-up without its key-down";
  EXPECT_EQ(Clicks->Count, 1);

  // Losing the focus while Space is down forgets the press.
  T.Key(KeySpace, 1);
  B->SetFocused(false);
  EXPECT_EQ(B->KeyPressed, 0);
  B->SetEnabled(false);
  EXPECT_FALSE(T.Key(KeySpace, 1)->Handled) << "disabled";
}

TEST_F(StyledButtons, TheDefaultLookFollowsTheFocus) {
  TStyledTree T(Store.Get(), 96);
  TStyledButton* A = AddButton(T, 10, 10);
  TStyledButton* B = AddButton(T, 10, 60);
  // The default look belongs to A only while no other button has the focus: B takes it over by
  // being focused, and A regains it when B is freed.
  A->SetDefault(true);
  EXPECT_EQ(ShownState(A), u"focused") << "no button has the focus";
  EXPECT_EQ(ShownState(B), u"def");
  B->SetFocus();
  EXPECT_EQ(ShownState(B), u"focused");
  EXPECT_EQ(ShownState(A), u"def");
  B->Free();
  EXPECT_EQ(ShownState(A), u"focused") << "the focused button went";
}

TEST_F(StyledButtons, DefaultSizeAndCaptionPlaceAtTwoScales) {
  // Set on the first pass at 96 DPI and then kept, so the 144 DPI pass checks that the style still
  // carries the ratio measured before.
  double Ratio = 0;
  for (float Dpi : {96.0f, 144.0f}) {
    SCOPED_TRACE(Dpi);
    const double S = Dpi / 96.0;
    TStyledTree T(Store.Get(), Dpi);
    TStyledButton* B = AddButton(T);
    ASSERT_NE(B->Style, nullptr);
    TSurfaceFontMetrics M;
    T.Device->GetFontMetrics(B->Style->Item->GetState(u"def", static_cast<float>(S))->Font, M);
    ASSERT_GT(M.LineHeight, 0);
    // Measured once, on the first button; the style serves every scale with it.
    if (Ratio == 0) Ratio = M.LineHeight / S;
    EXPECT_DOUBLE_EQ(B->Style->LineRatio, Ratio);
    // At 144 DPI 85 x 1.5 = 127.5, a tie that nearbyint settles on the even 128 in the default
    // rounding mode.
    const int32_t W = static_cast<int32_t>(std::nearbyint(85 * S));
    // The text line and the margins are rounded separately and then added; rounding their sum
    // could differ by a pixel.
    const int32_t H = static_cast<int32_t>(std::nearbyint(B->Style->LineRatio * S) + std::nearbyint(12 * S));
    EXPECT_EQ(B->Width, W);
    EXPECT_EQ(B->Height, H);
    EXPECT_EQ(B->GetPreferredHeight(W), H);
    B->SetSize(300, 300);
    EXPECT_EQ(B->Width, W) << "mode 3: exactly the default size";
    EXPECT_EQ(B->Height, H);

    // The built-in margins 10, 6, 10, 6.
    TFrameCaption* C = B->GetCaption();
    const TRect R = C->GetBoundsRect();
    EXPECT_EQ(R.Left, std::nearbyint(10 * S));
    EXPECT_EQ(R.Top, std::nearbyint(6 * S));
    // Both side margins are rounded as one sum and then the left one is added back: 85 - 20 + 10 =
    // 75 at 96 DPI, and 128 - 30 + 15 = 113 at 144.
    EXPECT_EQ(R.Right, W - std::nearbyint(20 * S) + R.Left);
    EXPECT_EQ(R.Bottom, H - std::nearbyint(12 * S) + R.Top);
    C->SetText(u"&Save");
    ASSERT_GE(C->Baseline, 0);
    // The caption's baseline counts from its own top, so the button's adds the top margin.
    EXPECT_EQ(B->Baseline, C->Baseline + R.Top);

    // Width mode 5 follows a long caption, never below the default width.
    B->SetWidthMode(bsmFollowCaption | bsmAtLeastDefault);
    EXPECT_EQ(B->Width, W) << "a short caption";
    C->SetText(u"A much longer caption than the button's default width holds");
    const int32_t Long = C->GetPreferredWidth();
    // Makes sure the text really outgrows the default width; otherwise the next check would say
    // nothing about following the caption.
    ASSERT_GT(Long + std::nearbyint(20 * S), W);
    EXPECT_EQ(B->Width, Long + std::nearbyint(20 * S));
    EXPECT_EQ(B->GetPreferredWidth(), B->Width);
    EXPECT_EQ(C->DisplayMode, cdmWhole);
    // The width must shrink again with the caption, but with bsmAtLeastDefault set it stops at W.
    C->SetText(u"OK");
    EXPECT_EQ(B->Width, W);
    B->SetWidthMode(bsmFollowCaption);
    EXPECT_EQ(B->Width, C->GetPreferredWidth() + std::nearbyint(20 * S)) << "mode 4 alone: narrower";
    B->SetHeightMode(bsmFollowCaption);
    // The caption's height is asked for at its current width, so the width mode has to be settled
    // before the height is compared.
    EXPECT_EQ(B->Height, C->GetPreferredHeight(C->Width) + std::nearbyint(12 * S));
  }
}

TEST_F(StyledButtons, ADisabledButtonsCaptionTakesThe3DShadowColour) {
  TStyledTree T(Store.Get(), 96);
  TStyledButton* B = AddButton(T);
  TFrameCaption* C = B->GetCaption();
  C->SetText(u"Go");
  const uint32_t Shadow = T.Root->Styles->Shadow3D;
  // Packs the colour as 0xRRGGBB without alpha, which is why Shadow is masked with 0xFFFFFF in
  // each comparison.
  const auto Rgb = [](const TFColor& F) { return (uint32_t(F.R) << 16) | (uint32_t(F.G) << 8) | F.B; };
  // The enabled colour must differ to begin with, or the match after disabling would prove
  // nothing.
  EXPECT_NE(Rgb(C->Font.Color), Shadow & 0xFFFFFF);
  B->SetEnabled(false);
  EXPECT_EQ(Rgb(C->Font.Color), Shadow & 0xFFFFFF);
  B->SetEnabled(true);
  EXPECT_NE(Rgb(C->Font.Color), Shadow & 0xFFFFFF);
}

// ---- speed buttons ----

class StyledSpeedButtons : public StyledButtons {
 protected:
  static TStyledSpeedButton* AddSpeed(TStyledTree& T, int32_t X = 10, int32_t Y = 10) {
    TFrameSpeedButton* B = CreateSpeedButtonFunc(T.Root->CreateChildFrame(), u"spd");
    B->SetPosition(X, Y);
    // A zero size asks the button to work out its own, here 29 x 27 from the style.
    B->SetSize(0, 0);
    return dynamic_cast<TStyledSpeedButton*>(B);
  }
};

TEST_F(StyledSpeedButtons, AFlatButtonShowsNothingAtRestOrDisabledAndHotUnderTheMouse) {
  TStyledTree T(Store.Get(), 96);
  TStyledSpeedButton* B = AddSpeed(T);
  ASSERT_NE(B, nullptr);
  ASSERT_TRUE(B->Flat) << "DefaultSpeedButtonFlat";
  EXPECT_EQ(B->Width, 29) << "the built-in def_w";
  EXPECT_EQ(B->Height, 27);
  // No current state means there is no box to paint, which is how a flat button stays invisible.
  EXPECT_EQ(B->CurrentState, nullptr);
  T.Mouse(mkMove, 15, 15);
  EXPECT_EQ(ShownState(B), u"hot");
  T.Mouse(mkMove, 200, 150);
  EXPECT_EQ(B->CurrentState, nullptr) << "the pointer left";
  B->SetDown(true);
  EXPECT_EQ(ShownState(B), u"down");
  // Down is still set here, so this shows that a flat disabled button hides its box even when
  // pressed in.
  B->SetEnabled(false);
  EXPECT_EQ(B->CurrentState, nullptr) << "flat and disabled";
  B->SetFlat(false);
  EXPECT_EQ(ShownState(B), u"disabled");
  B->SetEnabled(true);
  B->SetDown(false);
  EXPECT_EQ(ShownState(B), u"def");
}

TEST_F(StyledSpeedButtons, TheDropDownPartClicksAtThePressTheMainPartOnRelease) {
  TStyledTree T(Store.Get(), 96);
  TStyledSpeedButton* B = AddSpeed(T);
  B->GetEvents()->AddHandler(fcnClick, Clicks.Get());
  // DropDown and ToggleOnClick are plain fields, so writing them resizes nothing; the SetSize call
  // after them makes room for the second part.
  B->DropDown = 1;
  B->ToggleOnClick = 1;
  B->SetSize(0, 0);
  const int32_t Drop = B->Style->DropWidth;
  EXPECT_EQ(B->Width, 29 + Drop) << "room for the drop-down part";
  // The button starts at X = 10, so this is its last column in the tree's coordinates, inside the
  // drop-down part.
  const int32_t Right = 10 + B->Width - 1;
  // The parts meet at Width - Drop = 29: column 29 is part 2, column 28 is part 1, and Width
  // itself lies outside and gives 0.
  EXPECT_EQ(B->HitPart(B->Width - Drop, 5), 2);
  EXPECT_EQ(B->HitPart(B->Width - Drop - 1, 5), 1);
  EXPECT_EQ(B->HitPart(B->Width, 5), 0);

  T.Mouse(mkMove, Right, 15);
  T.Press(Right, 15);
  EXPECT_EQ(Clicks->Parts, std::vector<int32_t>{2}) << "at the press";
  EXPECT_EQ(B->ClickPart, 0);
  T.Release(Right, 15);
  EXPECT_EQ(Clicks->Count, 1) << "nothing more on release";
  EXPECT_FALSE(B->Down) << "the drop-down part does not toggle";

  T.Mouse(mkMove, 15, 15);
  T.Press(15, 15);
  // Pressing the main part only shows down; its click waits for the release, unlike the drop-down
  // part's.
  EXPECT_EQ(Clicks->Count, 1);
  EXPECT_EQ(ShownState(B), u"down");
  T.Release(15, 15);
  EXPECT_EQ(Clicks->Parts, (std::vector<int32_t>{2, 1}));
  EXPECT_FALSE(B->Down) << "no toggle with a drop-down part";

  // The size is left as it was, which does not matter here: (15, 15) is (5, 5) on the button, in
  // the main part either way.
  B->DropDown = 0;
  T.Press(15, 15);
  T.Release(15, 15);
  EXPECT_TRUE(B->Down) << "ToggleOnClick without a drop-down part";
  EXPECT_EQ(Clicks->Parts, (std::vector<int32_t>{2, 1, 1}));
  T.Press(15, 15);
  T.DragTo(200, 150);
  T.Release(200, 150);
  // The three earlier clicks are all there are: a press dragged off the button adds none.
  EXPECT_EQ(Clicks->Count, 3) << "released off the button";
}

TEST_F(StyledSpeedButtons, TheContentSitsInTheMarginsAndAutoWidthFollowsIt) {
  TStyledTree T(Store.Get(), 96);
  TStyledSpeedButton* B = AddSpeed(T);
  TFrameCaption* C = B->GetContent();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Alignment, caCenter);
  C->SetText(u"A speed button with a long text");
  EXPECT_EQ(B->Width, 29) << "no automatic width";
  B->AutoWidth = 1;
  B->DropDown = 1;
  // AutoWidth and DropDown are written as fields, so the size has to be asked for again before the
  // width follows the text.
  B->SetSize(0, 0);
  const int32_t Drop = B->Style->DropWidth;
  // The 20 is the left and right margins of 10 each; the drop-down part is added outside them.
  EXPECT_EQ(B->Width, C->GetPreferredWidth() + 20 + Drop);
  const TRect R = C->GetBoundsRect();
  EXPECT_EQ(R.Left, 10);
  EXPECT_EQ(R.Top, 6);
  // The content's width is what the margins and the drop-down part leave over, and the left margin
  // of 10 moves it into place.
  EXPECT_EQ(R.Right, B->Width - 20 - Drop + 10);
  EXPECT_EQ(R.Bottom, B->Height - 12 + 6);
  EXPECT_EQ(B->Baseline, C->Baseline + 6);
  B->SetFixedSize(true);
  // With a fixed size the given numbers are taken as they are, where an ordinary SetSize would be
  // corrected to the style's size.
  B->SetSize(5, 5);
  EXPECT_EQ(B->Width, 5) << "a fixed size is not constrained";
}

}  // namespace styled_button_test
