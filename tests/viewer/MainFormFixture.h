#pragma once
// A fixture for the main form: the headless backend with the GL drawer and the toolkit's
// service forms, the show layers, a process command line the test chooses, and a TMainForm on
// form services whose viewer gets recording engines (tests/viewer/RecordingEngine.h) unless a
// test restores the real factory. Shows come from make_testshow.py; the texts a box writes
// where nobody can answer are captured from standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../controls/GLDrawerFixture.h"
#include "../controls/ServiceFormFixtures.h"
#include "RecordingEngine.h"
#include "foundation/Tick.h"
#include "foundation/UTF8.h"
#include "objects/Objects.h"
#include "show/Show.h"
#include "show/ShowColorManagement.h"
#include "support/ToolScript.h"
#include "support/gl/GLTestHarness.h"
#include "viewer/CommandLine.h"
#include "viewer/MainForm.h"
#include "viewer/Viewer.h"

namespace viewerfix {

// A show of three 4000 ms slides (ends 4000, 8000, 12000), slide 2 with a 1000 ms dissolve,
// coloured red, green, blue, named "First", "Second", "Third"; a 320 x 180 window, "stop" at
// the end, version 34.
inline const char* const MainFormThreeSlides =
    R"({"main": {"minorversion": 34, "opt_scr_full": 0, "opt_scr_width": 320, "opt_scr_height": 180,)"
    R"( "opt_repeat": "stop", "opt_pausewheninactive": 0}, "effect_time": 0,)"
    R"( "slides": [{"duration": 4000, "keys": {"slideid": "First"}, "objects": [{"type": "Box", "keys": {"Size": "1920,1080",)"
    R"( "FitMode": "None", "Color1": "#FF0000"}}]},)"
    R"( {"duration": 4000, "effect": "dissolve", "transition": 1000, "keys": {"slideid": "Second"}, "objects": [{"type": "Box",)"
    R"( "keys": {"Size": "1920,1080", "FitMode": "None", "Color1": "#00FF00"}}]},)"
    R"( {"duration": 4000, "keys": {"slideid": "Third"}, "objects": [{"type": "Box", "keys": {"Size": "1920,1080",)"
    R"( "FitMode": "None", "Color1": "#0000FF"}}]}]})";

class TMainFormTest : public framefix::TServicesTest {
 public:
  void SetUp() override {
    TServicesTest::SetUp();
    GetScreen()->UpdateMonitors();
    ASSERT_TRUE(GLTestContext());
    framefix::StartGLDrawer();
    InitializeShow();
    InitializeObjects();
    InitializeViewer();
    ServiceFormDrawerSelection = 1;
    SetCommandLine({});
    FSavedFactory = SetShowEngineFactory([this](T3DScreen*, bool, bool) {
      TRef<TRecordingShowEngine> E = MakeRef<TRecordingShowEngine>();
      Recorders.push_back(E.Get());
      return TRef<TShowEngine>(E.Detach());
    });
  }
  void TearDown() override {
    // The form may have gone already (closed by the test); the process-wide one is what is left.
    if (TMainForm* F = MainForm()) F->Free();
    Form = nullptr;
    SetCurrentShow(nullptr);
    SetExitRequested(false);
    SetShowEngineFactory(std::move(FSavedFactory));
    FreeForms();
    FreeDeferredHandlers();
    App->ProcessAll();
    FinalizeObjects();
    framefix::StopGLDrawer();
    FinalizeCommandLine();
    TServicesTest::TearDown();
  }

  // The process command line: "vykviewer" (or Program) followed by Args.
  void SetCommandLine(const std::vector<std::string>& Args, const std::string& Program = "vykviewer") {
    FArgs.clear();
    FArgs.push_back(Program);
    FArgs.insert(FArgs.end(), Args.begin(), Args.end());
    FArgv.clear();
    for (const std::string& A : FArgs) FArgv.push_back(A.c_str());
    InitializeCommandLine(static_cast<int>(FArgv.size()), FArgv.data());
  }

  // The main form on shown services of W x H.
  TMainForm* MakeForm(int32_t W = 320, int32_t H = 180, bool Show = true) {
    Services = NewServices(1);
    Services->SetBounds({0, 0, W, H});
    if (Show) Services->SetOption(foVisible, true);
    Pump();
    CreatedTickAtMake = TickCount64();
    Form = TMainForm::Create(Services);
    // The play loop would turn for ever on the fixture's clock: each turn ends it instead
    // (the viewer still counts as playing), and the test sees the turns in LoopTurns.
    Form->Viewer->Animator->OnTick = MakeMethod<&TMainFormTest::EndLoopTurn>(this);
    Settle();
    return Form;
  }
  void EndLoopTurn(double, bool) {
    ++LoopTurns;
    if (Form && Form->Viewer && Form->Viewer->Animator) Form->Viewer->Animator->SetPaused(true);
  }
  // One turn of deferred updates with the clock 40 ms on.
  void Settle() {
    Clock.Advance(40);
    if (Services && Services->Form && Services->Form->RepaintTimer && Services->Form->RepaintTimer->Enabled())
      Services->Form->RepaintTimer->DoTimer();
    if (Services) Services->Refresh();
    Pump();
  }
  // The engine the viewer made last; nil before the first open.
  TRecordingShowEngine* Rec() { return Recorders.empty() ? nullptr : Recorders.back(); }

  // The folder make_testshow.py wrote for Json with Layout ("packed": Dir/show.vykav,
  // "folder": Dir/show/Project.vyk). Shared by the tests: copy before changing.
  static std::string ShowDir(const std::string& Json, const std::string& Layout = "packed") {
    std::vector<std::string> Args;
    if (Layout == "folder") Args = {"--folder"};
    else Args = {"--name", "show.vykav"};
    Args.push_back("--json");
    Args.push_back(Json);
    return ToolScriptOutput("make_testshow.py", Args);
  }
  static std::u16string PackedShow(const std::string& Json) { return UTF8ToWide(ShowDir(Json) + "/show.vykav"); }
  static std::u16string FolderProject(const std::string& Json) {
    return UTF8ToWide(ShowDir(Json, "folder") + "/show/Project.vyk");
  }

  TDrawFormServices* Services = nullptr;
  TMainForm* Form = nullptr;
  std::vector<TRecordingShowEngine*> Recorders;
  int32_t LoopTurns = 0;
  int64_t CreatedTickAtMake = -1;  // the clock when MakeForm made the form

 private:
  TShowEngineFactory FSavedFactory;
  std::vector<std::string> FArgs;
  std::vector<const char*> FArgv;
};

}  // namespace viewerfix
