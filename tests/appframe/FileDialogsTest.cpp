// The file dialogs against a stand-in zenity that the tests put first on PATH: it writes its
// arguments to a file and prints a scripted answer with a scripted exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "AppFixture.h"
#include "appframe/CommonDialogs.h"
#include "appframe/ZenityDialogs.h"
#include "foundation/FileAPI.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace filedialogs_test {

// Descriptions and patterns alternate, split by '|'. These four fields make two pairs, so 1 and 2
// are the indexes that name a pair.
const std::u16string PlayerFilter = u"Vyk Slideshow|*.vykav;*.vkshow;*.exe|All Files|*.*";

// Each test sets the script's answer with Answer, executes a dialog made by Open or one of the New
// functions, then reads what zenity was given through Args or FilterArgs. The script's files all
// lie in Dir, so a test changes its behaviour by writing a file there.
class FileDialogs : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    InitializeFileStreams();
    mkdir(Dir.File("bin").c_str(), 0755);
    // The arguments are written with a NUL after each, since they may hold spaces and line ends
    // themselves. A file named hang or pause makes the run long or slow. The exec in the hang
    // branch turns the shell itself into sleep, so ending that one process ends everything. The
    // line on stderr lets a test check that it reaches the log.
    const std::string Script = Dir.Write("bin/zenity",
                                         "#!/bin/sh\n"
                                         "d='" + Dir.Path() + "'\n"
                                         "printf '%s\\0' \"$@\" > \"$d/args\"\n"
                                         "if [ -f \"$d/hang\" ]; then exec sleep 30; fi\n"
                                         "if [ -f \"$d/pause\" ]; then sleep 0.3; fi\n"
                                         "if [ -f \"$d/answer\" ]; then cat \"$d/answer\"; fi\n"
                                         "echo 'stand-in speaking' >&2\n"
                                         "exit \"$(cat \"$d/status\")\"\n");
    chmod(Script.c_str(), 0755);
    // The script reads its exit status from a file, so one must exist before the first run.
    Answer("", 0);
    const char* Old = getenv("PATH");
    // The script's folder goes in front, so its zenity is found before an installed one. The rest
    // of PATH stays, because the script itself needs cat and sleep.
    Path.emplace("PATH", (Dir.File("bin") + ":" + (Old ? Old : "/usr/bin:/bin")).c_str());
    InitializeZenityDialogs();
  }
  void TearDown() override {
    // The factories are globals that outlive the fixture. Clearing them keeps these dialogs out of
    // later tests.
    OpenDialogFactory = nullptr;
    SaveDialogFactory = nullptr;
    FolderDialogFactory = nullptr;
    Path.reset();
    TAppTest::TearDown();
  }
  // Sets what the next runs print and return. The script prints Output as it is, so a test must
  // write the line end after each path itself.
  void Answer(const std::string& Output, int Status) {
    Dir.Write("answer", Output);
    Dir.Write("status", std::to_string(Status));
  }
  // The stand-in's arguments of its last run.
  std::vector<std::string> Args() {
    // Splits at the NUL that the script's printf puts after each argument. For "a\0b\0" Start goes
    // 0, 2, 4 and stops at the size, giving "a" and "b". The loop relies on that closing NUL.
    std::vector<std::string> Result;
    const std::string All = TTempDir::Read(Dir.File("args"));
    std::size_t Start = 0;
    while (Start < All.size()) {
      const std::size_t End = All.find('\0', Start);
      Result.push_back(All.substr(Start, End - Start));
      Start = End + 1;
    }
    return Result;
  }
  // Keeps the order in which the filters were passed, which is what the filter test compares.
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  std::vector<std::string> FilterArgs() {
    std::vector<std::string> Result;
    for (const std::string& A : Args())
      if (A.rfind("--file-filter=", 0) == 0) Result.push_back(A);
    return Result;
  }
  // The dialog is only prepared here. The caller may set more fields before it calls Execute.
  TRef<TFrameFormOpenDialog> Open(const std::u16string& Filter = u"", int32_t FilterIndex = 0) {
    TRef<TFrameFormOpenDialog> D = NewOpenDialog(nullptr);
    D->Filter = Filter;
    D->FilterIndex = FilterIndex;
    return D;
  }


 public:
  // Public because a test names it as &FileDialogs::TerminateApp, and C++ does not let a derived
  // class form that pointer to a protected member. The parameters are there only to fit the shape
  // of a posted call.
  void TerminateApp(TRefObject*, int32_t, TRefObject*) { App->Terminate(); }

  TTempDir Dir;
  // Optional, so that SetUp can change PATH once the script exists and TearDown can end the change
  // before the base class tears down.
  std::optional<TScopedEnv> Path;
};

TEST_F(FileDialogs, FiltersGoOneArgumentPerDescriptionTheChosenFirst) {
  // The expected form of one pair: the description, " | ", then the patterns with spaces in place
  // of the semicolons.
  const std::string Show = "--file-filter=Vyk Slideshow | *.vykav *.vkshow *.exe";
  const std::string All = "--file-filter=All Files | *.*";
  struct TCase {
    std::u16string Filter;
    int32_t Index;
    std::vector<std::string> Expected;
  };
  // The index counts pairs from 1. With PlayerFilter, 2 brings All Files to the front, while 0 and
  // 3 name no pair and change nothing. In the sixth case index 2 names "B", which has no patterns,
  // so only A is passed.
  const TCase Cases[] = {
      {PlayerFilter, 0, {Show, All}},  // the player's own call sets no index
      {PlayerFilter, 1, {Show, All}},
      {PlayerFilter, 2, {All, Show}},
      {PlayerFilter, 3, {Show, All}},  // beyond the pairs: the order stays
      {u"A|*.a|B|*.b", 0, {"--file-filter=A | *.a", "--file-filter=B | *.b"}},
      {u"A|*.a; *.aa|B", 2, {"--file-filter=A | *.a *.aa"}},  // a name without patterns is left out
      {u"", 1, {}},
  };
  for (const TCase& C : Cases) {
    Answer("/tmp/x\n", 0);
    TRef<TFrameFormOpenDialog> D = Open(C.Filter, C.Index);
    EXPECT_TRUE(D->Execute());
    EXPECT_EQ(FilterArgs(), C.Expected) << ToUtf8(C.Filter) << " at " << C.Index;
    EXPECT_EQ(Args().at(0), "--file-selection");
  }
}

TEST_F(FileDialogs, AMultipleSelectionFillsFilesAndFileNameIsTheFirst) {
  // The first path holds a space, which shows that the answer is split at line ends only.
  Answer("/data/a one.vyk\n/data/b.vyk\n/data/c.vyk\n", 0);
  TRef<TFrameFormOpenDialog> D = Open(PlayerFilter);
  D->Options = fdoAllowMultiSelect;
  // An entry from before the call must go: the count below is 3, not 4.
  D->Files->Add(u"stale");
  ASSERT_TRUE(D->Execute());
  ASSERT_EQ(D->Files->GetCount(), 3);
  EXPECT_EQ(D->Files->Get(0), u"/data/a one.vyk");
  EXPECT_EQ(D->Files->Get(2), u"/data/c.vyk");
  EXPECT_EQ(D->FileName, u"/data/a one.vyk");
  EXPECT_FALSE(D->NotShown);
  const std::vector<std::string> A = Args();
  EXPECT_NE(std::find(A.begin(), A.end(), "--multiple"), A.end());
  // Without this option zenity joins several paths with '|', and the dialog could not split them
  // by lines.
  EXPECT_NE(std::find(A.begin(), A.end(), "--separator=\n"), A.end());

  // One file only: neither option.
  Answer("/data/a.vyk\n", 0);
  D = Open();
  ASSERT_TRUE(D->Execute());
  EXPECT_EQ(Args(), std::vector<std::string>{"--file-selection"});
}

TEST_F(FileDialogs, ACancelledOrFailedDialogAnswersFalse) {
  // Status 1 is zenity's answer for a cancel, 255 is its answer for an error. The script prints a
  // path in both rounds, and none of the dialogs may take it over.
  for (int Status : {1, 255}) {
    Answer("/should/not/count\n", Status);
    TRef<TFrameFormOpenDialog> O = Open();
    O->FileName = u"/old/open.vyk";
    EXPECT_FALSE(O->Execute());
    // The open dialog empties FileName when it fails. The save and folder dialogs below keep their
    // old value.
    EXPECT_EQ(O->FileName, u"");
    EXPECT_EQ(O->Files->GetCount(), 0);
    // A cancel reached the user; a failing chooser did not.
    EXPECT_EQ(O->NotShown, Status != 1) << Status;
    TRef<TFrameFormSaveDialog> S = NewSaveDialog(nullptr);
    S->FileName = u"/old/save.txt";
    EXPECT_FALSE(S->Execute());
    EXPECT_EQ(S->FileName, u"/old/save.txt");
    TRef<TFrameFormFolderDialog> F = NewFolderDialog(nullptr);
    F->Folder = u"/old/folder";
    EXPECT_FALSE(F->Execute());
    EXPECT_EQ(F->Folder, u"/old/folder");
  }
  // Three dialogs ran with 255, so three lines are expected. The next check counts the shorter
  // text and also gets 3, so the runs with status 1 added none.
  EXPECT_EQ(Log->Count(u"File dialog: zenity failed (255)"), 3);
  EXPECT_EQ(Log->Count(u"File dialog: zenity failed"), 3);  // the cancels log nothing
  EXPECT_TRUE(Log->Has(u"File dialog: zenity: stand-in speaking"));

  TTempDir Empty;
  // PATH now holds just an empty folder. This override ends with the test body, before TearDown
  // resets Path, so the two end in the reverse of the order they began.
  TScopedEnv NoZenity("PATH", Empty.Path().c_str());
  TRef<TFrameFormOpenDialog> O = Open();
  EXPECT_FALSE(O->Execute());
  EXPECT_TRUE(O->NotShown);
  EXPECT_TRUE(Log->Has(u"File dialog: zenity not found"));
}

TEST_F(FileDialogs, SaveAndFolderDialogsPassTheirSettings) {
  Answer("/home/u/report\n", 0);
  TRef<TFrameFormSaveDialog> S = NewSaveDialog(nullptr);
  S->DefaultExt = u"txt";
  S->FileName = u"C:\\Docs\\old.txt";
  S->Options = fdoOverwritePrompt;
  ASSERT_TRUE(S->Execute());
  // The answer had no extension, so DefaultExt was added after a dot.
  EXPECT_EQ(S->FileName, u"/home/u/report.txt");
  EXPECT_EQ(Args(), (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                              "--filename=C:/Docs/old.txt"}));

  Answer("/home/u/report.txt\n", 0);
  // The same dialog runs again. Its answer already ends in .txt, so nothing is appended, and with
  // no options set --confirm-overwrite disappears. FileName still holds the first run's full path,
  // so InitialDir is not put in front of it.
  S->Options = 0;
  S->InitialDir = u"/home/u";
  ASSERT_TRUE(S->Execute());
  EXPECT_EQ(S->FileName, u"/home/u/report.txt");
  EXPECT_EQ(Args(), (std::vector<std::string>{"--file-selection", "--save", "--filename=/home/u/report.txt"}));

  Answer("/home/u/pictures\n", 0);
  TRef<TFrameFormFolderDialog> F = NewFolderDialog(nullptr);
  F->Folder = u"/home/u";
  ASSERT_TRUE(F->Execute());
  EXPECT_EQ(F->Folder, u"/home/u/pictures");
  // The folder is passed with a closing slash that F->Folder did not have.
  EXPECT_EQ(Args(), (std::vector<std::string>{"--file-selection", "--directory", "--filename=/home/u/"}));
}

TEST_F(FileDialogs, HostileNamesReachZenityAsSingleArgumentsAndRunNothing) {
  // If a shell ever expanded one of these names, touch would create a file called pwned in the
  // current folder, where the checks below look for it.
  const std::string Folder = Dir.Path() + "/a b \"q\" ;$(touch pwned)";
  const std::string Name = "-x 'y' `touch pwned`;$(touch pwned).vyk";
  Answer(Folder + "/" + Name + "\n", 0);
  // The test runs in the temporary folder, and the process goes back to its own folder
  // before that folder is deleted: a later test must not find itself in a folder that is gone.
  struct TBackToFolder {
    // Saved is filled when Back is made, before the chdir. The destructor also runs when an ASSERT
    // leaves the test early, and Dir, a fixture member, is still there at that point.
    std::filesystem::path Saved = std::filesystem::current_path();
    ~TBackToFolder() { std::filesystem::current_path(Saved); }
  } Back;
  ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
  TRef<TFrameFormOpenDialog> D = Open(u"A $(touch pwned)|*.a;$(touch pwned)");
  D->InitialDir = FromUtf8(Folder);
  D->FileName = FromUtf8(Name);
  ASSERT_TRUE(D->Execute());
  EXPECT_EQ(D->FileName, FromUtf8(Folder + "/" + Name));
  // Folder and name arrive joined in one argument with their quotes and blanks unchanged. The
  // semicolon in the filter is a pattern separator, so it becomes a space there.
  EXPECT_EQ(Args(), (std::vector<std::string>{"--file-selection", "--filename=" + Folder + "/" + Name,
                                              "--file-filter=A $(touch pwned) | *.a $(touch pwned)"}));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("pwned")));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("bin/pwned")));
  EXPECT_EQ(TTempDir::Read(Dir.File("args")).find("pwned\n"), std::string::npos);
}

TEST_F(FileDialogs, ALongAnswerDoesNotBlockTheDialog) {
  std::string Output;
  // The output passes 100 KiB, more than the 64 KiB a Linux pipe holds by default. The script can
  // finish only if the dialog reads while it runs; waiting for the exit first would hang. The loop
  // makes 932 lines, each with its own number.
  for (int I = 0; Output.size() < 100 * 1024; ++I) Output += "/data/" + std::string(100, 'f') + std::to_string(I) + "\n";
  const int Count = static_cast<int>(std::count(Output.begin(), Output.end(), '\n'));
  Answer(Output, 0);
  TRef<TFrameFormOpenDialog> D = Open();
  D->Options = fdoAllowMultiSelect;
  ASSERT_TRUE(D->Execute());
  EXPECT_EQ(D->Files->GetCount(), Count);
}

// While zenity runs, the loop goes on (posted calls run, windows repaint) with the modal count
// raised, input to the program's windows is dropped, and the current directory comes back.
struct TModalProbe {
  // Stays -1 if the posted call never ran, which sets that case apart from a count of 0.
  int32_t SeenModal = -1;
  int Calls = 0;
  void Call(TRefObject*, int32_t, TRefObject*) {
    SeenModal = NativeModalCount.load();
    ++Calls;
  }
  std::vector<uint32_t> Messages;
  // Records each message the window receives, so a test can tell which ones got through.
  intptr_t Proc(TWindowHandle, uint32_t Msg, intptr_t, intptr_t) {
    Messages.push_back(Msg);
    return 0;
  }
};

TEST_F(FileDialogs, TheLoopRunsWithoutInputWhileZenityRuns) {
  // The script now sleeps 0.3 seconds, which gives the loop time to deliver what is queued below.
  Dir.Write("pause", "");
  Answer("/data/a.vyk\n", 0);
  TModalProbe Probe;
  const TWindowHandle W = WndAPI()->CreateWindow({}, MakeMethod<&TModalProbe::Proc>(&Probe));
  ASSERT_TRUE(HeadlessWndAPI()->SimulateInput(W, wmKeyDown, 'A', 0));
  ASSERT_TRUE(HeadlessWndAPI()->SimulateInput(W, wmLButtonDown, 0, 0));
  // A posted message that is not input must still arrive. It is the only one expected in
  // Probe.Messages, while the key and the click before it are dropped.
  ASSERT_TRUE(WndAPI()->PostMessage(W, wmUser + 5, 0, 0));
  App->PostCall(MakeMethod<&TModalProbe::Call>(&Probe), nullptr, 0, nullptr);
  const std::u16string Before = FileAPI()->GetCurrentDirectory();
  TRef<TFrameFormOpenDialog> D = Open();
  ASSERT_TRUE(D->Execute());
  EXPECT_EQ(Probe.Calls, 1);
  EXPECT_EQ(Probe.SeenModal, 1);
  EXPECT_EQ(NativeModalCount.load(), 0);
  EXPECT_EQ(Probe.Messages, std::vector<uint32_t>{wmUser + 5});
  EXPECT_EQ(FileAPI()->GetCurrentDirectory(), Before);
  // The window calls Probe.Proc, so it has to go before Probe leaves scope.
  WndAPI()->DestroyWindow(W);
}

TEST_F(FileDialogs, TerminatingTheApplicationEndsZenity) {
  Dir.Write("hang", "");
  // The call is only queued here. It runs in the loop that Execute keeps going, so the application
  // terminates while zenity is open.
  App->PostCall(MakeMethod<&FileDialogs::TerminateApp>(this), nullptr, 0, nullptr);
  const auto Start = std::chrono::steady_clock::now();
  TRef<TFrameFormOpenDialog> D = Open();
  EXPECT_FALSE(D->Execute());
  // The script would sleep for 30 seconds, so returning within 10 shows that the dialog did not
  // wait it out.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  EXPECT_TRUE(Log->Has(u"File dialog: zenity ended as the application terminates"));
  EXPECT_EQ(NativeModalCount.load(), 0);
}

TEST_F(FileDialogs, RunDialogCountsAlsoWhenExecuteThrows) {
  struct TThrowing : TCommonDialog {
    using TCommonDialog::TCommonDialog;
    bool Execute() override {
      Seen = NativeModalCount.load();
      throw std::runtime_error("dialog");
    }
    int32_t Seen = -1;
  };
  auto D = MakeRef<TThrowing>(0);
  // The exception passes through RunDialog to the caller. Seen shows the count was 1 inside
  // Execute, and the global count must be back at 0 afterwards, or the program would go on as if a
  // dialog were open.
  EXPECT_THROW(RunDialog(D.Get()), std::runtime_error);
  EXPECT_EQ(D->Seen, 1);
  EXPECT_EQ(NativeModalCount.load(), 0);
  EXPECT_EQ(MakeRef<TSaveDialog>(0)->Options, cdoHideReadOnly | cdoEnableSizing);
  EXPECT_EQ(MakeRef<TOpenDialog>(0)->Options, cdoHideReadOnly | cdoEnableSizing);
}

}  // namespace filedialogs_test
