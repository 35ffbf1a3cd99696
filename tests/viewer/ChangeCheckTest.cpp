// What the play step finds due while a slide plays, value by value: a slide whose only change
// is one value the drawer takes from an object, key-framed from 1500 to 2500 ms, has a frame
// due at every step of that span and none when the value is held; a value the drawer does not
// read (the direction of a Gaussian blur) has none either. Then a picture under the
// directional blur whose direction alone turns, played on the GL device: its frames differ and
// are blurred along the direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/Drawer3D.h"
#include "support/TempDir.h"
#include "support/scene/SceneGLSupport.h"
#include "text/freetype/FontFixture.h"
#include "viewer/DrawController.h"
#include "viewer/EngineFixture.h"
#include "viewer/ViewerPictures.h"

namespace change_check_test {

using engine_fixtures::EngineObj;
using engine_fixtures::EngineShow;
using engine_fixtures::TEngineTest;
using scenegl_support::TImage;

// A 320 x 180 view shows the 1920 x 1080 slide whole: a slide pixel is a sixth of a view pixel.
constexpr int32_t W = 320, H = 180;

// A 24-bit BMP of PW x PH: white squares of Side pixels every Pitch pixels (the first at
// First, First) on black.
std::string SquaresBmp(int32_t PW, int32_t PH, int32_t Side, int32_t Pitch, int32_t First) {
  const int32_t Row = (PW * 3 + 3) / 4 * 4;
  std::string B(54 + static_cast<size_t>(Row) * static_cast<size_t>(PH), '\0');
  auto Put32 = [&B](size_t At, uint32_t V) {
    for (size_t I = 0; I < 4; ++I) B[At + I] = static_cast<char>(V >> (8 * I));
  };
  B[0] = 'B';
  B[1] = 'M';
  Put32(2, static_cast<uint32_t>(B.size()));
  Put32(10, 54);
  Put32(14, 40);
  Put32(18, static_cast<uint32_t>(PW));
  Put32(22, static_cast<uint32_t>(PH));
  B[26] = 1;
  B[28] = 24;
  for (int32_t Y = First; Y < PH; ++Y)
    for (int32_t X = First; X < PW; ++X)
      if ((X - First) % Pitch < Side && (Y - First) % Pitch < Side) {
        const size_t At = 54 + static_cast<size_t>(PH - 1 - Y) * static_cast<size_t>(Row) + static_cast<size_t>(X) * 3;
        B[At] = B[At + 1] = B[At + 2] = static_cast<char>(255);
      }
  return B;
}

// The engine on a W x H offscreen GL device, a picture of squares in the show's folder.
class ChangeCheck : public TEngineTest {
 public:
  void SetUp() override {
    TEngineTest::SetUp();
    GL.Open(W, H);
    ASSERT_TRUE(GL.Screen && GL.Screen->IsReady());
    ViewRect = {0, 0, W, H};
    Picture = Dir.Write("squares.bmp", SquaresBmp(W, H, 8, 32, 12));
  }
  void TearDown() override {
    Engine = nullptr;
    App->ProcessAll();
    GL.TearDown();
    TEngineTest::TearDown();
  }
  // A fresh engine plays a show of two slides with Object on both, from 0 ms, past the first
  // slide's dissolve (1000 ms) up to 1100 ms, every due frame drawn.
  void Play(const std::string& Object) {
    MakeEngine(GL.Screen.Get());
    Open(EngineShow({{4000, "", Object}, {8000, "", Object}}), 0);
    Deliver({-1, 0, 1});
    Step();
    ASSERT_TRUE(Engine->FrameDrawn);
    Engine->SetPauseEvent(false);
    for (double T : {0.0, 500.0, 1100.0}) StepAt(T);
    ASSERT_TRUE(Engine->Active);
  }
  // A play turn at Ms, and the paint that draws a due frame; whether it was due.
  bool StepAt(double Ms) {
    Music()->Now = Ms;
    const bool Due = Engine->PlayStep();
    if (Due) Engine->Paint(false);
    App->ProcessAll();
    return Due;
  }
  // The frame the last paint presented.
  TImage Presented() {
    T3DSurface* S = nullptr;
    EXPECT_TRUE(GL.Screen->Renderer->GetBackBuffer(S));
    TRef<TDirectBitmap> B = NewArgbBitmap(W, H);
    TRef<TSysDirectWrapper> Wrap(new TSysDirectWrapper(B.Get(), false));
    EXPECT_TRUE(S->ReadPixels(Wrap.Get()));
    TImage I{W, H, {}};
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) I.Px.push_back(GetArgbPixel(*B, X, Y));
    return I;
  }

  scenegl_support::TSceneGLScreen GL;
  TTempDir Dir;
  // Squares of 8 pixels every 32, the first at (12, 12).
  std::string Picture;
};

// One drawn value: the object (Kind with Lines, Children inside it) and the two key frames'
// lines, at 1500 and 2500 ms; Base goes into both.
struct TDrawnValue {
  TDrawnValue(const char* AName, const char* AKind, std::string ALines, std::string ABase, std::string AFrom,
              std::string ATo, bool ADrawn = true, std::string AChildren = "")
      : Name(AName), Kind(AKind), Lines(std::move(ALines)), Base(std::move(ABase)), From(std::move(AFrom)),
        To(std::move(ATo)), Drawn(ADrawn), Children(std::move(AChildren)) {}
  const char* Name;
  const char* Kind;
  std::string Lines;
  std::string Base;
  std::string From;
  std::string To;
  // False: the drawer does not read the value as the object is set up, and no frame is due.
  bool Drawn;
  std::string Children;
};

std::string KeyFrame(const char* Name, int Time, const std::string& Lines) {
  return "object " + std::string(Name) + ":KeyPoint\nTime=" + std::to_string(Time) + "\n" + Lines + "end\n";
}

const std::string BoxLines = "Size=600,400\nFitMode=None\nColor1=#2060E0\n";
const std::string PictureLines = "ImageName=@PICTURE@\n";
// The directional blur: a hexagonal lens turned by the direction (mode 2) or a line along it
// (mode 3), wide enough on this view to show either.
const std::string Hexagon = "BlurMode=2\n";
const std::string Line = "BlurMode=3\n";
const std::string Wide = "Blur=80\n";

const std::vector<TDrawnValue>& DrawnValues() {
  static const std::vector<TDrawnValue> Rows = {
      {"Opacity", "Box", BoxLines, "", "Opacity=40\n", "Opacity=80\n"},
      {"Pos.X", "Box", BoxLines, "", "Position=-20,0\n", "Position=20,0\n"},
      {"Pos.Y", "Box", BoxLines, "", "Position=0,-20\n", "Position=0,20\n"},
      {"Pos.Z", "Box", BoxLines, "", "ZPos=0\n", "ZPos=40\n"},
      {"Scale.X", "Box", BoxLines, "", "ScaleX=80\n", "ScaleX=120\n"},
      {"Scale.Y", "Box", BoxLines, "", "ScaleY=80\n", "ScaleY=120\n"},
      {"Angle", "Box", BoxLines, "", "Angle=0\n", "Angle=30\n"},
      {"Angle.X", "Box", BoxLines, "", "AngleX=0\n", "AngleX=30\n"},
      {"Angle.Y", "Box", BoxLines, "", "AngleY=0\n", "AngleY=30\n"},
      {"Center.X", "Box", BoxLines, "", "CenterPos=-20,0\n", "CenterPos=20,0\n"},
      {"Center.Y", "Box", BoxLines, "", "CenterPos=0,-20\n", "CenterPos=0,20\n"},
      {"Blur", "Box", BoxLines, "", "Blur=2\n", "Blur=8\n"},
      {"Blur.Dir of a hexagonal blur", "Image", PictureLines + Hexagon, Wide, "BlurDir=0\n", "BlurDir=30\n"},
      {"Blur.Bokeh of a hexagonal blur", "Image", PictureLines + Hexagon, Wide, "Bokeh=0\n", "Bokeh=80\n"},
      {"Blur.Dir of a line blur", "Image", PictureLines + Line, Wide, "BlurDir=0\n", "BlurDir=90\n"},
      {"Blur.Dir of a text", "Text", "Text=Turning\nFontName=Test Bitmap\nShadowEnable=0\n" + Hexagon,
       Wide + "ScaleX=20\nScaleY=20\n", "BlurDir=0\n", "BlurDir=30\n"},
      {"Blur.Bokeh of a viewport", "Viewport", "Size=1920,1080\n" + Hexagon, Wide, "Bokeh=0\n", "Bokeh=80\n", true,
       EngineObj("S", "MaskStencil", BoxLines) + EngineObj("C", "MaskContent", PictureLines)},
      // A stencil and a content animate nothing themselves: the picture inside the content does.
      {"Blur.Dir of a picture inside a viewport's content", "Viewport", "Size=1920,1080\n", "", "", "", true,
       EngineObj("S", "MaskStencil", BoxLines) +
           EngineObj("C", "MaskContent",
                     EngineObj("P", "Image",
                               PictureLines + Hexagon + KeyFrame("K1", 1500, Wide + "BlurDir=0\n") +
                                   KeyFrame("K2", 2500, Wide + "BlurDir=30\n")))},
      {"Frame.S", "Image", PictureLines, "", "Zoom=100\n", "Zoom=150\n"},
      // A zoomed frame leaves the offsets room to move.
      {"Frame.X", "Image", PictureLines, "Zoom=150\n", "OffsX=0\n", "OffsX=20\n"},
      {"Frame.Y", "Image", PictureLines, "Zoom=150\n", "OffsY=0\n", "OffsY=20\n"},
      // The grading moves with the key frames' progress while a filter grades (comparing filter
      // chains is no cheap matter): held, no key frame grades.
      {"Colour filters", "Box", BoxLines, "", "", "object HSL:Filter\nHue=90\nSaturation=-30\nend\n"},
      {"Blur.Dir of a Gaussian blur", "Image", PictureLines, Wide, "BlurDir=0\n", "BlurDir=30\n", false},
      {"Blur.Dir without a blur", "Image", PictureLines + Hexagon, "Blur=0\n", "BlurDir=0\n", "BlurDir=30\n", false},
  };
  return Rows;
}

// The object of Row, its value moving (Moving) or held at the first key frame's.
std::string RowObject(const TDrawnValue& Row, bool Moving, const std::string& Picture) {
  std::string Body = Row.Lines;
  if (!Row.From.empty() || !Row.To.empty())
    Body += KeyFrame("K1", 1500, Row.Base + Row.From) + KeyFrame("K2", 2500, Row.Base + (Moving ? Row.To : Row.From));
  std::string Children = Row.Children;
  // The content of the viewport row carries the key frames itself.
  if (!Moving) {
    const std::string Turning = "BlurDir=30\n";
    for (size_t At = Children.find(Turning); At != std::string::npos; At = Children.find(Turning))
      Children.replace(At, Turning.size(), "BlurDir=0\n");
  }
  std::string Object = EngineObj("O", Row.Kind, Body + Children);
  const std::string Mark = "@PICTURE@";
  for (size_t At = Object.find(Mark); At != std::string::npos; At = Object.find(Mark))
    Object.replace(At, Mark.size(), Picture);
  return Object;
}

TEST_F(ChangeCheck, AFrameIsDueAtEveryStepOfAValuesChangeAndNoneWhileItHolds) {
  fontfix::StartFonts();
  const double Before[] = {1300, 1450};
  const double Span[] = {1600, 1800, 2000, 2200, 2400};
  const double After[] = {3000, 3500};
  for (const TDrawnValue& Row : DrawnValues())
    for (bool Moving : {true, false}) {
      SCOPED_TRACE(std::string(Row.Name) + (Moving ? ", moving" : ", held"));
      ASSERT_NO_FATAL_FAILURE(Play(RowObject(Row, Moving, Picture)));
      for (double T : Before) EXPECT_FALSE(StepAt(T)) << "at " << T;
      for (double T : Span) EXPECT_EQ(StepAt(T), Moving && Row.Drawn) << "at " << T;
      // The value at 2500 differs from the one drawn at 2400.
      StepAt(2600);
      for (double T : After) EXPECT_FALSE(StepAt(T)) << "at " << T;
    }
}

// The largest channel difference between two frames.
int MaxDifference(const TImage& A, const TImage& B) {
  int D = 0;
  for (size_t I = 0; I < A.Px.size() && I < B.Px.size(); ++I)
    for (int Shift = 0; Shift < 24; Shift += 8)
      D = std::max(D, std::abs(static_cast<int>(A.Px[I] >> Shift & 255) - static_cast<int>(B.Px[I] >> Shift & 255)));
  return D;
}

// The directional blur of the squares turns by its direction alone: the frames of two steps
// differ, and each is blurred (the square dimmed, its light spread around it) along its
// direction. A line blur lies across the view at 0 degrees and down it at 90; the hexagonal
// lens (with some bokeh, which sharpens its edges) points its corners down the view at 0
// degrees and across it at 30, where its light reaches furthest.
TEST_F(ChangeCheck, ADirectionalBlurWhoseDirectionAloneTurnsDrawsNewFramesBlurredAlongIt) {
  // The square at (140 .. 148, 76 .. 84): its centre, and the least light Distance pixels away
  // on both sides across the view and down it.
  const int32_t CX = 144, CY = 80;
  auto Level = [](const TImage& I, int32_t X, int32_t Y) { return static_cast<int>(I.At(X, Y) & 255); };
  auto Across = [&](const TImage& I, int32_t D) { return std::min(Level(I, CX - D, CY), Level(I, CX + D, CY)); };
  auto Down = [&](const TImage& I, int32_t D) { return std::min(Level(I, CX, CY - D), Level(I, CX, CY + D)); };

  Play(RowObject({"sharp", "Image", PictureLines, "", "", ""}, false, Picture));
  const TImage Sharp = Presented();
  viewer_pictures::WriteViewerFramePng(Sharp, "changecheck_sharp");
  ASSERT_GT(Level(Sharp, CX, CY), 250) << "a white square";
  ASSERT_EQ(std::max(Across(Sharp, 6), Down(Sharp, 6)), 0) << "black around it";

  struct TCase {
    const char* Name;
    std::string Mode;
    const char* Blur;
    const char* To;
    // Where the light of one direction reaches further than that of the other.
    int32_t Reach;
    // At the first direction the light reaches further down than across, at the last across.
    bool DownFirst;
  };
  const TCase Cases[] = {{"line", Line, "Blur=80\n", "BlurDir=90\n", 6, false},
                         {"hexagon", Hexagon, "Blur=80\nBokeh=50\n", "BlurDir=30\n", 14, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Play(RowObject({C.Name, "Image", PictureLines + C.Mode, C.Blur, "BlurDir=0\n", C.To}, true, Picture));
    // The frame drawn at 1100 shows the first key frame's direction; the step at 2500 draws the
    // last one's.
    const TImage First = Presented();
    EXPECT_TRUE(StepAt(2500));
    const TImage Last = Presented();
    viewer_pictures::WriteViewerFramePng(First, "changecheck_" + std::string(C.Name) + "_first");
    viewer_pictures::WriteViewerFramePng(Last, "changecheck_" + std::string(C.Name) + "_last");
    EXPECT_GE(MaxDifference(First, Last), 16) << "the blur turned";
    for (const TImage* F : {&First, &Last}) {
      EXPECT_LT(Level(*F, CX, CY), 200) << "the square dimmed";
      EXPECT_GT(std::max(Across(*F, 6), Down(*F, 6)), 20) << "its light spread";
    }
    const TImage& DownFurther = C.DownFirst ? First : Last;
    const TImage& AcrossFurther = C.DownFirst ? Last : First;
    EXPECT_GT(Down(DownFurther, C.Reach), Across(DownFurther, C.Reach) + 12) << "down the view";
    EXPECT_GT(Across(AcrossFurther, C.Reach), Down(AcrossFurther, C.Reach) + 12) << "across the view";
  }
}

}  // namespace change_check_test
