// clipecho: the clipboard and the file dialog's owner on the SDL backend, for the X11 window
// test (clipecho_test.py runs it under Xvfb). Prints one line per finding:
//   changes-after-own-set N   change events after the program's SetText
//   xclip-read TEXT           what "xclip -o -selection clipboard" read from the program
//   changes-after-xclip N     change events after xclip took the clipboard over
//   gettext TEXT              the program's GetText after that
//   x11-window ID             the X11 id of the owner window
//   dialog R                  the result of an open dialog owned by that window
// Exits 0 after the run, 1 when SDL has no video.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "appframe/Clipboard.h"
#include "appframe/CommonDialogs.h"
#include "appframe/PlatformApplication.h"
#include "appframe/wnd/Platform.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"

extern char** environ;

namespace {
namespace clipecho_impl {

void Line(const std::string& Text) {
  std::fputs((Text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

struct TOwnerProc {
  intptr_t Proc(TWindowHandle W, uint32_t M, intptr_t WP, intptr_t LP) { return WndAPI()->DefWindowProc(W, M, WP, LP); }
};

class TCounter : public TEventHandler {
 public:
  void HandleEvent(TRefObject*, int32_t, void*) override { ++Count; }
  int Count = 0;
};

// Runs the loop for Ms milliseconds.
void Pump(int Ms) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < End) {
    PlatformApplication()->ProcessMessages();
    SleepMs(5);
  }
}

// Runs Argv with standard input from In and output to Out while the loop goes on (the program
// must answer the X selection requests meanwhile); the exit status, -1 when it failed.
int RunPumping(std::vector<std::string> Argv, const char* In, const char* Out) {
  std::vector<char*> Args;
  for (std::string& A : Argv) Args.push_back(A.data());
  Args.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, In, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, Out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // xclip -i stays behind as the clipboard's owner: it must hold none of our pipes.
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  const int Error = posix_spawnp(&Pid, Args[0], &Actions, nullptr, Args.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Error) return -1;
  int Status = 0;
  for (int I = 0; I < 2000; ++I) {
    if (waitpid(Pid, &Status, WNOHANG) == Pid) return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    Pump(5);
  }
  return -1;
}

std::string ReadFile(const std::string& Path) {
  std::string S;
  if (FILE* F = std::fopen(Path.c_str(), "rb")) {
    char Buf[4096];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) S.append(Buf, N);
    std::fclose(F);
  }
  return S;
}

}  // namespace clipecho_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace clipecho_impl;
  const std::string Tmp = argc > 1 ? argv[1] : "/tmp";
  if (InitializePlatform(TPlatformKind::Sdl) != TPlatformKind::Sdl) {
    std::fputs("clipecho: no SDL video\n", stderr);
    return 1;
  }
  InitializeFileStreams();
  InitializeHookManager();
  InitializeApplication();
  CreateApplication();
  InitializeClipboard();
  auto Counter = MakeRef<TCounter>();
  Clipboard->AddHandler(ClipboardChangedEvent, Counter.Get());
  Pump(200);
  Clipboard->CheckChanged();
  Counter->Count = 0;

  Clipboard->SetText(u"from the program \u2713");
  Pump(500);
  Line("changes-after-own-set " + std::to_string(Counter->Count));
  const std::string Out = Tmp + "/clipecho-out.txt";
  RunPumping({"xclip", "-o", "-selection", "clipboard"}, "/dev/null", Out.c_str());
  Line("xclip-read " + ReadFile(Out));

  Counter->Count = 0;
  const std::string In = Tmp + "/clipecho-in.txt";
  if (FILE* F = std::fopen(In.c_str(), "wb")) {
    std::fputs("from xclip", F);
    std::fclose(F);
  }
  RunPumping({"xclip", "-i", "-selection", "clipboard"}, In.c_str(), "/dev/null");
  Pump(1500);
  Line("changes-after-xclip " + std::to_string(Counter->Count));
  std::u16string Text;
  Clipboard->GetText(Text);
  Line("gettext " + ToUtf8(Text));

  TCreateWindowParams P;
  P.WindowName = u"clipecho owner";
  P.Width = 200;
  P.Height = 100;
  TOwnerProc OwnerProc;
  const TWindowHandle Owner = WndAPI()->CreateWindow(P, MakeMethod<&TOwnerProc::Proc>(&OwnerProc));
  WndAPI()->ShowWindowState(Owner, scShowNormal, true);
  Pump(200);
  Line("x11-window " + std::to_string(WndAPI()->GetX11Window(Owner)));
  auto Dialog = MakeRef<TOpenDialog>(Owner);
  Line(std::string("dialog ") + (RunDialog(Dialog.Get()) ? "1" : "0"));
  WndAPI()->DestroyWindow(Owner);

  Clipboard->RemoveAllOf(Counter.Get());
  FinalizeClipboard();
  PlatformApplication()->Finalize();
  FinalizeApplication();
  FinalizeHookManager();
  FinalizePlatform();
  return 0;
}
