#include "viewer/PlayerProgram.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "appframe/AppPostman.h"
#include "appframe/Application.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/BackendFormController.h"
#include "appframe/BackendMenuServices.h"
#include "appframe/Clipboard.h"
#include "appframe/HookManager.h"
#include "appframe/PlatformApplication.h"
#include "appframe/PlatformMouseCursor.h"
#include "appframe/ProcessScreenSaverUtils.h"
#include "appframe/Registry.h"
#include "appframe/Screen.h"
#include "appframe/ZenityDialogs.h"
#include "controls/Controls.h"
#include "controls/DrawFormServices.h"
#include "device3d/Dev3DDrawer.h"
#include "device3d/Engine3D.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/Log.h"
#include "foundation/PackMethods.h"
#include "foundation/SingleInstance.h"
#include "foundation/Swallowed.h"
#include "foundation/XMLEntity.h"
#include "imaging/Imaging.h"
#include "media/FFmpegStillLoader.h"
#include "media/Media.h"
#include "media/SdlAudioWaveOut.h"
#include "objects/Objects.h"
#include "platform/freetype/FreeTypeFontUtils.h"
#include "platform/gl/GLEngine.h"
#include "platform/gl/GLThread.h"
#include "scene/Scene.h"
#include "show/Show.h"
#include "text/Text.h"
#include "viewer/CommandLine.h"
#include "viewer/MainForm.h"
#include "viewer/PlayerExit.h"
#include "viewer/StartupServices.h"
#include "viewer/TempFolders.h"
#include "viewer/Viewer.h"
#include "viewer/WordLists.h"

namespace {
namespace playerprogram_impl {

// The colour the main form shows before the show's first frame.
constexpr uint32_t MainFormBackground = 0xFF000000;
// The kind of the main form's services: 0 leaves the window's style as the framework makes it.
constexpr uint8_t MainFormServicesKind = 0;

// What ends the process when an exception reaches nothing that catches it (a thread's entry, a
// noexcept function): its text to the log, then the exception status at once.
[[noreturn]] void PlayerTerminated() {
  try {
    std::u16string Text = u"Program terminated";
    if (const std::exception_ptr E = std::current_exception()) Text += u": " + ExceptionText(E);
    GetLog()->Log(Text);
    ClearScreenSaverRunning();
  } catch (...) {
  }
  std::_Exit(pesException);
}

// The services of every layer, in the order their hooks chain (a later installer saves the
// hook it finds). Returns the window backend that was installed.
TPlatformKind InitializeServices(int Argc, const char* const* Argv, TPlatformKind Platform) {
  InitializeCommandLine(Argc, Argv);
  InitializeFileStreams();
  InitializeAnsiCodePage();
  InitializePackMethods();
  InitializeXMLEntities();
  InitializeSingleInstance();
  InitializeImaging();
  const TPlatformKind Kind = InitializePlatform(Platform);
  InitializePlatformMouseCursor();
  InitializeHookManager();
  InitializeAppPostman();
  InitializeApplication();
  InitializeScreen();
  InitializeRegistry();
  InitializeClipboard();
  InitializeZenityDialogs();
  InitializeForms();
  InitializeBackendDrawForm();
  InitializeBackendMenuServices();
  InitializeText();
  if (!InitializeFreeTypeText()) GetLog()->Log(u"Fonts cannot be used: texts are not drawn");
  InitializeShow();
  InitializeMedia();
  OpenAudioOutput();
  InitializeDevice3D();
  InitializeGL();
  InitializeGLEngine();
  InitializeDev3DDrawer();
  InitializeScene();
  InitializeObjects();
  InitializeControls();
  InitializeViewer();
  return Kind;
}

// The exception being handled ends the run: its text to the log, the exception status.
void EndRunWithCurrentException() {
  GetLog()->Log(u"Exception: " + ExceptionText(std::current_exception()));
  SetPlayerExitStatus(pesException);
}

// Opens the show of the command line: the first call the message loop handles, so that the
// form exists and the loop runs when the show's boxes and dialogs need them. An exception
// that ends the open ends the run with pesException: the queue would only drop it, and the
// loop would go on for ever with no show and the form never shown.
struct TStartOpen {
  void Call(TRefObject* Sender, int32_t Value, TRefObject* Data) {
    (void)Sender;
    (void)Value;
    (void)Data;
    try {
      if (TMainForm* Form = MainForm()) Form->OpenFromCommandLine(u"");
    } catch (...) {
      EndRunWithCurrentException();
      if (TApplication* App = Application()) App->Terminate();
    }
  }
};

// The main form on new draw form services, the open posted, then the message loop until the
// form closes or the application is terminated.
void RunMainForm(const TPlayerHooks& Hooks) {
  TFormServices* Services = CreateDrawFormServices(MainFormServicesKind, MainFormBackground);
  TMainForm* Form = TMainForm::Create(Services);
  if (Hooks.MainFormMade) Hooks.MainFormMade(*Form);
  TStartOpen Opener;
  if (!Application()->PostCall(MakeMethod<&TStartOpen::Call>(&Opener), Form, 0, nullptr)) {
    GetLog()->Log(u"The show cannot be opened: the application takes no calls");
    SetPlayerExitStatus(pesNoShow);
    return;
  }
  Application()->Run();
}

// The end of every run that got past the log's start: nothing of the screen saver left
// behind, the temporary folders gone, the log closed (it gets no stop banner). Each line is in
// the file as soon as it is written; a log that threads of a show may still write to (a main
// form left with its engine when the loop was ended from elsewhere) stays open until the
// process ends, rather than being freed under them.
void EndRun() {
  ClearScreenSaverRunning();
  ReleaseAllTempFolders();
  const TMainForm* Form = MainForm();
  if (!Form || !Form->Viewer || !Form->Viewer->Engine) SetLog(nullptr);
}

}  // namespace playerprogram_impl
}  // namespace

int RunPlayer(int Argc, const char* const* Argv, const TPlayerHooks& Hooks) {
  using namespace playerprogram_impl;
  InitializeLog();
  std::set_terminate(PlayerTerminated);
  try {
    const TPlatformKind Kind = InitializeServices(Argc, Argv, Hooks.Platform);
    if (Hooks.Platform == TPlatformKind::Auto && Kind == TPlatformKind::Headless)
      WriteStdErrLine(u"No display: playing without a window.");
    if (!CheckColorDepth()) {
      SetPlayerExitStatus(pesNoShow);
      EndRun();
      return PlayerExitStatus();
    }
    SetupLogging();
    RegisterFFmpegImageLoader(MakeExtList(u"tif tiff webp", u"."));
    CreateApplication();
    RunMainForm(Hooks);
    EndRun();
  } catch (...) {
    // The log keeps what it holds: other threads may still write to it.
    EndRunWithCurrentException();
    try {
      ClearScreenSaverRunning();
    } catch (...) {
      ReportSwallowedException("RunPlayer: clearing the screen saver's state");
    }
  }
  return PlayerExitStatus();
}
