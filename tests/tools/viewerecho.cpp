// viewerecho [--seconds N] SHOW: plays the packed show SHOW in a show viewer on a GL form of the
// SDL backend (the window named "viewerecho"), for window tests driven by xdotool. The viewer's
// key callback maps keys with the show's input mapping and carries out next slide (action 3)
// and pause (action 5) itself. Prints "ready" once the show is opened and playing, "key <code>
// <action type>" for each key press it maps, "paused <0|1>" when the pause changes, and
// "position <ms> <duration> <ended>" for each position report. Ends after N seconds (default
// 30) or when the window is closed: exit 0; 1 when the show or the display cannot be opened;
// 2 on a usage error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appframe/AppPostman.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/BackendFormController.h"
#include "appframe/BackendMenuServices.h"
#include "appframe/PlatformApplication.h"
#include "appframe/Screen.h"
#include "appframe/wnd/Platform.h"
#include "appframe/wnd/PlatformError.h"
#include "controls/Controls.h"
#include "controls/DrawFormServices.h"
#include "controls/DrawFrameUtils.h"
#include "device3d/Dev3DDrawer.h"
#include "device3d/Engine3D.h"
#include "device3d/Shader3D.h"
#include "device3d/gl/GLEngine.h"
#include "foundation/FileStream.h"
#include "foundation/TextConv.h"
#include "foundation/Tick.h"
#include "imaging/Imaging.h"
#include "media/Media.h"
#include "objects/Objects.h"
#include "scene/Scene.h"
#include "show/Show.h"
#include "show/ShowLocator.h"
#include "show/VykSource.h"
#include "support/gl/GLTestHarness.h"
#include "text/Text.h"
#include "text/freetype/FreeTypeFontUtils.h"
#include "viewer/CommandLine.h"
#include "viewer/InputMapping.h"
#include "viewer/Viewer.h"
#include "viewer/VykShowViewer.h"

namespace {
namespace viewerecho_impl {

void Line(const std::string& Text) {
  std::fputs((Text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int Usage() {
  std::fputs("usage: viewerecho [--seconds N] SHOW\n", stderr);
  return 2;
}

// What the viewer reports, and the actions its keys ask for.
struct TEcho {
  TVykShowViewer* Viewer = nullptr;
  TInputMappingClass* Mapping = nullptr;
  TVykSource* Source = nullptr;
  std::chrono::steady_clock::time_point Deadline;

  void Position(int64_t Position, int32_t Duration, bool Ended) {
    Line("position " + std::to_string(Position) + " " + std::to_string(Duration) + " " + (Ended ? "1" : "0"));
    // The play loop runs inside one event: the time limit is checked here too.
    if (std::chrono::steady_clock::now() >= Deadline) PlatformApplication()->Terminate();
  }
  void Key(TKeyboardData* K) {
    if (K->Action != 1) return;
    const TVykActionInfo* A = Mapping->MapKey(K->Shift, K->Key, TInputMappingClass::KeyDown);
    if (!A) return;
    Line("key " + std::to_string(K->Key) + " " + std::to_string(A->Type));
    if (A->Type == vatPause) {
      Viewer->SetPaused(!Viewer->Paused);
      Line(std::string("paused ") + (Viewer->Paused ? "1" : "0"));
    } else if (A->Type == vatNextSlide) {
      NextSlide();
    }
    K->Key = 0;  // handled
  }
  // To the start of the slide after the one shown, once its transition is over.
  void NextSlide() {
    // Before the first report (time 0) the first slide shows, though time 0 ends the one
    // before the show.
    const int32_t Current = std::max(Source->SlideAtTime(Viewer->Position), 0);
    if (Current + 1 >= Source->SlideCount()) return;
    TSlideInfo Info;
    Source->GetSlideTiming(Current + 1, Info);
    Viewer->SetPosition(static_cast<int32_t>(Info.Start + Info.Incoming) + 1);
  }
};

}  // namespace viewerecho_impl
}  // namespace

int main(int argc, char** argv) {
  using namespace viewerecho_impl;
  int Seconds = 30;
  std::string File;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--seconds") == 0 && I + 1 < argc) {
      char* End = nullptr;
      const long V = std::strtol(argv[++I], &End, 10);
      if (!End || *End || V <= 0 || V > 3600) return Usage();
      Seconds = static_cast<int>(V);
    } else if (File.empty() && argv[I][0] != '\0' && std::strncmp(argv[I], "--", 2) != 0) {
      File = argv[I];
    } else {
      return Usage();
    }
  }
  if (File.empty()) return Usage();
  GLTestKeepMesaDriverLoaded();
  // Without a display SDL's backend throws rather than falling back: that is exit 1 too.
  try {
    InitializePlatform(TPlatformKind::Sdl);
  } catch (const EPlatformError& E) {
    std::fputs(("viewerecho: " + ToUtf8(E.Message()) + "\n").c_str(), stderr);
    return 1;
  }
  // The player's own options are not this tool's: the command line is the program alone.
  InitializeCommandLine(1, argv);
  InitializeHookManager();
  InitializeApplication();
  CreateApplication();
  InitializeImaging();
  InitializeFileStreams();
  InitializeText();
  InitializeFreeTypeText();
  InitializeScreen();
  InitializeForms();
  InitializeBackendDrawForm();
  InitializeBackendMenuServices();
  InitializeControls();
  InitializeAppPostman();
  InitializeDevice3D();
  InitializeGLEngine();
  Release3DEngine();
  InitializeDev3DDrawer();
  InitializeScene();
  InitializeMedia();
  InitializeShow();
  InitializeObjects();
  InitializeViewer();
  TPlatformApplication* App = PlatformApplication();

  int Exit = 0;
  {
    std::u16string Error;
    TRef<TVykShowLocator> Locator = OpenShow(FromUtf8(File), Error);
    if (!Locator || !Locator->Project()) {
      std::fputs(("viewerecho: " + ToUtf8(Error.empty() ? u"the show cannot be opened" : Error) + "\n").c_str(),
                 stderr);
      Exit = 1;
    } else {
      TRef<TInputMappingClass> Mapping = TInputMappingClass::Create(Locator->Project());
      ServiceFormDrawerSelection = 1;
      auto* Services = dynamic_cast<TDrawFormServices*>(AllocFormServices(2, false));
      Services->SetCaption(u"viewerecho");
      auto* Viewer = TFormComponent::Create<TVykShowViewer>(Services->RootControl, true, true, true);
      if (!Viewer->Get3DScreen()) {
        std::fputs("viewerecho: the form is not drawn through GL\n", stderr);
        Exit = 1;
      } else {
        TEcho Echo;
        Echo.Viewer = Viewer;
        Echo.Mapping = Mapping.Get();
        Echo.Source = Locator->GetSource();
        Echo.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
        Viewer->PlayerMode = true;
        Viewer->OnPosition = MakeMethod<&TEcho::Position>(&Echo);
        Viewer->OnKey = MakeMethod<&TEcho::Key>(&Echo);
        Viewer->OpenShow(Locator->Accessor(), Locator->Project(), 0);
        Services->Show();
        Viewer->SetPaused(false);
        Line("ready");
        while (!App->Terminated() && Services->GetVisible() && std::chrono::steady_clock::now() < Echo.Deadline) {
          App->ProcessMessages();
          SleepMs(2);
        }
        Viewer->SetPaused(true);
        Viewer->OnPosition = {};
        Viewer->OnKey = {};
      }
      Services->Free();
    }
  }
  FinalizeObjects();
  FinalizeAppPostman();
  FinalizeControls();
  FinalizeBackendMenuServices();
  FinalizeBackendDrawForm();
  FinalizeDev3DDrawer();
  Release3DEngine();
  FinalizeGLEngine();
  FinalizeForms();
  FinalizeFreeTypeText();
  FinalizeText();
  if (!App->Finalized()) App->Finalize();
  FinalizeApplication();
  FinalizeHookManager();
  FinalizeCommandLine();
  FinalizePlatform();
  return Exit;
}
