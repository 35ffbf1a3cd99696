// Pop-up forms: where PopupAt puts them next to their anchor and inside the monitor they
// overlap most, what refuses to pop up, and what closes them (Esc, the anchor moving or being
// resized, the anchor's window moving), each close told once through OnClose.
#include "controls/PopupForm.h"

#include <gtest/gtest.h>

#include <vector>

#include "PopupFixtures.h"
#include "RectText.h"

namespace popup_form_test {

using framefix::TFillControl;

// Records each OnClose sender in Closes, so a test can check both which form closed and how often.
// Host, Component and Anchor stay null until a test calls MakeHost.
class PopupForms : public framefix::TPopupTest {
 public:
  // A pop-up form of 80 x 50 that records its closes.
  TPopupForm* NewPopup(int32_t W = 80, int32_t H = 50) {
    auto* P = TPopupForm::CreatePopup<TPopupForm>(ppcDefault);
    P->SetSize(W, H);
    P->OnClose = MakeMethod<&PopupForms::Closed>(this);
    return P;
  }
  void Closed(TPopupForm* Sender) { Closes.push_back(Sender); }
  // The cast is unchecked, so it holds only as long as a pop-up's services are TDrawFormServices.
  static TDrawFormServices* ServicesOf(TPopupForm* P) { return static_cast<TDrawFormServices*>(P->FormServices); }

  std::vector<TPopupForm*> Closes;
};

TEST_F(PopupForms, ANewPopupIsAnUnshownBorderlessWindowSizedByItsForm) {
  MakeHost();
  // Both globals are read before the form is created, so the comparisons below show that
  // CreatePopup leaves them as it found them.
  const uint8_t Palette = CurrentPalette;
  const int32_t Selection = ServiceFormDrawerSelection;
  TPopupForm* P = NewPopup(120, 70);
  EXPECT_EQ(CurrentPalette, Palette);
  EXPECT_EQ(ServiceFormDrawerSelection, Selection);
  TDrawFormServices* S = ServicesOf(P);
  EXPECT_EQ(S->Kind, 5);
  EXPECT_FALSE(S->FirstInstance);
  EXPECT_FALSE(S->GetOption(foVisible));
  const TRect R = BoundsOf(S);
  EXPECT_EQ(R.Right - R.Left, 120);
  EXPECT_EQ(R.Bottom - R.Top, 70);
  EXPECT_TRUE(P->Focused);

  // The palette choice is the palette of the new window only.
  for (uint8_t Choice : {ppcLight, ppcDark}) {
    auto* Q = TPopupForm::CreatePopup<TPopupForm>(Choice);
    EXPECT_EQ(static_cast<TRootControl*>(Q->FormServices->RootControl)->Palette, Choice == ppcLight ? 0 : 1);
    EXPECT_EQ(CurrentPalette, Palette);
  }
}

TEST_F(PopupForms, PopupAtPlacesTheFormByTheAnchorInsideTheMonitorItOverlapsMost) {
  struct TCase {
    const char* Name;
    TPoint AnchorAt;  // the anchor's screen top-left (it is 100 x 20)
    bool Upwards, AlignRight;
    TRect Expected;  // the 80 x 50 form's bounds
  };
  // With the anchor at (110, 110), the form starts below it at y = 110 + 20 = 130, or upwards at
  // 110 - 50 = 60; right-aligned it starts at x = 110 + 100 - 80 = 130. Near the bottom, 1050 + 20
  // + 50 = 1120 passes 1080, so the form moves up 40 to 1030; the limit is the monitor's edge, not
  // its work area's 1040. At the seam the form would span 1900 to 1980, 20 pixels on the first
  // monitor and 60 on the second, so the second one holds it at x = 1920.
  const TCase Cases[] = {
      {"below the left edge", {110, 110}, false, false, {110, 130, 190, 180}},
      {"right-aligned", {110, 110}, false, true, {130, 130, 210, 180}},
      {"upwards", {110, 110}, true, false, {110, 60, 190, 110}},
      {"upwards and right-aligned", {110, 110}, true, true, {130, 60, 210, 110}},
      {"near the first monitor's bottom: moved up to end at 1080", {300, 1050}, false, false, {300, 1030, 380, 1080}},
      {"upwards at the top: held at the monitor's top", {300, 20}, true, false, {300, 0, 380, 50}},
      {"right-aligned at the first monitor's right edge ends at 1920", {1850, 500}, false, true, {1840, 520, 1920, 570}},
      {"not right-aligned there: only the left edge is held", {1850, 500}, false, false, {1850, 520, 1930, 570}},
      {"left of the desktop: the left edge is held", {-40, 500}, false, false, {0, 520, 80, 570}},
      {"on the second monitor near its bottom", {2500, 1040}, false, false, {2500, 1030, 2580, 1080}},
      {"across the seam, mostly on the second monitor: held at its left", {1900, 500}, false, false,
       {1920, 520, 2000, 570}},
      {"right-aligned at the second monitor's right edge ends at 3840", {3790, 500}, false, true,
       {3760, 520, 3840, 570}},
  };
  MakeHost();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The host is moved before the form pops up, because a move of the anchor's window closes an
    // open pop-up.
    PutAnchorAt(C.AnchorAt.X, C.AnchorAt.Y);
    TPopupForm* P = NewPopup();
    ASSERT_TRUE(PopupAt(P, Anchor, C.Upwards, C.AlignRight));
    Pump();
    EXPECT_EQ(RectText(BoundsOf(P->FormServices)), RectText(C.Expected));
    EXPECT_TRUE(P->FormServices->GetVisible());
    EXPECT_EQ(ServicesOf(P)->PopupParent, Host) << "a pop-up of the anchor's window";
    EXPECT_EQ(P->Anchor, static_cast<TFrameControl*>(Anchor));
    P->Close();
    Pump();
    EXPECT_EQ(P->Anchor, nullptr);
  }
  // Each case closes its form once, so the log must hold exactly one entry per case, with no extra
  // ones from moving the host in between.
  EXPECT_EQ(Closes.size(), std::size(Cases));
}

TEST_F(PopupForms, PopupAtRefusesAShownFormAndAnAnchorOutsideAFormComponent) {
  MakeHost();
  TPopupForm* P = NewPopup();
  ASSERT_TRUE(PopupAt(P, Anchor, false, false));
  Pump();
  const TRect Shown = BoundsOf(P->FormServices);
  // The second call asks for the other side and the other alignment, so the bounds would differ if
  // it had any effect.
  EXPECT_FALSE(PopupAt(P, Anchor, true, true)) << "already popped up";
  EXPECT_EQ(RectText(BoundsOf(P->FormServices)), RectText(Shown));

  // A visible form that PopupAt did not show is refused as well.
  TPopupForm* Visible = NewPopup();
  Visible->FormServices->Show();
  EXPECT_FALSE(PopupAt(Visible, Anchor, false, false));

  // An anchor straight on a window's root control lies in no form component.
  TFillControl* Bare = AddFill(Host->RootControl, {300, 10, 400, 30}, 0xFF00FF00);
  TPopupForm* Q = NewPopup();
  EXPECT_FALSE(PopupAt(Q, Bare, false, false));
  EXPECT_FALSE(Q->FormServices->GetVisible());
  EXPECT_EQ(Q->Anchor, nullptr);
  // A refusal is not a close: OnClose stays silent for the refused forms, and the first form is
  // still open.
  EXPECT_TRUE(Closes.empty());
}

TEST_F(PopupForms, EscTheAnchorMovingOrResizedAndTheWindowMovingCloseThePopup) {
  struct TCase {
    const char* Name;
    // A plain function pointer takes only lambdas without captures, so the fixture is handed in as
    // T.
    void (*Act)(PopupForms* T);
  };
  const TCase Cases[] = {
      {"Esc", [](PopupForms* T) { T->Key(vkEscape); }},
      {"the anchor moved", [](PopupForms* T) { T->Anchor->SetPosition(12, 10); }},
      {"the anchor resized", [](PopupForms* T) { T->Anchor->SetSize(101, 20); }},
      {"the anchor's window moved", [](PopupForms* T) { T->PutAnchorAt(200, 200); }},
      {"a press in the anchor's window", [](PopupForms* T) { T->ClickIn(T->Host, 300, 200); }},
  };
  MakeHost();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Starting from an empty log, each case expects one entry after Act and a second after the
    // closing of the reopened form.
    Closes.clear();
    TPopupForm* P = NewPopup();
    ASSERT_TRUE(PopupAt(P, Anchor, false, false));
    Pump();
    ASSERT_TRUE(P->FormServices->GetVisible());
    C.Act(this);
    Pump();
    EXPECT_FALSE(P->FormServices->GetVisible());
    EXPECT_EQ(Closes, std::vector<TPopupForm*>{P}) << "told once";
    EXPECT_EQ(P->Anchor, nullptr);
    EXPECT_FALSE(P->Focused);
    // Once closed, the anchor's events no longer reach it and it pops up again.
    Anchor->SetPosition(10, 10);
    // The anchor is put back while the form is closed; done after PopupAt, a real change here
    // would close the reopened form. In the moved and resized cases these calls do change the
    // anchor, so the count staying at 1 shows that the form has stopped listening.
    Anchor->SetSize(100, 20);
    EXPECT_EQ(Closes.size(), 1u);
    EXPECT_TRUE(PopupAt(P, Anchor, false, false));
    P->Close();
    Pump();
    EXPECT_EQ(Closes.size(), 2u);
  }
}

TEST_F(PopupForms, AnAnchorThatGoesClosesItsPopup) {
  MakeHost();
  TPopupForm* P = NewPopup();
  ASSERT_TRUE(PopupAt(P, Anchor, false, false));
  Pump();
  // The anchor is freed while the form is still open, so the form has to close and drop its own
  // pointer to it.
  Anchor->Free();
  // Clears the fixture's pointer too, since it would otherwise dangle.
  Anchor = nullptr;
  Pump();
  EXPECT_FALSE(P->FormServices->GetVisible());
  EXPECT_EQ(Closes, std::vector<TPopupForm*>{P});
  EXPECT_EQ(P->Anchor, nullptr);
}

}  // namespace popup_form_test
