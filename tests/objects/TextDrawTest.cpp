// Text objects drawn through the scene drawer on the headless GL device and read back: the
// colour a text is rendered in or tinted with, and a text animated glyph by glyph.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "foundation/TextConv.h"
#include "imaging/PixelFormat.h"
#include "objects/DrawingPng.h"
#include "objects/ObjectFactory.h"
#include "objects/TextObjectFixtures.h"
#include "objects/VykText.h"
#include "scene/Drawer3D.h"
#include "support/LinesLog.h"
#include "support/scene/DrawerGLFixture.h"
#include "text/TextBitmapStore.h"
#include "text/freetype/FontFixture.h"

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

// A news ticker: one line of 700 characters in a real font across the top of the slide, and a
// red box at the bottom left.
class TextTicker : public TextDraw {
 protected:
  void SetUp() override {
    TextDraw::SetUp();
    fontfix::StartFonts();
    Tree.Host.Make();
    Log = InstallLinesLog();
  }
  void TearDown() override {
    TextDraw::TearDown();
    SetLog(nullptr);
  }
  static std::string Line() {
    std::string L;
    while (L.size() < 700) L += "Breaking news: markets rally as the weather holds; ";
    return L.substr(0, 700);
  }
  // Extra goes in front of the text and the box.
  void Build(const std::string& Extra = "") {
    Tree.Slide = nullptr;
    Tree.Build(Extra + TextObj("T", "Text=" + Line() + "\nFontName=DejaVu Sans\nTextColor=#FFFFFF\nShadowEnable=0\n", 60, "Position=0,-40\n") +
                   Obj("Box", "Size=16,16\nColor1=#FF0000\n" + Key(0, "Position=-75,80\n"), "Box"),
               {6000, 0, 0}, 96, 96);
  }
  // Pixels that carry the white text's ink (the box is pure red).
  int TextInk() const {
    int N = 0;
    for (uint32_t P : Pixels.Px) N += ((P >> 8) & 255) > 60;
    return N;
  }
  // The frame drawn again without moving the time.
  void DrawAgain() {
    Screen->Clear(0, true);
    ASSERT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    Pixels = ImageOf(*Frame());
  }
  bool BoxDrawn() const { return (Pixels.At(12, 86) & 0xFFFFFF) == 0xFF0000; }
  TLinesLog* Log = nullptr;
};

TEST_F(TextTicker, ALineWiderThanTheTextLayerTakesIsRenderedAtHalfTheScale) {
  Build();
  Redraw(100);
  TVykText* T = Text("T");
  ASSERT_NE(T, nullptr);
  // At its key frame's scale the line would be wider than the text layer renders, yet inside
  // the old limit of 30,000 pixels: halved once, it renders and the frame completes.
  const double Asked = 60 * 96 / 100.0 / T->MeasuredSize.Y;
  ASSERT_GT(Asked * T->MeasuredSize.X, MaxTextCanvasSide);
  ASSERT_LT(Asked * T->MeasuredSize.X, 30000);
  EXPECT_NEAR(T->RenderScale, Asked / 2, Asked * 1e-6);
  ASSERT_NE(T->Image, nullptr);
  EXPECT_LE(T->Image->GetBitmap()->Width(), MaxTextCanvasSide);
  EXPECT_GT(T->Image->GetBitmap()->Width(), MaxTextCanvasSide / 2);
  EXPECT_GT(TextInk(), 500);
  EXPECT_TRUE(BoxDrawn());
  EXPECT_FALSE(Log->Has(u"refused"));
}

TEST_F(TextTicker, ARefusedCanvasDrawsNothingAndTheRestOfTheFrameIsDrawn) {
  Build();
  Redraw(100);
  TVykText* T = Text("T");
  ASSERT_NE(T, nullptr);
  ASSERT_NE(T->VectorStore.VectorText, nullptr);
  // The text's image made again at scale 1, whose canvas the text layer refuses.
  TTextParams P = T->VectorStore.Params;
  P.Scale = 1;
  auto Store = MakeRef<TTextBitmapStore>(u"refused", TPoint{4, 4}, PixelFormatA8R8G8B8, TProgressEvent(),
                                         T->VectorStore.VectorText, P, false);
  T->Image = MakeRef<TImage>(Store.Get());
  T->PixelStore = Store;
  for (int Frame = 0; Frame < 2; ++Frame) {
    SCOPED_TRACE(Frame);
    DrawAgain();
    objects_fixtures::WritePngIfAsked(Pixels, "refused" + std::to_string(Frame));
    EXPECT_EQ(TextInk(), 0);
    EXPECT_TRUE(BoxDrawn());
  }
  EXPECT_EQ(Log->Count(u"pixels refused"), 1) << "logged once";
}

// An object whose draw fails, made for the nodes named "Bad".
class TFailingDrawObject : public TVykObject {
 public:
  void DrawContent(T3DDrawer*) override { throw std::runtime_error("broken object"); }
};

TRef<TVykObject> FailingDrawFactory(TVykObjectType Kind, TVykObject* Parent, TVykObjectProps* Props) {
  if (Props && Props->Name.View() == "Bad") return TVykObject::Create<TFailingDrawObject>(Parent, Props);
  return CreateSlideObject(Kind, Parent, Props);
}

// An object whose draw fails is left out of the frame, once logged; the objects after it are
// drawn.
TEST_F(TextTicker, AnObjectThatFailsToDrawIsSkipped) {
  ObjectFactoryHook = &FailingDrawFactory;
  Build(Obj("Bad", Key(0), "Box"));
  TVykObject* Bad = Named("Bad");
  ASSERT_NE(dynamic_cast<TFailingDrawObject*>(Bad), nullptr);
  for (int Frame = 0; Frame < 2; ++Frame) {
    SCOPED_TRACE(Frame);
    Redraw(200 + Frame);
    EXPECT_TRUE(BoxDrawn());
    EXPECT_GT(TextInk(), 500);
    // The frame stands as drawn: the skipped object does not ask for the next frame.
    EXPECT_FALSE(Named("Box")->IsChanged());
    EXPECT_FALSE(Bad->IsChanged());
  }
  EXPECT_TRUE(Bad->DrawFailed);
  EXPECT_EQ(Log->Count(u"not drawn; the frame goes on without it: runtime_error: broken object"), 1)
      << "once";
}

}  // namespace textdraw_test
