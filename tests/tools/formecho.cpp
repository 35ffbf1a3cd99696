// formecho [--seconds N] [--title TEXT] [--failed-x-request]: shows a form on the SDL backend
// and prints one line per form event on standard output, for window tests driven by xdotool,
// and each log line as "log <text>". Prints "ready" once the form is shown; with
// --failed-x-request it then makes an X request fail (about a window that is gone) and prints
// "x request done" once the program has come through it. Exits 0 when the window is closed or
// after N seconds (default 30), 2 on a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appframe/BackendFormController.h"
#include "appframe/PlatformApplication.h"
#include "appframe/wnd/Platform.h"
#include "common/GoneWindowRequest.h"
#include "foundation/Log.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"

namespace {
namespace formecho_impl {

void Line(const std::string& Text) {
  std::fputs((Text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Hex(uint32_t Value, int Digits) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%0*X", Digits, Value);
  return Buf;
}

// Log lines go to standard output.
class TEchoLog : public TLog {
 public:
  void WriteLine(const std::u16string& Text) override { Line("log " + ToUtf8(Text)); }
};

// The form: a close request prints "close", hides the form and ends the loop.
class TEchoForm : public TXqForm {
 public:
  bool Closed = false;
  void CloseQuery(int32_t& Action) override {
    Line("close");
    Closed = true;
    Action = 1;
  }
};

// Prints the form's events.
class TEcho : public TEventHandler {
 public:
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override {
    auto* F = static_cast<TXqForm*>(Sender);
    switch (Code) {
      case feActivated: Line("activated"); break;
      case feDeactivated: Line("deactivated"); break;
      case feMoved:
        Line("moved " + std::to_string(F->BoundsRect().Left) + " " + std::to_string(F->BoundsRect().Top));
        break;
      case feResized:
        Line("resized " + std::to_string(F->Width()) + " " + std::to_string(F->Height()));
        break;
      case feWindowState: Line("state " + std::to_string(F->WindowState())); break;
      case feVisible: Line(std::string("visible ") + (F->Visible() ? "1" : "0")); break;
      case feKey: {
        auto* K = static_cast<TKeybordData*>(Data);
        if (K->Kind == kkChar)
          Line("char U+" + Hex(K->Key, 4) + " " + std::to_string(K->Shift));
        else
          Line(std::string("key ") + (K->Kind == kkDown ? "down " : "up ") + Hex(K->Key, 2) + " " +
               ToUtf8(KeyName(K->Key, false)) + " " + std::to_string(K->Shift));
        break;
      }
      case feMouse: {
        auto* M = static_cast<TFormMouseData*>(Data);
        Line("mouse " + std::to_string(M->Action) + " " + std::to_string(M->Button) + " " + std::to_string(M->X) + " " +
             std::to_string(M->Y) + " " + std::to_string(M->Shift));
        break;
      }
      case feWheel: {
        auto* W = static_cast<TMouseWheelData*>(Data);
        Line("wheel " + std::to_string(W->Wheel.VerticalSteps) + " " + std::to_string(W->X) + " " +
             std::to_string(W->Y) + " " + std::to_string(W->Shift));
        break;
      }
      default: break;
    }
  }
};

int Usage() {
  std::fputs("usage: formecho [--seconds N] [--title TEXT] [--failed-x-request]\n", stderr);
  return 2;
}

}  // namespace formecho_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace formecho_impl;
  int Seconds = 30;
  std::string Title = "formecho";
  bool FailedXRequest = false;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--seconds") == 0 && I + 1 < argc) {
      char* End = nullptr;
      const long V = std::strtol(argv[++I], &End, 10);
      if (!End || *End || V <= 0 || V > 3600) return Usage();
      Seconds = static_cast<int>(V);
    } else if (std::strcmp(argv[I], "--title") == 0 && I + 1 < argc) {
      Title = argv[++I];
    } else if (std::strcmp(argv[I], "--failed-x-request") == 0) {
      FailedXRequest = true;
    } else {
      return Usage();
    }
  }
  SetLog(new TEchoLog);
  if (InitializePlatform(TPlatformKind::Sdl) != TPlatformKind::Sdl) {
    std::fputs("formecho: no SDL video\n", stderr);
    return 1;
  }
  InitializeHookManager();
  InitializeApplication();
  CreateApplication();
  InitializeForms();
  TPlatformApplication* App = PlatformApplication();
  auto* Form = CreateForm<TEchoForm>();
  auto* Echo = new TEcho();
  for (int32_t C = 1; C <= 23; ++C) Form->Events()->AddHandler(C, Echo);
  Form->SetBorderStyle(1);
  Form->SetCaption(FromUtf8(Title));
  const TRect B = Form->BoundsRect();
  Form->SetBoundsRect({B.Left, B.Top, B.Left + 640, B.Top + 480});
  Form->SetVisible(true);
  Line("ready");
  if (FailedXRequest && AskAboutAGoneWindow()) Line("x request done");
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (!Form->Closed && !App->Terminated() && std::chrono::steady_clock::now() < Deadline) {
    App->ProcessMessages();
    SleepMs(2);
  }
  Form->Free();
  Echo->Free();
  FinalizeForms();
  App->Finalize();
  FinalizeApplication();
  FinalizeHookManager();
  FinalizePlatform();
  return 0;
}
