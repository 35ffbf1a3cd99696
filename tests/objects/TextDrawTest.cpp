// Text objects drawn through the scene drawer on the headless GL device and read back: the
// colour a text is rendered in or tinted with, and a text animated glyph by glyph.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "freetype/FontFixture.h"
#include "objects/DrawingPng.h"
#include "objects/TextObjectFixtures.h"
#include "objects/VykText.h"
#include "scene/Drawer3D.h"
#include "support/scene/DrawerGLFixture.h"

namespace textdraw_test {

using namespace text_fixtures;

class TextDraw : public TTextObjectTest<scenegl_support::TDrawerGLFixture> {
 protected:
  void SetUp() override {
    TTextObjectTest<scenegl_support::TDrawerGLFixture>::SetUp();
    OpenDrawer(96, 96);
    UseShow({{u"Arial", 0, {u"Hi"}}});
  }
  void Redraw(double Time) {
    Screen->Clear(0, true);
    Tree.Slide->SetTime(Time, true);
    ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    Pixels = ImageOf(*Frame());
    objects_fixtures::WritePngIfAsked(
        Pixels, std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + std::to_string(++Shots));
  }
  // How many pixels are mostly of each primary, and the sum of their brightest channel.
  struct TInk {
    int Red = 0, Green = 0, Blue = 0, White = 0;
    double Sum = 0;
  };
  TInk InkNow() const {
    TInk K;
    for (uint32_t P : Pixels.Px) {
      const int R = (P >> 16) & 255, G = (P >> 8) & 255, B = P & 255;
      K.Sum += std::max({R, G, B}) / 255.0;
      if (R > 160 && G > 160 && B > 160) ++K.White;
      else if (R > 160 && G < 60 && B < 60) ++K.Red;
      else if (G > 160 && R < 60 && B < 60) ++K.Green;
      else if (B > 160 && R < 60 && G < 60) ++K.Blue;
    }
    return K;
  }
  scenegl_support::TImage Pixels;
  int Shots = 0;
};

TEST_F(TextDraw, EqualColoursRenderTheTextOthersTintIt) {
  const struct {
    const char* Lines;
    uint8_t State;
    bool White;  // the key asks for white: the colour differs by state
    char Seen;   // the primary the text shows in
  } Cases[] = {
      {"TextColor=#FF0000\n", 0, false, 'R'},
      {"TextColor=#FF0000\n", 1, false, 'R'},
      {"TextColor=#FF0000\nTextColorHover=#00FF00\nTextColorClick=#0000FF\n", 0, true, 'R'},
      {"TextColor=#FF0000\nTextColorHover=#00FF00\nTextColorClick=#0000FF\n", 1, true, 'G'},
      {"TextColor=#FF0000\nTextColorHover=#00FF00\nTextColorClick=#0000FF\n", 2, true, 'B'},
      {"", 0, false, 'W'},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Lines) + " state " + std::to_string(C.State));
    Tree.Slide = nullptr;
    Tree.Build(TextObj("T", std::string("Text=Hi\n") + C.Lines, 15), {6000, 0, 0}, 96, 96);
    Redraw(100);
    TVykText* T = Text("T");
    ASSERT_NE(T, nullptr);
    T->SetMouseState(C.State);
    EXPECT_EQ(T->IsChanged(), C.State != 0);
    Redraw(200);
    ASSERT_NE(T->Image, nullptr);
    EXPECT_EQ(T->TextParams.Color == 0xFFFFFFFFu, C.White || C.Seen == 'W');
    TDrawImageParams P;
    T->GetDrawParams(P, Drawer.Get());
    EXPECT_TRUE(P.UseColor);
    const TInk K = InkNow();
    // Two squares of ink at 1.44 pixels per outline pixel: well over a hundred pixels.
    const int Want = 100;
    EXPECT_EQ(K.Red > Want, C.Seen == 'R') << K.Red;
    EXPECT_EQ(K.Green > Want, C.Seen == 'G') << K.Green;
    EXPECT_EQ(K.Blue > Want, C.Seen == 'B') << K.Blue;
    EXPECT_EQ(K.White > Want, C.Seen == 'W') << K.White;
  }
}

TEST_F(TextDraw, AnimatedTextDrawsGlyphByGlyph) {
  // Key frames at 0 and 1000: the animation's progress is the time / 1000. Glyphs fade in over
  // its first 30 %, stand, and go over its last 30 %.
  const std::string Body =
      Obj("T",
          "Text=Hi\nTextColor=#FFFFFF\nTextTransform=1\nobject K:KeyPoint\nTime=0\nScaleX=15\nScaleY=15\nend\n"
          "object K:KeyPoint\nTime=1000\nScaleX=15\nScaleY=15\nend\n",
          "Text");
  const std::string Still = TextObj("T", "Text=Hi\nTextColor=#FFFFFF\n", 15);
  UseShow({{u"Arial", 0, {u"Hi"}}});
  Tree.Build(Still, {6000, 0, 0}, 96, 96);
  Redraw(500);
  const TInk Whole = InkNow();
  ASSERT_GT(Whole.Sum, 100);

  Tree.Slide = nullptr;
  Tree.Build(Body, {6000, 0, 0}, 96, 96);
  Redraw(500);
  TVykText* T = Text("T");
  ASSERT_NE(T->GlyphAnimator, nullptr);
  EXPECT_EQ(T->GlyphAnimator->GlyphCount(), 3);
  // Midway every glyph stands where the whole text would be drawn.
  EXPECT_NEAR(InkNow().Sum, Whole.Sum, Whole.Sum * 0.1);
  const scenegl_support::TImage Mid = Pixels;
  // Early on only part of the text has come in.
  Redraw(100);
  const double Early = InkNow().Sum;
  EXPECT_GT(Early, 1);
  EXPECT_LT(Early, Whole.Sum * 0.9);
  // After the animation nothing is left.
  Redraw(1500);
  EXPECT_LT(InkNow().Sum, 1);

  // Changes are reported inside the animation's interval only.
  const struct {
    double Time;
    bool Changed;
  } Steps[] = {{200, true}, {300, true}, {300, false}, {1200, true}, {1500, false}, {2000, false}, {-100, false}, {100, true}};
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Time);
    T->Animate(S.Time, false);
    EXPECT_EQ(T->GlyphAnimationChanged(), S.Changed);
  }
}

TEST_F(TextDraw, RealFontsMeasureAndDraw) {
  // No show streams: the outlines come from the installed fonts.
  fontfix::StartFonts();
  Tree.Host.Make();
  const struct {
    const char* Text;
  } Cases[] = {{"Hi"}, {"Hello there"}};
  float LastWidth = 0;
  double LastInk = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    Tree.Slide = nullptr;
    Tree.Build(TextObj("T", std::string("Text=") + C.Text + "\nFontName=DejaVu Sans\n", 20), {6000, 0, 0}, 96, 96);
    Redraw(100);
    TVykText* T = Text("T");
    ASSERT_NE(T->Image, nullptr);
    EXPECT_GT(T->MeasuredSize.X, LastWidth);
    EXPECT_GT(T->LineHeight, 0);
    // 20 % of the slide's height.
    EXPECT_NEAR(T->Size.Y * T->EffScaleY, 96 * 0.2, 0.5);
    const double Ink = InkNow().Sum;
    EXPECT_GT(Ink, LastInk);
    LastWidth = T->MeasuredSize.X;
    LastInk = Ink;
  }
}

}  // namespace textdraw_test
