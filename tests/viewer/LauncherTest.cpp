#include "viewer/Launcher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "../appframe/AppFixture.h"
#include "appframe/BackendFormController.h"
#include "appframe/ProgramStart.h"
#include "appframe/XqForm.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/TextConv.h"
#include "imaging/Imaging.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "viewer/ErrorBox.h"
#include "viewer/StartupServices.h"

namespace {

using TTexts = std::vector<std::u16string>;
using TArgv = std::vector<std::string>;

// ---- Parsing: nothing is started ----

TEST(LaunchParsing, RequestsSplitAtCommasOutsideQuotes) {
  struct TCase {
    std::u16string Text;
    TTexts Entries;
  };
  const TCase Cases[] = {
      {u"a.pdf,b.pdf", {u"a.pdf", u"b.pdf"}},
      {u"\"a,b.pdf\",c.pdf", {u"\"a,b.pdf\"", u"c.pdf"}},
      {u"  a.pdf  ,\tb.pdf ", {u"a.pdf", u"\tb.pdf"}},
      {u" lone entry ", {u" lone entry "}},  // no comma: the text unchanged
      {u"x,", {u"x", u""}},
      {u"\"open,", {}},  // the quote never closes: no cut, no entry
      {u"", {u""}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(SplitLaunchRequest(C.Text), C.Entries) << ToUtf8(C.Text);
}

TEST(LaunchParsing, EntriesSplitIntoFileAndParameters) {
  struct TCase {
    std::u16string Entry, File, Params;
  };
  const TCase Cases[] = {
      {u"prog arg1 \"arg 2\"", u"prog", u"\"arg1 arg 2\""},
      {u"\"my file.pdf\" -x", u"\"my file.pdf\"", u"-x"},
      {u"doc.pdf", u"doc.pdf", u""},
      {u"\"only quoted.pdf\"", u"\"only quoted.pdf\"", u""},
      {u"prog   a   b  ", u"prog", u"a   b"},
      {u"pro\"g x\"", u"pro", u"\"g x\""},  // a quote after the first character splits
      {u"\"", u"\"\"", u""},
      {u"", u"", u""},
  };
  for (const TCase& C : Cases) {
    std::u16string File, Params;
    SplitLaunchEntry(C.Entry, File, Params);
    EXPECT_EQ(File, C.File) << ToUtf8(C.Entry);
    EXPECT_EQ(Params, C.Params) << ToUtf8(C.Entry);
  }
}

TEST(LaunchParsing, CommandVerbsAndTheDenyList) {
  struct TCase {
    std::u16string Command, Verb;
    bool Allowed;
  };
  const TCase Cases[] = {
      {u"\"C:\\Windows\\System32\\cmd.exe\" /c dir", u"cmd", false},
      {u"START x", u"start", false},
      {u"starter", u"starter", true},
      {u"notes.txt > out.txt", u">", false},
      {u"\"a>b.pdf\"", u">", false},
      {u"http://x.org/page.html", u"page", true},
      {u"@echo", u"echo", true},
      {u" \t copy a b", u"copy", false},
      {u"C:/Tools/FORMAT.COM c:", u"format", false},
      {u"\"my prog.exe\" x", u"my_prog", true},
      {u"del|x", u"delx", true},
      {u"|del x", u"del", false},
      {u"", u"", true},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(ExtractCommandVerb(C.Command), C.Verb) << ToUtf8(C.Command);
    EXPECT_EQ(IsAllowedCommand(C.Command), C.Allowed) << ToUtf8(C.Command);
  }
  // Every word of the list is denied in any letter case; a longer word is not.
  for (const char16_t* Word : DeniedCommands) {
    std::u16string Upper = Word;
    for (char16_t& C : Upper)
      if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
    EXPECT_FALSE(IsAllowedCommand(std::u16string(Word) + u" x")) << ToUtf8(Word);
    EXPECT_FALSE(IsAllowedCommand(Upper)) << ToUtf8(Upper);
    if (std::u16string(Word) != u">") {
      EXPECT_TRUE(IsAllowedCommand(std::u16string(Word) + u"zz x")) << ToUtf8(Word);
    }
  }
}

// ---- Launching with a recorder in place of starting ----

std::vector<TArgv> LtStarted;
std::vector<std::string> LtStartedIn;
int LtStartError = 0;
int LtRecordStart(const TArgv& Argv, const std::string& Directory) {
  if (LtStartError != 0) return LtStartError;
  LtStarted.push_back(Argv);
  LtStartedIn.push_back(Directory);
  return 0;
}

std::vector<std::u16string> LtQuestions;
bool LtAnswer = true;
bool LtAsk(const std::u16string& Text) {
  LtQuestions.push_back(Text);
  return LtAnswer;
}
bool LtSomeoneSees() { return true; }

class LaunchTest : public TAppTest {
 protected:
  void SetUp() override {
    TAppTest::SetUp();
    // As in the program, imaging comes before any box: the question's icon is looked up once
    // per process, and a lookup before the built-in icons are registered would stay empty.
    InitializeImaging();
    InitializeFileStreams();
    LtStarted.clear();
    LtStartedIn.clear();
    LtQuestions.clear();
    LtStartError = 0;
    LtAnswer = true;
    SetProcessStarter(&LtRecordStart);
    SetProgramStartQuestion(&LtAsk);
    SetLaunchAudience(&LtSomeoneSees);
  }
  void TearDown() override {
    SetProcessStarter(nullptr);
    SetProgramStartQuestion(nullptr);
    SetLaunchAudience(nullptr);
    TAppTest::TearDown();
  }
  // A file made executable (or not) in the test's folder.
  std::string Make(const std::string& Name, const std::string& Text, bool Executable) {
    const std::string P = Dir.Write(Name, Text);
    chmod(P.c_str(), Executable ? 0755 : 0644);
    return P;
  }

  TTempDir Dir;
};

TEST_F(LaunchTest, WhatAFileIsDecidesHowItOpens) {
  const std::string Doc = Make("Report.pdf", "%PDF", false);
  const std::string Prog = Make("tool.sh", "#!/bin/sh\n", true);
  const std::string Desktop = Make("viewer.desktop", "[Desktop Entry]\n", false);
  ASSERT_EQ(mkdir(Dir.File("Sub").c_str(), 0700), 0);
  const std::string Inner = Make("Sub/inner.txt", "text", false);
  const std::string Setup = Make("Setup.EXE", "MZ", false);
  // Files the desktop's handler may run, none of them executable here.
  const std::string Script = Make("install.sh", "echo hi\n", false);
  const std::string Image = Make("Player-x86_64.AppImage", "data", false);
  const std::string Shebang = Make("notes.txt", "#!/bin/sh\necho hi\n", false);
  const std::string Elf = Make("blob", std::string("\x7f" "ELF\2\1\1", 7), false);
  const std::u16string D = FromUtf8(Dir.Path());
  struct TCase {
    std::u16string File, Params, Directory;
    int32_t Result;
    TArgv Argv;  // empty: nothing started
    bool Asked;
  };
  const TCase Cases[] = {
      {FromUtf8(Doc), u"", u"", LaunchStarted, {"xdg-open", Doc}, false},
      {u"\"" + FromUtf8(Doc) + u"\"", u"-page 2", u"", LaunchStarted, {"xdg-open", Doc}, false},
      {u"https://x.org", u"", u"", LaunchStarted, {"xdg-open", "https://x.org"}, false},
      {u"MAILTO:someone@x.org", u"", u"", LaunchStarted, {"xdg-open", "MAILTO:someone@x.org"}, false},
      // A show made on Windows: backslashes and another letter case.
      {u"SUB\\INNER.TXT", u"", D, LaunchStarted, {"xdg-open", Inner}, false},
      {u"REPORT.PDF", u"", D + u"/", LaunchStarted, {"xdg-open", Doc}, false},
      {u"Sub", u"", D, LaunchStarted, {"xdg-open", Dir.File("Sub")}, false},
      {u"tool.sh", u"a \"b c\"", D, LaunchStarted, {Prog, "a", "b c"}, true},
      {FromUtf8(Desktop), u"", u"", LaunchStarted, {"gio", "launch", Desktop}, true},
      // The desktop's handler would run a Windows program: asked like any other program.
      {u"setup.exe", u"", D, LaunchStarted, {"xdg-open", Setup}, true},
      // So would a script, an AppImage, and a file that starts as a script or an ELF program.
      {u"install.sh", u"", D, LaunchStarted, {"xdg-open", Script}, true},
      {u"player-x86_64.appimage", u"", D, LaunchStarted, {"xdg-open", Image}, true},
      {u"notes.txt", u"", D, LaunchStarted, {"xdg-open", Shebang}, true},
      {u"blob", u"", D, LaunchStarted, {"xdg-open", Elf}, true},
      {u"missing.pdf", u"", D, LaunchFileNotFound, {}, false},
      {D + u"/no-such-folder/missing.pdf", u"", u"", LaunchPathNotFound, {}, false},
      {u"", u"", u"", LaunchFileNotFound, {}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.File));
    LtStarted.clear();
    LtQuestions.clear();
    EXPECT_EQ(ShellExec(nullptr, {}, C.File, C.Params, C.Directory, 5), C.Result);
    if (C.Argv.empty()) {
      EXPECT_TRUE(LtStarted.empty());
    } else {
      ASSERT_EQ(LtStarted.size(), 1u);
      EXPECT_EQ(LtStarted[0], C.Argv);
    }
    EXPECT_EQ(LtQuestions.size(), C.Asked ? 1u : 0u);
  }
  EXPECT_TRUE(Log->Has(u"Launch: parameters of a document are dropped: -page 2"));
  // A program runs in the folder it was named from.
  EXPECT_EQ(ShellExec(nullptr, {}, u"tool.sh", {}, D, 5), LaunchStarted);
  EXPECT_EQ(LtStartedIn.back(), Dir.Path());

  // No xdg-open: a failure of its own, not "file not found" (which would try other paths).
  LtStartError = ENOENT;
  EXPECT_EQ(ShellExec(nullptr, {}, FromUtf8(Doc), {}, {}, 5), LaunchFailed);
  EXPECT_TRUE(Log->Has(u"Launch: xdg-open is not installed; cannot open " + FromUtf8(Doc)));
  // A program found but not startable (its interpreter missing) is not looked for elsewhere.
  LtQuestions.clear();
  LaunchFiles(u"tool.sh", D, nullptr);
  EXPECT_EQ(LtQuestions.size(), 1u);
  EXPECT_EQ(ShellExec(nullptr, {}, u"tool.sh", {}, D, 5), LaunchFailed);
}

TEST_F(LaunchTest, AProgramStartsOnlyWithTheUsersConsent) {
  const std::string Prog = Make("tool.sh", "#!/bin/sh\n", true);
  const std::u16string Entry = FromUtf8(Prog) + u" -x y";
  LtAnswer = false;
  LaunchFiles(Entry, {}, nullptr);
  EXPECT_TRUE(LtStarted.empty());
  ASSERT_EQ(LtQuestions.size(), 1u);
  EXPECT_EQ(LtQuestions[0], u"This show wants to start a program:\r" + Entry);
  // A program the desktop's handler would run is refused the same way.
  const std::string Setup = Make("setup.exe", "MZ", false);
  EXPECT_EQ(ShellExec(nullptr, {}, FromUtf8(Setup), {}, {}, 5), LaunchRefused);
  EXPECT_TRUE(LtStarted.empty());
  ASSERT_EQ(LtQuestions.size(), 2u);
  EXPECT_EQ(LtQuestions[1], u"This show wants to start a program:\r" + FromUtf8(Setup));

  LtAnswer = true;
  LaunchFiles(Entry, {}, nullptr);
  ASSERT_EQ(LtStarted.size(), 1u);
  EXPECT_EQ(LtStarted[0], (TArgv{Prog, "-x", "y"}));

  // Nobody to ask (the headless backend): refused, with a log line.
  SetProgramStartQuestion(nullptr);
  LtStarted.clear();
  testing::internal::CaptureStderr();
  LaunchFiles(Entry, {}, nullptr);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(LtStarted.empty());
  // On standard error the line break is a line feed: a bare CR would let the path overwrite it.
  EXPECT_NE(Err.find("Quorvane Player: This show wants to start a program:\n" + ToUtf8(Entry) + "\n"), std::string::npos)
      << Err;
  EXPECT_TRUE(Log->Has(u"Launch: not started, nobody can be asked: " + FromUtf8(Prog)));
  EXPECT_TRUE(Log->Has(u"Message box \"Quorvane Player\": This show wants to start a program:\r" + Entry));
  // Documents and addresses open without a question.
  LaunchFiles(u"https://x.org/a.html", {}, nullptr);
  EXPECT_EQ(LtStarted.size(), 1u);
}

// A script that lies in the show's folder only, named by a show's action: the user is asked
// before the desktop's handler gets it, and a refusal hands on nothing.
TEST_F(LaunchTest, AScriptInTheShowFolderAsksBeforeItIsHandedOn) {
  TTempDir Show;
  const std::string Script = Show.Write("setup-5d1e.sh", "echo hi\n");
  chmod(Script.c_str(), 0644);
  for (bool Agree : {false, true}) {
    SCOPED_TRACE(Agree ? "agreed" : "refused");
    LtStarted.clear();
    LtQuestions.clear();
    LtAnswer = Agree;
    LaunchFromForm(nullptr, u"setup-5d1e.sh", FromUtf8(Show.Path()));
    EXPECT_EQ(LtQuestions, TTexts{u"This show wants to start a program:\rsetup-5d1e.sh"});
    if (Agree) EXPECT_EQ(LtStarted, std::vector<TArgv>{(TArgv{"xdg-open", Script})});
    else EXPECT_TRUE(LtStarted.empty());
  }
}

TEST_F(LaunchTest, ADeniedEntryCancelsTheWholeRequest) {
  const std::string Doc = Make("a.pdf", "%PDF", false);
  for (const std::u16string& Request :
       {FromUtf8(Doc) + u",copy a b", u"copy a b," + FromUtf8(Doc), FromUtf8(Doc) + u", \"C:\\x\\Cmd.EXE\" /c"}) {
    SCOPED_TRACE(ToUtf8(Request));
    // The player's error box, titled as its others.
    const std::u16string Box =
        u"Message box \"" + ErrorCaption() + u"\": Command line contains prohibited command and will not be performed.";
    const int Boxes = Log->Count(Box);
    LaunchFiles(Request, {}, nullptr);
    EXPECT_TRUE(LtStarted.empty());
    EXPECT_EQ(Log->Count(Box), Boxes + 1);
  }
}

TEST_F(LaunchTest, FilesNotFoundAreLookedForInTheShowFolder) {
  TTempDir Show;
  const std::string Doc = Show.Write("Notes-7a1e.pdf", "%PDF");
  const std::string Deep = Show.Write("Deep-7a1e.pdf", "%PDF");
  const std::u16string Folder = FromUtf8(Show.Path());
  struct TCase {
    std::u16string Request, Folder;
    TArgv Argv;
  };
  const TCase Cases[] = {
      {u"Notes-7a1e.pdf", Folder, {"xdg-open", Doc}},
      {u"notes-7A1E.PDF", Folder + u"/", {"xdg-open", Doc}},
      {u"\"C:\\Shows\\Old\\Deep-7a1e.pdf\"", Folder, {"xdg-open", Deep}},
      {u"Notes-7a1e.pdf", u"", {}},
      {u"Gone-7a1e.pdf", Folder, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Request));
    LtStarted.clear();
    LaunchFiles(C.Request, C.Folder, nullptr);
    if (C.Argv.empty()) EXPECT_TRUE(LtStarted.empty());
    else EXPECT_EQ(LtStarted, std::vector<TArgv>{C.Argv});
  }
}

// ---- Launching real stand-ins ----

// Each start runs to its end before the next, so that what the stand-ins write comes in order.
TXqForm* LtOwner = nullptr;
int LtOwnerModeAtStart = -1;
int LtStartAndWait(const TArgv& Argv, const std::string& Directory) {
  LtOwnerModeAtStart = LtOwner ? LtOwner->ZOrder() : -1;
  const int R = StartAndReap(Argv, Directory);
  EXPECT_TRUE(WaitForStartedPrograms(10000));
  return R;
}

class LaunchStandIns : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    ASSERT_EQ(mkdir(Bin.c_str(), 0700), 0);
    for (const char* Name : {"xdg-open", "standin-prog"}) {
      const std::string Script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + Out(Name) + "'; done\n";
      const std::string P = Dir.Write(std::string("bin/") + Name, Script);
      chmod(P.c_str(), 0755);
    }
    const char* Old = std::getenv("PATH");
    Path = std::make_unique<TScopedEnv>("PATH", (Bin + ":" + (Old ? Old : "/usr/bin:/bin")).c_str());
    SetProcessStarter(&LtStartAndWait);
  }
  void TearDown() override {
    LtOwner = nullptr;
    Path.reset();
    LaunchTest::TearDown();
  }
  std::string Out(const std::string& Name) const { return Dir.File(Name + ".txt"); }
  std::vector<std::string> Lines(const std::string& Name) const {
    std::vector<std::string> L;
    const std::string Text = TTempDir::Read(Out(Name));
    size_t Start = 0;
    for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
      L.push_back(Text.substr(Start, End - Start));
    return L;
  }

  std::string Bin = Dir.File("bin");
  std::unique_ptr<TScopedEnv> Path;
};

TEST_F(LaunchStandIns, DocumentsAndAddressesGoToXdgOpenInOrder) {
  TTempDir Show;
  const std::string A = Show.Write("a.pdf", "%PDF"), B = Show.Write("b b.pdf", "%PDF");
  const std::string ShowOnly = Show.Write("only-in-show-3f9c.pdf", "%PDF");
  LaunchFiles(FromUtf8(A) + u",\"" + FromUtf8(B) + u"\", https://x.org ,only-in-show-3f9c.pdf", FromUtf8(Show.Path()),
              nullptr);
  EXPECT_EQ(Lines("xdg-open"), (std::vector<std::string>{A, B, "https://x.org", ShowOnly}));
}

TEST_F(LaunchStandIns, ProgramParametersArriveAsLiteralArguments) {
  const std::string Was = ToUtf8(CurrentDir(false));
  ASSERT_TRUE(ChangeCurrentDir(FromUtf8(Dir.Path())));
  LaunchFiles(u"standin-prog one \"two words\"", {}, nullptr);
  LaunchFiles(u"standin-prog a;b | $(touch pwned) `touch pwned2` && touch pwned3", {}, nullptr);
  ChangeCurrentDir(FromUtf8(Was));
  EXPECT_EQ(Lines("standin-prog"), (std::vector<std::string>{"one two words", "a;b", "|", "$(touch", "pwned)",
                                                              "`touch", "pwned2`", "&&", "touch", "pwned3"}));
  for (const char* Name : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(FileExists(FromUtf8(Dir.File(Name)))) << Name;
  EXPECT_EQ(LtQuestions.size(), 2u);

  // Refused, or nobody to ask: the program never runs.
  LtAnswer = false;
  LaunchFiles(u"standin-prog refused", {}, nullptr);
  SetProgramStartQuestion(nullptr);
  LaunchFiles(u"standin-prog unasked", {}, nullptr);
  EXPECT_EQ(Lines("standin-prog").size(), 10u);
}

TEST_F(LaunchStandIns, AnOwnerOnTopStepsDownForAStartAndBackAfterAFailure) {
  InitializeForms();
  TXqForm* Form = TXqForm::Create();
  LtOwner = Form;
  Form->SetVisible(true);
  const std::string Doc = Dir.Write("doc.pdf", "%PDF");
  Form->Controller()->SetZOrder(1);
  ASSERT_EQ(Form->ZOrder(), 1);
  EXPECT_EQ(ShellExec(Form, {}, FromUtf8(Dir.File("missing.pdf")), {}, {}, 5), LaunchFileNotFound);
  EXPECT_EQ(Form->ZOrder(), 1) << "not on top again after a failed start";
  EXPECT_EQ(ShellExec(Form, {}, FromUtf8(Doc), {}, {}, 5), LaunchStarted);
  EXPECT_EQ(LtOwnerModeAtStart, 0) << "still on top while the program started";
  EXPECT_EQ(Form->ZOrder(), 0) << "on top again after a start";
  // LaunchFromForm launches with the form as owner.
  Form->Controller()->SetZOrder(1);
  LaunchFromForm(Form, FromUtf8(Doc), {});
  EXPECT_EQ(Form->ZOrder(), 0);
  EXPECT_EQ(Lines("xdg-open"), (std::vector<std::string>{Doc, Doc}));
  Form->Free();
  FinalizeForms();
}

}  // namespace
