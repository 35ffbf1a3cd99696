// What a styled check box shows in a window of the light palette (kind 3, software drawer):
// the empty frame and the state's mark in its box, at the left or mirrored to the right edge,
// in the palette colour at 1 while enabled and at 0.5 while disabled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ServiceFormFixtures.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledCheckBox.h"
#include "text/freetype/FontFixture.h"

namespace styled_checks_pixels_test {

constexpr int32_t FormW = 160, FormH = 40;
constexpr int32_t BoxX = 20, BoxY = 12, BoxW = 120;

class StyledCheckPixels : public framefix::TServicesTest {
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
  static bool Near(uint32_t A, uint32_t B, int32_t Tol) {
    for (int32_t Shift = 0; Shift < 24; Shift += 8)
      if (std::abs(int32_t((A >> Shift) & 0xFF) - int32_t((B >> Shift) & 0xFF)) > Tol) return false;
    return true;
  }
};

TEST_F(StyledCheckPixels, TheGlyphsDrawInTheEnabledOrHalfIntensityPaletteColour) {
  TStylesStore* Store = GetStylesStore(0);
  const uint32_t Full = 0xFF000000u | Store->PaletteColor(1);
  const uint32_t Half = 0xFF000000u | Store->PaletteColor(0.5f);
  const uint32_t Back = 0xFF000000u | Store->PaletteColor(0);
  ASSERT_FALSE(Near(Full, Half, 20));
  struct TCase {
    bool Enabled, Rtl;
    uint8_t State;
  } Cases[] = {{true, false, cbsChecked},  {false, false, cbsChecked}, {true, true, cbsChecked},
               {false, true, cbsGrayed},   {true, false, cbsUnchecked}};
  for (const TCase& X : Cases) {
    SCOPED_TRACE(std::to_string(X.Enabled) + "/" + std::to_string(X.Rtl) + "/" + std::to_string(X.State));
    TDrawFormServices* S = Shown(3, {0, 0, FormW, FormH});
    auto* C = dynamic_cast<TStyledCheckBox*>(CreateCheckBoxFunc(S->RootControl->CreateChildFrame(), u"c"));
    ASSERT_NE(C, nullptr);
    C->AutoSize = 0;
    C->RightToLeft = X.Rtl;
    C->SetBounds({BoxX, BoxY, BoxX + BoxW, BoxY + 20});
    C->SetState(X.State);
    C->SetEnabled(X.Enabled);
    S->Refresh();
    const std::vector<uint32_t> P = Pixels(S);
    const uint32_t Ink = X.Enabled ? Full : Half;
    const int32_t L = X.Rtl ? BoxX + BoxW - 13 : BoxX;
    const auto At = [&](int32_t Dx, int32_t Dy) { return P[size_t(BoxY + Dy) * FormW + size_t(L + Dx)]; };
    // The frame's corners, fully covered.
    for (const TPoint Corner : {TPoint{0, 0}, TPoint{12, 0}, TPoint{0, 12}, TPoint{12, 12}})
      EXPECT_TRUE(Near(At(Corner.X, Corner.Y), Ink, 2)) << std::hex << At(Corner.X, Corner.Y);
    // Inside the frame: the mark of the state, or the background.
    const uint32_t Mark = X.State == cbsUnchecked ? Back : Ink;
    EXPECT_TRUE(Near(At(5, 8), Mark, 2)) << "the mark: " << std::hex << At(5, 8);
    EXPECT_TRUE(Near(At(2, 10), Back, 2)) << "beside the mark: " << std::hex << At(2, 10);
    // No ink outside the box, and no full-intensity ink while disabled.
    for (int32_t Y = 0; Y < FormH; ++Y)
      for (int32_t Xp = 0; Xp < FormW; ++Xp) {
        const uint32_t V = P[size_t(Y) * FormW + size_t(Xp)];
        if (!PointInRect({L, BoxY, L + 13, BoxY + 13}, {Xp, Y})) {
          ASSERT_EQ(V, Back) << "(" << Xp << ", " << Y << ")";
        } else if (!X.Enabled) {
          ASSERT_FALSE(Near(V, Full, 20)) << "(" << Xp << ", " << Y << ")";
        }
      }
    S->Form->Free();
  }
}

}  // namespace styled_checks_pixels_test
