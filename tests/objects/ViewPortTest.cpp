// Viewports: a content seen through a stencil on the headless GL device (the last stencil
// and content win; without either nothing is drawn or committed), colours inside a stencil
// kept out of the output profile on the thread that handles it only, and clicks passing
// through stencils and contents.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "imaging/ColorProfile.h"
#include "objects/DrawingPng.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectFixtures.h"
#include "objects/ObjectMouse.h"
#include "objects/OutputProfileOverride.h"
#include "objects/SlideObjectFixture.h"
#include "objects/VykBox.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "objects/VykText.h"
#include "objects/VykViewPort.h"
#include "scene/Drawer3D.h"
#include "support/scene/DrawerGLFixture.h"

namespace viewport_test {

using objects_fixtures::Key;
using objects_fixtures::Obj;

// The objects of the program's factory with the viewport kinds in front.
template <class Base = testing::Test>
class TViewPortTest : public objects_fixtures::TSlideObjectTest<Base> {
 protected:
  void SetUp() override {
    objects_fixtures::TSlideObjectTest<Base>::SetUp();
    // Start-up put the viewport kinds in front of the library's factory.
    ObjectFactoryHook = &CreateViewPortObject;
  }
  TVykViewPort* Port() { return this->template Named<TVykViewPort>("V"); }
};

// A box of Colour covering the part of its parent between percent X0 and X1 across (a
// position in percent moves by half the parent's size per 100 from the centre).
std::string Band(const std::string& Name, const std::string& Colour, int X0, int X1) {
  return Obj(Name,
             "Size=" + std::to_string((X1 - X0) * 64 / 100) + ",64\nFitMode=None\nColor1=" + Colour + "\n" +
                 Key(0, "Position=" + std::to_string(X0 + X1 - 100) + ",0\n"),
             "Box");
}
std::string Stencil(const std::string& Body, const std::string& Name = "S", const std::string& Lines = "") {
  return Obj(Name, Lines + Body, "MaskStencil");
}
std::string Content(const std::string& Body, const std::string& Lines = "") {
  return Obj("C", Lines + Body, "MaskContent");
}
std::string ViewPort(const std::string& Body, const std::string& Lines = "") {
  return Obj("V", "Size=64,64\n" + Lines + Body, "Viewport");
}

using TViewPortKeys = TViewPortTest<>;

TEST_F(TViewPortKeys, KindsKeysAndSizes) {
  Tree.Build(ViewPort(Stencil("") + Content("") + Obj("Other", "Size=5,5\n", "Box"), "MaskMode=2\nDispStrength=30\n"),
             {6000, 0, 0}, 64, 64);
  TVykViewPort* V = Port();
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->MaskMode, 2);
  EXPECT_EQ(V->DispStrength, 30);
  EXPECT_EQ(V->Size.X, 64);
  ASSERT_NE(Named<TVykMaskStencil>("S"), nullptr);
  ASSERT_NE(Named<TVykMaskContent>("C"), nullptr);
  // The other kinds still come from the factory found at installation.
  EXPECT_NE(Named<TVykBox>("Other"), nullptr);
  // Stencil and content take the viewport's size; the defaults of a viewport without keys.
  EXPECT_EQ(Named<TVykObject>("S")->Size.X, 64);
  EXPECT_EQ(Named<TVykObject>("C")->Size.Y, 64);
  Tree.Slide = nullptr;
  Tree.Build(ViewPort("", ""), {6000, 0, 0}, 640, 360);
  EXPECT_EQ(Port()->MaskMode, 0);
  EXPECT_EQ(Port()->DispStrength, 100);
  // A strength that is no finite number (as a single) is the default too.
  for (const char* Value : {"nan", "inf", "-inf", "1e300", "-1e39"}) {
    SCOPED_TRACE(Value);
    Tree.Slide = nullptr;
    Tree.Build(ViewPort("", std::string("DispStrength=") + Value + "\n"), {6000, 0, 0}, 640, 360);
    EXPECT_EQ(Port()->DispStrength, 100);
  }
  // The size stays in design pixels: one of the design screen's size covers the slide, at its
  // own size or fitted into the slide, on a slide of the design's shape and on one of another
  // (a show of an older format takes the view's).
  Tree.DesignSize = {1920, 1080};
  for (const TFloatPoint Slide : {TFloatPoint{640, 360}, TFloatPoint{360, 640}})
    for (const char* Fit : {"FitMode=None\n", ""}) {
      SCOPED_TRACE(std::to_string(Slide.X) + " " + Fit);
      Tree.Slide = nullptr;
      Tree.Build(Obj("V", std::string("Size=1920,1080\n") + Fit, "Viewport"), {6000, 0, 0}, Slide.X, Slide.Y);
      Tree.Slide->SetTime(0, true);
      EXPECT_EQ(Port()->Size.X, 1920);
      EXPECT_EQ(Port()->Size.Y, 1080);
      TFloatPoint Q[4];
      Port()->GetScreenCorners(Q, 3, 0);
      EXPECT_NEAR(Q[0].X, 0, 1e-3);
      EXPECT_NEAR(Q[0].Y, 0, 1e-3);
      EXPECT_NEAR(Q[2].X, Slide.X, 1e-3);
      EXPECT_NEAR(Q[2].Y, Slide.Y, 1e-3);
    }
}

TEST_F(TViewPortKeys, StencilsAndContentsPassClicks) {
  const struct {
    const char* Lines;
    const char* Hit;
  } Cases[] = {
      {"", "<none>"},
      {"TranspForClick=0\n", "C"},  // the content lies over the stencil
      {"TranspForClick=1\n", "<none>"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    Tree.Slide = nullptr;
    Tree.Build(ViewPort(Stencil("", "S", C.Lines) + Content("", C.Lines), "TranspForClick=1\n"), {6000, 0, 0}, 64, 64);
    Tree.Slide->SetTime(100, true);
    EXPECT_EQ(Named<TVykObject>("S")->TranspForClick, std::string(C.Lines) != "TranspForClick=0\n");
    TVykActionInfo Action;
    TVykObject* Hit = ObjectTreeMouseEvent(Tree.Slide.Get(), 0, 32, 32, 1, omePress, Action, true);
    EXPECT_EQ(Hit ? std::string(Hit->Props->Name.View()) : std::string("<none>"), C.Hit);
  }
}

TEST_F(TViewPortKeys, StencilColoursStayOutOfTheOutputProfile) {
  // A red box inside a stencil stays pure red under a profile that visibly moves red, while
  // a box outside is converted; also while another thread loads slides of the same host.
  const bool WasOff = ColorManagementOff();
  SetColorManagementOff(false);
  SetOutputColorProfile(ColorProfileFunkyRGB, false);
  const TFColor Red{0, 0, 255};
  TFColor Moved;
  ConvertColor(nullptr, Moved, Red);
  ASSERT_NE(Moved, Red);

  const std::string Body =
      ViewPort(Stencil(Band("Inner", "#FF0000", 0, 100) + Obj("Title", "Text=Mask\nTextColor=#FF0000\n", "Text")) +
               Content("")) +
      Band("Outer", "#FF0000", 0, 50) + Obj("Caption", "Text=Show\nTextColor=#FF0000\n", "Text");
  std::atomic<bool> Stop{false};
  std::atomic<int> Wrong{0}, Loads{0};
  objects_fixtures::TSlideTree Other;
  // Made on the host of the slides the stencils are in (a build keeps the slide it finds).
  Other.Slide = TVykSlide::Create(Tree.Host.Get(), 0, nullptr);
  std::thread Loader([&] {
    // Another slide of the same host, loaded again and again: its boxes are converted.
    while (!Stop || Loads < 20) {
      Other.Build(Band("Outer", "#FF0000", 0, 50), {6000, 0, 0}, 64, 64);
      auto* B = Other.Slide->ChildCount() == 1 ? dynamic_cast<TVykBox*>(Other.Slide->GetChild(0)) : nullptr;
      if (!B || B->Color1Out != Moved) ++Wrong;
      ++Loads;
    }
  });
  for (int I = 0; I < 40; ++I) {
    Tree.Slide = nullptr;
    Tree.Build(Body, {6000, 0, 0}, 64, 64);
    Tree.Slide->SetTime(100, true);
    EXPECT_EQ(Named<TVykBox>("Inner")->Color1Out, Red);
    EXPECT_EQ(Named<TVykBox>("Outer")->Color1Out, Moved);
    EXPECT_EQ(Named<TVykText>("Title")->DisplayColor, Red);
    EXPECT_EQ(Named<TVykText>("Caption")->DisplayColor, Moved);
  }
  Stop = true;
  Loader.join();
  EXPECT_EQ(Wrong, 0);
  // The host itself never held another profile.
  EXPECT_EQ(Tree.Host.Get()->OutputProfile, nullptr);
  Other.Slide = nullptr;
  SetOutputColorProfile(nullptr, false);
  SetColorManagementOff(WasOff);
}

TEST_F(TViewPortKeys, ProfileOverridesNestPerHost) {
  // An override for another host, nested inside one for this host, leaves this one in force.
  objects_fixtures::TSlideTree Other;
  TVykSlideHost* A = Tree.Host.Get();
  TVykSlideHost* B = Other.Host.Get();
  ASSERT_NE(A, B);
  EXPECT_EQ(A->GetOutputProfile(), nullptr);
  {
    TOutputProfileOverride OnA(A, ColorProfileSRGB);
    {
      TOutputProfileOverride OnB(B, ColorProfileFunkyRGB);
      EXPECT_EQ(A->GetOutputProfile(), ColorProfileSRGB);
      EXPECT_EQ(B->GetOutputProfile(), ColorProfileFunkyRGB);
      {
        // Nested for the same host: the innermost holds until it ends.
        TOutputProfileOverride AgainOnA(A, nullptr);
        EXPECT_EQ(A->GetOutputProfile(), nullptr);
      }
      EXPECT_EQ(A->GetOutputProfile(), ColorProfileSRGB);
      // Another thread sees none of them.
      TColorProfile* Seen = ColorProfileSRGB;
      std::thread([&] { Seen = A->GetOutputProfile(); }).join();
      EXPECT_EQ(Seen, nullptr);
    }
    EXPECT_EQ(B->GetOutputProfile(), nullptr);
    EXPECT_EQ(A->GetOutputProfile(), ColorProfileSRGB);
  }
  EXPECT_EQ(A->GetOutputProfile(), nullptr);
}

// ---- Drawing

class TViewPortDrawing : public TViewPortTest<scenegl_support::TDrawerGLFixture> {
 protected:
  void SetUp() override {
    TViewPortTest<scenegl_support::TDrawerGLFixture>::SetUp();
    OpenDrawer(64, 64);
  }
  scenegl_support::TImage Draw(const std::string& Body, const std::string& Png) {
    Tree.Slide = nullptr;
    Tree.Build(Body, {6000, 0, 0}, 64, 64);
    Tree.Slide->SetTime(100, true);
    Screen->Clear(0xFF000000u, true);
    EXPECT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    scenegl_support::TImage F = ImageOf(*Frame());
    objects_fixtures::WritePngIfAsked(F, Png);
    return F;
  }
  // The red of the pixel at (X, 32).
  static int RedAt(const scenegl_support::TImage& F, int32_t X) { return static_cast<int>((F.At(X, 32) >> 16) & 255); }
};

TEST_F(TViewPortDrawing, ContentThroughTheLastStencil) {
  const std::string Red = Content(Band("Fill", "#FF0000", 0, 100));
  const std::string Left = Band("L", "#FFFFFF", 0, 50), Right = Band("R", "#FFFFFF", 50, 100);
  const struct {
    const char* Name;
    std::string Body;
    int LeftRed, RightRed;
  } Cases[] = {
      {"viewport_left", ViewPort(Stencil(Left) + Red), 255, 0},
      // With two stencils the second is used.
      {"viewport_two_stencils", ViewPort(Stencil(Left) + Stencil(Right, "S2") + Red), 0, 255},
      // Opacity of the viewport fades the masked content.
      {"viewport_half", ViewPort(Stencil(Left) + Red, Key(0, "Opacity=50\n")), 128, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const scenegl_support::TImage F = Draw(C.Body, C.Name);
    EXPECT_NEAR(RedAt(F, 12), C.LeftRed, 6);
    EXPECT_NEAR(RedAt(F, 52), C.RightRed, 6);
    EXPECT_EQ(Port()->Content, Named<TVykMaskContent>("C"));
    // The displacement: slide height x DispStrength (100) x 0.001 in both directions.
    EXPECT_FLOAT_EQ(Drawer->MaskScale.X, 6.4f);
    EXPECT_FLOAT_EQ(Drawer->MaskScale.Y, 6.4f);
  }
  EXPECT_EQ(Port()->Stencil, Named<TVykMaskStencil>("S"));
}

TEST_F(TViewPortDrawing, WithoutStencilOrContentNothingIsDrawnOrCommitted) {
  const std::string Red = Band("Fill", "#FF0000", 0, 100);
  for (const std::string& Body : {ViewPort(Stencil(Red)), ViewPort(Content(Red)), ViewPort(Red)}) {
    Tree.Slide = nullptr;
    Tree.Build(Body, {6000, 0, 0}, 64, 64);
    Tree.Slide->SetTime(100, true);
    TVykViewPort* V = Port();
    V->Changed = true;
    Screen->Clear(0xFF000000u, true);
    EXPECT_TRUE(Drawer->DrawItem(Tree.Slide.Get(), Full));
    const scenegl_support::TImage F = ImageOf(*Frame());
    EXPECT_EQ(RedAt(F, 32), 0);
    EXPECT_TRUE(V->Changed) << "committed";
    EXPECT_EQ(V->CommittedOpacity, 0);
  }
}

}  // namespace viewport_test
