// The engine on the headless GL device: a frame drawn through the root item with the show's
// hider colour, the rendered image a mailbox request answers (without the navigation), a
// renderer loss, a show that pauses while its screen is not ready, and frames drawn for the
// moment they reach the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/SysBitmap.h"
#include "scene/Drawer3D.h"
#include "support/scene/SceneGLSupport.h"
#include "viewer/DrawController.h"
#include "viewer/EngineFixture.h"
#include "viewer/ThirdSlide.h"

namespace engine_gl_test {

using engine_fixtures::EngineObj;
using engine_fixtures::EngineShow;
using engine_fixtures::TEngineTest;

// A 160 x 120 view shows 16:9 slides at 160 x 90, with bars of 15 pixels above and below.
constexpr int32_t W = 160, H = 120;

class EngineGL : public TEngineTest {
 public:
  void SetUp() override {
    TEngineTest::SetUp();
    ASSERT_TRUE(GLTestContext());
    InitializeImaging();
    InitializeDevice3D();
    InitializeGLEngine();
    InitializeScene();
    Release3DEngine();
    ASSERT_NE(Get3DEngine(), nullptr);
    Device = Get3DEngine()->CreateOffscreenDevice(W, H);
    Screen = TRef<T3DScreen>(new T3DScreen);
    Screen->SetDrawDevice(Device.Get());
    Screen->BeginDraw();
    ASSERT_TRUE(Screen->IsReady());
    ViewRect = {0, 0, W, H};
    MakeEngine(Screen.Get());
  }
  void TearDown() override {
    Engine = nullptr;
    App->ProcessAll();
    if (Screen && Screen->DrawLevel > 0) Screen->EndDraw(false);
    Screen = nullptr;
    Device = nullptr;
    Release3DEngine();
    FinalizeGLEngine();
    InitializeDevice3D();
    ResetBuiltin3DPixelShaders();
    TEngineTest::TearDown();
  }
  // Blue slides, red bars ("opt_scr_hidercolor" is a Windows colour: red in the low byte).
  // Opened at 2000, inside the first slide's own time.
  void OpenBlue(const std::string& Main = "") {
    const std::string Blue = EngineObj("A", "Box", "Size=1920,1080\nFitMode=None\nColor1=#0000FF\n");
    Open(EngineShow({{4000, "", Blue}, {8000, "", Blue}, {12000, "", Blue}}, "opt_scr_hidercolor=255\n" + Main),
         2000);
  }
  // With VYK_VIEWER_PICTURES set to a folder, Bitmap goes there as a PNG for a look.
  static void WritePng(TSysBitmap* B, const std::string& Name) {
    const char* Dir = std::getenv("VYK_VIEWER_PICTURES");
    if (!Dir) return;
    const std::string Ppm = std::string(Dir) + "/" + Name + ".ppm";
    std::ofstream F(Ppm, std::ios::binary);
    F << "P6\n" << B->Width() << " " << B->Height() << "\n255\n";
    for (int32_t Y = 0; Y < B->Height(); ++Y)
      for (int32_t X = 0; X < B->Width(); ++X) {
        const TFColor C = B->Line24(Y)[X];
        F << static_cast<char>(C.R) << static_cast<char>(C.G) << static_cast<char>(C.B);
      }
    F.close();
    EXPECT_EQ(std::system(("convert '" + Ppm + "' '" + std::string(Dir) + "/" + Name + ".png'").c_str()), 0);
  }
  static bool Near(const TFColor& C, int R, int G, int B) {
    return std::abs(C.R - R) <= 2 && std::abs(C.G - G) <= 2 && std::abs(C.B - B) <= 2;
  }

  TRef<TRendererDevice> Device;
  TRef<T3DScreen> Screen;
};

TEST_F(EngineGL, ARenderRequestAnswersWithTheFrameInTheShowsColours) {
  OpenBlue();
  ASSERT_NE(Engine->DrawController->Drawer, nullptr) << "opening makes the drawer";
  Deliver({-1, 0, 1});
  Step();
  EXPECT_TRUE(Engine->FrameDrawn);
  EXPECT_EQ(Events.FirstFrames, 1);
  EXPECT_EQ(Engine->Root->HiderColor[0], 255);

  Engine->Mailbox()->Post(vmRenderImage, nullptr);
  TRef<TImage> Image;
  Engine->OnEvent = TEngineEvent();
  struct TTake {
    TRef<TImage>* Out;
    void Event(TCustomVykEngine*, TVykEventData* D) {
      if (D->Code == veImage) *Out = ShareRef(dynamic_cast<TImage*>(D->Data));
    }
  } Take{&Image};
  Engine->OnEvent = MakeMethod<&TTake::Event>(&Take);
  Step();
  ASSERT_NE(Image, nullptr);
  EXPECT_FALSE(Engine->DrawController->Drawer->CaptureMode) << "cleared after the capture";
  EXPECT_FALSE(Engine->Overlay->HideNavigation) << "restored";
  auto* B = dynamic_cast<TSysBitmap*>(Image->GetBitmap());
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->Width(), W);
  ASSERT_EQ(B->Height(), H);
  WritePng(B, "engine_render");
  EXPECT_TRUE(Near(B->Line24(5)[80], 255, 0, 0)) << "the bar above";
  EXPECT_TRUE(Near(B->Line24(60)[80], 0, 0, 255)) << "the slide";
  EXPECT_TRUE(Near(B->Line24(114)[10], 255, 0, 0)) << "the bar below";
}

TEST_F(EngineGL, ARendererLossStopsPlayOnceAndTheNextFrameIsReportedAgain) {
  OpenBlue();
  Engine->SetPauseEvent(false);
  Deliver({-1, 0, 1});
  Step();
  ASSERT_TRUE(Engine->Active);
  ASSERT_EQ(Events.FirstFrames, 1);
  const size_t Plays = Music()->Playing.size();

  // The renderer goes and the screen makes a new one at its next frame: the controller heard
  // of the loss, and the engine draws through the new renderer.
  Screen->ReleaseRenderer();
  Screen->EndDraw(false);
  Screen->BeginDraw();
  ASSERT_TRUE(Screen->IsReady());
  ASSERT_TRUE(Engine->DrawController->Lost) << "the controller heard of the loss";
  Music()->Now = 2100;
  Step();
  EXPECT_FALSE(Engine->Active) << "stopped by the loss";
  ASSERT_GT(Music()->Playing.size(), Plays);
  EXPECT_EQ(Music()->Playing[Plays], false);
  EXPECT_EQ(Events.FirstFrames, 2) << "the frame after the loss is a first frame again";
  Step();
  EXPECT_TRUE(Engine->Active) << "plays again at the next step";
  Step();
  EXPECT_EQ(Events.FirstFrames, 2);
  EXPECT_EQ(std::count(Music()->Playing.begin() + Plays, Music()->Playing.end(), false), 1) << "stopped once";
}

TEST_F(EngineGL, AShowThatPausesWhenInactiveWaitsForItsScreen) {
  OpenBlue("opt_pausewheninactive=1\n");
  Engine->SetPauseEvent(false);
  Deliver({-1, 0, 1});
  Step();
  ASSERT_TRUE(Engine->Active);
  // The renderer reports that it cannot present (a hidden or occluded window).
  Screen->Renderer->RendererState = 1;
  ASSERT_FALSE(Screen->IsReady());
  Step();
  EXPECT_FALSE(Engine->Active) << "the screen is not ready";
  Step();
  EXPECT_FALSE(Engine->Active);
  Screen->Renderer->RendererState = 0;
  Step();
  EXPECT_TRUE(Engine->Active) << "resumes by itself";
  EXPECT_FALSE(Engine->Paused);
}

// A step of the play loop tells whether its frame differs from the one drawn last; only then
// does the paint that follows draw (the prepared frame, as it is). The first slide comes in by
// a dissolve of 1000 ms, then a box on it moves by key frames from 1500 to 2500 ms: the
// dissolve's frames and those of the move are new frames, the moments between and after are
// not, and a frame found due but not drawn stays due.
TEST_F(EngineGL, APlayStepFindsAFrameDueOnlyWhileSomethingInItMoves) {
  const std::string Moving = EngineObj("A", "Box",
                                       "Size=400,300\nFitMode=None\nColor1=#0000FF\n"
                                       "object K1:KeyPoint\nTime=1500\nPosition=-20,0\nend\n"
                                       "object K2:KeyPoint\nTime=2500\nPosition=20,0\nend\n");
  Open(EngineShow({{4000, "", Moving}, {8000, "", Moving}}), 0);
  Deliver({-1, 0, 1});
  Step();
  ASSERT_TRUE(Engine->FrameDrawn);
  Engine->SetPauseEvent(false);
  Music()->Now = 0;
  Step();
  ASSERT_TRUE(Engine->Active);
  struct TCase {
    double Time;
    bool Due;
    bool Draw;  // the paint that follows a due step runs
  };
  const TCase Cases[] = {
      {300, true, true},    {900, true, true},    {1100, true, true},  {1300, false, true},
      {1450, false, true},  {1800, true, true},   {2100, true, false}, {2100, true, true},
      {2100, false, true},  {2400, true, true},   {2800, true, true},  {3000, false, true},
      {3900, false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Time);
    Music()->Now = C.Time;
    const int64_t Drawn = Engine->FramesDrawn;
    EXPECT_EQ(Engine->PlayStep(), C.Due);
    EXPECT_EQ(Engine->FramesDrawn, Drawn) << "the step itself draws nothing";
    if (C.Due && C.Draw) {
      Engine->Paint(false);
      EXPECT_EQ(Engine->FramesDrawn, Drawn + 1) << "the paint draws the prepared frame";
      EXPECT_FALSE(Engine->FramePrepared);
    }
    App->ProcessAll();
  }
  // A paint that is no play turn's (the window asks for one) draws whatever changed.
  const int64_t Drawn = Engine->FramesDrawn;
  Step();
  EXPECT_EQ(Engine->FramesDrawn, Drawn + 1);
  // A step that draws and finds nothing changed holds no frame for a later paint: the next
  // play turn at the same time has nothing to show.
  Engine->LockedStep();
  EXPECT_EQ(Engine->FramesDrawn, Drawn + 1);
  EXPECT_FALSE(Engine->FramePrepared);
  EXPECT_FALSE(Engine->PlayStep());
}

// The pacing clock of the screen: time moves only by the test (and by the pacing sleeps).
struct TLeadClock {
  static inline uint32_t Now = 0;
  static uint32_t Read() { return Now; }
  static void Sleep(uint32_t Ms) { Now += Ms; }
};

// While the show plays, each frame is drawn for the show time it will reach the screen at: the
// time of its step plus the delay the frames before it took from their step to their present,
// never past the next pause point. Stopped, the frame drawn last stays until the show time
// passes it or a seek moves it.
TEST_F(EngineGL, APlayingFrameIsDrawnForTheMomentItReachesTheScreen) {
  const T3DPacingClock Saved = Set3DPacingClock({&TLeadClock::Read, &TLeadClock::Sleep});
  TLeadClock::Now = 50000;
  Screen->FrameInterval = 1;
  const std::string Blue = EngineObj("A", "Box", "Size=1920,1080\nFitMode=None\nColor1=#0000FF\n");
  Open(EngineShow({{4000, "", Blue}, {8000, "Pers_EndAction=pause\n", Blue}, {12000, "", Blue}}), 2000);
  Deliver({-1, 0, 1});
  Engine->SetPauseEvent(false);
  // A frame at a music time, presented Delay ms after its step took its time: the time it
  // was drawn for.
  auto Frame = [&](double At, uint32_t Delay) {
    Music()->Now = At;
    Step();
    const double Drawn = Engine->Root->SlideTime;
    TLeadClock::Now += Delay;
    const TRect R{0, 0, W, H};
    Screen->Present({&R, 1}, 1);
    TLeadClock::Now += 40 - Delay;
    return Drawn;
  };
  EXPECT_EQ(Frame(2000, 30), 2000) << "no present seen yet";
  ASSERT_TRUE(Engine->Active);
  EXPECT_EQ(Frame(2040, 30), 2040);
  EXPECT_EQ(Frame(2080, 30), 2080) << "the first frames' delays are not followed yet";
  EXPECT_EQ(Frame(2120, 30), 2150);
  // The delays lengthen: the lead follows once most recent frames took longer.
  for (double M = 2160; M < 2500; M += 40) Frame(M, 45);
  EXPECT_EQ(Frame(2500, 45), 2545);
  // Paused, the frame on screen stays while the show time stands behind it.
  Engine->SetPauseEvent(true);
  EXPECT_EQ(Frame(2520, 45), 2545);
  EXPECT_FALSE(Engine->Active);
  EXPECT_EQ(Engine->SharedTime(), 2500);
  Engine->SetPauseEvent(false);
  EXPECT_EQ(Frame(2540, 45), 2585);
  ASSERT_TRUE(Engine->Active);
  // The clock stops at the pause point at 8000: no frame is drawn beyond it.
  EXPECT_EQ(Frame(7980, 45), 8000);
  EXPECT_EQ(Frame(8000, 45), 8000);
  EXPECT_TRUE(Engine->AtBarrier);
  EXPECT_FALSE(Engine->Active);
  // A seek while paused: the frame shows the time sought.
  Engine->SetPosition(3000);
  Engine->SetPauseEvent(true);
  EXPECT_EQ(Frame(3000, 45), 3000);
  Set3DPacingClock(Saved);
}

}  // namespace engine_gl_test
