// What a frame list paints through its theme on kind-3 forms drawn by the software drawer, in
// the light and the dark palette: item backgrounds and outlines against a numpy model
// (tests/tools/list_theme.py), the fonts of the item states and the divider's lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ServiceFormFixtures.h"
#include "controls/FrameList.h"
#include "controls/StylesStore.h"
#include "support/ToolScript.h"
#include "text/freetype/FontFixture.h"

namespace list_theme_pixels_test {

constexpr int32_t WinW = 200, WinH = 220;
constexpr int32_t ListX = 10, ListY = 10, ListW = 120, ListH = 180, Row = 20;

class ListThemePixels : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    TServicesTest::SetUp();
  }
  // A shown window of Palette (0 light, 1 dark).
  TDrawFormServices* Window(uint8_t Palette) {
    CurrentPalette = Palette;
    return Shown(3, {0, 0, WinW, WinH});
  }
  static TFrameList* MakeList(TDrawFormServices* S) {
    TFrameList* L = CreateFrameList(S->RootControl->CreateChildFrame(), u"list");
    L->SetBounds({ListX, ListY, ListX + ListW, ListY + ListH});
    return L;
  }
  // An item without a caption, Row pixels high.
  static TFrameListItem* PlainItem(TFrameList* L) {
    auto* It = new TFrameListItem(L, L->Count());
    It->SetSize(ListW, Row);
    It->ClearCaches();
    return It;
  }
  static std::vector<uint32_t> Pixels(TDrawFormServices* S) {
    S->Refresh();
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    EXPECT_TRUE(HeadlessWindowFrame(WindowOf(S), P, W, H));
    EXPECT_EQ(W, WinW);
    EXPECT_EQ(H, WinH);
    for (uint32_t& C : P) C &= 0xFFFFFF;
    return P;
  }
  static bool Near(uint32_t A, uint32_t B, int32_t Tolerance) {
    for (int32_t Shift = 0; Shift < 24; Shift += 8)
      if (std::abs(int32_t((A >> Shift) & 0xFF) - int32_t((B >> Shift) & 0xFF)) > Tolerance) return false;
    return true;
  }
  // How many pixels of R (window coordinates) are Colour within Tolerance per channel.
  static int32_t CountIn(const std::vector<uint32_t>& P, const TRect& R, uint32_t Colour, int32_t Tolerance = 2) {
    int32_t N = 0;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X)
        N += Near(P[static_cast<size_t>(Y) * WinW + X], Colour & 0xFFFFFF, Tolerance);
    return N;
  }
  // The pixel of R farthest from Back (the core of the text's ink).
  static uint32_t InkIn(const std::vector<uint32_t>& P, const TRect& R, uint32_t Back) {
    uint32_t Ink = Back;
    int32_t Most = -1;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) {
        const uint32_t C = P[static_cast<size_t>(Y) * WinW + X];
        int32_t D = 0;
        for (int32_t Shift = 0; Shift < 24; Shift += 8)
          D += std::abs(int32_t((C >> Shift) & 0xFF) - int32_t((Back >> Shift) & 0xFF));
        if (D > Most) Most = D, Ink = C;
      }
    return Ink;
  }
  static uint32_t ColourOf(TFColor C) { return uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }
};

TEST_F(ListThemePixels, ItemBackgroundsAndOutlinesMatchTheModel) {
  const std::string Folder = ToolScriptOutput("list_theme.py");
  for (uint8_t Palette : {0, 1}) {
    for (bool Focused : {false, true}) {
      const std::string Name = std::string(Palette ? "dark" : "light") + "_" + (Focused ? "1" : "0");
      SCOPED_TRACE(Name);
      TDrawFormServices* S = Window(Palette);
      TFrameList* L = MakeList(S);
      L->MultiSelect = 1;
      L->BeginUpdate();
      std::vector<TFrameListItem*> It;
      for (int32_t I = 0; I < 7; ++I) It.push_back(PlainItem(L));
      L->AddDivider();
      It.push_back(PlainItem(L));
      L->EndUpdate();
      ASSERT_EQ(L->ContentHeight, 7 * Row + 8 + Row);
      TFrameControl::SetActiveChild(L, It[3]);
      It[1]->SetSelected(true);
      It[2]->SetSelected(true);
      It[5]->SetEnabled(false);
      if (Focused) {
        L->SetFocus();
        ASSERT_TRUE(L->Focused);
      } else {
        ASSERT_FALSE(L->Focused);
      }
      const std::vector<uint32_t> P = Pixels(S);
      std::ifstream In(Folder + "/list_" + Name + ".bgra", std::ios::binary);
      const std::vector<uint8_t> Model{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
      ASSERT_EQ(Model.size(), size_t(ListW) * ListH * 4);
      int32_t Wrong = 0;
      std::string First;
      for (int32_t Y = 0; Y < ListH; ++Y)
        for (int32_t X = 0; X < ListW; ++X) {
          const uint8_t* M = &Model[(size_t(Y) * ListW + X) * 4];
          const uint32_t Want = uint32_t(M[2]) << 16 | uint32_t(M[1]) << 8 | M[0];
          const uint32_t Got = P[size_t(ListY + Y) * WinW + ListX + X];
          if (!Near(Got, Want, 2) && Wrong++ == 0)
            First = std::to_string(X) + "," + std::to_string(Y) + ": " + std::to_string(Got) + " not " +
                    std::to_string(Want);
        }
      EXPECT_EQ(Wrong, 0) << First;
      // The block of the three selected items: one outline, two separator lines inside.
      TFontParams F;
      TFColor Frame{};
      ASSERT_TRUE(L->Theme->ItemColors(Focused, true, lisSelected, F, Frame));
      const uint32_t Line = ColourOf(Frame);
      EXPECT_EQ(CountIn(P, {ListX + 1, ListY + Row + 1, ListX + ListW - 1, ListY + 4 * Row - 1}, Line, 0),
                2 * (ListW - 2))
          << "inside the block: the bottom rows of the first two items";
      // Another list of the window reads the same theme.
      TFrameList* Other = MakeList(S);
      EXPECT_EQ(Other->Theme.Get(), L->Theme.Get());
      S->Free();
    }
  }
}

TEST_F(ListThemePixels, ItemFontsFollowTheStates) {
  for (uint8_t Palette : {0, 1}) {
    SCOPED_TRACE(int(Palette));
    TDrawFormServices* S = Window(Palette);
    TFrameList* L = MakeList(S);
    for (const char16_t* T : {u"HHHH", u"HHHH", u"HHHH"}) L->AddTextItem(T);
    TControlStyles* St = S->RootControl->GetControlStyles();
    L->SetFocus();
    TFrameControl::SetActiveChild(L, L->Item(0));
    L->Item(2)->SetEnabled(false);
    const std::vector<uint32_t> P = Pixels(S);
    auto Area = [&](int32_t I) {
      const TRect R = L->Item(I)->GetBoundsRect();
      return TRect{ListX + R.Left, ListY + R.Top, ListX + R.Right, ListY + R.Bottom};
    };
    // The focused active item: the selection font's colours, its text in the selection colour.
    const TRect A = Area(0);
    EXPECT_GT(CountIn(P, A, ColourOf(St->SelFont.BkColor)), (A.Right - A.Left) * (A.Bottom - A.Top) / 2);
    // Anti-aliasing leaves the text's core within a few steps of its colour.
    EXPECT_TRUE(Near(InkIn(P, A, ColourOf(St->SelFont.BkColor)), ColourOf(St->SelFont.Color), 14));
    // A plain item: the list's background, text in the text colour.
    const TRect B = Area(1);
    EXPECT_GT(CountIn(P, B, St->TextBack), (B.Right - B.Left) * (B.Bottom - B.Top) / 2);
    EXPECT_TRUE(Near(InkIn(P, B, St->TextBack), ColourOf(St->TextFont.Color), 14));
    // A disabled item: the text background, text in "3DLight", no outline and no ink of the
    // text colour.
    const TRect D = Area(2);
    EXPECT_EQ(CountIn(P, {D.Left, D.Top, D.Right, D.Top + 1}, St->TextBack, 0), D.Right - D.Left);
    EXPECT_EQ(CountIn(P, {D.Left, D.Bottom - 1, D.Right, D.Bottom}, St->TextBack, 0), D.Right - D.Left);
    const uint32_t Dim = InkIn(P, D, St->TextBack);
    EXPECT_TRUE(Near(Dim, St->Light3D, 14));
    EXPECT_FALSE(Near(Dim, ColourOf(St->TextFont.Color), 14));
    // NoHighlight: the active item is not painted.
    L->NoHighlight = 1;
    L->Item(0)->Invalidate();
    EXPECT_EQ(CountIn(Pixels(S), A, ColourOf(St->SelFont.BkColor)), 0);
    S->Free();
  }
}

}  // namespace list_theme_pixels_test
