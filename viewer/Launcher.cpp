#include "viewer/Launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "appframe/FormController.h"
#include "appframe/ProgramStart.h"
#include "appframe/XqForm.h"
#include "controls/AskUser.h"
#include "controls/DrawFormServices.h"
#include "controls/FrameMessageBox.h"
#include "controls/UnansweredBox.h"
#include "foundation/CaseFolding.h"
#include "foundation/FileUtils.h"
#include "foundation/Log.h"
#include "foundation/NativePath.h"
#include "foundation/PathText.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringList.h"
#include "foundation/StringUtils.h"
#include "foundation/Tick.h"
#include "show/ShowDiskPath.h"
#include "viewer/CommandLine.h"
#include "viewer/ErrorBox.h"

const char16_t* const DeniedCommands[37] = {
    u">",        u"at",       u"attrib", u"call",   u"cmd",    u"command", u"copy",    u"del",
    u"deltree",  u"erase",    u"for",    u"format", u"fdisk",  u"runonce", u"move",    u"net",
    u"runas",    u"net1",     u"ren",    u"rename", u"replace", u"rmdir",  u"rd",      u"recover",
    u"regedit",  u"rundll",   u"qstart", u"start",  u"sys",    u"type",    u"xcopy",   u"regsrv",
    u"regedt32", u"regsvr32", u"rcp",    u"ftp",    u"tftp"};

namespace {

TProgramStartQuestion StartQuestionSeam = nullptr;
TProcessStarter ProcessStarterSeam = nullptr;
TLaunchAudience AudienceSeam = nullptr;

// A show opens at most one address or document in this many milliseconds.
constexpr int64_t ShowOpenIntervalMs = 1000;

// The show's request being carried out (LaunchFromForm); nil while the player opens something
// of its own. Its entries together count as one opening.
struct TShowLaunchRequest {
  bool Opened = false;
};
TShowLaunchRequest* CurrentShowRequest = nullptr;
bool ShowOpenedBefore = false;
int64_t LastShowOpenMs = 0;

bool LaunchSomeoneSees() { return AudienceSeam ? AudienceSeam() : CanAskUser(); }

// Whether the show's request may hand Target to the desktop's handler unasked: a show's
// timeline can ask for that many times a second, with nobody there. Without anyone to see the
// display nothing opens; else at most one request a second opens something. Refusals are
// logged.
bool LaunchShowMayOpen(const std::u16string& Target) {
  if (!CurrentShowRequest || CurrentShowRequest->Opened) return true;
  if (!LaunchSomeoneSees()) {
    GetLog()->Log(u"Launch: not opened, nobody sees the display: " + Target);
    return false;
  }
  const int64_t Now = TickCount64();
  // A clock that went back (restarted) does not hold anything back.
  if (ShowOpenedBefore && Now >= LastShowOpenMs && Now - LastShowOpenMs < ShowOpenIntervalMs) {
    GetLog()->Log(u"Launch: not opened, the show opened an address or document less than a second ago: " + Target);
    return false;
  }
  ShowOpenedBefore = true;
  LastShowOpenMs = Now;
  CurrentShowRequest->Opened = true;
  return true;
}

// The fallbacks' unquoting: a text of at least 6 characters loses a leading and then a
// trailing double quote.
std::u16string LaunchUnquote(std::u16string S) {
  if (S.size() >= 6) {
    if (S.front() == u'"') S.erase(0, 1);
    if (!S.empty() && S.back() == u'"') S.pop_back();
  }
  return S;
}

bool LaunchIsFailureToFind(int32_t R) { return R == LaunchFileNotFound || R == LaunchPathNotFound; }

int LaunchStart(const std::vector<std::string>& Argv, const std::string& Directory) {
  return ProcessStarterSeam ? ProcessStarterSeam(Argv, Directory) : StartAndReap(Argv, Directory);
}

// Web and mail addresses open with the desktop's handler.
bool LaunchIsAddress(const std::u16string& Target) {
  return StartsWithNoCase(Target, u"http://") || StartsWithNoCase(Target, u"https://") ||
         StartsWithNoCase(Target, u"mailto:");
}

// xdg-open with Target as its one argument; Asked: the user agreed to it.
int32_t LaunchWithHandler(const std::u16string& Target, const std::u16string& Params, bool Asked) {
  if (!Asked && !LaunchShowMayOpen(Target)) return LaunchRefused;
  if (!Params.empty()) GetLog()->Log(u"Launch: parameters of a document are dropped: " + Params);
  const int Error = LaunchStart({"xdg-open", PathToNative(Target)}, {});
  if (Error == 0) return LaunchStarted;
  if (Error == ENOENT) GetLog()->Log(u"Launch: xdg-open is not installed; cannot open " + Target);
  return LaunchFailed;
}

// Asks the user whether the show may start File with Params, in a box over Owner (may be nil):
// modal to it, and the owner has the keyboard again once the box is answered.
bool LaunchMayStartProgram(TXqForm* Owner, const std::u16string& File, const std::u16string& Params) {
  std::u16string Text = u"This show wants to start a program:\r" + File;
  if (!Params.empty()) Text += u" " + Params;
  if (StartQuestionSeam) return StartQuestionSeam(Text);
  // Nobody to ask: the box below writes itself to the log and answers Cancel.
  if (!CanAskUser()) {
    WriteBoxToStdErr(u"Quorvane Player", Text);
    GetLog()->Log(u"Launch: not started, nobody can be asked: " + File);
  }
  TIconImageRec Icon;
  GetDialogIcon(Icon, ditQuestion);
  // "Cancel" answers Esc and the window's close button. The box makes its default button the
  // cancel button only when that is its one button, so the question has no default: Enter
  // never starts a program, and Esc still cancels.
  auto* OwnerForm = dynamic_cast<TServiceForm*>(Owner);
  return ShowFrameMessageBox(OwnerForm ? OwnerForm->Services : nullptr, Text, u"Quorvane Player", {u"Start", u"Cancel"},
                             Icon, -1, 1) == 0;
}

// Starts the program at Path (Desktop: a ".desktop" file) with Params split as a command line.
int32_t LaunchProgram(TXqForm* Owner, const std::u16string& Path, bool Desktop, const std::u16string& File,
                      const std::u16string& Params, const std::u16string& Directory) {
  if (!LaunchMayStartProgram(Owner, File, Params)) {
    GetLog()->Log(u"Launch: the program was not started: " + File);
    return LaunchRefused;
  }
  std::vector<std::string> Argv;
  if (Desktop) Argv = {"gio", "launch"};
  Argv.push_back(PathToNative(Path));
  if (!Params.empty()) {
    TRef<TStringList> Tokens = MakeRef<TStringList>();
    TRef<TCommandsStorage> Storage = MakeRef<TCommandsStorage>();
    ParseCommandLine(Params, *Tokens, *Storage);
    for (int32_t I = 0; I < Tokens->GetCount(); ++I) Argv.push_back(PathToNative(Tokens->Get(I)));
  }
  // The file was found: a failure now (a missing interpreter or gio) is no reason to look for
  // it elsewhere.
  const int Error = LaunchStart(Argv, Directory.empty() ? std::string() : PathToNative(ShowDiskPath(Directory)));
  return Error == 0 ? LaunchStarted : LaunchFailed;
}

// The executable regular file Name on PATH; empty when there is none.
std::u16string LaunchFindOnPath(const std::u16string& Name) {
  const char* PathVar = std::getenv("PATH");
  if (!PathVar || Name.empty()) return {};
  const std::string Want = PathToNative(Name);
  std::string Paths = PathVar;
  size_t Start = 0;
  while (Start <= Paths.size()) {
    size_t End = Paths.find(':', Start);
    if (End == std::string::npos) End = Paths.size();
    std::string Dir = Paths.substr(Start, End - Start);
    if (Dir.empty()) Dir = ".";
    const std::string Candidate = Dir + "/" + Want;
    struct stat St;
    if (stat(Candidate.c_str(), &St) == 0 && S_ISREG(St.st_mode) && access(Candidate.c_str(), X_OK) == 0)
      return PathFromNative(Candidate);
    Start = End + 1;
  }
  return {};
}

// Files the desktop's handler may run as programs (through a compatibility layer, an
// interpreter or a runtime) rather than show: Windows programs, Java archives, scripts,
// AppImages and installers by their name; any file that starts as a script ("#!") or an ELF
// program does, or that has an executable bit (St: the file's status). They need the user's
// consent like any other program.
bool LaunchHandlerMayRun(const std::u16string& Path, const struct stat& St) {
  static const char16_t* const Kinds[] = {
      u".exe", u".com", u".bat", u".cmd", u".msi", u".scr", u".pif", u".jar", u".sh",  u".bash", u".zsh",
      u".ksh", u".csh", u".fish", u".py", u".pyw", u".pl",  u".rb",  u".php", u".lua", u".tcl", u".run",
      u".bin", u".appimage"};
  const std::u16string Ext = ExtractExt(Path);
  for (const char16_t* Kind : Kinds)
    if (SameTextFolded(Ext, Kind)) return true;
  if (St.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return true;
  const int Fd = open(PathToNative(Path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) return false;
  char Head[4] = {};
  ssize_t N;
  do N = read(Fd, Head, sizeof Head);
  while (N < 0 && errno == EINTR);
  close(Fd);
  return (N >= 2 && Head[0] == '#' && Head[1] == '!') || (N == 4 && Head[0] == '\x7f' && Head[1] == 'E' &&
                                                           Head[2] == 'L' && Head[3] == 'F');
}

void LaunchSetZOrder(TXqForm* Form, uint8_t Mode) {
  if (Form->Controller() && Form->Controller()->SetZOrder(Mode)) return;
  TFormUpdate U;
  U.Kind = fuZOrder;
  U.ZOrder = Mode;
  Form->ApplyUpdate(&U, 1);
}

int32_t LaunchOpen(TXqForm* Owner, const std::u16string& File, const std::u16string& Params,
                   const std::u16string& Directory) {
  std::u16string Target = File;
  if (Target.size() >= 2 && Target.front() == u'"' && Target.back() == u'"') Target = Target.substr(1, Target.size() - 2);
  if (Target.empty()) return LaunchFileNotFound;
  if (LaunchIsAddress(Target)) return LaunchWithHandler(Target, Params, false);

  const std::u16string Name = ForwardSlashes(Target);
  std::u16string Base = Directory.empty() ? std::u16string() : ForwardSlashes(Directory);
  if (!Base.empty() && Base.back() != u'/') Base += u'/';
  const std::u16string Wanted = (Name.front() == u'/' || Base.empty()) ? Name : Base + Name;
  std::u16string Disk = ShowDiskPath(Wanted);
  if (Disk.empty()) {
    if (Name.find(u'/') == std::u16string::npos) {
      const std::u16string OnPath = LaunchFindOnPath(Name);
      if (!OnPath.empty()) return LaunchProgram(Owner, OnPath, false, File, Params, Directory);
    }
    const size_t Slash = Wanted.rfind(u'/');
    if (Slash == std::u16string::npos || Slash == 0) return LaunchFileNotFound;
    return ShowDiskPath(Wanted.substr(0, Slash)).empty() ? LaunchPathNotFound : LaunchFileNotFound;
  }
  if (Disk.front() != u'/') Disk = CurrentDir(true) + Disk;
  const std::string DiskPath = PathToNative(Disk);
  struct stat St;
  if (stat(DiskPath.c_str(), &St) != 0) return LaunchFileNotFound;
  bool Asked = false;
  if (S_ISREG(St.st_mode)) {
    const bool Desktop = Disk.size() > 8 && StartsWithNoCase(Disk.substr(Disk.size() - 8), u".desktop");
    if (Desktop || access(DiskPath.c_str(), X_OK) == 0)
      return LaunchProgram(Owner, Disk, Desktop, File, Params, Directory);
    if (LaunchHandlerMayRun(Disk, St)) {
      if (!LaunchMayStartProgram(Owner, File, Params)) {
        GetLog()->Log(u"Launch: the program was not started: " + File);
        return LaunchRefused;
      }
      Asked = true;
    }
  }
  return LaunchWithHandler(Disk, Params, Asked);
}

}  // namespace

std::vector<std::u16string> SplitLaunchRequest(const std::u16string& Text) {
  if (Text.find(u',') == std::u16string::npos) return {Text};
  std::vector<std::u16string> Entries;
  std::u16string Piece;
  bool Quoted = false;
  for (char16_t C : Text + u",") {
    if (C == u'"') Quoted = !Quoted;
    if (C == u',' && !Quoted) {
      Entries.push_back(TrimSpaces(Piece));
      Piece.clear();
    } else {
      Piece += C;
    }
  }
  return Entries;
}

void SplitLaunchEntry(const std::u16string& Entry, std::u16string& File, std::u16string& Params) {
  File.clear();
  Params.clear();
  const bool Quoted = !Entry.empty() && Entry.front() == u'"';
  bool Split = false, DroppedQuote = false;
  for (size_t I = 0; I < Entry.size(); ++I) {
    const char16_t C = Entry[I];
    if (Split) {
      if (C == u'"') DroppedQuote = true;
      else Params += C;
    } else if (C == u'"') {
      if (I > 0) Split = true;
    } else {
      File += C;
      if (C == u' ' && !Quoted) Split = true;
    }
  }
  File = TrimSpaces(File);
  Params = TrimSpaces(Params);
  if (Quoted) File = u"\"" + File + u"\"";
  if (DroppedQuote) Params = u"\"" + Params + u"\"";
}

std::u16string ExtractCommandVerb(const std::u16string& Command) {
  if (Command.find(u'>') != std::u16string::npos) return u">";
  std::u16string S;
  bool Quoted = false;
  for (char16_t C : Command) {
    if (C == u'"') Quoted = !Quoted;
    else if (Quoted && (C == u' ' || C == u'\t')) C = u'_';
    if (C != u'@' && C != u'"' && C != u'|') S += C;
  }
  size_t B = 0;
  while (B < S.size() && (S[B] == u' ' || S[B] == u'\t')) ++B;
  size_t E = B;
  while (E < S.size() && S[E] != u' ' && S[E] != u'\t') ++E;
  std::u16string Word = S.substr(B, E - B);
  for (char16_t& C : Word)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  if (Word.empty()) return Word;
  if (const size_t P = Word.rfind(u'\\'); P != std::u16string::npos) Word.erase(0, P + 1);
  if (const size_t P = Word.rfind(u'/'); P != std::u16string::npos) Word.erase(0, P + 1);
  if (const size_t P = Word.find(u'.'); P != std::u16string::npos) Word.erase(P);
  return Word;
}

bool IsAllowedCommand(const std::u16string& Command) {
  const std::u16string Verb = ExtractCommandVerb(Command);
  for (const char16_t* Denied : DeniedCommands)
    if (Verb == Denied) return false;
  return true;
}

int32_t ShellExec(TXqForm* Owner, const std::u16string& Verb, const std::u16string& File, const std::u16string& Params,
                  const std::u16string& Directory, int32_t ShowCommand) {
  (void)Verb;
  (void)ShowCommand;
  // A form that stays on top would hide what starts: it steps down first, and back up when
  // nothing started.
  const uint8_t Mode = Owner ? Owner->ZOrder() : 0;
  const bool Lowered = Mode == 1 || Mode == 3;
  if (Lowered) LaunchSetZOrder(Owner, static_cast<uint8_t>(Mode - 1));
  const int32_t R = LaunchOpen(Owner, File, Params, Directory);
  if (Lowered && R <= 32) LaunchSetZOrder(Owner, Mode);
  return R;
}

void LaunchFiles(const std::u16string& Request, const std::u16string& Folder, TXqForm* Owner) {
  if (Request.empty()) return;
  const std::vector<std::u16string> Entries = SplitLaunchRequest(Request);
  for (const std::u16string& Entry : Entries) {
    if (IsAllowedCommand(Entry)) continue;
    static const std::u16string Denied = u"Command line contains prohibited command and will not be performed.";
    GetLog()->Log(u"Launch: refused, the request holds a denied command: " + Entry);
    // The player's own error box, modal over Owner: the show plays on behind it.
    auto* OwnerForm = dynamic_cast<TServiceForm*>(Owner);
    ShowErrorBox(OwnerForm ? OwnerForm->Services : nullptr, Denied);
    return;
  }
  for (const std::u16string& Entry : Entries) {
    std::u16string File, Params;
    SplitLaunchEntry(Entry, File, Params);
    if (File.empty()) continue;
    int32_t R = ShellExec(Owner, {}, File, Params, {}, 5);
    if (!LaunchIsFailureToFind(R)) continue;
    if (!Params.empty()) {
      ShellExec(Owner, {}, LaunchUnquote(File), LaunchUnquote(Params), {}, 5);
      continue;
    }
    const std::u16string Bare = LaunchUnquote(File);
    R = ShellExec(Owner, {}, LastNameComponent(Bare), {}, Folder, 5);
    // Without a show folder there is nothing more to try (the joined path would start at "/").
    if (!LaunchIsFailureToFind(R) || Folder.empty()) continue;
    std::u16string Dir = Folder;
    if (Dir.size() >= 4 && (Dir.back() == u'\\' || Dir.back() == u'/')) Dir.pop_back();
    ShellExec(Owner, {}, Dir + u"/" + Bare, {}, {}, 5);
  }
}

void LaunchFromForm(TXqForm* Form, const std::u16string& Request, const std::u16string& Folder) {
  TShowLaunchRequest ShowRequest;
  TShowLaunchRequest* const Outer = CurrentShowRequest;
  CurrentShowRequest = &ShowRequest;
  TScopeGuard Restore([Outer] { CurrentShowRequest = Outer; }, "LaunchFromForm");
  LaunchFiles(Request, Folder, Form && Form->Controller() ? Form : nullptr);
}

void OpenDocument(const std::u16string& Text) { LaunchFiles(Text, {}, nullptr); }

void PrintFile(const std::u16string& Path) {
  if (LaunchFindOnPath(u"lp").empty()) {
    GetLog()->Log(u"Print: lp not found (CUPS is needed to print)");
    return;
  }
  StartAndReap({"lp", "--", PathToNative(Path)}, {}, true);
}

void SetProgramStartQuestion(TProgramStartQuestion Question) { StartQuestionSeam = Question; }
void SetProcessStarter(TProcessStarter Starter) { ProcessStarterSeam = Starter; }
void SetLaunchAudience(TLaunchAudience Audience) {
  AudienceSeam = Audience;
  ShowOpenedBefore = false;
}
