// What a themed tab control paints on a kind-3 form drawn by the software drawer: the page
// frame in the 3D colours, the selected tab standing out over the frame's top line, the tabs'
// captions and the arrows of an overflowing strip. With VYK_TEST_PNG_DIR set the drawing is
// written there as PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ServiceFormFixtures.h"
#include "controls/ThemedTabControl.h"
#include "support/ChildProcess.h"
#include "text/freetype/FontFixture.h"

namespace tab_control_pixels_test {

constexpr int32_t WinW = 260, WinH = 150;
constexpr int32_t CtlX = 10, CtlY = 10;

class TabControlPixels : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    TServicesTest::SetUp();
  }
  static std::vector<uint32_t> Pixels(TDrawFormServices* S, const std::string& Name) {
    S->Refresh();
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    EXPECT_TRUE(HeadlessWindowFrame(WindowOf(S), P, W, H));
    EXPECT_EQ(W, WinW);
    EXPECT_EQ(H, WinH);
    if (const char* Folder = std::getenv("VYK_TEST_PNG_DIR")) {
      const std::string Raw = std::string(Folder) + "/" + Name + ".bgra";
      std::ofstream(Raw, std::ios::binary)
          .write(reinterpret_cast<const char*>(P.data()), static_cast<std::streamsize>(P.size() * 4));
      int Status = -1;
      RunProgram({"/usr/bin/env", "convert", "-size", std::to_string(W) + "x" + std::to_string(H), "-depth", "8",
                  "bgra:" + Raw, "-alpha", "off", std::string(Folder) + "/" + Name + ".png"},
                 Status);
    }
    for (uint32_t& C : P) C &= 0xFFFFFF;
    return P;
  }
  static uint32_t At(const std::vector<uint32_t>& P, int32_t X, int32_t Y) { return P[size_t(Y) * WinW + X]; }
  static bool Near(uint32_t A, uint32_t B) {
    for (int32_t Shift = 0; Shift < 24; Shift += 8)
      if (std::abs(int32_t((A >> Shift) & 0xFF) - int32_t((B >> Shift) & 0xFF)) > 2) return false;
    return true;
  }
  // Pixels of Row Y between X0 and X1 (window coordinates) that differ from Back.
  static int32_t InkInRow(const std::vector<uint32_t>& P, int32_t Y, int32_t X0, int32_t X1, uint32_t Back) {
    int32_t N = 0;
    for (int32_t X = X0; X < X1; ++X) N += !Near(At(P, X, Y), Back);
    return N;
  }
};

TEST_F(TabControlPixels, FrameTabsCaptionsAndArrows) {
  TDrawFormServices* S = Shown(3, {0, 0, WinW, WinH});
  auto* T = dynamic_cast<TThemedTabControl*>(TabControlFunc(S->RootControl->CreateChildFrame()));
  ASSERT_NE(T, nullptr);
  T->SetBounds({CtlX, CtlY, CtlX + 240, CtlY + 130});
  const char16_t* Names[] = {u"One", u"Two", u"Three"};
  for (const char16_t* N : Names) T->AddPage()->GetCaption()->SetText(N);
  T->SetActivePage(T->Pages[1]);
  TControlStyles* St = T->GetControlStyles();
  ASSERT_NE(St, nullptr);
  const uint32_t Back = St->DefBack & 0xFFFFFF, Hi = St->HiLight3D & 0xFFFFFF;
  const uint32_t Line = St->DefFrame & 0xFFFFFF, Shadow = St->Shadow3D & 0xFFFFFF;
  const std::vector<uint32_t> P = Pixels(S, "tabcontrol");
  const TRect Strip = T->GetStripRect(false);
  const int32_t FrameTop = CtlY + Strip.Bottom;
  // The page frame: highlight on top and left, the line colour at the bottom and right, the
  // inner shadow, the background inside.
  EXPECT_TRUE(Near(At(P, CtlX + 230, FrameTop), Hi)) << std::hex << At(P, CtlX + 230, FrameTop);
  EXPECT_TRUE(Near(At(P, CtlX, CtlY + 80), Hi));
  EXPECT_TRUE(Near(At(P, CtlX + 239, CtlY + 80), Line));
  EXPECT_TRUE(Near(At(P, CtlX + 120, CtlY + 129), Line));
  EXPECT_TRUE(Near(At(P, CtlX + 238, CtlY + 80), Shadow));
  EXPECT_TRUE(Near(At(P, CtlX + 120, CtlY + 80), Back));
  // The selected tab covers the frame's top line below itself and stands 2 pixels higher
  // than the others.
  const TRect Sel = T->Pages[1]->TabButton->GetBoundsRect();
  const TRect First = T->Pages[0]->TabButton->GetBoundsRect();
  const int32_t Mid = CtlX + (Sel.Left + Sel.Right) / 2;
  EXPECT_TRUE(Near(At(P, Mid, FrameTop), Back)) << "the selected tab opens into the page";
  EXPECT_TRUE(Near(At(P, Mid, CtlY + Sel.Top - 2), Hi)) << "its top line";
  EXPECT_TRUE(Near(At(P, CtlX + (First.Left + First.Right) / 2, CtlY + First.Top), Hi));
  EXPECT_FALSE(Near(At(P, CtlX + (First.Left + First.Right) / 2, CtlY + First.Top - 2), Hi));
  // Each caption puts ink into its tab.
  for (int32_t I = 0; I < 3; ++I) {
    const TRect R = T->Pages[size_t(I)]->TabButton->GetBoundsRect();
    int32_t Ink = 0;
    for (int32_t Y = CtlY + R.Top + 2; Y < CtlY + R.Bottom - 1; ++Y)
      Ink += InkInRow(P, Y, CtlX + R.Left + 3, CtlX + R.Right - 3, Back);
    EXPECT_GT(Ink, 10) << "caption of tab " << I;
  }
  EXPECT_FALSE(T->Arrows[0]->IsVisible());

  // Narrowed until the tabs overflow: the arrows show, each with its triangle.
  T->SetSize(120, 130);
  const std::vector<uint32_t> Q = Pixels(S, "tabcontrol_arrows");
  ASSERT_TRUE(T->Arrows[0]->IsVisible());
  for (int32_t I = 0; I < 2; ++I) {
    const TRect A = T->Arrows[I]->GetBoundsRect();
    const int32_t CY = CtlY + (A.Top + A.Bottom) / 2;
    EXPECT_GE(InkInRow(Q, CY, CtlX + A.Left + 2, CtlX + A.Right - 2, Back), 2) << "arrow " << I;
    EXPECT_TRUE(Near(At(Q, CtlX + A.Left, CtlY + A.Top + 3), Hi)) << "raised: highlight on the left";
  }

  // Tabs at the bottom: the frame sits above the strip and the selected tab hangs open from it.
  T->SetSize(240, 130);
  T->SetTabPosition(tpBottom);
  const std::vector<uint32_t> B = Pixels(S, "tabcontrol_bottom");
  const TRect BStrip = T->GetStripRect(false);
  const int32_t FrameBottom = CtlY + BStrip.Top - 1;
  EXPECT_TRUE(Near(At(B, CtlX + 120, CtlY), Hi)) << "the frame's top line";
  const TRect BSel = T->Pages[1]->TabButton->GetBoundsRect();
  const TRect BFirst = T->Pages[0]->TabButton->GetBoundsRect();
  EXPECT_TRUE(Near(At(B, CtlX + (BSel.Left + BSel.Right) / 2, FrameBottom), Back)) << "open into the page";
  EXPECT_TRUE(Near(At(B, CtlX + 230, FrameBottom), Line)) << "the frame's bottom line beside the tabs";
  EXPECT_TRUE(Near(At(B, CtlX + (BSel.Left + BSel.Right) / 2, CtlY + BSel.Bottom + 1), Hi)) << "2 pixels lower";
  EXPECT_TRUE(Near(At(B, CtlX + (BFirst.Left + BFirst.Right) / 2, CtlY + BFirst.Bottom - 1), Hi));
  S->Free();
}

}  // namespace tab_control_pixels_test
