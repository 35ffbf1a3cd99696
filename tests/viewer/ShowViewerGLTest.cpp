// The show viewer with the real engine on a GL window of the headless backend: what a paint
// of the viewer presents. A 4:3 show full screen on a 16:9 monitor keeps its slides, and the
// push and slide transitions between them, inside the slide's rectangle, with the bars in the
// show's hider colour around it; the first two paints defer, a tick's paint steps the engine
// and presents; the play loop itself draws frames until a tick pauses it; paused, the overlay's
// fades (dialogs, the navigation bar's auto-hide) run on deferred updates until they end. At
// every shape of the view, in a window and full screen, the overlay keeps the show centred
// with both bands filled, the logo on the show and the bar where its clicks are taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "appframe/Screen.h"
#include "controls/GLDrawerFixture.h"
#include "controls/ServiceFormFixtures.h"
#include "objects/Objects.h"
#include "scene/Scene.h"
#include "show/Show.h"
#include "show/ShowTreeText.h"
#include "viewer/EngineFixture.h"
#include "viewer/NavBar.h"
#include "viewer/NavPanel.h"
#include "viewer/OverlayFixture.h"
#include "viewer/ShowEngine.h"
#include "viewer/ThirdSlide.h"
#include "viewer/ViewerPictures.h"
#include "viewer/VykEngine.h"
#include "viewer/VykShowViewer.h"

namespace showviewer_gl_test {

using engine_fixtures::TFakeLoader;
using engine_fixtures::TRecordingMusic;

// The show's colours: red bars ("opt_scr_hidercolor" is a Windows colour, red in the low byte),
// slides in blue, green and yellow.
constexpr uint32_t BarRgb = 0xFF0000;
constexpr uint32_t SlideRgb[3] = {0x0000FF, 0x00FF00, 0xFFFF00};

// A 1024 x 768 show played full screen: three slides of one box each, 4 s apiece; the second
// comes in by a push, the third by a slide transition, each 1000 ms long. MainLines go into
// its "Main" section, Extra after the slides.
std::string LetterboxShow(const std::string& Extra = "", const std::string& MainLines = "") {
  const char* Colors[3] = {"#0000FF", "#00FF00", "#FFFF00"};
  const char* Effects[3] = {"ref=dissolve\n", "ref=push\ndirection=01\n", "ref=slide\ndirection=01\n"};
  std::string S =
      "[Main]\nopt_scr_full=1\nopt_scr_width=1024\nopt_scr_height=768\nopt_scr_hidercolor=255\n"
      "opt_pausewheninactive=0\nopt_repeat=stop\n" +
      MainLines + "[Times]\nopt_slidescount=3\n"
      "opt_synchpos1=4000\nopt_synchpos2=8000\nopt_synchpos3=12000\n";
  for (int I = 0; I < 3; ++I)
    S += "[Slide" + std::to_string(I + 1) + "]\nobject TheEffect:AnEffect\n" + Effects[I] +
         "time=1000\nend\nobject Container:Root\nGUID={root" + std::to_string(I + 1) +
         "}\nobject B:Box\nGUID={box" + std::to_string(I + 1) + "}\nSize=1024,768\nFitMode=None\nColor1=" +
         Colors[I] + "\nend\nend\n";
  return S + Extra;
}

bool RgbNear(uint32_t A, uint32_t B, int Tolerance) {
  for (int Shift = 0; Shift <= 16; Shift += 8)
    if (std::abs(static_cast<int>((A >> Shift) & 255) - static_cast<int>((B >> Shift) & 255)) > Tolerance)
      return false;
  return true;
}

class ShowViewerGL : public framefix::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    ASSERT_TRUE(GLTestContext());
    framefix::StartGLDrawer();
    InitializeScene();
    InitializeShow();
    InitializeObjects();
    // The engine's music records and its clock is the test's; its loader builds the sets the
    // test delivers.
    FSavedFactories = engine_fixtures::UseRecordingEngineParts(&Music);
    UseMonitor(320, 180);
    ServiceFormDrawerSelection = 1;
  }
  void TearDown() override {
    Viewer = nullptr;
    FreeForms();
    App->ProcessAll();
    FSavedFactories.Restore();
    FinalizeObjects();
    framefix::StopGLDrawer();
    Headless->SetDisplays({});
    GetScreen()->UpdateMonitors();
    TServicesTest::TearDown();
  }

  // The one monitor, W x H; a 4:3 show full screen on it fills the height, centred.
  void UseMonitor(int32_t W, int32_t H) {
    MonW = W;
    MonH = H;
    SlideArea = {(W - H * 4 / 3) / 2, 0, (W - H * 4 / 3) / 2 + H * 4 / 3, H};
    Headless->SetDisplays({{{0, 0, W, H}, {0, 0, W, H}}});
    GetScreen()->UpdateMonitors();
  }
  // The services of a GL window and the viewer filling it, with the show opened at Time
  // (read through Accessor when given): the letterboxed show, or the show ShowText.
  void OpenViewer(double Time, bool ShowForm = true, const std::string& Extra = "", TFileAccessor* Accessor = nullptr,
                  const std::string& MainLines = "", const std::string& ShowText = "") {
    Services = NewServices(2);
    ASSERT_EQ(Services->Form->GetDrawerKind(), dkGL);
    Viewer = TFormComponent::Create<TVykShowViewer>(Services->RootControl, true, true, false);
    ASSERT_NE(Viewer->Get3DScreen(), nullptr) << "the form draws through GL";
    TRef<TIniFile> Project = ShowTreeOf(ShowText.empty() ? LetterboxShow(Extra, MainLines) : ShowText);
    Viewer->OpenShow(Accessor, Project.Get(), Time);
    ASSERT_NE(Viewer->Engine, nullptr);
    ASSERT_NE(Engine(), nullptr) << "the real engine";
    Viewer->OnPosition = MakeMethod<&ShowViewerGL::NotePosition>(this);
    if (!ShowForm) return;
    Services->Show();
    Pump();
  }
 public:
  TVykEngine* Engine() { return Viewer->Engine->Real(); }
  TFakeLoader* Loader() { return static_cast<TFakeLoader*>(Engine()->Loader.Get()); }
  // Hands the engine the loader's set of Indexes.
  void Deliver(const std::vector<int32_t>& Indexes) {
    TRef<TSlidesCache> S = Loader()->MakeSet(Indexes);
    Engine()->OnSlidesReady(S.Get());
  }
  // The frame the window presented last.
  scenegl_support::TImage Presented() {
    scenegl_support::TImage I;
    std::vector<uint32_t> P;
    if (!HeadlessWindowFrame(WindowOf(Services), P, I.W, I.H)) ADD_FAILURE() << "no presented frame";
    I.Px = std::move(P);
    return I;
  }
  // A turn of a paused show as the window system gives it: Ms pass, the repaint timer fires
  // when a deferred update was asked for, the queue runs. True when the timer fired.
  bool PausedTurn(uint32_t Ms = 20) {
    Clock.Advance(Ms);
    const bool Woken = Services->Form->RepaintTimer->Enabled();
    if (Woken) Services->Form->RepaintTimer->DoTimer();
    Pump();
    return Woken;
  }
  // A tick of the play loop at show time Ms: the viewer repaints now.
  scenegl_support::TImage TickAt(double Ms) {
    Music->Now = Ms;
    Viewer->Tick(Ms, false);
    App->ProcessAll();
    return Presented();
  }
  // Every pixel outside the slide's rectangle is the bar colour; inside it none is, and each
  // is one of Allowed (the slides the frame may show).
  void ExpectLetterboxed(const scenegl_support::TImage& I, std::vector<uint32_t> Allowed,
                                const std::string& What) {
    ASSERT_EQ(I.W, MonW) << What;
    ASSERT_EQ(I.H, MonH) << What;
    int32_t OverBars = 0, BarInside = 0, Foreign = 0;
    std::string First;  // the first fault found
    auto Note = [&First](int32_t& Count, const char* What, int32_t X, int32_t Y) {
      if (Count++ == 0 && First.empty())
        First = std::string(What) + " at " + std::to_string(X) + "," + std::to_string(Y);
    };
    for (int32_t Y = 0; Y < I.H; ++Y)
      for (int32_t X = 0; X < I.W; ++X) {
        const uint32_t P = I.At(X, Y) & 0xFFFFFF;
        const bool Inside = X >= SlideArea.Left && X < SlideArea.Right && Y >= SlideArea.Top && Y < SlideArea.Bottom;
        if (!Inside) {
          if (!RgbNear(P, BarRgb, 2)) Note(OverBars, "over the bars", X, Y);
        } else if (RgbNear(P, BarRgb, 40)) {
          Note(BarInside, "bar colour", X, Y);
        } else if (std::none_of(Allowed.begin(), Allowed.end(), [P](uint32_t A) { return RgbNear(P, A, 2); })) {
          Note(Foreign, "foreign colour", X, Y);
        }
      }
    EXPECT_EQ(OverBars, 0) << What << ": drawn over the bars; " << First;
    EXPECT_EQ(BarInside, 0) << What << ": a band of the bar colour inside the slide; " << First;
    EXPECT_EQ(Foreign, 0) << What << ": pixels of neither slide; " << First;
  }
  // How many pixels of row Y inside the slide's rectangle are near Rgb.
  int32_t CountInRow(const scenegl_support::TImage& I, int32_t Y, uint32_t Rgb) {
    int32_t N = 0;
    for (int32_t X = SlideArea.Left; X < SlideArea.Right; ++X) N += RgbNear(I.At(X, Y), Rgb, 2);
    return N;
  }

  void PlaysLetterboxed();
  void NotePosition(int64_t Position, int32_t Duration, bool Ended) {
    Positions.push_back({Position, Duration, Ended ? 1 : 0});
  }

  // The monitor and the slide's rectangle inside it: on 320 x 180, 240 x 180 at x 40.
  int32_t MonW = 0, MonH = 0;
  TRect SlideArea{};
  TDrawFormServices* Services = nullptr;
  std::vector<std::vector<int64_t>> Positions;
  TVykShowViewer* Viewer = nullptr;
  TRecordingMusic* Music = nullptr;

 private:
  engine_fixtures::TSavedEngineFactories FSavedFactories;
};

// The slides and both transitions of the letterboxed show, frame by frame, on the monitor of
// UseMonitor.
void ShowViewerGL::PlaysLetterboxed() {
  OpenViewer(2000);
  const TRect B = Services->Form->BoundsRect();
  EXPECT_TRUE(B.Left == 0 && B.Top == 0 && B.Right == MonW && B.Bottom == MonH) << "full screen on the monitor";
  Deliver({-1, 0, 1});
  const scenegl_support::TImage First = TickAt(2000);  // the first frame: play starts at the step after it
  ASSERT_EQ(First.W, MonW);
  ASSERT_EQ(First.H, MonH);
  // Where the slide is: as wide as 4:3 of the height, centred within half a pixel (an odd
  // rest puts the half pixel on either side). The frames below keep to that rectangle.
  int32_t Left = 0;
  while (Left < MonW && RgbNear(First.At(Left, MonH / 2), BarRgb, 2)) ++Left;
  int32_t Right = Left;
  while (Right < MonW && !RgbNear(First.At(Right, MonH / 2), BarRgb, 2)) ++Right;
  EXPECT_EQ(Right - Left, MonH * 4 / 3) << "the slide's width";
  EXPECT_LE(std::abs(Left + Right - MonW), 1) << "the slide's rectangle " << Left << ".." << Right << " centred";
  EXPECT_LE(std::abs(Left - SlideArea.Left), 1);
  SlideArea = {Left, 0, Right, MonH};
  // The show plays; the test hands out the ticks itself, so the play loop stays idle.
  Viewer->SetPaused(false);
  Viewer->Animator->SetPaused(true);
  struct TCase {
    const char* Name;
    double Time;
    std::vector<int32_t> Set;  // delivered before the frame when not empty
    std::vector<uint32_t> Allowed;
    bool Mixed;  // both slides are seen
  };
  const TCase Cases[] = {
      {"first slide", 2000, {}, {SlideRgb[0]}, false},
      {"push, a quarter in", 4250, {0, 1, 2}, {SlideRgb[0], SlideRgb[1]}, true},
      {"push, three quarters in", 4750, {}, {SlideRgb[0], SlideRgb[1]}, true},
      {"second slide", 6000, {}, {SlideRgb[1]}, false},
      {"slide transition, half way", 8500, {1, 2, 3}, {SlideRgb[1], SlideRgb[2]}, true},
      {"third slide", 10000, {}, {SlideRgb[2]}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!C.Set.empty()) Deliver(C.Set);
    const scenegl_support::TImage I = TickAt(C.Time);
    std::string Name = "letterbox_" + std::to_string(MonW) + "_" + C.Name;
    std::replace_if(Name.begin(), Name.end(), [](char Ch) { return Ch == ' ' || Ch == ','; }, '_');
    viewer_pictures::WriteViewerFramePng(I, Name);
    ExpectLetterboxed(I, C.Allowed, C.Name);
    if (C.Mixed) {
      // The transition moves the slides across: both are seen on the middle row.
      const std::vector<uint32_t>& A = C.Allowed;
      EXPECT_GT(CountInRow(I, MonH / 2, A[0]), 0) << "the outgoing slide";
      EXPECT_GT(CountInRow(I, MonH / 2, A[1]), 0) << "the incoming slide";
    }
  }
}

TEST_F(ShowViewerGL, AFourToThreeShowOnASixteenToNineScreenDrawsSlidesAndTransitionsInsideItsRectangle) {
  PlaysLetterboxed();
}

TEST_F(ShowViewerGL, TheSlidesRectangleKeepsItsBarsWithAnOddRest) {
  // 683 - 512 = 171: the bars differ by a pixel, and no column of the bar colour shows inside.
  UseMonitor(683, 384);
  PlaysLetterboxed();
}

TEST_F(ShowViewerGL, TheFirstTwoPaintsDeferThenATicksPaintStepsTheEngineAndPresents) {
  OpenViewer(2000, false);
  Deliver({-1, 0, 1});
  // Shown, the form paints twice (its first pass and the deferred update that pass asked
  // for); the viewer's first two paints only ask for deferred updates, so the engine has not
  // stepped. The next paint, a tick's, steps it and presents the frame.
  Services->Show();
  Pump();
  for (int32_t Turn = 0; Turn < 5 && Services->Form->RepaintTimer->Enabled(); ++Turn) {
    Clock.Advance(20);
    Services->Form->RepaintTimer->DoTimer();
    Pump();
  }
  EXPECT_EQ(Viewer->PaintCount, 2);
  EXPECT_FALSE(Engine()->FrameDrawn);
  TickAt(2000);
  EXPECT_EQ(Viewer->PaintCount, 3);
  EXPECT_TRUE(Engine()->FrameDrawn) << "the third paint runs a step";
  const scenegl_support::TImage First = Presented();
  viewer_pictures::WriteViewerFramePng(First, "viewer_first_frame");
  ExpectLetterboxed(First, {SlideRgb[0]}, "the first frame");

  // Playing, each tick's paint runs a step at the music's time, reports the position and
  // presents that time's frame.
  Viewer->SetPaused(false);
  Viewer->Animator->SetPaused(true);
  TickAt(2000);  // the step that starts play sets the music to the show's time
  Deliver({0, 1, 2});
  Positions.clear();
  const scenegl_support::TImage Push = TickAt(4500);
  EXPECT_EQ(Viewer->Position, 4500);
  EXPECT_EQ(Viewer->Duration, 12000);
  ASSERT_FALSE(Positions.empty());
  EXPECT_EQ(Positions.back(), (std::vector<int64_t>{4500, 12000, 0}));
  ExpectLetterboxed(Push, {SlideRgb[0], SlideRgb[1]}, "half way through the push");
  // The push moves the slides by half the slide's width by now.
  EXPECT_NEAR(CountInRow(Push, MonH / 2, SlideRgb[1]), 120, 3);
}

TEST_F(ShowViewerGL, ThePlayLoopPaintsAFrameEachTurnUntilATickPausesIt) {
  OpenViewer(4000);
  Deliver({0, 1, 2});
  for (int32_t N = 0; N < 2; ++N) TickAt(4000);
  // Each turn of the loop moves the music on by 100 ms before the viewer's tick; the fifth
  // pauses the viewer from inside the tick, as a key handled there would.
  struct TTurns {
    ShowViewerGL* T;
    int32_t Count = 0;
    std::vector<int32_t> Greens;
    void Tick(double Time, bool Paused) {
      ++Count;
      T->Music->Now = 4000 + 100.0 * Count;
      T->Viewer->Tick(Time, Paused);
      const scenegl_support::TImage I = T->Presented();
      Greens.push_back(T->CountInRow(I, T->MonH / 2, SlideRgb[1]));
      if (Count == 5) T->Viewer->SetPaused(true);
    }
  } Turns{this, 0, {}};
  Viewer->Animator->OnTick = MakeMethod<&TTurns::Tick>(&Turns);
  Viewer->SetPaused(false);
  EXPECT_TRUE(Viewer->Animator->Running) << "resuming posted the loop event";
  Pump();
  EXPECT_EQ(Turns.Count, 5) << "the loop ended after the turn that paused it";
  EXPECT_FALSE(Viewer->Animator->Running);
  EXPECT_TRUE(Viewer->Animator->Paused);
  EXPECT_EQ(Viewer->Position, 4500);
  // Frame after frame the incoming slide covers more of the rectangle.
  ASSERT_EQ(Turns.Greens.size(), 5u);
  for (size_t I = 1; I < Turns.Greens.size(); ++I) EXPECT_GT(Turns.Greens[I], Turns.Greens[I - 1]) << "turn " << I;
  const scenegl_support::TImage Last = Presented();
  viewer_pictures::WriteViewerFramePng(Last, "viewer_play_loop_last");
  ExpectLetterboxed(Last, {SlideRgb[0], SlideRgb[1]}, "the loop's last frame");
}

// Paused, the engine steps only when something asks for a frame. F1 opens the help dialog at
// fade 0 (it fades in once drawn), so the deferred updates must go on ticking the overlay until
// the dialog is fully in, and after Esc until it is gone.
TEST_F(ShowViewerGL, APausedShowFadesAHelpDialogInAndOut) {
  const std::string Help =
      "[dialog_1_]\nhelp=1\nobject Container:Root\nGUID={help}\nobject H:Box\nGUID={helpbox}\n"
      "Size=1024,768\nFitMode=None\nColor1=#FF00FF\nend\nend\n";
  OpenViewer(2000, true, Help);
  Deliver({-1, 0, 1});
  TickAt(2000);
  ASSERT_TRUE(Viewer->Paused);
  ASSERT_TRUE(Engine()->Paused);
  const TPoint Centre{MonW / 2, MonH / 2};
  ASSERT_TRUE(RgbNear(Presented().At(Centre.X, Centre.Y), SlideRgb[0], 2)) << "the first slide";
  // Deferred updates and repaints only, as the window system gives them, 20 ms apart.
  auto Turns = [&](const char* What, auto Done) {
    for (int32_t Turn = 0; Turn < 100; ++Turn) {
      if (Done(Presented().At(Centre.X, Centre.Y) & 0xFFFFFF)) return;
      PausedTurn();
    }
    ADD_FAILURE() << What << " not seen in 2 s of the paused show";
  };
  Viewer->ShowHelp();
  Turns("the help dialog fully in", [](uint32_t P) { return RgbNear(P, 0xFF00FF, 2); });
  EXPECT_TRUE(Viewer->HasDialog());
  // Fully in, nothing moves: the viewer rests with the dialog open.
  PausedTurn();
  EXPECT_FALSE(Engine()->OverlayIsAnimating());
  Viewer->CloseDialog();
  Turns("the help dialog gone", [](uint32_t P) { return RgbNear(P, SlideRgb[0], 2); });
  EXPECT_FALSE(Viewer->HasDialog()) << "removed after its fade";
  EXPECT_TRUE(Engine()->Paused);
  // Gone, the overlay no longer animates: the updates stop rather than poll for ever.
  PausedTurn();
  EXPECT_FALSE(Engine()->OverlayIsAnimating());
}

// Paused with "opt_hidenavbar" 1, a pointer move brings the navigation bar in; once the pointer
// has rested for "opt_nav_hideinterval" the bar fades out with no further input, and then the
// viewer rests. Only deferred updates and the repaints they ask for tick the overlay, and the
// pointer's idleness comes with time alone: the updates have to go on until the fade out ran.
TEST_F(ShowViewerGL, APausedShowFadesTheNavigationBarOutOnceThePointerRests) {
  // The video bar of the overlay tests' show, with its exit picture (the show is full screen),
  // on a monitor of the show's own size.
  overlayfix::TOverlayWorld World;
  UseMonitor(1024, 768);
  OpenViewer(2000, true, "", World.Accessor.Get(),
             "opt_fcp=1\nopt_cp=bottom\nopt_hidenavbar=1\nopt_nav_hideinterval=2\nopt_nav_inifile=" +
                 overlayfix::VideoSkin + "\n");
  Deliver({-1, 0, 1});
  const scenegl_support::TImage Clean = TickAt(2000);
  viewer_pictures::WriteViewerFramePng(Clean, "paused_navbar_before");
  ASSERT_TRUE(Viewer->Paused);
  ASSERT_TRUE(Engine()->Paused);
  TThirdSlide* O = Engine()->Overlay.Get();
  ASSERT_NE(O, nullptr);
  ASSERT_NE(O->NavPanel, nullptr);
  ASSERT_TRUE(O->AutoHide);
  EXPECT_EQ(O->PanelOpacity, 0) << "hidden until the pointer moves";
  const TRect Bar = O->NavPanel->BarRect, Exit = O->NavPanel->ExitRect;
  ASSERT_GT(Bar.Bottom - Bar.Top, 10);
  ASSERT_GT(Exit.Bottom - Exit.Top, 10);
  // Pixels of R that differ from the frame shown before the pointer moved.
  auto Changed = [&](const scenegl_support::TImage& I, const TRect& R) {
    int32_t N = 0;
    for (int32_t Y = std::max(R.Top, 0); Y < std::min(R.Bottom, I.H); ++Y)
      for (int32_t X = std::max(R.Left, 0); X < std::min(R.Right, I.W); ++X)
        N += !RgbNear(I.At(X, Y), Clean.At(X, Y), 2);
    return N;
  };
  const TRect Whole{0, 0, MonW, MonH};
  // Turns until Done holds, at most Limit of them; false when it never did.
  auto TurnsUntil = [&](int32_t Limit, auto Done) {
    for (int32_t Turn = 0; Turn < Limit && !Done(); ++Turn) PausedTurn();
    return Done();
  };

  // The pointer moves in the middle of the picture (the first event may only set where it
  // starts).
  Viewer->MouseEvent(0, MonW / 2 - 40, MonH / 2 - 40, 0, mkMove);
  Viewer->MouseEvent(0, MonW / 2, MonH / 2 - 40, 0, mkMove);
  ASSERT_EQ(O->NavPanelState(), 1) << "awake, not over the panel";
  // In over "opt_nav_fadein" (500 ms), well within the interval of 2 s.
  ASSERT_TRUE(TurnsUntil(50, [&] { return O->PanelOpacity == 100; })) << "the bar never came in";
  PausedTurn();
  const scenegl_support::TImage Shown = Presented();
  viewer_pictures::WriteViewerFramePng(Shown, "paused_navbar_shown");
  EXPECT_GT(Changed(Shown, Bar), (Bar.Right - Bar.Left) * (Bar.Bottom - Bar.Top) / 2) << "the bar is drawn";
  EXPECT_GT(Changed(Shown, Exit), 0) << "the exit picture is drawn";
  EXPECT_EQ(Changed(Shown, Whole), Changed(Shown, Bar) + Changed(Shown, Exit)) << "nothing else changed";

  // The pointer rests: idle after 2 s, then out over "opt_nav_hidefadeout" (1000 ms), with no
  // input at all. 6 s of turns leave a wide margin.
  const bool Faded = TurnsUntil(300, [&] { return O->PanelHidden && O->PanelOpacity == 0; });
  EXPECT_EQ(O->NavPanelState(), 0) << "the pointer is idle";
  ASSERT_TRUE(Faded) << "the bar stays at opacity " << O->PanelOpacity << " over the paused picture";
  PausedTurn();
  const scenegl_support::TImage Gone = Presented();
  viewer_pictures::WriteViewerFramePng(Gone, "paused_navbar_faded");
  EXPECT_EQ(Changed(Gone, Whole), 0) << "the frame holds no bar";

  // Faded out with nothing else moving, the viewer rests: no deferred update wakes it, nothing
  // is drawn or presented.
  PausedTurn();
  EXPECT_FALSE(Engine()->OverlayIsAnimating());
  T3DScreen* Screen = Viewer->Get3DScreen();
  const int32_t Presents = Screen->FrameCount;
  const int64_t Drawn = Engine()->FramesDrawn;
  int32_t Wakes = 0;
  for (int32_t Turn = 0; Turn < 50; ++Turn) Wakes += PausedTurn();
  EXPECT_EQ(Wakes, 0) << "repaint timer turns in one second after the fade";
  EXPECT_FALSE(Services->Form->RepaintTimer->Enabled());
  EXPECT_EQ(Screen->FrameCount, Presents) << "frames presented after the fade";
  EXPECT_EQ(Engine()->FramesDrawn, Drawn) << "frames drawn after the fade";
  EXPECT_FALSE(Viewer->Animator->Running);
}

}  // namespace showviewer_gl_test

namespace showviewer_gl_test {

// A turn of the play loop draws and presents only when its frame would differ from the one on
// screen: still moments of a slide present nothing and the loop rests; each moment of a
// transition, the first after it and a repaint the window asks for (an expose) present.
TEST_F(ShowViewerGL, ATurnPresentsOnlyWhenItsFrameWouldChange) {
  OpenViewer(2000);
  Deliver({-1, 0, 1});
  const scenegl_support::TImage First = TickAt(2000);
  Viewer->SetPaused(false);
  Viewer->Animator->SetPaused(true);
  TickAt(2000);  // the step that starts play
  T3DScreen* Screen = Viewer->Get3DScreen();
  ASSERT_NE(Screen, nullptr);
  struct TCase {
    const char* Name;
    double Time;
    std::vector<int32_t> Set;  // delivered before the turn when not empty
    bool Presents;
  };
  const TCase Cases[] = {
      {"the first slide, still", 2500, {}, false},
      {"the first slide, later", 3900, {}, false},
      {"the same moment again", 3900, {}, false},
      {"the push, a quarter in", 4250, {0, 1, 2}, true},
      {"the push, half way", 4500, {}, true},
      {"the push's last moment", 5000, {}, true},
      {"the second slide alone", 5100, {}, true},
      {"the second slide, still", 6000, {}, false},
      {"the second slide, later", 7900, {}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!C.Set.empty()) Deliver(C.Set);
    const int32_t Presents = Screen->FrameCount;
    const int64_t Drawn = Engine()->FramesDrawn;
    const scenegl_support::TImage Before = Presented();
    const scenegl_support::TImage I = TickAt(C.Time);
    EXPECT_EQ(Screen->FrameCount - Presents, C.Presents ? 1 : 0) << "frames presented";
    EXPECT_EQ(Engine()->FramesDrawn - Drawn, C.Presents ? 1 : 0) << "frames drawn";
    EXPECT_EQ(Viewer->Animator->Rest, !C.Presents) << "the loop rests after a turn that presented nothing";
    EXPECT_EQ(Viewer->Position, static_cast<int32_t>(C.Time)) << "the step ran and reported its time";
    if (!C.Presents) {
      EXPECT_EQ(I.Px, Before.Px) << "the screen keeps its frame";
    }
  }
  // What a still turn left on screen is what a full repaint of that moment draws: the second
  // slide. The window asking for a repaint (an expose) presents it again.
  const scenegl_support::TImage Kept = Presented();
  ExpectLetterboxed(Kept, {SlideRgb[1]}, "the kept frame");
  const int32_t Presents = Screen->FrameCount;
  Viewer->Invalidate();
  Services->Refresh();
  App->ProcessAll();
  EXPECT_EQ(Screen->FrameCount - Presents, 1) << "a repaint of the window always presents";
  EXPECT_EQ(Presented().Px, Kept.Px);
  EXPECT_NE(First.Px, Kept.Px);
}

// A paused show with nothing moving draws nothing while time passes: no turn of the play loop
// runs, no deferred update keeps the repaint timer going, and nothing presents.
TEST_F(ShowViewerGL, APausedStillShowDrawsNothingAndItsRepaintTimerStops) {
  OpenViewer(2000);
  Deliver({-1, 0, 1});
  TickAt(2000);
  ASSERT_TRUE(Viewer->Paused);
  T3DScreen* Screen = Viewer->Get3DScreen();
  const int32_t Presents = Screen->FrameCount;
  const int64_t Drawn = Engine()->FramesDrawn;
  int32_t Wakes = 0;
  for (int32_t Turn = 0; Turn < 50; ++Turn) {
    Clock.Advance(20);
    if (Services->Form->RepaintTimer->Enabled()) {
      ++Wakes;
      Services->Form->RepaintTimer->DoTimer();
    }
    Pump();
  }
  EXPECT_FALSE(Viewer->Animator->Running);
  EXPECT_FALSE(Services->Form->RepaintTimer->Enabled()) << "nothing waits for a repaint";
  EXPECT_LE(Wakes, 2) << "repaint timer ticks in one second of the paused show";
  EXPECT_EQ(Screen->FrameCount, Presents) << "frames presented while paused";
  EXPECT_EQ(Engine()->FramesDrawn, Drawn) << "frames drawn while paused";
}

}  // namespace showviewer_gl_test

namespace showviewer_gl_test {

// A 320 x 240 show of two slides (blue, green) with grey bands ("opt_scr_hidercolor"), the
// logo (400 x 200 red) at its top right, 25 % of its height, and the grid bar at the bottom
// with the buttons "backward" and "forward"; full screen or in a window. Skin names the bar's
// skin.
std::string ShapesShow(const std::string& Skin, bool Full) {
  std::string S =
      "[Main]\nopt_scr_full=" + std::string(Full ? "1" : "0") +
      "\nopt_withoutborder=0\nopt_scr_width=320\nopt_scr_height=240\n"
      "opt_scr_hidercolor=4210752\nopt_pausewheninactive=0\nopt_repeat=stop\n"
      "opt_logo=1\nopt_logo_fn=logos\\logo400.png\nopt_logo_pos=6\nopt_logo_size=25\n"
      "opt_fcp=1\nopt_cp=Bottom\nopt_nav_showbg=1\nopt_nav_inifile=" + Skin + "\n"
      "opt_newnavbuttons_count=2\nopt_newnavbutton1=backward\nopt_newnavbutton2=forward\n"
      "[Times]\nopt_slidescount=2\nopt_synchpos1=4000\nopt_synchpos2=8000\n";
  const char* Colors[2] = {"#0000FF", "#00FF00"};
  for (int I = 0; I < 2; ++I)
    S += "[Slide" + std::to_string(I + 1) + "]\nobject Container:Root\nGUID={root" + std::to_string(I + 1) +
         "}\nobject B:Box\nGUID={box" + std::to_string(I + 1) + "}\nSize=320,240\nFitMode=None\nColor1=" + Colors[I] +
         "\nend\nend\n";
  return S;
}

constexpr uint32_t ShapesBand = 0x404040, ShapesSlide = 0x0000FF, ShapesLogo = 0xFF0000;

// One shape of the view: its size, full screen or a window, and the "cover" switch.
struct TViewShape {
  const char* Name;
  int32_t W, H;
  bool Full, Cover;
  // Full screen by Alt+Enter from the window rather than opened full screen.
  bool AltEnter = false;
};

// The monitors beside the windows' one, for Alt+Enter: one of each size, side by side.
const TPoint AltEnterMonitors[] = {{640, 360}, {300, 400}};

class OverlayShapesGL : public ShowViewerGL {
 protected:
  void TearDown() override {
    SetViewerCoverFlag(false);
    ShowViewerGL::TearDown();
  }
  // Puts the view in Shape: opened full screen on a monitor of the shape; full screen by
  // Alt+Enter with the window moved onto a monitor of the shape; in a window, the window
  // (opened at the show's size on a large monitor unless one is open, back from full screen
  // by Alt+Enter) resized to the shape. The loader makes its slides for the new view and
  // cover flag, and the window is repainted, paused on slide 1.
  void TakeShape(const TViewShape& S, const std::string& Skin = overlayfix::GridSkin) {
    SetViewerCoverFlag(S.Cover);
    const bool Opened = S.Full && !S.AltEnter;
    if (Opened || !Viewer || (Services->GetFullScreen() && !AltEntered)) {
      if (Viewer) {
        Viewer = nullptr;
        FreeForms();
        App->ProcessAll();
      }
      if (Opened) {
        UseMonitor(S.W, S.H);
      } else {
        std::vector<TDisplayInfo> Displays{{{0, 0, 1600, 1200}, {0, 0, 1600, 1200}}};
        int32_t X = 1600;
        for (const TPoint& M : AltEnterMonitors) {
          Displays.push_back({{X, 0, X + M.X, M.Y}, {X, 0, X + M.X, M.Y}});
          X += M.X;
        }
        Headless->SetDisplays(Displays);
        GetScreen()->UpdateMonitors();
      }
      OpenViewer(500, true, "", World.Accessor.Get(), "", ShapesShow(Skin, Opened));
      Viewer->OnAction = MakeMethod<&OverlayShapesGL::NoteAction>(this);
      Deliver({-1, 0, 1});
      TickAt(500);
      ASSERT_TRUE(Viewer->Paused);
    }
    TXqForm* F = Services->Form;
    if (S.AltEnter) {
      ASSERT_FALSE(Services->GetFullScreen());
      int32_t X = 1600;
      for (const TPoint& M : AltEnterMonitors) {
        if (M.X == S.W && M.Y == S.H) break;
        X += M.X;
      }
      F->SetBoundsRect({X + 10, 10, X + 110, 110});
      Pump();
      Services->SetFullScreen(true);
      AltEntered = true;
    } else if (!S.Full) {
      if (Services->GetFullScreen()) Services->SetFullScreen(false);
      AltEntered = false;
      Pump();
      const TPoint C = F->ClientSize();
      F->SetBoundsRect({20, 20, 20 + S.W + F->Width() - C.X, 20 + S.H + F->Height() - C.Y});
    }
    Pump();
    Loader()->Producer()->SetViewParams({S.W, S.H}, 100, 100, S.Cover);
    Viewer->Invalidate();
    Services->Refresh();
    App->ProcessAll();
    ASSERT_EQ(Services->GetFullScreen(), S.Full);
  }
  // A click (press and release) of the left button at X, Y of the view.
  void Click(int32_t X, int32_t Y) {
    Viewer->MouseEvent(0, X, Y, 1, mkMove);
    Viewer->MouseEvent(0, X, Y, 1, mkDown);
    Viewer->MouseEvent(0, X, Y, 1, mkUp);
    App->ProcessAll();
  }
  // The actions the viewer hands on, but for the pointer over the panel with no command.
  void NoteAction(const TVykActionInfo& A) {
    if (A.Type != vatNavPanelEvent) Actions.push_back(A.Type);
  }

  // Where the show lies in a W x H view: the 4:3 design fitted (or covering it) and centred.
  static TRect ExpectedShow(const TViewShape& S) {
    const double Scale = S.Cover ? std::max(S.W / 320.0, S.H / 240.0) : std::min(S.W / 320.0, S.H / 240.0);
    const auto W = static_cast<int32_t>(std::lround(320 * Scale));
    const auto H = static_cast<int32_t>(std::lround(240 * Scale));
    const int32_t L = (S.W - W) / 2, T = (S.H - H) / 2;
    return {L, T, L + W, T + H};
  }
  // Pixels of R (cut to the image, Inset pixels in from its edges) whose colour Wanted(rgb)
  // refuses, and how many were looked at.
  template <typename TWanted>
  static std::pair<int32_t, int32_t> Count(const scenegl_support::TImage& I, TRect R, int32_t Inset, TWanted Wanted) {
    R = {std::max(R.Left, 0) + Inset, std::max(R.Top, 0) + Inset, std::min(R.Right, I.W) - Inset,
         std::min(R.Bottom, I.H) - Inset};
    int32_t Bad = 0, All = 0;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) {
        ++All;
        Bad += !Wanted(I.At(X, Y) & 0xFFFFFF);
      }
    return {Bad, All};
  }

  overlayfix::TOverlayWorld World;
  std::vector<int32_t> Actions;
  bool AltEntered = false;
};

TEST_F(OverlayShapesGL, TheShowIsCentredWithItsBandsTheLogoOnItAndTheBarDrawnWhereItIsClicked) {
  // The window rows run one after the other on the same window, each a resize of the one
  // before or an Alt+Enter either way; the show is also opened anew full screen on each
  // monitor.
  const TViewShape Shapes[] = {
      {"window at the own size", 320, 240, false, false},
      {"window of the shape, larger", 640, 480, false, false},
      {"window of the shape, smaller", 160, 120, false, false},
      {"wider window", 480, 240, false, false},
      {"taller window", 240, 320, false, false},
      {"full screen at the own size", 320, 240, true, false},
      {"full screen of the shape, larger", 480, 360, true, false},
      {"full screen, wider", 640, 360, true, false},
      {"full screen, taller", 300, 400, true, false},
      {"full screen, taller, cover", 300, 400, true, true},
      {"window at the own size again", 320, 240, false, false},
      {"Alt+Enter, full screen, wider", 640, 360, true, false, true},
      {"Alt+Enter back, wider window", 480, 240, false, false},
      {"Alt+Enter, full screen, taller, cover", 300, 400, true, true, true},
      {"Alt+Enter back, wider window, cover", 480, 240, false, true},
  };
  scenegl_support::TImage OwnSize;
  for (const TViewShape& S : Shapes) {
    SCOPED_TRACE(S.Name);
    TakeShape(S);
    TThirdSlide* O = Engine()->Overlay.Get();
    ASSERT_NE(O, nullptr);
    ASSERT_NE(O->NavPanel, nullptr);
    ASSERT_EQ(Viewer->Width, S.W);
    ASSERT_EQ(Viewer->Height, S.H);
    const scenegl_support::TImage I = Presented();
    std::string Png = std::string("overlay_shape_") + S.Name;
    std::replace_if(Png.begin(), Png.end(), [](char Ch) { return Ch == ' ' || Ch == ',' || Ch == '+'; }, '_');
    viewer_pictures::WriteViewerFramePng(I, Png);
    ASSERT_EQ(I.W, S.W);
    ASSERT_EQ(I.H, S.H);
    if (S.W == 320 && S.H == 240 && !S.Full) {
      // Back at the show's own size the picture is the one it was.
      if (OwnSize.Px.empty()) OwnSize = I;
      else EXPECT_EQ(I.Px, OwnSize.Px);
    }

    // The bar: 10 % of the view's height, at its bottom edge, centred.
    const TRect Bar = O->NavPanel->BarRect;
    EXPECT_EQ(Bar.Bottom, S.H);
    EXPECT_EQ(Bar.Bottom - Bar.Top, static_cast<int32_t>(std::lround(S.H * 0.1)));
    EXPECT_LE(std::abs(Bar.Left + Bar.Right - S.W), 1) << Bar.Left << ".." << Bar.Right;
    // The show and the logo on it: 120 x 60 design pixels at the top right of the part of the
    // show in view (all of it unless it covers the view).
    const TRect Show = ExpectedShow(S);
    const double Scale = (Show.Right - Show.Left) / 320.0;
    const TRect Seen{std::max(Show.Left, 0), std::max(Show.Top, 0), std::min(Show.Right, S.W), std::min(Show.Bottom, S.H)};
    const TRect Logo{Seen.Right - static_cast<int32_t>(std::lround(120 * Scale)), Seen.Top, Seen.Right,
                     Seen.Top + static_cast<int32_t>(std::lround(60 * Scale))};
    auto Near = [](uint32_t Rgb) { return [Rgb](uint32_t P) { return RgbNear(P, Rgb, 3); }; };
    // Every pixel outside the show's rectangle (a pixel's rounding aside) and the bar is a band.
    int32_t OverBands = 0;
    for (int32_t Y = 0; Y < I.H; ++Y)
      for (int32_t X = 0; X < I.W; ++X) {
        const bool NearShow = X >= Show.Left - 1 && X < Show.Right + 1 && Y >= Show.Top - 1 && Y < Show.Bottom + 1;
        const bool InBar = X >= Bar.Left && X < Bar.Right && Y >= Bar.Top && Y < Bar.Bottom;
        if (!NearShow && !InBar && !RgbNear(I.At(X, Y), ShapesBand, 3)) ++OverBands;
      }
    EXPECT_EQ(OverBands, 0) << "band pixels not in the band colour";
    // Inside it the slide, but for the logo and the bar: no band colour over the show.
    int32_t NotSlide = 0;
    for (int32_t Y = std::max(Show.Top + 1, 0); Y < std::min(Show.Bottom - 1, I.H); ++Y)
      for (int32_t X = std::max(Show.Left + 1, 0); X < std::min(Show.Right - 1, I.W); ++X) {
        const bool NearLogo = X >= Logo.Left - 1 && X < Logo.Right + 1 && Y >= Logo.Top - 1 && Y < Logo.Bottom + 1;
        const bool InBar = X >= Bar.Left - 1 && X < Bar.Right + 1 && Y >= Bar.Top - 1 && Y < Bar.Bottom + 1;
        if (!NearLogo && !InBar && !RgbNear(I.At(X, Y), ShapesSlide, 3)) ++NotSlide;
      }
    EXPECT_EQ(NotSlide, 0) << "pixels of the show's rectangle that are not the slide";
    const auto [LogoMisses, LogoAll] = Count(I, Logo, 1, Near(ShapesLogo));
    EXPECT_GT(LogoAll, 0) << "the logo is in view";
    EXPECT_EQ(LogoMisses, 0) << "the logo at the top right of the show in view";
    const auto [BarSame, BarAll] =
        Count(I, Bar, 1, [](uint32_t P) { return !RgbNear(P, ShapesSlide, 3) && !RgbNear(P, ShapesBand, 3); });
    EXPECT_LT(BarSame, BarAll / 4) << "the bar is drawn where it lies";

    // A click in the middle of "forward" as drawn runs it.
    auto* Grid = static_cast<TNavBar*>(O->NavPanel->Bar.Get());
    ASSERT_NE(Grid, nullptr);
    ASSERT_EQ(Grid->Objects->Count(), 2);
    const TRect Slot = Grid->Objects->Get(1)->Rect();
    const double BarScale = (Bar.Right - Bar.Left) / static_cast<double>(Grid->Image->Width());
    const int32_t FX = Bar.Left + static_cast<int32_t>((Slot.Left + Slot.Right) / 2.0 * BarScale);
    const int32_t FY = Bar.Top + static_cast<int32_t>((Slot.Top + Slot.Bottom) / 2.0 * BarScale);
    EXPECT_FALSE(RgbNear(I.At(FX, FY), ShapesSlide, 3) || RgbNear(I.At(FX, FY), ShapesBand, 3))
        << "the button is drawn there";
    Actions.clear();
    Click(FX, FY);
    EXPECT_EQ(Actions, std::vector<int32_t>{vatNextSlide}) << "at " << FX << "," << FY;
    // Where the bar was drawn before it was placed in the view's pixels: its window rectangle
    // scaled by the show's scale from the view's top left corner. Nothing is there now.
    const int32_t OX = static_cast<int32_t>(FX * Scale), OY = static_cast<int32_t>(FY * Scale);
    if ((OX < Bar.Left - 2 || OX >= Bar.Right + 2 || OY < Bar.Top - 2) && OX < S.W && OY < S.H) {
      Actions.clear();
      Click(OX, OY);
      EXPECT_TRUE(Actions.empty()) << "a click at " << OX << "," << OY;
      EXPECT_NE(O->NavPanelState(), 2) << "the pointer is not over the panel";
    }
    Viewer->MouseEvent(0, S.W / 2, S.H / 4, 0, mkMove);
  }
}

TEST_F(OverlayShapesGL, TheBandsAreFilledWhenTheBarsSkinFailsToLoad) {
  for (const TViewShape& S : {TViewShape{"full screen, wider", 640, 360, true, false},
                              TViewShape{"taller window", 240, 320, false, false}}) {
    SCOPED_TRACE(S.Name);
    TakeShape(S, "skins\\grid\\missing.ini");
    TThirdSlide* O = Engine()->Overlay.Get();
    ASSERT_NE(O->NavPanel, nullptr);
    ASSERT_EQ(O->NavPanel->Bar, nullptr) << "no bar";
    ASSERT_EQ(Viewer->Width, S.W);
    const scenegl_support::TImage I = Presented();
    std::string Png = std::string("overlay_noskin_") + S.Name;
    std::replace_if(Png.begin(), Png.end(), [](char Ch) { return Ch == ' ' || Ch == ','; }, '_');
    viewer_pictures::WriteViewerFramePng(I, Png);
    const TRect Show = ExpectedShow(S);
    const TRect Bands[] = {{0, 0, S.W, Show.Top - 1}, {0, Show.Bottom + 1, S.W, S.H}, {0, 0, Show.Left - 1, S.H},
                           {Show.Right + 1, 0, S.W, S.H}};
    int32_t Looked = 0;
    for (const TRect& B : Bands) {
      const auto [Misses, All] = Count(I, B, 0, [](uint32_t P) { return RgbNear(P, ShapesBand, 3); });
      EXPECT_EQ(Misses, 0);
      Looked += All;
    }
    EXPECT_GT(Looked, 0) << "the shape has bands";
  }
}

}  // namespace showviewer_gl_test
