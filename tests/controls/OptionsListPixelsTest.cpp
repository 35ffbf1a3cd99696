// What the options list draws in a window of the light palette (kind 3, software drawer): the
// label text in its base colour, a disabled label in the styles' disabled colour, and the bar
// at the right edge once the content is taller than the list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ServiceFormFixtures.h"
#include "controls/ControlStyles.h"
#include "controls/FrameCaption.h"
#include "controls/FrameOptionsList.h"
#include "controls/HyperlinkHelper.h"
#include "text/freetype/FontFixture.h"

namespace options_list_pixels_test {

constexpr int32_t FormW = 360, FormH = 160;

class OptionsListPixels : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    fontfix::StartFonts();
    CurrentPalette = 0;
  }
  static std::vector<uint32_t> Pixels(TDrawFormServices* S) {
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    EXPECT_TRUE(HeadlessWindowFrame(WindowOf(S), P, W, H));
    EXPECT_EQ(W, FormW);
    EXPECT_EQ(H, FormH);
    for (uint32_t& C : P) C |= 0xFF000000u;
    return P;
  }
  static int32_t Distance(uint32_t A, uint32_t B) {
    int32_t D = 0;
    for (int32_t Shift = 0; Shift < 24; Shift += 8) D += std::abs(int32_t((A >> Shift) & 0xFF) - int32_t((B >> Shift) & 0xFF));
    return D;
  }
  // The pixel of R nearest to Colour, as its distance to it.
  static int32_t NearestIn(const std::vector<uint32_t>& P, TRect R, uint32_t Colour) {
    int32_t Best = 1 << 30;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) Best = std::min(Best, Distance(P[size_t(Y) * FormW + size_t(X)], Colour));
    return Best;
  }
  // The caption's text area in the window.
  static TRect TextArea(TFrameCaption* C) {
    const TPoint O = C->ClientToScreen(0, 0);
    const TPoint Root = C->RootControl()->ClientToScreen(0, 0);
    const int32_t X = O.X - Root.X + C->TextX, Y = O.Y - Root.Y;
    return {X, Y, X + C->ShownWidth(), Y + C->Height};
  }
};

TEST_F(OptionsListPixels, LabelsDrawInTheirColourAndTheDisabledOneInTheDisabledColour) {
  TDrawFormServices* S = Shown(3, {0, 0, FormW, FormH});
  TFrameOptionsList* L = CreateOptionsList(S->RootControl);
  L->SetBounds({0, 0, FormW, FormH});
  L->GetFormat(0)->AddColumn(120);
  TOptionsProp* Enabled = nullptr;
  TOptionsProp* Disabled = nullptr;
  for (int32_t I = 0; I < 6; ++I) {
    TOptionsLine* Line = L->AddLine(0);
    TOptionsProp* Label = L->AddProp(Line, CreateLabelProp, u"Label WWW");
    L->AddProp(Line, I % 2 ? CreateComboProp : CreateEditProp, I % 2 ? u"Low|High" : u"", u"text");
    if (I == 0) Enabled = Label;
    if (I == 1) Disabled = Label;
  }
  Disabled->Line->SetEnabled(false);
  ASSERT_TRUE(L->ScrollBarShown());
  S->Refresh();
  const std::vector<uint32_t> P = Pixels(S);
  TControlStyles* St = L->GetControlStyles();
  const uint32_t Dim = 0xFF000000u | (St->Shadow3D & 0xFFFFFF);
  const TFColor B = GetHyperlinkHelper(Enabled->Caption)->BaseFont.Color;
  const uint32_t Base = 0xFF000000u | (uint32_t(B.R) << 16) | (uint32_t(B.G) << 8) | B.B;
  ASSERT_GT(Distance(Dim, Base), 60);
  const TRect EnabledText = TextArea(Enabled->Caption);
  const TRect DisabledText = TextArea(Disabled->Caption);
  ASSERT_GT(EnabledText.Right - EnabledText.Left, 20);
  // Each label has the ink of its own colour; the disabled one nothing as dark as the base.
  EXPECT_LE(NearestIn(P, EnabledText, Base), 12);
  EXPECT_LE(NearestIn(P, DisabledText, Dim), 12);
  EXPECT_GT(NearestIn(P, DisabledText, Base), 30);
  if (const char* Dump = std::getenv("VYK_OPTIONS_DUMP")) {
    FILE* F = std::fopen(Dump, "wb");
    std::fprintf(F, "P6 %d %d 255\n", FormW, FormH);
    for (uint32_t C : P) {
      const unsigned char RGB[3] = {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)};
      std::fwrite(RGB, 1, 3, F);
    }
    std::fclose(F);
  }
}

}  // namespace options_list_pixels_test
