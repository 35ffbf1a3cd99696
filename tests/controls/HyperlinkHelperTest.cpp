// The hyperlink helper of a caption on a 96-DPI tree: one helper per caption, the disabled
// colour of a plain label, the link colour and the underline following the mouse over the
// text, and a helper outliving its caption doing nothing.
#include "controls/HyperlinkHelper.h"

#include <gtest/gtest.h>

#include "StyledFixtures.h"
#include "controls/FrameCaption.h"
#include "controls/FrameOptionsList.h"
#include "text/freetype/FontFixture.h"

namespace hyperlink_helper_test {

TFColor StyleColour(uint32_t Argb) { return MakeFColor(uint8_t(Argb >> 16), uint8_t(Argb >> 8), uint8_t(Argb)); }

class HyperlinkHelpers : public testing::Test {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    Tree.Root->SetSize(400, 200);
    Caption = CreateFrameCaption(Tree.Root->CreateChildFrame(), u"link");
    Caption->SetText(u"Open the page");
    Caption->SetBounds({20, 20, 220, 40});
  }
  TControlStyles* Styles() { return Tree.Root->GetControlStyles(); }
  // The mouse moved to (X, Y) of the root.
  void MoveTo(int32_t X, int32_t Y) { Tree.Mouse(mkMove, X, Y); }

  TRef<TStylesStore> Store = styledfix::BuiltInLightStore();
  styledfix::TStyledTree Tree{Store.Get(), 96};
  TFrameCaption* Caption = nullptr;
};

TEST_F(HyperlinkHelpers, OneHelperPerCaption) {
  EXPECT_EQ(GetHyperlinkHelper(nullptr), nullptr);
  THyperlinkHelper* H = GetHyperlinkHelper(Caption);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(GetHyperlinkHelper(Caption), H);
  EXPECT_EQ(H->Caption, Caption);
  EXPECT_EQ(Caption->MouseTransparent, 0);
  EXPECT_EQ(H->LinkColor, StyleColour(Styles()->SelBack));
}

TEST_F(HyperlinkHelpers, APlainLabelTakesTheDisabledColourWhileDisabled) {
  TFrameOptionsList* L = CreateOptionsList(Tree.Root.Get());
  L->SetBounds({0, 60, 400, 200});
  TOptionsProp* P = L->AddProp(L->AddLine(0), CreateLabelProp, u"Label");
  THyperlinkHelper* H = GetHyperlinkHelper(P->Caption);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->Plain, 1);
  const TFColor Base = H->BaseFont.Color;
  const TFColor Disabled = StyleColour(Styles()->Shadow3D);
  ASSERT_NE(Base, Disabled);
  EXPECT_EQ(P->Caption->Font.Color, Base);
  // Disabled through an ancestor: the caption hears its enabled state change.
  L->SetEnabled(false);
  EXPECT_EQ(P->Caption->Font.Color, Disabled);
  L->SetEnabled(true);
  EXPECT_EQ(P->Caption->Font.Color, Base);
  // A plain label ignores the mouse over its text.
  const TPoint At = P->Caption->ClientToScreen(P->Caption->TextX + 3, P->Caption->Height / 2);
  ASSERT_GT(At.Y, 60);
  MoveTo(At.X, At.Y);
  EXPECT_EQ(H->Hover, 0);
  EXPECT_EQ(P->Caption->Font.Color, Base);
  EXPECT_EQ(P->Caption->Font.Style & TFontParams::Underline, 0);
  H->SetPlain(false);
  MoveTo(At.X, At.Y + 1);
  EXPECT_EQ(H->Hover, 1);
}

TEST_F(HyperlinkHelpers, TheMouseOverTheTextUnderlinesTheLink) {
  THyperlinkHelper* H = GetHyperlinkHelper(Caption);
  const TFColor Base = H->BaseFont.Color;
  const TFColor Link = StyleColour(Styles()->SelBack);
  ASSERT_NE(Base, Link);
  ASSERT_GT(Caption->ShownWidth(), 20);
  const int32_t TextX = 20 + Caption->TextX + 5, TextY = 30;
  struct TCase {
    bool Link;
    TFColor Away;  // the colour with the mouse off the text
  } Cases[] = {{false, Base}, {true, Link}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Link ? "link" : "hover only");
    H->SetLink(C.Link);
    MoveTo(5, 5);
    EXPECT_EQ(Caption->Font.Color, C.Away);
    EXPECT_EQ(Caption->Font.Style & TFontParams::Underline, 0);
    MoveTo(TextX, TextY);
    EXPECT_EQ(H->Hover, 1);
    EXPECT_EQ(Caption->Font.Color, Link);
    EXPECT_NE(Caption->Font.Style & TFontParams::Underline, 0);
    // Beside the text, still on the caption: no longer over the text.
    MoveTo(215, TextY);
    EXPECT_EQ(H->Hover, 0);
    EXPECT_EQ(Caption->Font.Style & TFontParams::Underline, 0);
    MoveTo(TextX, TextY);
    EXPECT_EQ(H->Hover, 1);
    // Off the caption: the leave event.
    MoveTo(300, 150);
    EXPECT_EQ(H->Hover, 0);
    EXPECT_EQ(Caption->Font.Color, C.Away);
    EXPECT_EQ(Caption->Font.Style & TFontParams::Underline, 0);
  }
  // Plain: the mouse changes nothing; passive too makes the caption transparent to it.
  H->SetLink(false);
  H->SetPlain(true);
  MoveTo(TextX, TextY);
  EXPECT_EQ(H->Hover, 0);
  EXPECT_EQ(Caption->Font.Style & TFontParams::Underline, 0);
  EXPECT_EQ(Caption->MouseTransparent, 0);
  H->SetPassive(true);
  EXPECT_EQ(Caption->MouseTransparent, 1);
  H->SetPlain(false);
  EXPECT_EQ(Caption->MouseTransparent, 0);
  MoveTo(5, 5);
  MoveTo(TextX, TextY);
  EXPECT_EQ(H->Hover, 1);
  // A disabled link draws in the disabled colour, hover or not.
  Caption->SetEnabled(false);
  EXPECT_EQ(Caption->Font.Color, StyleColour(Styles()->Shadow3D));
}

TEST_F(HyperlinkHelpers, AfterTheCaptionGoesItsHelperDoesNothing) {
  THyperlinkHelper* H = GetHyperlinkHelper(Caption);
  RefAddRef(H);
  TRef<THyperlinkHelper> Keep(H);
  Caption->Free();
  Caption = nullptr;
  EXPECT_EQ(H->Caption, nullptr);
  auto M = MakeRef<TMouseData>();
  for (int32_t Code : {fcnEnabledChanged, fcnMouseInput, fcnMouseLeave, fcnDestroying})
    H->HandleEvent(nullptr, Code, M.Get());
  H->SetPlain(false);
  H->SetPassive(true);
  H->SetPlain(true);
  H->SetLink(true);
  H->ApplyFont();
  EXPECT_EQ(H->Caption, nullptr);
  // The tree's mouse finds nothing of it either.
  Tree.Mouse(mkMove, 30, 30);
}

}  // namespace hyperlink_helper_test
