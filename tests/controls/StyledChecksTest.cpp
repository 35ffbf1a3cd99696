// The styled check box, radio button and thumb without a window: sizes and the caption's place
// at several scales and in both directions, the hit parts, the mouse, the radio group through
// its circle and caption, the dot over a checked circle, and the thumb's states, clicks and drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StdControlsFixtures.h"
#include "StyledFixtures.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledCheckBox.h"
#include "controls/StyledRadioButton.h"
#include "controls/StyledThumb.h"
#include "text/freetype/FontFixture.h"

namespace styled_checks_test {

using styledfix::TStyledTree;

class StyledChecks : public testing::Test {
 protected:
  void SetUp() override { fontfix::StartFonts(); }
  static TStyledCheckBox* AddCheckBox(TStyledTree& T, std::u16string_view Text, int32_t X = 10, int32_t Y = 10) {
    auto* C = dynamic_cast<TStyledCheckBox*>(CreateCheckBoxFunc(T.Root->CreateChildFrame(), u"check"));
    EXPECT_NE(C, nullptr);
    C->SetPosition(X, Y);
    if (!Text.empty()) C->GetCaption()->SetText(Text);
    return C;
  }
  static TStyledRadioButton* AddRadio(TStyledTree& T, std::u16string_view Text, int32_t X, int32_t Y) {
    auto* R = dynamic_cast<TStyledRadioButton*>(CreateRadioButtonFunc(T.Root->CreateChildFrame(), u"radio"));
    EXPECT_NE(R, nullptr);
    R->SetPosition(X, Y);
    if (!Text.empty()) R->GetCaption()->SetText(Text);
    return R;
  }
  static TRect Bounds(TFrameControl* C) { return C->GetBoundsRect(); }
  static std::string Str(const TRect& R) {
    return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " + std::to_string(R.Right) + ", " +
           std::to_string(R.Bottom) + ")";
  }
  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  TRef<stdfix::TNotes> Log = MakeRef<stdfix::TNotes>();
};

TEST_F(StyledChecks, CheckBoxSizeAndCaptionPlaceFollowTheScaleAutoSizeAndDirection) {
  // Box side 13 and gap 6 times the scale, rounded with halves to even.
  struct TCase {
    float Dpi;
    int32_t Box, Gap;
  } Cases[] = {{96, 13, 6}, {108, 15, 7}, {120, 16, 8}, {144, 20, 9}, {192, 26, 12}};
  for (const TCase& X : Cases) {
    SCOPED_TRACE("dpi " + std::to_string(X.Dpi));
    TStyledTree T(Store.Get(), X.Dpi);
    TStyledCheckBox* C = AddCheckBox(T, u"Remember &me");
    ASSERT_NE(C->Caption, nullptr);
    EXPECT_EQ(C->Caption->Text, u"Remember me");
    const int32_t Cw = C->Caption->GetPreferredWidth();
    ASSERT_GT(Cw, 20);
    // AutoSize: the caption, the gap and the box; the caption right of the box.
    EXPECT_EQ(C->Width, Cw + X.Gap + X.Box);
    EXPECT_EQ(C->Height, X.Box);
    EXPECT_EQ(Str(Bounds(C->Caption)), Str({X.Box + X.Gap, 0, X.Box + X.Gap + Cw, X.Box}));

    // Without AutoSize the width stays; only the height becomes the box's.
    C->AutoSize = 0;
    C->SetSize(300, 50);
    EXPECT_EQ(C->Width, 300);
    EXPECT_EQ(C->Height, X.Box);
    EXPECT_EQ(Str(C->Style->GetBoxRect(C->Width, false)), Str({0, 0, X.Box, X.Box}));

    // Right to left: the box at the right edge, the caption left of it.
    C->RightToLeft = 1;
    C->SetSize(301, 50);
    EXPECT_EQ(Str(C->Style->GetBoxRect(C->Width, true)), Str({301 - X.Box, 0, 301, X.Box}));
    const int32_t CaptionRight = 301 - X.Box - X.Gap;
    EXPECT_EQ(Str(Bounds(C->Caption)), Str({CaptionRight - Cw, 0, CaptionRight, X.Box}));

    // A caption wider than the room left is held inside the control on either side.
    C->SetSize(X.Box + X.Gap + Cw / 2, 50);
    EXPECT_EQ(Bounds(C->Caption).Left, 0);
    C->RightToLeft = 0;
    C->SetSize(X.Box + X.Gap + Cw / 2 + 1, 50);
    EXPECT_EQ(Bounds(C->Caption).Right, C->Width);
  }
}

TEST_F(StyledChecks, CheckBoxWithoutCaptionIsItsBoxAndGap) {
  TStyledTree T(Store.Get(), 96);
  TStyledCheckBox* C = AddCheckBox(T, u"");
  EXPECT_EQ(C->Caption, nullptr) << "the caption is made on first request only";
  EXPECT_EQ(C->Width, 13 + 6);
  EXPECT_EQ(C->Height, 13);
  EXPECT_EQ(C->HitPart(6, 6), cbhBox);
  EXPECT_EQ(C->HitPart(15, 6), cbhNone) << "no band without a caption";
}

TEST_F(StyledChecks, CheckBoxHitParts) {
  TStyledTree T(Store.Get(), 96);
  TStyledCheckBox* C = AddCheckBox(T, u"Option");
  C->AutoSize = 0;
  C->SetSize(200, 0);
  const int32_t Cw = C->Caption->GetPreferredWidth();
  ASSERT_LT(19 + Cw + 10, 200);
  struct TCase {
    bool Rtl;
    int32_t X, Y, Part;
  } Cases[] = {
      {false, 0, 0, cbhBox},           {false, 12, 12, cbhBox},        {false, 13, 6, cbhBand},
      {false, 18, 12, cbhBand},        {false, 19, 6, cbhCaption},     {false, 19 + Cw - 1, 0, cbhCaption},
      {false, 19 + Cw, 6, cbhNone},    {false, 150, 6, cbhNone},       {false, 6, 13, cbhNone},
      {false, -1, 6, cbhNone},         {true, 199, 6, cbhBox},         {true, 187, 0, cbhBox},
      {true, 186, 6, cbhBand},         {true, 181, 6, cbhBand},        {true, 180, 6, cbhCaption},
      {true, 181 - Cw, 6, cbhCaption}, {true, 180 - Cw, 6, cbhNone},   {true, 6, 6, cbhNone},
  };
  for (const TCase& X : Cases) {
    SCOPED_TRACE(std::to_string(X.Rtl) + " (" + std::to_string(X.X) + ", " + std::to_string(X.Y) + ")");
    C->RightToLeft = X.Rtl;
    C->LayoutCaption();
    EXPECT_EQ(C->HitPart(X.X, X.Y), X.Part);
    EXPECT_EQ(C->ContainsPoint(X.X, X.Y), X.Part != cbhNone);
    // The device routes to the check box exactly where a part answers.
    T.Mouse(mkMove, 10 + X.X, 10 + X.Y);
    EXPECT_EQ(C->Hot, X.Part != cbhNone ? 1 : 0);
  }
}

TEST_F(StyledChecks, CheckBoxMouseTogglesOnAReleaseOverAPart) {
  TStyledTree T(Store.Get(), 96);
  TStyledCheckBox* C = AddCheckBox(T, u"Option");
  auto* Other = AddCheckBox(T, u"Other", 10, 40);
  Log->Watch(C, fcnClick);
  Log->Watch(C, fcnMouseInput);
  // Press and release on the caption: focus at the press, toggled at the release.
  T.Press(10 + 25, 15);
  EXPECT_EQ(C->Pressed, 1);
  EXPECT_TRUE(C->Focused);
  EXPECT_EQ(C->State, cbsUnchecked);
  T.Release(10 + 25, 15);
  EXPECT_EQ(C->Pressed, 0);
  EXPECT_EQ(C->State, cbsChecked);
  EXPECT_EQ(Log->CountOf(C, fcnClick), 1);
  EXPECT_GE(Log->CountOf(C, fcnMouseInput), 2) << "the record goes on to the notification";
  // A press on the box, released off every part: no toggle.
  T.Press(15, 15);
  T.DragTo(300, 15);
  EXPECT_EQ(C->Hot, 0);
  T.Release(300, 15);
  EXPECT_EQ(C->State, cbsChecked);
  EXPECT_EQ(Log->CountOf(C, fcnClick), 1);
  // Dragged back over the band before the release: toggled.
  T.Press(15, 15);
  T.DragTo(300, 15);
  T.DragTo(10 + 15, 15);
  T.Release(10 + 15, 15);
  EXPECT_EQ(C->State, cbsUnchecked);
  // Leaving clears the hot flag.
  T.Mouse(mkMove, 15, 15);
  EXPECT_EQ(C->Hot, 1);
  T.Mouse(mkMove, 15, 45);
  EXPECT_EQ(C->Hot, 0);
  EXPECT_EQ(Other->Hot, 1);
  // Disabled: the mouse changes nothing.
  C->SetEnabled(false);
  T.Press(15, 15);
  T.Release(15, 15);
  EXPECT_EQ(C->State, cbsUnchecked);
  EXPECT_EQ(C->Pressed, 0);
  EXPECT_EQ(C->Hot, 0);
}

TEST_F(StyledChecks, CheckBoxPaintExtentTakesTheCaptionOnlyWhileFocused) {
  TStyledTree T(Store.Get(), 96);
  TStyledCheckBox* C = AddCheckBox(T, u"Option");
  TRect E = DrawEmptySentinel;
  C->GetPaintExtent(E);
  EXPECT_EQ(Str(E), Str({0, 0, 13, 13}));
  C->SetFocus();
  ASSERT_TRUE(C->Focused);
  E = DrawEmptySentinel;
  C->GetPaintExtent(E);
  EXPECT_EQ(Str(E), Str({0, 0, C->Width, 13}));
}

TEST_F(StyledChecks, GlyphsAreTheStatesIconsInTheEnabledOrDimmedPaletteColour) {
  TStyledTree T(Store.Get(), 120);
  TStyledCheckBox* C = AddCheckBox(T, u"x");
  TCheckBoxStyle* S = C->Style;
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetIconName(cbsUnchecked), u"CheckBox");
  EXPECT_EQ(S->GetIconName(cbsGrayed), u"CheckNet");
  EXPECT_EQ(S->GetIconName(cbsChecked), u"Check");
  for (int32_t State = 0; State < 3; ++State)
    for (bool Enabled : {false, true}) {
      TImage* G = S->GetGlyph(State, Enabled);
      ASSERT_NE(G, nullptr);
      EXPECT_EQ(G->Params().Size.X, 16);
      EXPECT_EQ(G->Params().Size.Y, 16);
      EXPECT_EQ(S->GetGlyph(State, Enabled), G) << "made once";
    }
  EXPECT_NE(S->GetGlyph(2, true), S->GetGlyph(2, false));
  EXPECT_EQ(S->GetGlyph(3, true), nullptr);
  EXPECT_EQ(S->GetGlyph(-1, true), nullptr);
  // The radio style is a style of its own in its section, with the circle for every state.
  TStyledRadioButton* R = AddRadio(T, u"y", 10, 40);
  ASSERT_NE(R->Style, nullptr);
  EXPECT_NE(static_cast<TCheckBoxStyle*>(R->Style), S);
  for (int32_t State = 0; State < 3; ++State) EXPECT_EQ(R->Style->GetIconName(State), u"CheckOpt");
  // One style per section and scale.
  EXPECT_EQ(AddCheckBox(T, u"z", 10, 70)->Style, S);
}

TEST_F(StyledChecks, RadioPressOnTheCaptionOrCircleChecksItAndUnchecksItsSiblings) {
  TStyledTree T(Store.Get(), 96);
  TStyledRadioButton* R[3];
  for (int32_t I = 0; I < 3; ++I) R[I] = AddRadio(T, u"Choice", 10, 10 + 30 * I);
  for (TStyledRadioButton* B : R) {
    Log->Watch(B, fcnClick);
    Log->Watch(B, fcnMouseInput);
  }
  ASSERT_NE(R[0]->Thumb, nullptr);
  EXPECT_EQ(Str(Bounds(R[0]->Thumb)), Str({0, 0, 13, 13}));
  EXPECT_EQ(Str(Bounds(R[0]->Caption)), Str({19, 0, 19 + R[0]->Caption->GetPreferredWidth(), 13}));
  EXPECT_EQ(R[0]->Width, 19 + R[0]->Caption->GetPreferredWidth());
  EXPECT_EQ(R[0]->Height, 13);

  // A press on the caption of the second.
  T.Press(10 + 25, 10 + 30 + 6);
  EXPECT_TRUE(R[1]->Checked);
  EXPECT_TRUE(R[1]->Focused);
  EXPECT_EQ(Log->CountOf(R[1], fcnClick), 1);
  T.Release(10 + 25, 10 + 30 + 6);
  EXPECT_EQ(Log->CountOf(R[1], fcnClick), 1) << "the release does not click again";
  EXPECT_EQ(Log->CountOf(R[1], fcnMouseInput), 0) << "no mouse notification of its own";

  // A press on the circle of the third checks it at the press and unchecks the second.
  T.Press(10 + 6, 10 + 60 + 6);
  EXPECT_TRUE(R[2]->Checked);
  EXPECT_FALSE(R[1]->Checked);
  EXPECT_FALSE(R[0]->Checked);
  EXPECT_EQ(Log->CountOf(R[2], fcnClick), 1);
  T.Release(10 + 6, 10 + 60 + 6);
  EXPECT_EQ(Log->CountOf(R[2], fcnClick), 1);

  // Off the caption and the circle nothing happens.
  T.Press(10 + R[0]->Width + 20, 10 + 6);
  T.Release(10 + R[0]->Width + 20, 10 + 6);
  EXPECT_FALSE(R[0]->Checked);

  // A disabled button is not checked by the mouse, neither through the circle nor the caption.
  R[0]->SetEnabled(false);
  T.Press(10 + 6, 10 + 6);
  T.Release(10 + 6, 10 + 6);
  T.Press(10 + 25, 10 + 6);
  T.Release(10 + 25, 10 + 6);
  EXPECT_FALSE(R[0]->Checked);
  EXPECT_TRUE(R[2]->Checked);
  EXPECT_EQ(Log->CountOf(R[0], fcnClick), 0);
}

TEST_F(StyledChecks, RadioOverlayShowsOnlyWhileChecked) {
  TStyledTree T(Store.Get(), 96);
  TStyledRadioButton* A = AddRadio(T, u"A", 10, 10);
  TStyledRadioButton* B = AddRadio(T, u"B", 10, 40);
  EXPECT_EQ(A->Thumb->Overlay, nullptr);
  A->SetChecked(true);
  EXPECT_EQ(A->Thumb->Overlay.Get(), A->Style->GetGlyph(cbsChecked, true));
  B->SetChecked(true);
  EXPECT_EQ(A->Thumb->Overlay, nullptr);
  EXPECT_NE(B->Thumb->Overlay, nullptr);
  // Disabled, the dot is the dimmed one; enabled again, the full one.
  B->SetEnabled(false);
  EXPECT_EQ(B->Thumb->Overlay.Get(), B->Style->GetGlyph(cbsChecked, false));
  B->SetEnabled(true);
  EXPECT_EQ(B->Thumb->Overlay.Get(), B->Style->GetGlyph(cbsChecked, true));
  // Right to left: the circle at the right edge, the caption left of it.
  B->RightToLeft = 1;
  B->AutoSize = 0;
  B->SetSize(120, 0);
  EXPECT_EQ(Str(Bounds(B->Thumb)), Str({107, 0, 120, 13}));
  EXPECT_EQ(Bounds(B->Caption).Right, 101);
}

// The thumb on a "scroll" section style with a recorded drag rule.
class StyledThumbs : public StyledChecks {
 public:
  // Holds X to 10..100 and Y to 10.
  void Rule(int32_t& X, int32_t& Y) {
    ++Drags;
    X = std::clamp(X, 10, 100);
    Y = 10;
  }

 protected:
  TStyledThumb* AddThumb(TStyledTree& T, int32_t ClickMode) {
    TCustomStyle* S = GetControlStyle<TCustomStyle>(T.Root.Get(), "scroll");
    TStyledThumb* Th = CreateStyledThumb(T.Root.Get(), S);
    EXPECT_NE(Th, nullptr);
    Th->ClickMode = ClickMode;
    Th->SetBounds({20, 10, 60, 26});
    Log->Watch(Th, fcnClick);
    return Th;
  }
  std::u16string Shown(TStyledThumb* Th) {
    for (const char16_t* N : {u"disabled", u"down", u"press", u"hot", u"def"})
      if (Th->Style->GetState(N) == Th->CurrentState) return N;
    return u"?";
  }
  int32_t Drags = 0;
};

TEST_F(StyledThumbs, TheFlagsChooseTheState) {
  TStyledTree T(Store.Get(), 96);
  TStyledThumb* Th = AddThumb(T, tcmNever);
  EXPECT_EQ(Shown(Th), u"def");
  struct TCase {
    bool Enabled;
    uint32_t Flags;
    const char16_t* State;
  } Cases[] = {
      {true, 0, u"def"},     {true, tmfHot, u"hot"},   {true, tmfPressed, u"press"},
      {true, tmfHot | tmfPressed, u"down"}, {false, tmfHot | tmfPressed, u"disabled"}, {false, 0, u"disabled"},
  };
  for (const TCase& X : Cases) {
    Th->SetEnabled(X.Enabled);
    Th->MouseFlags = X.Flags;
    Th->UpdateState();
    EXPECT_EQ(Shown(Th), X.State);
  }
  // A new state marks the view for re-making at the next paint.
  Th->SetEnabled(true);
  Th->MouseFlags = 0;
  Th->UpdateState();
  Th->ViewDirty = 0;
  Th->MouseFlags = tmfHot;
  Th->UpdateState();
  EXPECT_EQ(Th->ViewDirty, 1);
  Th->ViewDirty = 0;
  Th->UpdateState();
  EXPECT_EQ(Th->ViewDirty, 0) << "the same state keeps the view";
}

TEST_F(StyledThumbs, ClickModesAndTheMouseFlags) {
  struct TCase {
    int32_t Mode;
    bool ReleaseOver;
    int32_t ClicksAtPress, ClicksAfter;
  } Cases[] = {
      {tcmNever, true, 0, 0},      {tcmOnRelease, true, 0, 1}, {tcmOnRelease, false, 0, 0},
      {tcmOnPress, true, 1, 1},    {tcmOnPress, false, 1, 1},
  };
  for (const TCase& X : Cases) {
    SCOPED_TRACE(std::to_string(X.Mode) + "/" + std::to_string(X.ReleaseOver));
    // The notes are counted by sender: a thumb of this case may take the address of the last
    // case's, so the last case's notes go first.
    Log->Notes.clear();
    TStyledTree T(Store.Get(), 96);
    TStyledThumb* Th = AddThumb(T, X.Mode);
    T.Mouse(mkMove, 30, 15);
    EXPECT_EQ(Th->MouseFlags, tmfHot);
    EXPECT_EQ(Shown(Th), u"hot");
    T.Press(30, 15);
    EXPECT_EQ(Th->MouseFlags, tmfHot | tmfPressed);
    EXPECT_EQ(Shown(Th), u"down");
    EXPECT_EQ(Log->CountOf(Th, fcnClick), X.ClicksAtPress);
    if (!X.ReleaseOver) {
      T.DragTo(150, 100);
      EXPECT_EQ(Th->MouseFlags, tmfPressed);
      EXPECT_EQ(Shown(Th), u"press");
    }
    const TPoint At = X.ReleaseOver ? TPoint{31, 16} : TPoint{150, 100};
    T.Release(At.X, At.Y);
    EXPECT_EQ(Th->MouseFlags & tmfPressed, 0u);
    EXPECT_EQ(Log->CountOf(Th, fcnClick), X.ClicksAfter);
    EXPECT_EQ(Th->GetPosition().X, 20) << "no drag rule: the thumb stays";
  }
}

TEST_F(StyledThumbs, ADragMovesTheThumbWhereTheRuleAllows) {
  TStyledTree T(Store.Get(), 96);
  TStyledThumb* Th = AddThumb(T, tcmNever);
  Th->OnDrag = MakeMethod<&StyledThumbs::Rule>(this);
  Th->Cursor = 7;
  T.Press(25, 14);
  EXPECT_EQ(Th->DragOffset.X, 5);
  EXPECT_EQ(Th->DragOffset.Y, 4);
  T.DragTo(45, 30);
  EXPECT_EQ(Th->GetPosition().X, 40);
  EXPECT_EQ(Th->GetPosition().Y, 10) << "the rule holds the cross axis";
  EXPECT_EQ(T.Device->RouteMouse(T.Root->Frame, {46, 30}, {46, 30}, msLeftHeld, mkMove, 0, true), 7)
      << "the cursor over the thumb";
  EXPECT_EQ(Th->GetPosition().X, 41);
  T.DragTo(300, 14);
  EXPECT_EQ(Th->GetPosition().X, 100);
  T.DragTo(0, 14);
  EXPECT_EQ(Th->GetPosition().X, 10);
  T.DragTo(35, 14);
  EXPECT_EQ(Th->GetPosition().X, 30) << "the offset of the press is kept";
  const int32_t DragsHeld = Drags;
  T.Release(35, 14);
  EXPECT_EQ(Drags, DragsHeld) << "the release ends the drag";
  T.DragTo(80, 14);
  EXPECT_EQ(Th->GetPosition().X, 30) << "a move without the button drags nothing";
  // A move that finds the button no longer held ends the press too.
  T.Press(35, 14);
  T.DragTo(45, 14);
  EXPECT_EQ(Th->GetPosition().X, 40);
  T.Mouse(mkMove, 60, 14, 0);
  EXPECT_EQ(Th->MouseFlags & tmfPressed, 0u);
  EXPECT_EQ(Th->GetPosition().X, 40);
  // Disabled: no drag, and the default cursor.
  Th->SetEnabled(false);
  EXPECT_EQ(T.Device->RouteMouse(T.Root->Frame, {45, 14}, {45, 14}, 0, mkMove, 0, true), 0);
  T.Press(45, 14);
  T.DragTo(70, 14);
  EXPECT_EQ(Th->GetPosition().X, 40);
  T.Release(70, 14);
}

TEST_F(StyledThumbs, LeavingClearsTheFlagsAndTheOverlayIsHeld) {
  TStyledTree T(Store.Get(), 96);
  TStyledThumb* Th = AddThumb(T, tcmNever);
  T.Mouse(mkMove, 30, 15);
  ASSERT_EQ(Th->MouseFlags, tmfHot);
  T.Mouse(mkMove, 5, 5);
  EXPECT_EQ(Th->MouseFlags, 0u);
  EXPECT_EQ(Shown(Th), u"def");
  // The overlay holds a reference of its own.
  TRef<TImage> Dot = Store->RenderIcon(u"CheckOpt", 13, 13, Store->PaletteColor(1), 0);
  ASSERT_NE(Dot, nullptr);
  TImage* Raw = Dot.Get();
  Th->SetOverlay(Raw);
  Dot = nullptr;
  EXPECT_EQ(Th->Overlay.Get(), Raw);
  EXPECT_EQ(Th->Overlay->Params().Size.X, 13);
  Th->SetOverlay(nullptr);
  EXPECT_EQ(Th->Overlay, nullptr);
}

}  // namespace styled_checks_test
