// The box: its keys (size, fill mode, colours converted into the output profile), its drawing
// record, what it draws on the headless GL device (nothing for transparent colours, splitters
// and a faint opacity; a full-screen box at any slide size) and its shadow.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "imaging/ColorProfile.h"
#include "objects/ObjectFixtures.h"
#include "objects/SlideObjectFixture.h"
#include "objects/VykBox.h"
#include "scene/Drawer3D.h"
#include "support/scene/DrawerGLFixture.h"

namespace boxtest {

using objects_fixtures::Key;
using objects_fixtures::Obj;

// Boxes of the library's own factory.
template <class Base = testing::Test>
class TBoxTest : public objects_fixtures::TSlideObjectTest<Base> {
 protected:
  TVykBox* Box(const std::string& Name) { return this->template Named<TVykBox>(Name); }
};

using TBoxKeys = TBoxTest<>;
using TBoxGL = TBoxTest<scenegl_support::TDrawerGLFixture>;

TEST_F(TBoxKeys, FillModesSizeAndDrawingRecord) {
  const struct {
    const char* Lines;
    int32_t Mode;
  } Cases[] = {
      {"", 8},
      {"FillMode=Solid\n", 8},
      {"FillMode=HGradient\n", 6},
      {"FillMode=VGradient\n", 5},
      {"FillMode=TLBRGradient\n", 0},
      {"FillMode=TRBLGradient\n", 1},
      {"FillMode=hgradient\n", 6},
      {"FillMode=TRBLGRADIENT\n", 1},
      {"FillMode=Radial\n", 8},
      {"FillMode=\n", 8},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    Tree.Slide = nullptr;
    Tree.Build(Obj("A", std::string("Size=300,200\nColor1=#FF8000\nColor2=#0000FF\n") + C.Lines, "Box"));
    TVykBox* A = Box("A");
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->GetBoxParams(nullptr).Mode, C.Mode);
  }

  // Opacity 100 inside an opacity group, else the current one; antialiasing on all edges;
  // the alphas ride with the colours; the declared size is answered, not the laid-out one.
  for (bool Group : {false, true}) {
    Tree.Slide = nullptr;
    Tree.Build(Obj("A",
                   std::string("Size=300,200\nColor1=#FF8000\nAlpha1=128\nColor2=#0000FF\nAlpha2=300\n") +
                       "Antialiased=1\nFillMode=VGradient\n" + (Group ? "NestedOpacity=1\n" + Obj("C", "") : "") +
                       Key(0, "Opacity=40\n"),
                   "Box"),
               {6000, 0, 0}, 960, 540);
    Tree.Slide->SetTime(10, true);
    TVykBox* A = Box("A");
    const TDrawBoxParams P = A->GetBoxParams(nullptr);
    EXPECT_EQ(P.Opacity, Group ? 100 : 40);
    EXPECT_TRUE(P.AntialiasLeft && P.AntialiasTop && P.AntialiasRight && P.AntialiasBottom);
    EXPECT_EQ(P.Color1 >> 24, 128u);
    EXPECT_EQ(P.Color2 >> 24, 255u) << "an alpha above a byte is held at 255";
    EXPECT_EQ(A->GetSize().X, 300);
    EXPECT_EQ(A->GetSize().Y, 200);
  }
  Tree.Slide = nullptr;
  Tree.Build(Obj("A", "Size=40\n", "Frame"));
  EXPECT_EQ(Box("A")->GetSize().X, 40);
  EXPECT_EQ(Box("A")->GetSize().Y, 0) << "a missing height is 0";
  EXPECT_FALSE(Box("A")->GetBoxParams(nullptr).AntialiasLeft);
}

TEST_F(TBoxKeys, ColoursAreConvertedOnlyWhereTheyShow) {
  const bool WasOff = ColorManagementOff();
  SetOutputColorProfile(ColorProfileFunkyRGB, false);
  const TFColor Orange{0, 128, 255}, Blue{255, 0, 0};
  TFColor OrangeOut, BlueOut;
  ConvertColor(nullptr, OrangeOut, Orange);
  ConvertColor(nullptr, BlueOut, Blue);
  ASSERT_NE(OrangeOut, Orange);
  ASSERT_NE(BlueOut, Blue);
  const struct {
    const char* Lines;
    bool Off;
    TFColor Out1, Out2;
  } Cases[] = {
      // A solid box draws one colour: the second is the first.
      {"FillMode=Solid\n", false, OrangeOut, OrangeOut},
      {"FillMode=HGradient\n", false, OrangeOut, BlueOut},
      {"FillMode=HGradient\nColor2=#FF8000\n", false, OrangeOut, OrangeOut},
      // A transparent colour is never seen and stays as read.
      {"FillMode=HGradient\nAlpha2=0\n", false, OrangeOut, Blue},
      {"FillMode=HGradient\nAlpha1=0\n", false, Orange, BlueOut},
      {"FillMode=HGradient\n", true, Orange, Blue},
      {"FillMode=Solid\n", true, Orange, Orange},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Lines) + (C.Off ? " off" : " on"));
    SetColorManagementOff(C.Off);
    Tree.Slide = nullptr;
    Tree.Build(Obj("A", std::string("Size=30,20\nColor1=#FF8000\nColor2=#0000FF\n") + C.Lines, "Box"));
    TVykBox* A = Box("A");
    EXPECT_EQ(A->Color1, Orange);
    EXPECT_EQ(A->Color1Out, C.Out1);
    EXPECT_EQ(A->Color2Out, C.Out2);
  }
  SetColorManagementOff(WasOff);
  SetOutputColorProfile(nullptr, false);
}

// ---- Drawing

class TBoxDrawing : public TBoxGL {
 protected:
  void SetUp() override {
    TBoxGL::SetUp();
    OpenDrawer(64, 64);
  }
  // Builds Body on a 64 x 64 slide, times it and draws it on a black screen.
  scenegl_support::TImage Draw(const std::string& Body, float W = 64, float H = 64) {
    Tree.Slide = nullptr;
    Tree.Build(Body, {6000, 0, 0}, W, H);
    Tree.Slide->SetTime(100, true);
    Screen->Clear(0, true);
    EXPECT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    return ImageOf(*Frame());
  }
};

// A 32 x 32 box in the middle of the slide.
std::string Square(const std::string& Lines, const std::string& Type = "Box") {
  return Obj("A", "Size=32,32\nFitMode=None\n" + Lines, Type);
}

TEST_F(TBoxDrawing, WhatIsDrawnAndWhatIsNot) {
  const struct {
    const char* Name;
    std::string Body;
    // Whether the box reached the drawer, and the RGB at the left and right ends of the box's
    // middle row.
    bool Drawn;
    uint32_t Left, Right;
  } Cases[] = {
      {"solid", Square("Color1=#FF0000\n"), true, 0xFF0000, 0xFF0000},
      {"solid, second colour unused", Square("Color1=#FF0000\nColor2=#00FF00\n"), true, 0xFF0000, 0xFF0000},
      {"solid transparent", Square("Color1=#FF0000\nAlpha1=0\nColor2=#00FF00\n"), false, 0, 0},
      {"gradient from transparent", Square("FillMode=HGradient\nColor1=#FF0000\nAlpha1=0\nColor2=#00FF00\n"), true,
       0x000000, 0x00FF00},
      {"gradient of two transparent colours", Square("FillMode=HGradient\nAlpha1=0\nAlpha2=0\nColor2=#00FF00\n"),
       false, 0, 0},
      {"half opacity", Square("Color1=#FF0000\n" + Key(0, "Opacity=50\n")), true, 0x800000, 0x800000},
      {"faint opacity", Square("Color1=#FF0000\n" + Key(0, "Opacity=0.001\n")), false, 0, 0},
      {"splitter", Square("Color1=#FF0000\n", "Splitter"), false, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const scenegl_support::TImage F = Draw(C.Body);
    // The record is kept only when the box is drawn.
    EXPECT_EQ(Box("A")->BoxParams.Color1 != DefaultBoxParams.Color1, C.Drawn);
    EXPECT_EQ(F.At(8, 32) & 0xFFFFFF, 0u) << "outside the box";
    // The gradient's ends lie half a pixel inside its colours.
    EXPECT_LE(MaxDifference({1, 1, {F.At(16, 32) & 0xFFFFFF}}, {1, 1, {C.Left}}), 12) << std::hex << F.At(16, 32);
    EXPECT_LE(MaxDifference({1, 1, {F.At(47, 32) & 0xFFFFFF}}, {1, 1, {C.Right}}), 12) << std::hex << F.At(47, 32);
  }
}

TEST_F(TBoxDrawing, SplitterIsHitButNeverDrawn) {
  const scenegl_support::TImage F = Draw(Square("Color1=#FF0000\n", "Splitter"));
  EXPECT_EQ(F.At(32, 32) & 0xFFFFFF, 0u);
  TVykBox* A = Box("A");
  ASSERT_NE(A, nullptr);
  EXPECT_TRUE(A->Splitter);
  TFloatPoint Local{};
  EXPECT_EQ(Tree.Slide->HitTest(32, 32, Local, nullptr), A);
  EXPECT_EQ(Tree.Slide->HitTest(4, 4, Local, nullptr), nullptr);
}


TEST_F(TBoxDrawing, DesignSizedBoxFillsTheSlideAsProduced) {
  Tree.DesignSize = {1920, 1080};
  // On a 64 x 36 slide the design-sized box covers the whole slide, at its own size or fitted
  // into the slide; a box of another size keeps its own shape and is fitted into the slide (a
  // band above and below stays empty). The declared size is kept.
  for (const char* Fit : {"", "FitMode=None\n"}) {
    SCOPED_TRACE(Fit);
    scenegl_support::TImage F = Draw(Obj("A", std::string("Size=1920,1080\nColor1=#FF0000\n") + Fit, "Box"), 64, 36);
    for (const auto& [X, Y] : {std::pair{0, 0}, {63, 0}, {0, 35}, {63, 35}, {32, 18}})
      EXPECT_EQ(F.At(X, Y) & 0xFFFFFF, 0xFF0000u) << X << ", " << Y;
    EXPECT_EQ(F.At(32, 36) & 0xFFFFFF, 0u) << "below the slide";
    EXPECT_EQ(Box("A")->GetSize().X, 1920);
    EXPECT_EQ(Box("A")->GetSize().Y, 1080);
  }
  scenegl_support::TImage F = Draw(Obj("A", "Size=1920,1000\nColor1=#FF0000\n", "Box"), 64, 36);
  EXPECT_EQ(F.At(32, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(F.At(32, 18) & 0xFFFFFF, 0xFF0000u);

  // Slides as the producer makes them: of the design's shape to the nearest pixel, and of the
  // view's shape or the show's own ratio for a show of an older format (portrait, 4:3). The
  // box's corners lie on the slide's (fitted into the slide, within half a pixel where the
  // rounded shape differs).
  for (const TFloatPoint Slide : {TFloatPoint{1280, 720}, TFloatPoint{1366, 768}, TFloatPoint{1920, 1080},
                                  TFloatPoint{1080, 1920}, TFloatPoint{1440, 1080}}) {
    for (const char* Fit : {"", "FitMode=None\n"}) {
      SCOPED_TRACE(std::to_string(Slide.X) + " " + Fit);
      Tree.Slide = nullptr;
      Tree.Build(Obj("A", std::string("Size=1920,1080\n") + Fit, "Frame"), {6000, 0, 0}, Slide.X, Slide.Y);
      Tree.Slide->SetTime(0, true);
      TFloatPoint Q[4];
      Box("A")->GetScreenCorners(Q, 3, 0);
      const double Within = *Fit ? 1e-3 : 0.5;
      EXPECT_NEAR(Q[0].X, 0, Within);
      EXPECT_NEAR(Q[0].Y, 0, Within);
      EXPECT_NEAR(Q[2].X, Slide.X, Within);
      EXPECT_NEAR(Q[2].Y, Slide.Y, Within);
    }
  }
}

TEST_F(TBoxDrawing, ShadowIsDrawnUnderTheBox) {
  // A red 24 x 24 box (20 .. 44) whose blue shadow lies half its size to the right.
  const std::string Shadowed = "Size=24,24\nFitMode=None\nColor1=#FF0000\nShadowEnable=1\nShadowSize=1\n"
                               "ShadowDistance=50\nShadowAngle=0\nShadowColor=#0000FF\n";
  const struct {
    const char* Lines;
    double Opacity;  // of the shadow, percent
    bool Opaque;     // the box
  } Cases[] = {
      {"ShadowOpacity=100\n", 100, true},
      {"ShadowOpacity=50\n", 50, true},
      {"ShadowOpacity=100\nObject K:KeyPoint\nTime=0\nOpacity=50\nend\n", 50, false},
      // In an opacity group the group fades shadow and box once: not 25 %.
      {"ShadowOpacity=100\nNestedOpacity=1\nObject K:KeyPoint\nTime=0\nOpacity=50\nend\n", 50, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    const scenegl_support::TImage F = Draw(Obj("A", Shadowed + C.Lines, "Box"));
    TVykBox* A = Box("A");
    ASSERT_NE(A->Shadow, nullptr);
    EXPECT_TRUE(A->Shadow->Normalized);
    // Beside the box the shadow's blue at its opacity; over it the box.
    EXPECT_NEAR(F.At(50, 32) & 0xFF, 255 * C.Opacity / 100, 12) << std::hex << F.At(50, 32);
    EXPECT_EQ((F.At(50, 32) >> 16) & 0xFF, 0u);
    if (C.Opaque) {
      EXPECT_EQ(F.At(40, 32) & 0xFFFFFF, 0xFF0000u) << "the box lies over its shadow";
    }
    EXPECT_EQ(F.At(10, 32) & 0xFFFFFF, 0u);
    EXPECT_EQ(F.At(50, 12) & 0xFFFFFF, 0u) << "nothing above the shadow";
  }

  // The same shadow is kept from frame to frame; a new size makes it again.
  TVykBox* A = Box("A");
  const TRef<TShadow> First = A->Shadow;
  A->PrepareShadow();
  EXPECT_EQ(A->Shadow, First);
  A->SetSize({30, 24});
  A->PrepareShadow();
  EXPECT_NE(A->Shadow->Params.Rect.Right, First->Params.Rect.Right);

  // Preloading makes the shadow before the first drawing.
  Tree.Slide = nullptr;
  Tree.Build(Obj("A", Shadowed, "Box"), {6000, 0, 0}, 64, 64);
  Tree.Slide->SetTime(100, true);
  ASSERT_EQ(Box("A")->Shadow, nullptr);
  Box("A")->Preload(Drawer.Get());
  ASSERT_NE(Box("A")->Shadow, nullptr);
  EXPECT_EQ(Box("A")->Shadow->Params.GradType, 8);

  // A box that draws nothing casts nothing, through drawing or preloading.
  for (const char* Lines : {"Alpha1=0\n", "FillMode=VGradient\nAlpha1=0\nAlpha2=0\n"}) {
    const scenegl_support::TImage F = Draw(Obj("A", Shadowed + Lines, "Box"));
    Box("A")->Preload(Drawer.Get());
    EXPECT_EQ(Box("A")->Shadow, nullptr) << Lines;
    EXPECT_EQ(F.At(50, 32) & 0xFFFFFF, 0u) << Lines;
  }
  Draw(Obj("A", Shadowed, "Splitter"));
  Box("A")->Preload(Drawer.Get());
  EXPECT_EQ(Box("A")->Shadow, nullptr);
}

}  // namespace boxtest
