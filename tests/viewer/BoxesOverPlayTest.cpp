// Boxes over a playing show, on the headless backend with the real engine on the main form's
// GL window: an action the play step dispatches opens the run-app question (a stand-in program
// on PATH), the error box of a missing show, or a message box. While the box is open the play
// loop goes on turning (the box's modal loop drives it, never from inside a step), each frame
// showing a key-framed box further on; after Esc closes the box the next frame is one step on,
// and the main window holds the input focus. The engine's clock is its music's, moved one step
// per turn of the loop, so nothing here depends on how long anything takes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../controls/DialogFixtures.h"
#include "MainFormFixture.h"
#include "appframe/wnd/VirtualKeys.h"
#include "controls/FrameMessageBox.h"
#include "foundation/TextConv.h"
#include "text/freetype/FontFixture.h"
#include "viewer/EngineFixture.h"
#include "viewer/Launcher.h"
#include "viewer/ViewerPictures.h"

namespace boxesoverplay_test {

using engine_fixtures::TFakeLoader;
using engine_fixtures::TRecordingMusic;

// A 320 x 180 show of two 8000 ms slides on white; on the first a blue 40 x 40 box moves along
// the middle row, its left edge from x 12 at 0 ms to x 268 at 4000 ms (0.064 px a millisecond).
const char* const MovingBoxShow =
    R"({"main": {"minorversion": 34, "opt_scr_full": 0, "opt_scr_width": 320, "opt_scr_height": 180,)"
    R"( "opt_repeat": "stop", "opt_pausewheninactive": 0}, "effect_time": 0,)"
    R"( "slides": [{"duration": 8000, "objects": [)"
    R"({"type": "Box", "keys": {"Size": "320,180", "FitMode": "None", "Color1": "#FFFFFF"}},)"
    R"( {"type": "Box", "keys": {"Size": "40,40", "FitMode": "None", "Color1": "#0000FF"},)"
    R"( "keyframes": [{"Time": 0, "Position": "-80,0"}, {"Time": 4000, "Position": "80,0"}]}]},)"
    R"( {"duration": 8000}]})";
// The engine's clock moves this far each turn: the box moves 3.2 pixels.
constexpr double StepMs = 50;
// Turns with the box open before the test closes it, and turns after that.
constexpr int32_t TurnsInBox = 4, TurnsAfter = 3;

// The program the question names: a stand-in in a folder of its own put in front of PATH.
class TStandInOnPath {
 public:
  TStandInOnPath() {
    char Dir[] = "/tmp/vyk-boxes-XXXXXX";
    if (!mkdtemp(Dir)) return;
    FDir = Dir;
    const std::string Program = FDir + "/" + Name;
    if (FILE* F = std::fopen(Program.c_str(), "w")) {
      std::fputs("#!/bin/sh\nexit 0\n", F);
      std::fclose(F);
    }
    chmod(Program.c_str(), 0755);
    const char* Path = std::getenv("PATH");
    FSavedPath = Path ? Path : "";
    setenv("PATH", (FDir + ":" + FSavedPath).c_str(), 1);
  }
  ~TStandInOnPath() {
    setenv("PATH", FSavedPath.c_str(), 1);
    if (FDir.empty()) return;
    unlink((FDir + "/" + Name).c_str());
    rmdir(FDir.c_str());
  }
  static constexpr const char* Name = "boxes-standin";

 private:
  std::string FDir, FSavedPath;
};

// Starts nothing; counts the starts asked for.
int StartsAsked = 0;
int BoxesNoStart(const std::vector<std::string>&, const std::string&) {
  ++StartsAsked;
  return 0;
}

// One frame the loop presented: the box's left edge (-1: not seen), whether a box was open.
struct TFrame {
  int32_t BoxX;
  bool BoxOpen;
};

class BoxesOverPlay : public viewerfix::TMainFormTest, public testing::WithParamInterface<const char*> {
 public:
  void SetUp() override {
    TMainFormTest::SetUp();
    fontfix::StartFonts();
    ForceModalDialogs = true;
    SetShowEngineFactory({});
    FSavedFactories = engine_fixtures::UseRecordingEngineParts(&Music);
    SetProcessStarter(&BoxesNoStart);
    StartsAsked = 0;
  }
  void TearDown() override {
    Watch.Disarm();
    SetProcessStarter(nullptr);
    ForceModalDialogs = false;
    // The form and its engine go before the factories they came from.
    if (TMainForm* F = MainForm()) F->Free();
    Form = nullptr;
    App->ProcessAll();
    FSavedFactories.Restore();
    TMainFormTest::TearDown();
  }

  TVykEngine* Engine() { return Form->Viewer->Engine ? Form->Viewer->Engine->Real() : nullptr; }
  TWindowHandle MainWindow() { return WindowOf(Services); }
  scenegl_support::TImage Frame() {
    scenegl_support::TImage I;
    if (!HeadlessWindowFrame(MainWindow(), I.Px, I.W, I.H)) I = {};
    return I;
  }
  // The left edge of the blue box on the middle row; -1 when it is not there.
  static int32_t BoxLeft(const scenegl_support::TImage& I) {
    for (int32_t X = 0; X < I.W; ++X) {
      const uint32_t P = I.At(X, I.H / 2);
      if ((P & 0xFF) > 200 && ((P >> 8) & 0xFF) < 60 && ((P >> 16) & 0xFF) < 60) return X;
    }
    return -1;
  }
  static TFormServices* OpenBox() { return framefix::RunningDialogServices(u"MessageBox"); }

  // The case's box: opened as the step's action would open it, or (a message box) by a call
  // posted from the step.
  void OpenTheBox() {
    const std::string Case = GetParam();
    if (Case == "message box") {
      App->PostCall(MakeMethod<&BoxesOverPlay::AskInMessageBox>(this), nullptr, 0, nullptr);
      return;
    }
    TVykActionInfo Action;
    Action.Type = Case == "run-app question" ? vatRunApp : vatRunPresentation;
    Action.Text = Case == "run-app question" ? FromUtf8(TStandInOnPath::Name) : u"missing.vykav";
    ASSERT_TRUE(Engine()->RunAction(Action));
  }
  void AskInMessageBox(TRefObject*, int32_t, TRefObject*) {
    TIconImageRec Icon;
    ShowFrameMessageBox(Services, u"Go on?", u"Question", {u"Yes", u"No"}, Icon, 0, 1);
  }

  // A turn of the play loop: the engine's clock one step on, the viewer's tick, the frame.
  void Turn(double Time, bool Paused) {
    EXPECT_FALSE(InTurn) << "a turn inside a turn: the step ran inside itself";
    InTurn = true;
    Music->Now += StepMs;
    Form->Viewer->Tick(Time, Paused);
    InTurn = false;
    const scenegl_support::TImage I = Frame();
    const bool Open = OpenBox() != nullptr;
    Frames.push_back({BoxLeft(I), Open});
    viewer_pictures::WriteViewerFramePng(I, "boxes_over_play_" + std::to_string(Frames.size()));
    ++Turns;
    if (Turns == 3) {
      OpenTheBox();
      // A box that stays open (its loop turns no frames) is closed, and the test fails.
      Watch.Arm(u"MessageBox", 60000, true);
    }
    if (Open && ++InBox == TurnsInBox) {
      auto* S = static_cast<TDrawFormServices*>(OpenBox());
      const TWindowHandle W = S->Form->Controller()->ExistingHandle();
      EXPECT_TRUE(Headless->SimulateInput(W, wmKeyDown, vkEscape, 1));
      EXPECT_TRUE(Headless->SimulateInput(W, wmKeyUp, vkEscape, 1));
    }
    // The turns after the box (however it closed) end the loop.
    if (Turns > 3 && !Open) {
      if (++After == 1) FocusAfterBox = Headless->GetFocusWindow();
      if (After == TurnsAfter) Form->Viewer->SetPaused(true);
    }
  }

  TRecordingMusic* Music = nullptr;
  framefix::TModalWatch Watch;
  std::vector<TFrame> Frames;
  bool InTurn = false;
  int32_t Turns = 0, InBox = 0, After = 0;
  TWindowHandle FocusAfterBox = 0;

 private:
  engine_fixtures::TSavedEngineFactories FSavedFactories;
};

TEST_P(BoxesOverPlay, TheShowPlaysOnBehindTheBoxAndGoesOnFromThereWhenItCloses) {
  const TStandInOnPath StandIn;
  MakeForm();
  ASSERT_TRUE(Form->OpenShowFile(PackedShow(MovingBoxShow), true, 0, false, true));
  ASSERT_NE(Engine(), nullptr);
  TRef<TSlidesCache> Set = static_cast<TFakeLoader*>(Engine()->Loader.Get())->MakeSet({-1, 0, 1});
  Engine()->OnSlidesReady(Set.Get());
  // The first paints only ask for deferred updates; the first frame comes from a tick.
  for (int32_t I = 0; I < 10 && BoxLeft(Frame()) < 0; ++I) {
    Settle();
    Form->Viewer->Tick(0, false);
    App->ProcessAll();
  }
  ASSERT_GE(BoxLeft(Frame()), 0) << "the first frame shows the box";

  Form->Viewer->Animator->OnTick = MakeMethod<&BoxesOverPlay::Turn>(this);
  Form->Viewer->SetPaused(false);
  Pump();
  Watch.Disarm();
  ASSERT_FALSE(Form->Viewer->Animator->Running) << "the loop ended";
  EXPECT_FALSE(Watch.Expired());
  EXPECT_EQ(InBox, TurnsInBox) << "frames presented while the box was open";
  EXPECT_EQ(After, TurnsAfter);
  // The play step starts the clock at the first turn: from the second on, every frame shows
  // the box one step further (3.2 pixels), with the box open and after it closed alike.
  ASSERT_GE(Frames.size(), 3u);
  std::string Seen;
  for (const TFrame& F : Frames) Seen += std::to_string(F.BoxX) + (F.BoxOpen ? "* " : " ");
  for (size_t I = 2; I < Frames.size(); ++I) {
    const int32_t Moved = Frames[I].BoxX - Frames[I - 1].BoxX;
    if (Moved >= 2 && Moved <= 5) continue;
    ADD_FAILURE() << "frame " << I << " moved the box " << Moved << " pixels; box places (* with the box open): "
                  << Seen;
    break;
  }
  EXPECT_EQ(FocusAfterBox, MainWindow()) << "the main window has the keys again";
  EXPECT_EQ(StartsAsked, 0) << "Esc answers Cancel";
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxesOverPlay, testing::Values("run-app question", "missing show", "message box"),
                         [](const testing::TestParamInfo<const char*>& Info) {
                           std::string Name = Info.param;
                           for (char& C : Name)
                             if (C == ' ' || C == '-') C = '_';
                           return Name;
                         });

}  // namespace boxesoverplay_test
