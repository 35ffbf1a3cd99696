// The main form's action dispatcher on a recording engine: one table of (position, pause
// state, pause point, action) against what reached the engine, what was launched and whether
// the player was asked to end; then the actions that open other shows (the error texts, the
// run stack that brings the first show back at the slide it left).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "foundation/Ref.h"
#include "foundation/NumberText.h"
#include "foundation/UTF8.h"
#include "show/ShowColorManagement.h"
#include "show/ShowLocator.h"
#include "support/DebugOutputShown.h"
#include "support/TempDir.h"
#include "viewer/Launcher.h"

namespace dispatcher_test {

using viewerfix::TMainFormTest;
using viewerfix::TRecordingShowEngine;
using TArgv = std::vector<std::string>;

std::vector<TArgv> DispatchStarted;
int DispatchRecordStart(const TArgv& Argv, const std::string&) {
  DispatchStarted.push_back(Argv);
  return 0;
}
bool DispatchAgree(const std::u16string&) { return true; }
bool DispatchSomeoneSees() { return true; }

// A second show (slides "One", "Two"), to open from the first.
const char* const OtherShow =
    R"({"main": {"minorversion": 34, "opt_scr_full": 0, "opt_scr_width": 320, "opt_scr_height": 180,)"
    R"( "opt_repeat": "stop", "opt_pausewheninactive": 0}, "effect_time": 0,)"
    R"( "slides": [{"duration": 3000, "keys": {"slideid": "One"}}, {"duration": 3000, "keys": {"slideid": "Two"}}]})";

// The main form with the three-slide show open on a recording engine; launches are recorded.
class DispatchFixture : public TMainFormTest {
 public:
  void SetUp() override {
    TMainFormTest::SetUp();
    DispatchStarted.clear();
    SetProcessStarter(&DispatchRecordStart);
    SetProgramStartQuestion(&DispatchAgree);
    SetLaunchAudience(&DispatchSomeoneSees);
  }
  void TearDown() override {
    Engine = nullptr;
    SetProcessStarter(nullptr);
    SetProgramStartQuestion(nullptr);
    SetLaunchAudience(nullptr);
    TMainFormTest::TearDown();
  }
  // Opens Path (a packed show) on a new form and keeps its engine past the form.
  void OpenOnForm(const std::u16string& Path) {
    MakeForm();
    ASSERT_TRUE(Form->OpenShowFile(Path, true, 0, false, true));
    ASSERT_NE(Rec(), nullptr);
    Engine = ShareRef(Rec());
  }
  // Forgets what the engine recorded so far.
  void ClearRecords() {
    Engine->Positions.clear();
    Engine->Pauses.clear();
    Engine->Requests.clear();
    Engine->PausePointClears = 0;
  }
  // The viewer's state as the dispatcher reads it.
  void SetState(int32_t Position, bool Paused, bool AtPausePoint) {
    Form->Viewer->Position = Position;
    Form->Viewer->Paused = Paused;
    Engine->PausePoint = AtPausePoint;
  }
  TVykActionInfo Act(int32_t Type, int32_t Index = 0, std::u16string Text = u"") {
    TVykActionInfo A;
    SetActionInfo(A, Type, Index, Text);
    return A;
  }

  TRef<TRecordingShowEngine> Engine;
};

struct TDispatchCase {
  const char* Name;
  int32_t Position;
  bool Paused;
  bool AtPausePoint;
  int32_t Type;
  int32_t Index;
  const char16_t* Text;
  bool Result;
  std::vector<int64_t> Positions;  // SetPosition calls on the engine
  std::vector<bool> Pauses;        // SetPauseEvent calls
  std::vector<int32_t> Requests;   // mailbox requests
  int32_t PausePointClears;
  TArgv Launched;                  // the one process started, empty: none
  bool Ends;                       // the player was asked to end
  bool ExitRequested;
  bool ResumeAfterSeek;
};

// Slides end at 4000, 8000 and 12000; only the second has an incoming transition (1000 ms);
// the show stops at its end. Slide starts: 1, 4000, 8001; the end 12000.
const std::vector<TDispatchCase> DispatchCases = {
    {"1 close", 2000, false, false, 1, 0, u"", true, {}, {true}, {}, 0, {}, true, false, false},
    {"2 previous from slide 3", 8600, false, false, 2, 0, u"", true, {5000}, {}, {}, 0, {}, false, false, false},
    {"2 previous from slide 2, paused", 4500, true, false, 2, 0, u"", true, {0}, {}, {}, 0, {}, false, false, false},
    {"3 next, paused: past the transition", 2000, true, false, 3, 0, u"", true, {5000}, {}, {}, 0, {}, false, false,
     false},
    {"3 next, playing: into the transition", 2000, false, false, 3, 0, u"", true, {4000}, {}, {}, 0, {}, false,
     false, false},
    {"3 next into a slide without transition", 5000, false, false, 3, 0, u"", true, {8001}, {}, {}, 0, {}, false,
     false, false},
    {"3 next from the last slide: the end", 9000, false, false, 3, 0, u"", true, {12000}, {}, {}, 0, {}, false,
     false, false},
    {"3 next at a pause point only clears it", 8000, false, true, 3, 0, u"", true, {}, {}, {}, 1, {}, false, false,
     false},
    {"4 help is the engine's", 2000, false, false, 4, 0, u"", false, {}, {}, {}, 0, {}, false, false, false},
    {"5 pause while playing", 2000, false, false, 5, 0, u"", true, {}, {true}, {}, 0, {}, false, false, false},
    {"5 resume while paused", 2000, true, false, 5, 0, u"", true, {}, {false}, {}, 0, {}, false, false, false},
    {"5 at a pause point only clears it", 8000, false, true, 5, 0, u"", true, {}, {}, {}, 1, {}, false, false, false},
    {"6 print asks for an image", 2000, false, false, 6, 0, u"", true, {}, {}, {13}, 0, {}, false, false, false},
    {"7 slide 2 while playing", 9000, false, false, 7, 2, u"", true, {4000}, {true}, {}, 0, {}, false, false, true},
    {"7 index 0 goes to the first slide", 9000, true, false, 7, 0, u"", true, {1}, {}, {}, 0, {}, false, false,
     false},
    {"7 the lowest index goes to the first slide", 9000, true, false, 7, INT32_MIN, u"", true, {1}, {}, {}, 0, {},
     false, false, false},
    {"7 by name", 2000, true, false, 7, -1, u"Third", true, {8001}, {}, {}, 0, {}, false, false, false},
    {"7 an unknown name goes to the first slide", 9000, true, false, 7, -1, u"Nowhere", true, {1}, {}, {}, 0, {},
     false, false, false},
    {"8 a host gets http://", 0, true, false, 8, 0, u"x.org", true, {}, {}, {}, 0, {"xdg-open", "http://x.org"},
     false, false, false},
    {"8 https:// stays", 0, true, false, 8, 0, u"https://x.org", true, {}, {}, {}, 0, {"xdg-open", "https://x.org"},
     false, false, false},
    {"9 an address gets mailto:", 0, true, false, 9, 0, u"a@b.c", true, {}, {}, {}, 0, {"xdg-open", "mailto:a@b.c"},
     false, false, false},
    {"9 mailto: stays", 0, true, false, 9, 0, u"mailto:a@b.c", true, {}, {}, {}, 0, {"xdg-open", "mailto:a@b.c"},
     false, false, false},
    {"10 opens the text", 0, true, false, 10, 0, u"https://x.org/a", true, {}, {}, {}, 0,
     {"xdg-open", "https://x.org/a"}, false, false, false},
    {"11 ends the player and opens the text", 0, false, false, 11, 0, u"https://x.org/b", true, {}, {true}, {}, 0,
     {"xdg-open", "https://x.org/b"}, true, false, false},
    {"13 stop", 6000, false, false, 13, 0, u"", true, {0}, {true}, {}, 0, {}, false, false, false},
    {"15 a dialog is the engine's", 2000, false, false, 15, 0, u"Prices", false, {}, {}, {}, 0, {}, false, false,
     false},
    {"16 exit", 2000, false, false, 16, 0, u"", true, {}, {true}, {}, 0, {}, true, true, false},
    {"19 seek keeps the pause state", 2000, true, false, 19, 6500, u"", true, {6500}, {}, {}, 0, {}, false, false,
     false},
    {"0 nothing", 2000, false, false, 0, 0, u"", false, {}, {}, {}, 0, {}, false, false, false},
    {"17 nothing", 2000, false, false, 17, 0, u"", false, {}, {}, {}, 0, {}, false, false, false},
    {"20 nothing", 2000, false, false, 20, 0, u"", false, {}, {}, {}, 0, {}, false, false, false},
};

void PrintTo(const TDispatchCase& C, std::ostream* Out) { *Out << C.Name; }

class Dispatcher : public DispatchFixture, public testing::WithParamInterface<TDispatchCase> {};

TEST_P(Dispatcher, CarriesOutTheActionType) {
  const TDispatchCase& C = GetParam();
  OpenOnForm(PackedShow(viewerfix::MainFormThreeSlides));
  SetState(C.Position, C.Paused, C.AtPausePoint);
  ClearRecords();
  EXPECT_EQ(Form->ExecuteAction(Act(C.Type, C.Index, C.Text)), C.Result);
  EXPECT_EQ(Engine->Positions, C.Positions);
  EXPECT_EQ(Engine->Pauses, C.Pauses);
  EXPECT_EQ(Engine->Requests, C.Requests);
  EXPECT_EQ(Engine->PausePointClears, C.PausePointClears);
  if (C.Launched.empty()) EXPECT_TRUE(DispatchStarted.empty());
  else EXPECT_EQ(DispatchStarted, std::vector<TArgv>{C.Launched});
  EXPECT_EQ(App->Terminating(), C.Ends);
  EXPECT_EQ(ExitRequested(), C.ExitRequested);
  if (!C.Ends) {
    EXPECT_EQ(Form->ResumeAfterSeek, C.ResumeAfterSeek);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, Dispatcher, testing::ValuesIn(DispatchCases),
                         [](const testing::TestParamInfo<TDispatchCase>& I) {
                           std::string N = "case" + std::to_string(I.index);
                           return N;
                         });

// A go-to-slide while playing resumes once the engine has the slides for the new time. (The
// deferred updates are run by hand: once playing, the viewer's play loop would hold the
// fixture's message pump.)
TEST_F(DispatchFixture, GotoSlideResumesOnceTheSlidesAreThere) {
  OpenOnForm(PackedShow(viewerfix::MainFormThreeSlides));
  Form->Viewer->SetPaused(false);
  Form->Viewer->Position = 2000;
  Engine->SlidesForTime = false;
  ClearRecords();
  ASSERT_TRUE(Form->ExecuteAction(Act(7, 3)));
  EXPECT_EQ(Engine->Pauses, std::vector<bool>{true});
  Form->DoUpdate();
  Form->DoUpdate();
  EXPECT_EQ(Engine->Pauses, std::vector<bool>{true}) << "still waiting for the slides";
  EXPECT_TRUE(Form->ResumeAfterSeek);
  Engine->SlidesForTime = true;
  Form->DoUpdate();
  EXPECT_EQ(Engine->Pauses, (std::vector<bool>{true, false}));
  EXPECT_FALSE(Form->ResumeAfterSeek);
  Form->DoUpdate();
  EXPECT_EQ(Engine->Pauses.size(), 2u) << "resumed once";
}

// A pause toggle taken between a go-to-slide and the resume it waits for (Home, then Space
// while the new slides load) pauses the show: it stays held and is not resumed.
TEST_F(DispatchFixture, APauseWhileAGotoSlideWaitsToResumeKeepsTheShowPaused) {
  OpenOnForm(PackedShow(viewerfix::MainFormThreeSlides));
  Form->Viewer->SetPaused(false);
  Form->Viewer->Position = 6000;
  Engine->SlidesForTime = false;
  ClearRecords();
  ASSERT_TRUE(Form->ExecuteAction(Act(7, 1)));
  ASSERT_TRUE(Form->ExecuteAction(Act(5)));
  EXPECT_TRUE(Form->Viewer->Paused);
  EXPECT_FALSE(Form->ResumeAfterSeek);
  Engine->SlidesForTime = true;
  Form->DoUpdate();
  EXPECT_EQ(Engine->Pauses, std::vector<bool>{true}) << "held by the go-to-slide, never resumed";
  // The next toggle plays again.
  ASSERT_TRUE(Form->ExecuteAction(Act(5)));
  EXPECT_EQ(Engine->Pauses, (std::vector<bool>{true, false}));
}

// An action the viewer reports while one is being dispatched is dropped.
TEST_F(DispatchFixture, ViewerActionsDoNotNest) {
  OpenOnForm(PackedShow(viewerfix::MainFormThreeSlides));
  SetState(2000, true, false);
  ClearRecords();
  Form->InAction = true;
  Form->ViewerAction(Act(5));
  EXPECT_TRUE(Engine->Pauses.empty());
  Form->InAction = false;
  Form->ViewerAction(Act(5));
  EXPECT_EQ(Engine->Pauses, std::vector<bool>{false});
  EXPECT_FALSE(Form->InAction);
}

// The program-start question of an action runs a message loop of its own; a main form closed
// in it (the window's close button) is freed there, before the action returns, and the
// dispatch must not touch it on the way out (ASan reports the write into the freed form
// otherwise).
TPlatformApplication* DispatchQuestionApp = nullptr;
bool DispatchCloseWhileAsking(const std::u16string&) {
  if (TMainForm* F = MainForm()) F->FormServices->Close(0);
  for (int I = 0; I < 5; ++I) DispatchQuestionApp->ProcessMessages();
  DispatchQuestionApp->ProcessAll();
  FreeDeferredHandlers();
  return false;
}

TEST_F(DispatchFixture, AFormClosedWhileAnActionAsksIsLeftAlone) {
  OpenOnForm(PackedShow(viewerfix::MainFormThreeSlides));
  DispatchQuestionApp = App;
  SetProgramStartQuestion(&DispatchCloseWhileAsking);
  Form->ViewerAction(Act(10, 0, u"true"));
  EXPECT_EQ(MainForm(), nullptr) << "the close in the question freed the form";
  EXPECT_TRUE(DispatchStarted.empty());
  Form = nullptr;
}

// A show's timeline asks for a web address every 100 ms for 3 s, as the viewer reports its
// scheduled actions. Headless (nobody sees the display) none opens; with someone to see them,
// one a second does, the rest logged and dropped. A program the show starts is asked about
// and not held back.
TEST_F(DispatchFixture, ScheduledAddressesOpenOnlyWithADisplayAndAtMostOnceASecond) {
  OpenOnForm(PackedShow(viewerfix::MainFormThreeSlides));
  const auto Schedule = [this] {
    DispatchStarted.clear();
    for (int I = 0; I < 30; ++I) {
      Form->ViewerAction(Act(vatOpenWebSite, 0, u"https://x.org/" + IntToStr(I)));
      Clock.Advance(100);
    }
  };
  SetLaunchAudience(nullptr);
  Schedule();
  EXPECT_TRUE(DispatchStarted.empty());
  EXPECT_TRUE(Log->Has(u"Launch: not opened, nobody sees the display: https://x.org/0"));

  SetLaunchAudience(&DispatchSomeoneSees);
  Schedule();
  EXPECT_EQ(DispatchStarted, (std::vector<TArgv>{{"xdg-open", "https://x.org/0"}, {"xdg-open", "https://x.org/10"},
                                                  {"xdg-open", "https://x.org/20"}}));
  EXPECT_TRUE(Log->Has(u"Launch: not opened, the show opened an address or document less than a second ago: "
                       u"https://x.org/9"));
  // The entries of one request open together; the next request within the second does not.
  DispatchStarted.clear();
  Clock.Advance(1000);
  Form->ViewerAction(Act(vatRunApp, 0, u"https://x.org/a, https://x.org/b"));
  Form->ViewerAction(Act(vatRunApp, 0, u"https://x.org/c"));
  EXPECT_EQ(DispatchStarted, (std::vector<TArgv>{{"xdg-open", "https://x.org/a"}, {"xdg-open", "https://x.org/b"}}));
  // A program asks; the user's answer is not paced.
  DispatchStarted.clear();
  for (int I = 0; I < 3; ++I) Form->ViewerAction(Act(vatRunApp, 0, u"true"));
  EXPECT_EQ(DispatchStarted.size(), 3u);
}

// Shows in a folder of the test's own: the three-slide show and the other show beside it,
// and a text file. The debugger output is shown, as with "-log": the tests read the actions'
// lines there.
class OtherShows : public DispatchFixture {
 public:
  void SetUp() override {
    DispatchFixture::SetUp();
    std::filesystem::copy_file(ShowDir(viewerfix::MainFormThreeSlides) + "/show.vykav", Dir.File("main.vykav"));
    std::filesystem::copy_file(ShowDir(OtherShow) + "/show.vykav", Dir.File("other.vykav"));
    Dir.Write("notes.txt", "not a show\n");
    Main = UTF8ToWide(Dir.File("main.vykav"));
    Other = UTF8ToWide(Dir.File("other.vykav"));
  }
  TDebugOutputShown Shown;
  TTempDir Dir;
  std::u16string Main, Other;
};

TEST_F(OtherShows, ErrorTextsForAMissingFileAndAFileThatIsNoShow) {
  OpenOnForm(Main);
  const struct {
    const char16_t* Text;
    std::string Expected;
  } Cases[] = {
      {u"gone.vykav", "Quorvane Studio show file not found:\ngone.vykav"},
      {u"notes.txt", "Not a Quorvane Studio show or file corrupted:\n" + Dir.File("notes.txt")},
  };
  for (const auto& C : Cases) {
    for (int32_t Type : {12, 14}) {
      testing::internal::CaptureStderr();
      EXPECT_FALSE(Form->ExecuteAction(Act(Type, 0, C.Text)));
      const std::string Err = testing::internal::GetCapturedStderr();
      EXPECT_NE(Err.find(C.Expected), std::string::npos) << Err;
      EXPECT_FALSE(App->Terminating()) << "a show that is not there does not end the player";
      EXPECT_EQ(Form->ShowFile, Main);
    }
  }
}

TEST_F(OtherShows, ComeBackReopensTheFirstShowAtTheSlideItLeft) {
  OpenOnForm(Main);
  SetState(6000, false, false);  // slide 2
  ASSERT_TRUE(Form->ExecuteAction(Act(14, 0, u"other.vykav -slide 2")));
  EXPECT_EQ(Form->ShowFile, Other);
  ASSERT_EQ(Form->RunStack.size(), 1u);
  EXPECT_EQ(Form->RunStack[0]->URI, u"\"" + Main + u"\" -slide 2");
  EXPECT_EQ(Engine->OpenTimes.back(), 3001) << "the other show at its second slide";

  // Closing it by an action returns instead of ending the player.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Form->ExecuteAction(Act(1)));
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("RunItem.URI main.vykav\" -slide 2"), std::string::npos) << Err;
  EXPECT_FALSE(App->Terminating());
  EXPECT_EQ(Form->ShowFile, Main);
  EXPECT_TRUE(Form->RunStack.empty());
  EXPECT_EQ(Engine->OpenTimes.back(), 4000) << "slide 2 of the first show (entered by a transition)";
  EXPECT_FALSE(Form->Viewer->Paused);

  // Now the stack is empty: the next close ends the player.
  ASSERT_TRUE(Form->ExecuteAction(Act(1)));
  EXPECT_TRUE(App->Terminating());
}

// A packed show that is found but refuses to open (no slides): coming back leaves the first
// show as it was, playing on with nothing pushed; without a way back the player ends.
TEST_F(OtherShows, AShowThatDoesNotOpen) {
  std::filesystem::copy_file(ShowDir(R"({"main": {"minorversion": 34, "opt_repeat": "stop"}, "slides": []})") +
                                 "/show.vykav",
                             Dir.File("empty.vykav"));
  OpenOnForm(Main);
  SetState(6000, false, false);
  ClearRecords();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Form->ExecuteAction(Act(14, 0, u"empty.vykav -slide 2")));
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("Info.URI empty.vykav -slide 2"), std::string::npos) << Err;
  EXPECT_NE(Err.find("No Slides in Presentation"), std::string::npos) << Err;
  EXPECT_TRUE(Form->RunStack.empty());
  EXPECT_EQ(Form->ShowFile, Main);
  EXPECT_FALSE(Form->Viewer->Paused) << "the pause state from before the attempt";
  EXPECT_EQ(Engine->Pauses, (std::vector<bool>{true, false}));
  EXPECT_FALSE(App->Terminating());

  testing::internal::CaptureStderr();
  EXPECT_FALSE(Form->ExecuteAction(Act(12, 0, u"empty.vykav")));
  Err = testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("No Slides in Presentation"), std::string::npos) << Err;
  EXPECT_TRUE(App->Terminating());
}

TEST_F(OtherShows, OpenShowReplacesTheShowWithoutAReturn) {
  OpenOnForm(Main);
  ASSERT_TRUE(Form->ExecuteAction(Act(12, 0, Other)));
  EXPECT_EQ(Form->ShowFile, Other);
  EXPECT_TRUE(Form->RunStack.empty());
  ASSERT_TRUE(Form->ExecuteAction(Act(1)));
  EXPECT_TRUE(App->Terminating());
}

}  // namespace dispatcher_test
