// What a styled scroll bar shows in a light window (kind 3, software drawer): the track in the
// controls' background, the thumb in its state's fill, the arrow glyphs dimmed at rest and in
// the full palette colour while the mouse is over an arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "RectText.h"
#include "ServiceFormFixtures.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledScrollBar.h"
#include "controls/StyledThumb.h"

namespace styled_scroll_bar_pixels_test {

constexpr int32_t WinW = 240, WinH = 260;
constexpr int32_t BarX = 20, BarY = 20;

class StyledScrollBarPixels : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    CurrentPalette = 0;
  }
  static std::vector<uint32_t> Pixels(TDrawFormServices* S) {
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    EXPECT_TRUE(HeadlessWindowFrame(WindowOf(S), P, W, H));
    EXPECT_EQ(W, WinW);
    EXPECT_EQ(H, WinH);
    for (uint32_t& C : P) C &= 0xFFFFFF;
    return P;
  }
  // How many pixels of R (window coordinates) are Colour within 2 per channel.
  static int32_t CountIn(const std::vector<uint32_t>& P, const TRect& R, uint32_t Colour) {
    int32_t N = 0;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) {
        const uint32_t C = P[static_cast<size_t>(Y) * WinW + X];
        bool Near = true;
        for (int32_t Shift = 0; Shift < 24; Shift += 8)
          Near = Near && std::abs(int32_t((C >> Shift) & 0xFF) - int32_t((Colour >> Shift) & 0xFF)) <= 2;
        N += Near;
      }
    return N;
  }
  // The darkest green channel in R (the palettes are grey).
  static int32_t DarkestIn(const std::vector<uint32_t>& P, const TRect& R) {
    int32_t D = 255;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) D = std::min<int32_t>(D, (P[static_cast<size_t>(Y) * WinW + X] >> 8) & 0xFF);
    return D;
  }
  // The bounds of R's pixels darker than the track (the glyph's ink).
  static TRect InkIn(const std::vector<uint32_t>& P, const TRect& R) {
    TRect B{R.Right, R.Bottom, R.Left, R.Top};
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X)
        if (((P[static_cast<size_t>(Y) * WinW + X] >> 8) & 0xFF) < 0xE0)
          B = {std::min(B.Left, X), std::min(B.Top, Y), std::max(B.Right, X + 1), std::max(B.Bottom, Y + 1)};
    return B;
  }
  static TRect Shifted(const TRect& R, int32_t DX, int32_t DY) { return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }
};

TEST_F(StyledScrollBarPixels, TrackThumbAndArrowsInTheirColours) {
  TDrawFormServices* S = Shown(3, {0, 0, WinW, WinH});
  auto* H = dynamic_cast<TStyledScrollBar*>(CreateScrollBarFunc(S->RootControl->CreateChildFrame(), 1, u"h"));
  auto* V = dynamic_cast<TStyledScrollBar*>(CreateScrollBarFunc(S->RootControl->CreateChildFrame(), 0, u"v"));
  ASSERT_TRUE(H && V);
  H->SetBounds({BarX, BarY, BarX + 200, BarY});
  H->SetParams(0.5f, 0.25f, false);
  V->SetBounds({BarX, BarY + 30, BarX, BarY + 230});
  V->SetParams(0.0f, 0.5f, false);
  S->Refresh();
  const std::vector<uint32_t> P = Pixels(S);
  TStylesStore* Store = GetStylesStore(0);
  const uint32_t Track = S->RootControl->GetControlStyles()->DefBack;
  const uint32_t ThumbFill = H->Style->GetState(u"def")->BackColour;
  const uint32_t Dim = Store->PaletteColor(0.5f), Full = Store->PaletteColor(1);
  ASSERT_NE(Track & 0xFFFFFF, ThumbFill & 0xFFFFFF);

  // The horizontal bar: track on both sides of the thumb, the thumb's middle filled.
  EXPECT_EQ(CountIn(P, {BarX + 20, BarY, BarX + 75, BarY + 16}, Track), 55 * 16);
  EXPECT_EQ(CountIn(P, {BarX + 125, BarY, BarX + 180, BarY + 16}, Track), 55 * 16);
  EXPECT_EQ(CountIn(P, {BarX + 82, BarY + 3, BarX + 118, BarY + 13}, ThumbFill), 36 * 10);
  // The vertical bar's thumb at the top of its track, 84 long.
  EXPECT_EQ(CountIn(P, {BarX + 3, BarY + 30 + 19, BarX + 13, BarY + 30 + 97}, ThumbFill), 10 * 78);
  // Glyphs: dimmed at rest, some ink in each arrow, none in the full colour.
  const TRect Arrows[] = {Shifted(H->GetPartRect(sbpFirstArrow), BarX, BarY),
                          Shifted(H->GetPartRect(sbpSecondArrow), BarX, BarY),
                          Shifted(V->GetPartRect(sbpFirstArrow), BarX, BarY + 30),
                          Shifted(V->GetPartRect(sbpSecondArrow), BarX, BarY + 30)};
  const int32_t DimG = (Dim >> 8) & 0xFF, FullG = (Full >> 8) & 0xFF;
  for (const TRect& A : Arrows) EXPECT_NEAR(DarkestIn(P, A), DimG, 3) << RectText(A);
  // The mouse over an arrow of the horizontal bar: its glyphs take the full colour.
  MoveTo(S->Form, BarX + 195, BarY + 8);
  S->Refresh();
  ASSERT_TRUE(H->Hot);
  const std::vector<uint32_t> Hot = Pixels(S);
  EXPECT_NEAR(DarkestIn(Hot, Arrows[0]), FullG, 3);
  EXPECT_NEAR(DarkestIn(Hot, Arrows[1]), FullG, 3);
  EXPECT_NEAR(DarkestIn(Hot, Arrows[2]), DimG, 3) << "the other bar stays dimmed";
  // Each glyph is centred, then nudged one pixel (round(Scale)) the way it points.
  const TRect Left = InkIn(Hot, Arrows[0]), Right = InkIn(Hot, Arrows[1]);
  EXPECT_EQ((Left.Left + Left.Right) - (Arrows[0].Left + Arrows[0].Right), -2) << RectText(Left);
  EXPECT_EQ((Right.Left + Right.Right) - (Arrows[1].Left + Arrows[1].Right), 2) << RectText(Right);
  // Held down, the pressed arrow's glyph moves one pixel right and down.
  MoveTo(S->Form, BarX + 5, BarY + 8);
  ASSERT_TRUE(Headless->SimulateClick(WindowOf(S), wmLButtonDown, mkLButton, MousePos(BarX + 5, BarY + 8)));
  Pump();
  S->Refresh();
  ASSERT_EQ(H->PressedPart, sbpFirstArrow);
  const std::vector<uint32_t> Down = Pixels(S);
  EXPECT_EQ(RectText(InkIn(Down, Arrows[0])), RectText(Shifted(Left, 1, 1)));
  EXPECT_EQ(RectText(InkIn(Down, Arrows[1])), RectText(Right)) << "the other arrow stays";
  ASSERT_TRUE(Headless->SimulateInput(WindowOf(S), wmLButtonUp, 0, MousePos(BarX + 5, BarY + 8)));
  Pump();
  // Disabled: the thumb in the "disabled" state's fill (the palette's background), the glyphs
  // dimmed though the mouse is over an arrow.
  H->SetEnabled(false);
  S->Refresh();
  const std::vector<uint32_t> Off = Pixels(S);
  const TRect Thumb = Shifted(H->Thumb->GetBoundsRect(), BarX, BarY);
  EXPECT_EQ(CountIn(Off, Thumb, Store->PaletteColor(0)), 16 * (Thumb.Right - Thumb.Left));
  EXPECT_NEAR(DarkestIn(Off, Arrows[0]), DimG, 3);
}

}  // namespace styled_scroll_bar_pixels_test
