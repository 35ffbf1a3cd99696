// A slide produced at any size is the design picture scaled. Each kind of object is drawn on
// the headless GL device on a slide of a 640 x 360 design produced at the design size, 1.5
// times, 0.8 times and on a screen of another shape (bands above and below), and its drawn
// rectangle, mapped back to design pixels, is the one it has at the design size and the one it
// was designed with: boxes, an absolute place and centre, a frame with a child, a design-sized
// frame with a child, a viewport through its mask, pictures at their own size (with a border),
// fitted into and covering the slide, a video at its own size, a text, a button and a box's
// shadow; a slide and a dialog the producer makes likewise. Texts and pictures are rendered and
// taken at the resolution of their size on screen. Clicks land on the scaled objects: at the
// centre and just inside their edges they run the action, just outside they do not.
// With VYK_TEST_PNG_DIR set the drawings are written there as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "media/VideoSourceFixtures.h"
#include "objects/ButtonFixtures.h"
#include "objects/DrawContainer.h"
#include "objects/DrawingPng.h"
#include "objects/ObjectMouse.h"
#include "objects/ProducerFixture.h"
#include "objects/SlideProducer.h"
#include "objects/VideoObjectFixtures.h"
#include "objects/VykDialog.h"
#include "objects/VykSlideHost.h"
#include "objects/VykText.h"
#include "scene/Drawer3D.h"
#include "support/scene/DrawerGLFixture.h"
#include "text/freetype/FontFixture.h"

namespace scaledslide_test {

using namespace video_fixtures;

constexpr int32_t DesignW = 640, DesignH = 360;

// A rectangle [left, top, right, bottom) in pixels.
using TEdges = std::array<double, 4>;

// A slide size the producer makes for a view, and where the slide lies on the screen.
struct TProduced {
  const char* Name;
  TPoint Slide;
  TPoint Offset;
};
const TProduced DesignSlide{"the design size", {640, 360}, {0, 0}};
const TProduced Sizes[] = {
    DesignSlide,
    {"1.5 times", {960, 540}, {0, 0}},
    {"0.8 times", {512, 288}, {0, 0}},
    // A 600 x 500 screen: the slide across its width, bands above and below.
    {"a 600 x 500 screen", {600, 338}, {0, 81}},
};

// The "Position" of a key frame that centres an object at (X, Y) of the design.
std::string At(double X, double Y) {
  return "Position=" + std::to_string((X - DesignW / 2.0) * 200 / DesignW) + "," +
         std::to_string((Y - DesignH / 2.0) * 200 / DesignH) + "\n";
}

// Which pixels belong to a part of a drawing: those within 48 of Rgb in every channel, or with
// Lit any pixel brighter than the black around it.
struct TPart {
  const char* Name;
  uint32_t Rgb;
  std::optional<TEdges> Designed;
  bool Lit = false;
};

bool PartHas(const TPart& P, uint32_t Px) {
  int Worst = 0, Brightest = 0;
  for (int S : {16, 8, 0}) {
    const int V = static_cast<int>((Px >> S) & 255);
    Worst = std::max(Worst, std::abs(V - static_cast<int>((P.Rgb >> S) & 255)));
    Brightest = std::max(Brightest, V);
  }
  return P.Lit ? Brightest > 16 : Worst <= 48;
}

// The bounds of a part's pixels on the screen; nothing when there are none.
std::optional<TEdges> PartBounds(const scenegl_support::TImage& I, const TPart& P) {
  TEdges E{1e9, 1e9, -1e9, -1e9};
  bool Any = false;
  for (int32_t Y = 0; Y < I.H; ++Y)
    for (int32_t X = 0; X < I.W; ++X) {
      if (!PartHas(P, I.Px[static_cast<size_t>(Y) * I.W + X])) continue;
      Any = true;
      E = {std::min<double>(E[0], X), std::min<double>(E[1], Y), std::max<double>(E[2], X + 1),
           std::max<double>(E[3], Y + 1)};
    }
  if (!Any) return std::nullopt;
  return E;
}

// Screen pixels of a slide produced as S, in design pixels.
TEdges ToDesign(const TEdges& E, const TProduced& S) {
  const double KX = static_cast<double>(DesignW) / S.Slide.X, KY = static_cast<double>(DesignH) / S.Slide.Y;
  return {(E[0] - S.Offset.X) * KX, (E[1] - S.Offset.Y) * KY, (E[2] - S.Offset.X) * KX, (E[3] - S.Offset.Y) * KY};
}

// Design pixels in the slide's pixels of a slide produced as S.
TEdges ToSlide(const TEdges& E, const TProduced& S) {
  const double KX = static_cast<double>(S.Slide.X) / DesignW, KY = static_cast<double>(S.Slide.Y) / DesignH;
  return {E[0] * KX, E[1] * KY, E[2] * KX, E[3] * KY};
}

// Every edge of A within Tolerance of B's.
testing::AssertionResult SameEdges(const TEdges& A, const TEdges& B, double Tolerance) {
  for (int I = 0; I < 4; ++I)
    if (!(std::fabs(A[I] - B[I]) <= Tolerance))
      return testing::AssertionFailure() << "(" << A[0] << ", " << A[1] << ", " << A[2] << ", " << A[3]
                                         << ") against (" << B[0] << ", " << B[1] << ", " << B[2] << ", " << B[3]
                                         << ")";
  return testing::AssertionSuccess();
}

// The objects of the program's factory (videos, pictures and the button set "Mine" read from
// a folder of their own) on slides of a 640 x 360 design, drawn on a 960 x 540 screen.
class TScaledSlide : public TVideoObjectTest<scenegl_support::TDrawerGLFixture> {
 protected:
  void SetUp() override {
    TVideoObjectTest::SetUp();
    fontfix::StartFonts();
    ObjectFactoryHook = Saved;
    buttonfix::WriteButtonSet(Dir.Path() + "/buttons", "Mine", 40);
    // The same accessor: the shadows it makes stay.
    Tree.Host.Make(Tree.Host.Accessor.Get(), U16(Dir.Path() + "/buttons/"));
    Tree.DesignSize = {DesignW, DesignH};
    OpenDrawer(960, 540);
    // Video frames are taken at once.
    Drawer->Mode = 1;
  }
  // The screen after Item is drawn as a slide of S's size at its place, as far as the slide
  // reaches.
  scenegl_support::TImage DrawAt(TDrawItem* Item, const TProduced& S, const std::string& Png) {
    Screen->Clear(0, true);
    EXPECT_TRUE(Drawer->DrawItem(Item, View2D({0, 0, S.Slide.X, S.Slide.Y},
                                              {static_cast<float>(S.Offset.X), static_cast<float>(S.Offset.Y)})));
    scenegl_support::TImage I = ImageOf(*Frame(), S.Offset.X + S.Slide.X, S.Offset.Y + S.Slide.Y);
    objects_fixtures::WritePngIfAsked(I, Png);
    return I;
  }
  // The object of the slide whose node is named Name, when it is a T.
  template <class T>
  T* Named(const std::string& Name, TVykObject* From = nullptr) {
    TVykObject* O = From ? From : Tree.Slide.Get();
    for (int32_t I = 0; I < O->ChildCount(); ++I) {
      TVykObject* C = O->GetChild(I);
      if (C->Props->Name.View() == Name) return dynamic_cast<T*>(C);
      if (T* Deeper = Named<T>(Name, C)) return Deeper;
    }
    return nullptr;
  }
  // Body built on a slide produced as S, timed and drawn.
  scenegl_support::TImage Draw(const std::string& Body, const TProduced& S, const std::string& Png) {
    Tree.Slide = nullptr;
    Tree.Build(Body, {6000, 0, 0}, static_cast<float>(S.Slide.X), static_cast<float>(S.Slide.Y));
    Tree.Slide->SetTime(0, true);
    return DrawAt(Tree.Slide.Get(), S, Png);
  }
  // Each part's drawn rectangle in design pixels matches the one at the design size and the
  // one it was designed with, at every size.
  void ExpectScaled(const std::string& Name, const std::string& Body, const std::vector<TPart>& Parts,
                    double Tolerance = 2) {
    std::vector<std::optional<TEdges>> AtDesign;
    for (const TProduced& S : Sizes) {
      SCOPED_TRACE(Name + " at " + S.Name);
      std::string Png = "scaled_" + Name + "_" + std::to_string(S.Slide.X);
      std::replace(Png.begin(), Png.end(), ' ', '_');
      const scenegl_support::TImage I = Draw(Body, S, Png);
      for (size_t K = 0; K < Parts.size(); ++K) {
        SCOPED_TRACE(Parts[K].Name);
        const std::optional<TEdges> Drawn = PartBounds(I, Parts[K]);
        ASSERT_TRUE(Drawn) << "not drawn";
        const TEdges Mapped = ToDesign(*Drawn, S);
        if (AtDesign.size() <= K) {
          AtDesign.push_back(Mapped);
          if (Parts[K].Designed) {
            EXPECT_TRUE(SameEdges(Mapped, *Parts[K].Designed, Tolerance)) << "as designed";
          }
        } else {
          EXPECT_TRUE(SameEdges(Mapped, *AtDesign[K], Tolerance)) << "against the design size";
        }
      }
    }
  }
  // Clicks on Name of Body at S: at its centre and just inside its edges (Rect, design pixels,
  // scaled to S) they run Action, just outside they run nothing.
  void ExpectClicks(const std::string& Body, const std::string& Name, const TEdges& Rect, const char16_t* Action,
                    const TProduced& S) {
    SCOPED_TRACE(Name + " at " + S.Name);
    Tree.Slide = nullptr;
    Tree.Build(Body, {6000, 0, 0}, static_cast<float>(S.Slide.X), static_cast<float>(S.Slide.Y));
    Tree.Slide->SetTime(0, true);
    const TEdges R = ToSlide(Rect, S);
    const double CX = (R[0] + R[2]) / 2, CY = (R[1] + R[3]) / 2;
    constexpr double D = 3;
    const struct {
      const char* Where;
      double X, Y;
      bool Runs;
    } Points[] = {
        {"centre", CX, CY, true},
        {"inside the left edge", R[0] + D, CY, true},
        {"inside the right edge", R[2] - D, CY, true},
        {"inside the top edge", CX, R[1] + D, true},
        {"inside the bottom edge", CX, R[3] - D, true},
        {"outside the left edge", R[0] - D, CY, false},
        {"outside the right edge", R[2] + D, CY, false},
        {"outside the top edge", CX, R[1] - D, false},
        {"outside the bottom edge", CX, R[3] + D, false},
    };
    const TVykActionInfo Wanted = ActionFromCommand(Action);
    ASSERT_NE(Wanted.Type, vatNone);
    for (const auto& P : Points) {
      TVykActionInfo Done;
      const auto X = static_cast<float>(P.X), Y = static_cast<float>(P.Y);
      ObjectTreeMouseEvent(Tree.Slide.Get(), 0, X, Y, 1, omePress, Done, true);
      ObjectTreeMouseEvent(Tree.Slide.Get(), 0, X, Y, 1, omeRelease, Done, true);
      EXPECT_EQ(Done.Type, P.Runs ? Wanted.Type : vatNone) << P.Where << " (" << X << ", " << Y << ")";
    }
  }
};

TEST_F(TScaledSlide, EveryKindIsTheDesignScaled) {
  videosourcetest::RequireVideo();
  const std::string Yellow = Solid("yellow.png", 160, 90, "#FFFF00");
  const std::string Square = Solid("square.png", 100, 100, "#FF00FF");
  const std::string Clip = videosourcetest::ColorFixture("untagged_480.mp4");
  using objects_fixtures::Key;
  using objects_fixtures::Obj;
  const struct {
    const char* Name;
    std::string Body;
    std::vector<TPart> Parts;
  } Cases[] = {
      {"box", Obj("A", "Size=200,100\nFitMode=None\nColor1=#FF0000\n" + Key(0, At(200, 120)), "Box"),
       {{"box", 0xFF0000, TEdges{100, 70, 300, 170}}}},
      // Placed 150 left of and 80 below the slide's centre, at (170, 260) of the design; an
      // absolute centre of minus half its size puts its top-left corner on that point.
      {"absolute",
       Obj("A",
           "Size=120,60\nFitMode=None\nPosMode=Absolute\nCenterMode=Absolute\nColor1=#00FF00\n" +
               Key(0, "Position=-150,80\nCenterPos=-60,-30\n"),
           "Box"),
       {{"box", 0x00FF00, TEdges{170, 260, 290, 320}}}},
      {"frame",
       Obj("F",
           "Size=300,200\nFitMode=None\nColor1=#0000FF\n" + Key(0, At(320, 180)) +
               Obj("C", "Size=100,50\nFitMode=None\nPosMode=Absolute\nColor1=#00FF00\n" + Key(0, "Position=-100,-50\n"),
                   "Box"),
           "Frame"),
       {{"frame", 0x0000FF, TEdges{170, 80, 470, 280}}, {"child", 0x00FF00, TEdges{170, 105, 270, 155}}}},
      {"design-sized frame",
       Obj("F",
           "Size=640,360\nColor1=#0000FF\n" +
               Obj("C", "Size=100,50\nFitMode=None\nColor1=#00FF00\n" + Key(0, At(480, 270)), "Box"),
           "Frame"),
       {{"frame", 0x0000FF, TEdges{0, 0, 640, 360}}, {"child", 0x00FF00, TEdges{430, 245, 530, 295}}}},
      {"viewport",
       Obj("V",
           "Size=300,200\nFitMode=None\n" + Key(0, At(320, 180)) +
               Obj("S", Obj("SB", "Size=150,100\nFitMode=None\nColor1=#FFFFFF\n", "Box"), "MaskStencil") +
               Obj("N", Obj("NB", "Size=300,200\nFitMode=None\nColor1=#00C0C0\n", "Box"), "MaskContent"),
           "Viewport"),
       {{"content through the stencil", 0x00C0C0, TEdges{245, 130, 395, 230}}}},
      {"picture",
       Obj("I",
           "ImageName=" + Yellow + "\nFitMode=None\nEnableBorder=1\nBorderWidth=4\nBorderColor=#FFFFFF\n" +
               Key(0, At(320, 180)),
           "Image"),
       {{"picture", 0xFFFF00, TEdges{240, 135, 400, 225}}, {"border", 0xFFFFFF, TEdges{236, 131, 404, 229}}}},
      {"fitted picture",
       Obj("I", "ImageName=" + Square + "\nFitMode=PlaceInto\n" + Key(0, "ScaleX=50\nScaleY=50\n"), "Image"),
       {{"picture", 0xFF00FF, TEdges{230, 90, 410, 270}}}},
      {"covering picture",
       Obj("I", "ImageName=" + Square + "\nFitMode=Cover\n" + Key(0, "ScaleX=30\nScaleY=30\n"), "Image"),
       {{"picture", 0xFF00FF, TEdges{224, 84, 416, 276}}}},
      {"video",
       Obj("V", "FileName=" + Clip + "\nDuration=40\nFitMode=None\n" + Key(0, At(320, 180) + "ScaleX=25\nScaleY=25\n"),
           "Video"),
       {{"video", 0, TEdges{240, 120, 400, 240}, true}}},
      {"text",
       Obj("T",
           "Text=Hi\nTextColor=#FFFFFF\nFontName=DejaVu Sans\nShadowEnable=0\n" +
               Key(0, At(320, 180) + "ScaleX=20\nScaleY=20\n"),
           "Text"),
       {{"text", 0xFFFFFF, std::nullopt}}},
      {"button",
       Obj("B",
           "Theme=Mine\nAction=nextslide\n" + Key(0, At(320, 180) + "ScaleX=15\nScaleY=15\n") +
               Obj("C", "Text=Go\nTranspForClick=1\n" + Key(0, "ScaleX=60\nScaleY=60\n"), "Text"),
           "Button"),
       {{"button", 0xFF0000, std::nullopt}}},
      // A blue shadow half the box's size to the right of it.
      {"shadow",
       Obj("A",
           "Size=100,100\nFitMode=None\nColor1=#FF0000\nShadowEnable=1\nShadowSize=1\nShadowDistance=50\n"
           "ShadowAngle=0\nShadowColor=#0000FF\nShadowOpacity=100\n" +
               Key(0, At(200, 180)),
           "Box"),
       {{"box", 0xFF0000, TEdges{150, 130, 250, 230}}, {"shadow", 0x0000FF, std::nullopt}}},
  };
  for (const auto& C : Cases) ExpectScaled(C.Name, C.Body, C.Parts);
}

TEST_F(TScaledSlide, ResolutionFollowsTheDrawnSize) {
  using objects_fixtures::Key;
  using objects_fixtures::Obj;
  // A text inside a box at its own size, and a 640 x 360 picture drawn at a quarter of its
  // size: the text is rendered at the scale it is drawn at, and the picture taken at the mip
  // level of its size on screen (the smallest halving not below it with the host's margin of
  // a third: halved once at the design size, not at all at 1.5 times).
  const std::string Body =
      Obj("F", "Size=300,200\nFitMode=None\nColor1=#0000FF\n" +
                   Obj("T", "Text=Hi\nFontName=DejaVu Sans\nShadowEnable=0\n" + Key(0, "ScaleX=30\nScaleY=30\n"), "Text"),
          "Frame") +
      Obj("I", "ImageName=" + Solid("wide.png", 640, 360, "#FFFF00") + "\nFitMode=None\n" + Key(0, "ScaleX=25\nScaleY=25\n"),
          "Image");
  const struct {
    const TProduced& Size;
    double TextScale;
    int32_t MipLevel;
  } Cases[] = {{Sizes[0], 1, 1}, {Sizes[1], 1.5, 0}};
  double AtDesign = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Size.Name);
    Draw(Body, C.Size, "scaled_resolution_" + std::to_string(C.Size.Slide.X));
    auto* Text = Named<TVykText>("T");
    auto* Image = Named<TVykImage>("I");
    ASSERT_TRUE(Text && Image);
    ASSERT_GT(Text->RenderScale, 0);
    if (AtDesign == 0) AtDesign = Text->RenderScale;
    EXPECT_NEAR(Text->RenderScale / AtDesign, C.TextScale, 0.02);
    EXPECT_EQ(Image->MipLevel, C.MipLevel);
  }
}

TEST_F(TScaledSlide, ProducedSlidesAndDialogsAreTheDesignScaled) {
  using objects_fixtures::Key;
  using objects_fixtures::Obj;
  const std::string Box = Obj("A", "Size=200,100\nFitMode=None\nColor1=#FF0000\n" + Key(0, At(200, 120)), "Box");
  const std::string Help = Obj("H", "Size=320,160\nFitMode=None\nColor1=#00FF00\n", "Box");
  const std::string Show = "[Main]\nopt_scr_width=640\nopt_scr_height=360\n[Times]\nopt_slidescount=1\n"
                           "opt_synchpos1=5000\n[Slide1]\nobject Container:Root\nGUID={root1}\n" +
                           Box + "end\n[dialog_1_]\nhelp=1\nobject Container:Root\nGUID={help}\n" + Help + "end\n";
  producer_fixtures::TProducerShow S(Show, {640, 360});
  const TPart Red{"box", 0xFF0000, TEdges{100, 70, 300, 170}};
  const TPart Green{"dialog's box", 0x00FF00, TEdges{160, 100, 480, 260}};
  for (const TProduced& P : Sizes) {
    SCOPED_TRACE(P.Name);
    // The view the producer is given: the screen the slide lies on.
    const TPoint View{P.Slide.X + 2 * P.Offset.X, P.Slide.Y + 2 * P.Offset.Y};
    S.Producer->SetViewParams(View, 100, 100, false);
    ASSERT_EQ(S.Producer->SlidePixelSize.X, P.Slide.X);
    ASSERT_EQ(S.Producer->SlidePixelSize.Y, P.Slide.Y);
    TRef<TDrawContainer> C = S.Producer->Produce(0);
    ASSERT_NE(C->Slide, nullptr);
    C->SetTime(100);
    std::optional<TEdges> Drawn = PartBounds(DrawAt(C->Slide.Get(), P, "scaled_produced_" + std::to_string(P.Slide.X)), Red);
    ASSERT_TRUE(Drawn);
    EXPECT_TRUE(SameEdges(ToDesign(*Drawn, P), *Red.Designed, 2)) << "the slide's box";

    TRef<TVykDialog> D = S.Producer->ProduceDialog(u"help");
    ASSERT_NE(D, nullptr);
    D->Fade = 100;
    Drawn = PartBounds(DrawAt(D.Get(), P, "scaled_dialog_" + std::to_string(P.Slide.X)), Green);
    ASSERT_TRUE(Drawn);
    EXPECT_TRUE(SameEdges(ToDesign(*Drawn, P), *Green.Designed, 2)) << "the dialog's box";
  }
}

TEST_F(TScaledSlide, ClicksLandOnTheScaledObjects) {
  using objects_fixtures::Key;
  using objects_fixtures::Obj;
  const std::string Box = Obj("A", "Size=160,80\nFitMode=None\nColor1=#FF0000\nAction=gotoslide(3)\n" +
                                       Key(0, At(200, 120)),
                              "Box");
  const std::string Button =
      Obj("B",
          "Theme=Mine\nAction=nextslide\n" + Key(0, At(440, 250) + "ScaleX=15\nScaleY=15\n") +
              Obj("C", "Text=Go\nTranspForClick=1\n" + Key(0, "ScaleX=60\nScaleY=60\n"), "Text"),
          "Button");
  // The button's rectangle as drawn at the design size.
  const std::optional<TEdges> ButtonRect = PartBounds(Draw(Button, DesignSlide, "scaled_click_button"),
                                                      TPart{"button", 0xFF0000, std::nullopt});
  ASSERT_TRUE(ButtonRect);
  for (const TProduced& S : {Sizes[1], Sizes[2]}) {
    ExpectClicks(Box, "the box", {120, 80, 280, 160}, u"gotoslide(3)", S);
    ExpectClicks(Button, "the button", *ButtonRect, u"nextslide", S);
  }
}

}  // namespace scaledslide_test
