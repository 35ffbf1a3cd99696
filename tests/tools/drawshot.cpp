// drawshot [--seconds N] [--title TEXT]: shows a borderless 200 x 100 draw form at (100, 80)
// on the SDL backend, painted in software with a fixed pattern (background #204080, a #F0C010
// block at (20, 10)-(60, 30), white at alpha 128 over rows 40-59), for screenshot tests.
// Prints "ready X Y W H" (the client area on the screen) once painted; exits 0 when the
// window is closed or after N seconds (default 30), 2 on a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appframe/BackendDrawForm.h"
#include "appframe/PlatformApplication.h"
#include "appframe/wnd/Platform.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "imaging/Imaging.h"

namespace {
namespace drawshot_impl {

class TShotForm : public TDrawForm {
 public:
  using TDrawForm::TDrawForm;
  void Paint(TDevDrawSurface* S) override {
    S->FillRect({0, 0, 10000, 10000}, 0xFF204080);
    S->FillRect({20, 10, 60, 30}, 0xFFF0C010);
    S->FillRect({0, 40, 200, 60}, 0x80FFFFFF);
  }
};

int Usage() {
  std::fputs("usage: drawshot [--seconds N] [--title TEXT]\n", stderr);
  return 2;
}

}  // namespace drawshot_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace drawshot_impl;
  int Seconds = 30;
  std::string Title = "drawshot";
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--seconds") == 0 && I + 1 < argc) {
      char* End = nullptr;
      const long V = std::strtol(argv[++I], &End, 10);
      if (!End || *End || V <= 0 || V > 3600) return Usage();
      Seconds = static_cast<int>(V);
    } else if (std::strcmp(argv[I], "--title") == 0 && I + 1 < argc) {
      Title = argv[++I];
    } else {
      return Usage();
    }
  }
  if (InitializePlatform(TPlatformKind::Sdl) != TPlatformKind::Sdl) {
    std::fputs("drawshot: no SDL video\n", stderr);
    return 1;
  }
  InitializeImaging();
  InitializeHookManager();
  InitializeApplication();
  CreateApplication();
  InitializeForms();
  InitializeBackendDrawForm();
  TPlatformApplication* App = PlatformApplication();
  auto* Form = CreateForm<TShotForm>(uint8_t(0));
  Form->SetBorderStyle(0);
  Form->SetCaption(FromUtf8(Title));
  Form->SetBoundsRect({100, 80, 300, 180});
  Form->SetVisible(true);
  for (int I = 0; I < 20; ++I) {
    App->ProcessMessages();
    SleepMs(5);
  }
  Form->Invalidate({});
  const TPoint Origin = Form->ClientToScreen({0, 0});
  const TPoint Size = Form->ClientSize();
  std::printf("ready %d %d %d %d\n", Origin.X, Origin.Y, Size.X, Size.Y);
  std::fflush(stdout);
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  // Closing the draw form frees it, and the last form going terminates the application.
  while (!App->Terminated() && std::chrono::steady_clock::now() < Deadline) {
    App->ProcessMessages();
    SleepMs(2);
  }
  while (FirstForm()) FirstForm()->Free();
  FinalizeBackendDrawForm();
  FinalizeForms();
  App->Finalize();
  FinalizeApplication();
  FinalizeHookManager();
  FinalizePlatform();
  return 0;
}
