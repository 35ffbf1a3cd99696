// Transitions drawn for the show's rectangle: in a window of any shape, letterboxed or cut by
// -cover, the visible part of the show in every frame is the frame at the show's own size,
// scaled; no black shows where the slides have picture, and the first and last frames are the
// two slides as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objects/DrawingPng.h"
#include "objects/EffectSlideTemplates.h"
#include "objects/ObjectFixtures.h"
#include "objects/ProducerFixture.h"
#include "objects/VykSlide.h"
#include "scene/Drawer3D.h"
#include "show/VykEffect.h"
#include "show/VykFilter.h"
#include "support/scene/DrawItemDoubles.h"
#include "support/scene/DrawerGLFixture.h"
#include "support/scene/TransitionCase.h"

namespace transitionshapes_test {

using objects_fixtures::Key;
using objects_fixtures::Obj;
using scenegl_support::TImage;

// The show's own size: small, so that the table stays cheap.
constexpr int32_t ShowW = 160, ShowH = 90;

// A box of the parent's height times Side percent, placed by percent of the parent, with
// Opacity; a translucent one with children is drawn through an opacity group.
std::string PlacedBox(const std::string& Name, const std::string& Colour, int X, int Y, int Side, int Opacity = 100,
                      const std::string& Children = "") {
  return Obj(Name,
             "Size=100,100\nFitMode=PlaceInto\nNestedOpacity=1\nColor1=" + Colour + "\n" +
                 Key(0, "Position=" + std::to_string(X) + "," + std::to_string(Y) + "\nScaleX=" +
                            std::to_string(Side) + "\nScaleY=" + std::to_string(Side) +
                            "\nOpacity=" + std::to_string(Opacity) + "\n") +
                 Children,
             "Box");
}

// Two slides with gradient backgrounds running different ways and boxes near their edges; a
// box on each slide's right edge is drawn through an opacity group (a translucent box with a
// child). Nothing in them is dark, so black anywhere in the show is a fault. The effect section
// "effect_x" holds the two buffer images of an effect slide.
std::string ShapesShow() {
  const std::string Group1 = PlacedBox("G1", "#40E0D0", 82, 10, 40, 80, PlacedBox("G1c", "#FFFFFF", 0, 0, 40));
  const std::string Group2 = PlacedBox("G2", "#FF80FF", 84, -60, 35, 80, PlacedBox("G2c", "#FFFF00", 20, 20, 50));
  const std::string Body1 = PlacedBox("A", "#FFD040", -80, -70, 30) + PlacedBox("B", "#60FF60", -20, 75, 25) + Group1;
  const std::string Body2 = PlacedBox("C", "#FF6060", -85, 60, 30) + PlacedBox("D", "#A0A0FF", 30, -75, 25) + Group2;
  auto Slide = [](int N, int Style, int C1, int C2, const std::string& Body) {
    return "[Slide" + std::to_string(N) + "]\nbstyle=3\nbcolorstyle=" + std::to_string(Style) +
           "\nbcolor1=" + std::to_string(C1) + "\nbcolor2=" + std::to_string(C2) + "\nobject Container:Root\nGUID={r" +
           std::to_string(N) + "}\n" + Body + "end\n";
  };
  const std::string Size = "opt_scr_width=" + std::to_string(ShowW) + "\nopt_scr_height=" + std::to_string(ShowH) + "\n";
  return "[Main]\n" + Size + "[Times]\nopt_slidescount=2\nopt_synchpos1=4000\nopt_synchpos2=8000\n" +
         Slide(1, 1, 0x4060C0, 0xC0A060, Body1) + Slide(2, 2, 0x60B050, 0x8040D0, Body2) + "[effect_x]\n" + Size +
         "CustomEffTime=3000\n";
}

struct TTransitionCase {
  transition_case::TTransitionCase Transition;
  // It moves the pictures it captured of the slides (the first and last frames show them).
  bool MovesSlides = false;
};

using transition_case::OneHot;

const TTransitionCase Transitions[] = {
    {{"push_left", vtkPush, OneHot(4, 0), {}, {}}, true},
    {{"push_down", vtkPush, OneHot(4, 3), {}, {}}, true},
    {{"slide_right", vtkSlide, OneHot(4, 2), {}, {}}, true},
    {{"slide_up", vtkSlide, OneHot(4, 1), {}, {}}, true},
    {{"effect_slide", vtkCustom, {}, {}, {}}, true},
    {{"flip", vtkFlip, OneHot(6, 0), {}, {0.5f}}, true},
    {{"flip_centred", vtkFlip, {0, 0, 0, 1, 1, 0}, {}, {0.4f}}, true},
    {{"swap", vtkSwap, OneHot(4, 0), {}, {0.5f, 0.5f, 10}}, true},
    {{"swap_vertical", vtkSwap, OneHot(4, 3), {}, {0.5f, 0.5f, 10}}, true},
    {{"fade", vtkDissolve, {}, {}, {}}},
    {{"clock", vtkHourHand, OneHot(11, 6), {}, {}}},
    {{"broom", vtkHourHand, OneHot(11, 3), {}, {0.1f}}},
    {{"circle", vtkShapes, OneHot(5, 2), {30, 60}, {}}},
    {{"bands", vtkGates, OneHot(8, 4), {}, {}}},
    {{"diagonal", vtkPage, OneHot(8, 0), {}, {}}},
    {{"blocks", vtkMosaic, {}, {8, 6, 50, 1234}, {}}},
    {{"roll", vtkCurling, std::vector<uint8_t>(12, 0), {0, 0}, {0.05f, 0}}},
};

struct TShape {
  const char* Name;
  TPoint Window;
};
const TShape Shapes[] = {{"wider", {240, 100}}, {"taller", {200, 150}}, {"portrait", {120, 200}}};

// What a frame compared with the frame at the show's own size came to.
struct TComparison {
  int Checked = 0;
  int Off = 0;    // outside the range of the reference pixels near it
  int Black = 0;  // black where every reference pixel near it has picture
};

// The largest channel.
uint32_t Brightness(uint32_t P) { return std::max({(P >> 16) & 255, (P >> 8) & 255, P & 255}); }

// Every pixel of Frame inside the show's rectangle R (and the window) against the reference
// pixels near the place it maps to, R mapped onto the whole Ref: its channels must lie within
// their range, widened by Tolerance. Near: within a pixel and a half of Frame (the show's
// rectangle is rounded to whole, even pixels, so the scale is off by up to a pixel) and half a
// pixel of Ref. A black pixel counts where all those reference pixels have picture.
TComparison CompareScaled(const TImage& Frame, const TRect& R, const TImage& Ref, int Tolerance = 20) {
  TComparison C;
  const double SX = static_cast<double>(Ref.W) / (R.Right - R.Left), SY = static_cast<double>(Ref.H) / (R.Bottom - R.Top);
  const int32_t X0 = std::max(R.Left, 0), X1 = std::min(R.Right, Frame.W);
  const int32_t Y0 = std::max(R.Top, 0), Y1 = std::min(R.Bottom, Frame.H);
  if (X0 >= X1 || Y0 >= Y1) return C;
  // The reference pixels near frame pixel V along one axis: [first, last], clamped.
  auto Near = [](int32_t V, int32_t Start, double S, int32_t N) {
    const double F = (V + 0.5 - Start) * S, H = 1.5 * S + 0.5;
    return std::pair{std::clamp(static_cast<int32_t>(std::floor(F - H)), 0, N - 1),
                     std::clamp(static_cast<int32_t>(std::floor(F + H)), 0, N - 1)};
  };
  // Per reference row and frame column: the least and greatest of each channel and the least
  // brightness of the row's pixels near the column (7 values); then per frame pixel the same
  // over the rows near it.
  const int32_t Cols = X1 - X0;
  std::vector<int> Rows(static_cast<std::size_t>(Ref.H) * Cols * 7);
  for (int32_t X = X0; X < X1; ++X) {
    const auto [First, Last] = Near(X, R.Left, SX, Ref.W);
    for (int32_t J = 0; J < Ref.H; ++J) {
      int V[7] = {255, 255, 255, 0, 0, 0, 255};
      for (int32_t I = First; I <= Last; ++I) {
        const uint32_t P = Ref.Px[static_cast<std::size_t>(J) * Ref.W + I];
        for (int K = 0; K < 3; ++K) {
          const int Ch = static_cast<int>((P >> (16 - 8 * K)) & 255);
          V[K] = Ch < V[K] ? Ch : V[K];
          V[3 + K] = Ch > V[3 + K] ? Ch : V[3 + K];
        }
        const int B = static_cast<int>(Brightness(P));
        V[6] = B < V[6] ? B : V[6];
      }
      std::copy(V, V + 7, &Rows[(static_cast<std::size_t>(J) * Cols + (X - X0)) * 7]);
    }
  }
  for (int32_t Y = Y0; Y < Y1; ++Y) {
    const auto [First, Last] = Near(Y, R.Top, SY, Ref.H);
    for (int32_t X = X0; X < X1; ++X) {
      int V[7] = {255, 255, 255, 0, 0, 0, 255};
      for (int32_t J = First; J <= Last; ++J) {
        const int* G = &Rows[(static_cast<std::size_t>(J) * Cols + (X - X0)) * 7];
        for (int K = 0; K < 3; ++K) {
          V[K] = G[K] < V[K] ? G[K] : V[K];
          V[3 + K] = G[3 + K] > V[3 + K] ? G[3 + K] : V[3 + K];
        }
        V[6] = G[6] < V[6] ? G[6] : V[6];
      }
      const uint32_t P = Frame.Px[static_cast<std::size_t>(Y) * Frame.W + X];
      bool Off = false;
      for (int K = 0; K < 3; ++K) {
        const int Ch = static_cast<int>((P >> (16 - 8 * K)) & 255);
        Off = Off || Ch < V[K] - Tolerance || Ch > V[3 + K] + Tolerance;
      }
      ++C.Checked;
      C.Off += Off;
      C.Black += V[6] >= 64 && Brightness(P) < 32;
    }
  }
  return C;
}

// Within the resampling tolerance: a pixel in 200 may differ (edges that fall a pixel apart),
// and black shows only where an edge of the picture meets it (a pixel in 2000).
void ExpectSame(const TComparison& C) {
  ASSERT_GT(C.Checked, 0);
  EXPECT_LE(C.Off, C.Checked / 200) << C.Off << " of " << C.Checked << " pixels differ";
  EXPECT_LE(C.Black, C.Checked / 2000) << C.Black << " of " << C.Checked << " pixels are black";
}

// The part R of I (pixels beyond I repeat its edges).
TImage Crop(const TImage& I, const TRect& R) {
  TImage C{R.Right - R.Left, R.Bottom - R.Top, {}};
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
    for (int32_t X = R.Left; X < R.Right; ++X) C.Px.push_back(I.At(X, Y));
  return C;
}

class TransitionShapesTest : public scenegl_support::TDrawerGLFixture {
 protected:
  void SetUp() override {
    OpenDrawer(ShowW, ShowH);
    Show = std::make_unique<producer_fixtures::TProducerShow>(ShapesShow(), TPoint{ShowW, ShowH});
    Section = Show->Source->Project()->FindSection(u"effect_x");
    PrepareEffectSlideSection(Section);
  }
  void TearDown() override {
    Out = In = nullptr;
    Show.reset();
    TDrawerGLFixture::TearDown();
  }
  // The window becomes Window (a new screen and drawer of that size) and the slides are
  // produced for it, fitted or covering it.
  void UseWindow(TPoint Window, bool Cover) {
    Out = In = nullptr;
    TDrawerGLFixture::TearDown();
    OpenDrawer(Window.X, Window.Y);
    Show->Producer->SetViewParams(Window, 100, 100, Cover);
    ShowRect = Show->Producer->CalcSlideRect(Window);
    Out = Show->Producer->Produce(0)->Slide;
    In = Show->Producer->Produce(1)->Slide;
    Out->SetTime(1000, true);
    In->SetTime(4100, true);
    // As the player's root item sees it: the window, the show's rectangle in it, and the
    // slide's own size centred in the window.
    Root = T3DViewInfo{};
    Root.Viewport = {0, 0, Window.X, Window.Y};
    Root.Area = {static_cast<float>(ShowRect.Left), static_cast<float>(ShowRect.Top),
                 static_cast<float>(ShowRect.Right), static_cast<float>(ShowRect.Bottom)};
    Root.Size = Out->GetSize();
    Root.Origin = {static_cast<float>((Window.X - Root.Size.X) * 0.5), static_cast<float>((Window.Y - Root.Size.Y) * 0.5)};
  }
  // One frame of the transition at Progress (or, below 0, the outgoing slide alone; above 1 the
  // incoming one).
  TImage Frame(const TTransitionCase& T, double Progress) {
    TRef<TVykFilter> Holder = transition_case::MakeHolder(T.Transition, Progress * 2);
    if (T.Transition.Kind == vtkCustom) Holder->Effect->CustomNode = ShareRef(Section);
    TRef<drawitem_doubles::TTestDrawItem> Item = MakeRef<drawitem_doubles::TTestDrawItem>();
    Item->OnDraw = [&](T3DDrawer* D) {
      if (Progress < 0)
        D->DrawItem(Out.Get(), Root);
      else if (Progress > 1)
        D->DrawItem(In.Get(), Root);
      else
        D->DrawTransition(Out.Get(), In.Get(), Holder.Get(), Root, In->GetSize());
    };
    Screen->Clear(0xFF000000u, true);
    EXPECT_TRUE(Drawer->DrawItem(Item.Get(), Root));
    return ImageOf(*TSceneGLFixture::Frame());
  }

  std::unique_ptr<producer_fixtures::TProducerShow> Show;
  TIniSection* Section = nullptr;
  TRef<TVykSlide> Out, In;
  TRect ShowRect{};
  T3DViewInfo Root{};
};

TEST_F(TransitionShapesTest, EveryTransitionDrawsTheShowsOwnFramesScaledAtAnyShapeFittedOrCovering) {
  const double Progresses[] = {0.25, 0.5, 0.75};
  // The frames at the show's own size, where fitting and covering are one.
  std::vector<std::vector<TImage>> Reference;
  UseWindow({ShowW, ShowH}, false);
  for (const TTransitionCase& T : Transitions) {
    std::vector<TImage>& Row = Reference.emplace_back();
    for (double P : Progresses) {
      Row.push_back(Frame(T, P));
      objects_fixtures::WritePngIfAsked(Row.back(),
                                        std::string(T.Transition.Name) + "_" + std::to_string(int(P * 100)) + "_own");
    }
  }
  for (const TShape& S : Shapes)
    for (bool Cover : {false, true}) {
      UseWindow(S.Window, Cover);
      for (std::size_t I = 0; I < std::size(Transitions); ++I)
        for (std::size_t J = 0; J < std::size(Progresses); ++J) {
          const std::string Name = std::string(Transitions[I].Transition.Name) + "_" +
                                   std::to_string(int(Progresses[J] * 100)) + "_" + S.Name +
                                   (Cover ? "_cover" : "_fit");
          SCOPED_TRACE(Name);
          const TImage F = Frame(Transitions[I], Progresses[J]);
          objects_fixtures::WritePngIfAsked(F, Name);
          ExpectSame(CompareScaled(F, ShowRect, Reference[I][J]));
        }
    }
}

TEST_F(TransitionShapesTest, FirstAndLastFramesAreTheSlidesAsTheyStand) {
  const TShape All[] = {{"own", {ShowW, ShowH}}, Shapes[0], Shapes[1], Shapes[2]};
  for (const TShape& S : All)
    for (bool Cover : {false, true}) {
      // At the show's own size covering is fitting.
      if (Cover && S.Window.X == ShowW && S.Window.Y == ShowH) continue;
      UseWindow(S.Window, Cover);
      const TImage Outgoing = Crop(Frame(Transitions[0], -1), ShowRect);
      const TImage Incoming = Crop(Frame(Transitions[0], 2), ShowRect);
      for (const TTransitionCase& T : Transitions) {
        if (!T.MovesSlides) continue;
        for (double P : {0.0, 0.999}) {
          const std::string Name =
              std::string(T.Transition.Name) + (P == 0 ? "_first_" : "_last_") + S.Name + (Cover ? "_cover" : "_fit");
          SCOPED_TRACE(Name);
          const TImage F = Frame(T, P);
          objects_fixtures::WritePngIfAsked(F, Name);
          ExpectSame(CompareScaled(F, ShowRect, P == 0 ? Outgoing : Incoming));
        }
      }
    }
}

}  // namespace transitionshapes_test
