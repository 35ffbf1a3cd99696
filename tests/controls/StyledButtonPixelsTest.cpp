// What a styled button shows in a window of the light palette (kind 3, software drawer): the
// box of its state exactly, its caption's ink as the same text element drawn alone, a flat
// speed button nothing at rest; and the same button on the GL drawer within 2 (its caption 3).
#include <gtest/gtest.h>

#include <vector>

#include "ServiceFormFixtures.h"
#include "controls/StdControlHooks.h"
#include "controls/StyledButton.h"
#include "controls/StyledSpeedButton.h"
#include "GLDrawerFixture.h"
#include "text/freetype/FontFixture.h"

namespace styled_button_pixels_test {

constexpr int32_t FormW = 200, FormH = 80;
constexpr int32_t BtnX = 30, BtnY = 20;

// Paints a fill and one text element at a place: the caption's text drawn alone.
class TTextAlone : public TFrameControl {
 public:
  TTextAlone(TDrawFrame* F, uint32_t AFill, TTextElement* AText, TPoint APos)
      : TFrameControl(F), Fill(AFill), Text(ShareRef(AText)), Pos(APos) {}
  void Dispose() override {
    Text = nullptr;
    TFrameControl::Dispose();
  }
  void Paint(TDrawSurface* S) override {
    S->FillRect({0, 0, Width, Height}, Fill);
    TRect R;
    Text->GetBounds(R, Pos);
    S->DrawTextElement(Text.Get(), Pos, R);
  }
  uint32_t Fill;
  TRef<TTextElement> Text;
  TPoint Pos;
};

class StyledButtonPixels : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    fontfix::StartFonts();
    CurrentPalette = 0;
  }
  // A light window of kind 3 with a styled button "Save" at (BtnX, BtnY).
  TDrawFormServices* ButtonWindow(TStyledButton*& B) {
    TDrawFormServices* S = Shown(3, {0, 0, FormW, FormH});
    B = dynamic_cast<TStyledButton*>(CreateButtonFunc(S->RootControl->CreateChildFrame(), u"save"));
    EXPECT_NE(B, nullptr);
    B->SetPosition(BtnX, BtnY);
    B->GetCaption()->SetText(u"&Save");
    S->Refresh();
    return S;
  }
  // The window's presented frame as ARGB (0xFF alpha).
  static std::vector<uint32_t> Pixels(TDrawFormServices* S) {
    std::vector<uint32_t> P;
    int32_t W = 0, H = 0;
    EXPECT_TRUE(HeadlessWindowFrame(WindowOf(S), P, W, H));
    EXPECT_EQ(W, FormW);
    EXPECT_EQ(H, FormH);
    for (uint32_t& C : P) C |= 0xFF000000u;
    return P;
  }
  static TRef<TDirectBitmap> AsBitmap(const std::vector<uint32_t>& P) {
    TRef<TDirectBitmap> B = NewArgbBitmap(FormW, FormH);
    for (int32_t Y = 0; Y < FormH; ++Y)
      for (int32_t X = 0; X < FormW; ++X) SetArgbPixel(*B, X, Y, P[static_cast<size_t>(Y) * FormW + X]);
    return B;
  }
  // Every pixel of the button's box outside Skip (window coordinates) is Fill, its one-pixel
  // border Frame; the first difference is reported.
  static void ExpectBox(const std::vector<uint32_t>& P, const TRect& Box, const TRect& Skip, uint32_t Fill,
                        uint32_t Frame) {
    for (int32_t Y = Box.Top; Y < Box.Bottom; ++Y)
      for (int32_t X = Box.Left; X < Box.Right; ++X) {
        if (PointInRect(Skip, {X, Y})) continue;
        const bool Edge = X == Box.Left || Y == Box.Top || X == Box.Right - 1 || Y == Box.Bottom - 1;
        const uint32_t Want = Edge ? Frame : Fill;
        const uint32_t Got = P[static_cast<size_t>(Y) * FormW + X];
        if (Got != Want) {
          ADD_FAILURE() << "pixel (" << X << ", " << Y << ") is " << std::hex << Got << ", not " << Want;
          return;
        }
      }
  }
  static TRect WindowRect(TFrameControl* C) {
    const TPoint O = TDrawFrame::ToDevice(C->Frame);
    return {O.X, O.Y, O.X + C->Width, O.Y + C->Height};
  }
};

TEST_F(StyledButtonPixels, AButtonAtRestAndHoveredShowsItsStatesBoxExactly) {
  TStyledButton* B = nullptr;
  TDrawFormServices* S = ButtonWindow(B);
  ASSERT_FALSE(B->Focused);
  ASSERT_FALSE(B->HasDefaultLook());
  const TRect Box = WindowRect(B);
  ASSERT_EQ(Box.Right - Box.Left, 85);
  const TRect Caption = WindowRect(B->Caption);
  ASSERT_EQ(B->Caption->DisplayMode, cdmWhole);
  std::vector<uint32_t> P = Pixels(S);
  ExpectBox(P, Box, Caption, 0xFFE1E1E1, 0xFFADADAD);
  // The window around it is the palette's background.
  const uint32_t Back = 0xFF000000 | GetStylesStore(0)->PaletteColor(0);
  EXPECT_EQ(P[static_cast<size_t>(BtnY - 1) * FormW + BtnX], Back);
  EXPECT_EQ(P[static_cast<size_t>(Box.Bottom) * FormW + Box.Right], Back);
  // Some ink inside the caption.
  int32_t Ink = 0;
  for (int32_t Y = Caption.Top; Y < Caption.Bottom; ++Y)
    for (int32_t X = Caption.Left; X < Caption.Right; ++X) Ink += P[static_cast<size_t>(Y) * FormW + X] != 0xFFE1E1E1;
  EXPECT_GT(Ink, 20);

  MoveTo(S->Form, BtnX + 5, BtnY + 5);
  S->Refresh();
  ASSERT_TRUE(B->Hot);
  ExpectBox(Pixels(S), Box, Caption, 0xFFE5F1FB, 0xFF0078D7);

  // A button in another window of the same DPI shares the style.
  TStyledButton* Other = nullptr;
  ButtonWindow(Other);
  ASSERT_NE(Other, nullptr);
  EXPECT_NE(B->Style, nullptr);
  EXPECT_EQ(Other->Style, B->Style);
}

TEST_F(StyledButtonPixels, TheCaptionsInkIsItsTextElementDrawnAloneAtItsPlace) {
  TStyledButton* B = nullptr;
  TDrawFormServices* S = ButtonWindow(B);
  TFrameCaption* C = B->Caption;
  ASSERT_NE(C->TextElement, nullptr);
  const TRect Cr = WindowRect(C);
  const std::vector<uint32_t> Button = Pixels(S);

  // The same element alone on the box's fill, at the caption's place and text position.
  TDrawFormServices* Alone = Shown(3, {0, 0, FormW, FormH});
  auto* T = new TTextAlone(Alone->RootControl->CreateChildFrame(), 0xFFE1E1E1, C->TextElement.Get(),
                           {C->TextX, C->TextTop});
  T->SetBounds(Cr);
  Alone->Refresh();
  const std::vector<uint32_t> Ref = Pixels(Alone);
  int32_t Ink = 0;
  for (int32_t Y = Cr.Top; Y < Cr.Bottom; ++Y)
    for (int32_t X = Cr.Left; X < Cr.Right; ++X) {
      const size_t I = static_cast<size_t>(Y) * FormW + X;
      ASSERT_EQ(Button[I], Ref[I]) << "(" << X << ", " << Y << ")";
      Ink += Ref[I] != 0xFFE1E1E1;
    }
  EXPECT_GT(Ink, 20) << "the text shows";
}

TEST_F(StyledButtonPixels, AFlatSpeedButtonAtRestPaintsNothingAndItsDropDownGlyphWhenItHasOne) {
  TDrawFormServices* S = Shown(3, {0, 0, FormW, FormH});
  const std::vector<uint32_t> Empty = Pixels(S);
  auto* B = dynamic_cast<TStyledSpeedButton*>(CreateSpeedButtonFunc(S->RootControl->CreateChildFrame(), u"tool"));
  ASSERT_NE(B, nullptr);
  B->SetPosition(BtnX, BtnY);
  B->SetSize(0, 0);
  S->Refresh();
  EXPECT_EQ(Pixels(S), Empty) << "flat at rest";
  B->SetEnabled(false);
  S->Refresh();
  EXPECT_EQ(Pixels(S), Empty) << "flat and disabled";
  B->SetEnabled(true);

  B->DropDown = 1;
  B->SetSize(0, 0);
  S->Refresh();
  const std::vector<uint32_t> P = Pixels(S);
  const TRect G = B->GlyphRect(0);
  ASSERT_FALSE(DrawRectEmpty(G));
  const TRect Box = WindowRect(B);
  int32_t Changed = 0;
  for (int32_t Y = 0; Y < FormH; ++Y)
    for (int32_t X = 0; X < FormW; ++X) {
      const size_t I = static_cast<size_t>(Y) * FormW + X;
      if (P[I] == Empty[I]) continue;
      ++Changed;
      EXPECT_TRUE(PointInRect({Box.Left + G.Left, Box.Top + G.Top, Box.Left + G.Right, Box.Top + G.Bottom}, {X, Y}))
          << "(" << X << ", " << Y << ") outside the glyph";
      EXPECT_GE(X, Box.Right - B->Style->DropWidth) << "in the drop-down part";
    }
  EXPECT_GT(Changed, 4) << "the glyph shows";
}

// The same button on the GL drawer.
class StyledButtonPixelsGL : public StyledButtonPixels {
 protected:
  void SetUp() override {
    StyledButtonPixels::SetUp();
    ASSERT_TRUE(GLTestContext());
    framefix::StartGLDrawer();
  }
  void TearDown() override {
    FreeForms();
    framefix::StopGLDrawer();
    StyledButtonPixels::TearDown();
  }
};

TEST_F(StyledButtonPixelsGL, AKindOneWindowShowsTheButtonWithin2OfTheSoftwarePicture) {
  TStyledButton* B = nullptr;
  TDrawFormServices* Soft = ButtonWindow(B);
  ASSERT_FALSE(Soft->GetOption(4));
  const TRef<TDirectBitmap> Expected = AsBitmap(Pixels(Soft));
  ServiceFormDrawerSelection = 1;
  TDrawFormServices* Gl = ButtonWindow(B);
  ASSERT_TRUE(Gl->GetOption(4)) << "the accelerated drawer";
  // The box and the window around it within 2; the caption's text, one-pixel strokes and all,
  // within 3 (its partly covered pixels are rounded once more on the way through a premultiplied
  // texture and the GL blend: a few come out 3 apart, none more).
  const std::vector<uint32_t> G = Pixels(Gl);
  std::vector<uint32_t> P = G;
  const TRect C = WindowRect(B->Caption);
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
    for (int32_t X = C.Left; X < C.Right; ++X)
      P[static_cast<size_t>(Y) * FormW + X] = GetArgbPixel(*Expected, X, Y);
  ExpectImageNear(*AsBitmap(P), *Expected, 2);
  ExpectImageNear(*AsBitmap(G), *Expected, 3);
}

}  // namespace styled_button_pixels_test
