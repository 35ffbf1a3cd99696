#include "viewer/PlayerProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>
#include <thread>

#include "appframe/AppPostman.h"
#include "appframe/Application.h"
#include "appframe/BackendDrawForm.h"
#include "appframe/BackendFormController.h"
#include "appframe/BackendMenuServices.h"
#include "appframe/Clipboard.h"
#include "appframe/HookManager.h"
#include "appframe/ModalLoop.h"
#include "appframe/PlatformApplication.h"
#include "appframe/PlatformMouseCursor.h"
#include "appframe/ProcessScreenSaverUtils.h"
#include "appframe/Registry.h"
#include "appframe/Screen.h"
#include "appframe/ZenityDialogs.h"
#include "appframe/wnd/DisplayLoss.h"
#include "controls/Controls.h"
#include "controls/DrawFormServices.h"
#include "device3d/Dev3DDrawer.h"
#include "device3d/Engine3D.h"
#include "device3d/gl/GLEngine.h"
#include "device3d/gl/GLThread.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/ExitGuard.h"
#include "foundation/FileStream.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PackMethods.h"
#include "foundation/SingleInstance.h"
#include "foundation/Swallowed.h"
#include "foundation/XMLEntity.h"
#include "foundation/memory/HeapSettings.h"
#include "imaging/Imaging.h"
#include "media/FFmpegStillLoader.h"
#include "media/Media.h"
#include "media/SdlAudioWaveOut.h"
#include "objects/Objects.h"
#include "scene/Scene.h"
#include "show/Show.h"
#include "text/Text.h"
#include "text/freetype/FreeTypeFontUtils.h"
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

// The display went away under the player: nothing can be shown or asked any more. The loss is
// found inside a call of the window system (on X11, Xlib's I/O error handler, on the GUI thread
// in the middle of a frame) where no lock the show's threads may wait for can be given back:
// the player ends from there at once, leaving nothing behind (the screen saver's state, the
// temporary folders, the instance lock), and its threads end with the process.
[[noreturn]] void PlayerDisplayLost(const std::u16string& Why) {
  try {
    GetLog()->Log(u"The display was lost (" + Why + u"): the player ends");
    WriteStdErrLine(u"The display was lost: the player ends.");
    ClearScreenSaverRunning();
    ReleaseAllTempFolders();
    ReleaseSingleInstance();
  } catch (...) {
  }
  _exit(pesDisplayLost);
}

// The services of every layer, in the order their hooks chain (a later installer saves the
// hook it finds). Returns the window backend that was installed.
TPlatformKind InitializeServices(int Argc, const char* const* Argv, TPlatformKind Platform) {
  InitializeHeap();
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

// SIGINT (Ctrl+C) and SIGTERM close the player as its window's close button does, with a
// window or without one. The handler only writes the signal's number into a pipe; a thread of
// its own reads it and posts the close to the GUI thread. A second signal before the player
// has ended takes the signal's default effect: a player that no longer turns its loop can
// still be stopped. A signal the player was started with ignoring stays ignored.
std::atomic<int> StopSignalWriteFd{-1};
std::atomic<bool> StopSignalSeen{false};
constexpr int StopSignals[] = {SIGINT, SIGTERM};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the stop-signal handler needs lock-free atomics");

// Only async-signal-safe calls. The default effect is given back by sigaction: what signal()
// does in a process with threads is unspecified. The raised signal stays blocked until the
// handler returns, and then takes that effect.
void PlayerStopSignal(int Signal) {
  const int SavedErrno = errno;
  if (StopSignalSeen.exchange(true)) {
    struct sigaction Default{};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    sigaction(Signal, &Default, nullptr);
    raise(Signal);
  } else if (const int Fd = StopSignalWriteFd.load(); Fd >= 0) {
    const unsigned char Byte = static_cast<unsigned char>(Signal);
    [[maybe_unused]] const ssize_t Written = write(Fd, &Byte, 1);
  }
  errno = SavedErrno;
}

// On the GUI thread: the close the signal asks for. One object for the process: a call posted
// as the run ends may stay queued after the watch below has gone. An open box (the password
// prompt, a question) answers as its Cancel first. The main form cannot close while a box's
// loop runs over it, so its close query then ends the application as a close does, and the
// box's loop ends with it: what the box was asked for goes on as after a Cancel (a refused
// password ends the run with its own status).
struct TStopSignalClose {
  void Call(TRefObject* Sender, int32_t Value, TRefObject* Data) {
    (void)Sender;
    (void)Data;
    GetLog()->Log(u"Signal " + IntToStr(Value) + u": closing the player");
    const bool BoxesOpen = CloseModalForms();
    if (TMainForm* Form = MainForm(); Form && Form->FormServices) {
      if (BoxesOpen)
        Form->CloseQuery(Form->FormServices);
      else
        Form->FormServices->Close(0);
    } else if (TApplication* App = Application()) {
      App->Terminate();
    }
  }
};
TStopSignalClose StopSignalCloser;

class TStopSignalWatch {
 public:
  TStopSignalWatch() {
    int Fds[2];
    if (pipe2(Fds, O_CLOEXEC) != 0) {
      GetLog()->Log(u"Signals keep their default effect: no pipe for them");
      return;
    }
    FRead = Fds[0];
    FWrite = Fds[1];
    fcntl(FWrite, F_SETFL, O_NONBLOCK);
    StopSignalWriteFd = FWrite;
    FThread = std::thread([this] { Watch(); });
    for (size_t I = 0; I < std::size(StopSignals); ++I) {
      struct sigaction Old{};
      if (sigaction(StopSignals[I], nullptr, &Old) != 0 || Old.sa_handler == SIG_IGN) continue;
      struct sigaction New{};
      New.sa_handler = PlayerStopSignal;
      sigemptyset(&New.sa_mask);
      New.sa_flags = SA_RESTART;
      FInstalled[I] = sigaction(StopSignals[I], &New, &FOld[I]) == 0;
    }
  }
  ~TStopSignalWatch() {
    for (size_t I = 0; I < std::size(StopSignals); ++I)
      if (FInstalled[I]) sigaction(StopSignals[I], &FOld[I], nullptr);
    StopSignalWriteFd = -1;
    if (FThread.joinable()) {
      const unsigned char Stop = 0;
      while (write(FWrite, &Stop, 1) < 0 && errno == EINTR) {
      }
      FThread.join();
    }
    // The pipe stays open (the process ends next): a handler that began on another thread
    // before its signal was given back may still write to it, and must meet neither a number
    // reused for another file nor a pipe without a reader.
  }
  TStopSignalWatch(const TStopSignalWatch&) = delete;
  TStopSignalWatch& operator=(const TStopSignalWatch&) = delete;

 private:
  void Watch() {
    for (;;) {
      unsigned char Byte = 0;
      const ssize_t N = read(FRead, &Byte, 1);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0 || Byte == 0) return;
      TApplication* App = Application();
      if (!App || !App->PostCall(MakeMethod<&TStopSignalClose::Call>(&StopSignalCloser), nullptr, Byte, nullptr))
        GetLog()->Log(u"Signal " + IntToStr(Byte) + u": the player cannot be closed (no application takes calls)");
    }
  }

  int FRead = -1, FWrite = -1;
  std::thread FThread;
  bool FInstalled[std::size(StopSignals)] = {};
  struct sigaction FOld[std::size(StopSignals)] = {};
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
  // The player's threads run until the process ends: neither a library's exit() (on this
  // thread or one of the program's) nor a lost display may destroy what they use.
  SetExitCallStatus(pesException);
  ArmExitGuard();
  SetDisplayLostHandler(PlayerDisplayLost);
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
    // After the log's start: a missing device's reason reaches "-log" and "-filelog".
    OpenAudioOutput();
    RegisterFFmpegImageLoader(MakeExtList(u"tif tiff webp", u"."));
    CreateApplication();
    {
      const TStopSignalWatch Signals;
      RunMainForm(Hooks);
    }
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
  // The program ends by _exit: the lock file goes now.
  ReleaseSingleInstance();
  DisarmExitGuard();
  return PlayerExitStatus();
}
