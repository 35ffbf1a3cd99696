// The main form's close query on a recording engine: the program started on exit only for a
// close asked by an action or by the show's end (and, with "opt_runapponexitiflastslide",
// only once the end was reached), a show opened instead of closing, the window's own close
// button passing the run stack by, and a query asked while one runs: refused, with the
// running one keeping its flag.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "foundation/Ref.h"
#include "foundation/UTF8.h"
#include "support/TempDir.h"
#include "viewer/Launcher.h"

namespace closequery_test {

using viewerfix::TMainFormTest;
using viewerfix::TRecordingShowEngine;
using TArgv = std::vector<std::string>;

std::vector<TArgv> QueryStarted;
std::function<void()> QueryOnStart;
int QueryRecordStart(const TArgv& Argv, const std::string&) {
  QueryStarted.push_back(Argv);
  if (QueryOnStart) QueryOnStart();
  return 0;
}
bool QueryAgree(const std::u16string&) { return true; }

// The three-slide show ending with "close", starting "exitprog.sh" (beside the show) or
// opening "other.vykav" on exit as Mode says; IfLast: "opt_runapponexitiflastslide".
std::string ExitShow(int Mode, bool IfLast) {
  const std::string Fn = Mode == 2 ? "other.vykav" : "exitprog.sh";
  return R"({"main": {"minorversion": 34, "opt_scr_full": 0, "opt_scr_width": 320, "opt_scr_height": 180,)"
         R"( "opt_repeat": "close", "opt_pausewheninactive": 0, "opt_runapponexit": )" +
         std::to_string(Mode) + R"(, "opt_runapponexitfn": ")" + Fn + R"(", "opt_runapponexitiflastslide": )" +
         (IfLast ? "1" : "0") +
         R"(}, "effect_time": 0, "slides": [{"duration": 4000}, {"duration": 4000}, {"duration": 4000}]})";
}

class CloseQuery : public TMainFormTest {
 public:
  void SetUp() override {
    TMainFormTest::SetUp();
    QueryStarted.clear();
    QueryOnStart = nullptr;
    SetProcessStarter(&QueryRecordStart);
    SetProgramStartQuestion(&QueryAgree);
    Dir.Write("exitprog.sh", "#!/bin/sh\nexit 0\n");
    chmod(Dir.File("exitprog.sh").c_str(), 0755);
    std::filesystem::copy_file(ShowDir(viewerfix::MainFormThreeSlides) + "/show.vykav", Dir.File("other.vykav"));
  }
  void TearDown() override {
    QueryOnStart = nullptr;
    Engine = nullptr;
    SetProcessStarter(nullptr);
    SetProgramStartQuestion(nullptr);
    TMainFormTest::TearDown();
  }
  // Opens the show of Json, copied into the test's folder as Name.
  void OpenCopy(const std::string& Json, const std::string& Name = "main.vykav") {
    std::filesystem::copy_file(ShowDir(Json) + "/show.vykav", Dir.File(Name));
    MakeForm();
    ASSERT_TRUE(Form->OpenShowFile(UTF8ToWide(Dir.File(Name)), true, 0, false, true));
    Engine = ShareRef(Rec());
  }
  TVykActionInfo Act(int32_t Type, const std::u16string& Text = u"") {
    TVykActionInfo A;
    SetActionInfo(A, Type, 0, Text);
    return A;
  }

  TTempDir Dir;
  TRef<TRecordingShowEngine> Engine;
};

struct TExitCase {
  const char* Name;
  bool IfLast;
  int How;  // 0: action 1, 1: the show's end, 2: the window's close button
  bool Runs;
};

void PrintTo(const TExitCase& C, std::ostream* Out) { *Out << C.Name; }

class ProgramOnExit : public CloseQuery, public testing::WithParamInterface<TExitCase> {};

TEST_P(ProgramOnExit, RunsOnlyForACloseByActionOrTheEnd) {
  const TExitCase& C = GetParam();
  OpenCopy(ExitShow(1, C.IfLast));
  if (C.How == 0) Form->ExecuteAction(Act(1));
  else if (C.How == 1) Form->ViewerPosition(12000, 12000, true);
  else Services->Close(0);
  EXPECT_TRUE(App->Terminating());
  if (C.Runs) {
    ASSERT_EQ(QueryStarted.size(), 1u);
    EXPECT_EQ(QueryStarted[0], TArgv{Dir.File("exitprog.sh")});
  } else {
    EXPECT_TRUE(QueryStarted.empty());
  }
  // Once the close is allowed, a late report of the end (posted before it) closes nothing
  // again and starts nothing a second time.
  Engine->OnPosition(12000, 12000, true);
  EXPECT_EQ(QueryStarted.size(), C.Runs ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Closes, ProgramOnExit,
                         testing::Values(TExitCase{"action before the end, end required", true, 0, false},
                                         TExitCase{"the show's end, end required", true, 1, true},
                                         TExitCase{"action before the end, end not required", false, 0, true},
                                         TExitCase{"the window's close button", false, 2, false}));

// Position reports end the player only when they tell the end of a show whose end action is
// "close".
TEST_F(CloseQuery, OnlyTheEndOfAShowThatClosesEndsThePlayer) {
  OpenCopy(viewerfix::MainFormThreeSlides);
  Form->ViewerPosition(12000, 12000, true);
  EXPECT_FALSE(App->Terminating()) << "the end of a show that stops";

  std::filesystem::copy_file(ShowDir(ExitShow(0, false)) + "/show.vykav", Dir.File("closes.vykav"));
  ASSERT_TRUE(Form->OpenShowFile(UTF8ToWide(Dir.File("closes.vykav")), true, 0, false, true));
  Form->ViewerPosition(12000, 12000, false);
  EXPECT_FALSE(App->Terminating()) << "a report that is not the end";
  EXPECT_FALSE(Form->AtEnd);
  Form->ViewerPosition(12000, 12000, true);
  EXPECT_TRUE(App->Terminating());
  EXPECT_FALSE(ExitRequested());
}

TEST_F(CloseQuery, ShowOnExitOpensInsteadOfClosing) {
  OpenCopy(ExitShow(2, false));
  EXPECT_TRUE(Form->ExecuteAction(Act(1)));
  EXPECT_FALSE(App->Terminating());
  EXPECT_EQ(Form->ShowFile, UTF8ToWide(Dir.File("other.vykav")));
  EXPECT_FALSE(Form->InCloseQuery);
}

TEST_F(CloseQuery, TheWindowsCloseButtonDoesNotReturnThroughTheRunStack) {
  OpenCopy(viewerfix::MainFormThreeSlides);
  ASSERT_TRUE(Form->ExecuteAction(Act(14, u"other.vykav")));
  ASSERT_EQ(Form->RunStack.size(), 1u);
  const size_t Opens = Engine->OpenTimes.size();
  Services->Close(0);
  EXPECT_TRUE(App->Terminating());
  EXPECT_EQ(Engine->OpenTimes.size(), Opens) << "nothing reopened";
}

// A query asked while the first runs (here from inside the program start on exit) is refused
// every time, and the first keeps its flag: the position report of the end is still ignored.
TEST_F(CloseQuery, AReentrantQueryIsRefusedAndTheFirstKeepsItsFlag) {
  OpenCopy(ExitShow(1, false));
  std::vector<bool> Inner;
  QueryOnStart = [&] {
    Inner.push_back(Form->CloseQuery(Services));
    Inner.push_back(Form->CloseQuery(Services));
    Inner.push_back(Form->InCloseQuery);
    Form->ViewerPosition(12000, 12000, true);
    Inner.push_back(Form->AtEnd);
  };
  EXPECT_TRUE(Form->ExecuteAction(Act(1)));
  EXPECT_EQ(Inner, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(QueryStarted.size(), 1u);
  EXPECT_TRUE(App->Terminating());
  EXPECT_FALSE(Form->InCloseQuery);
}

}  // namespace closequery_test
