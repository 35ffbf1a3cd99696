#include "viewer/PlayerProgram.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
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
#include "appframe/ProgramStart.h"
#include "appframe/ProcessScreenSaverUtils.h"
#include "appframe/Registry.h"
#include "appframe/Screen.h"
#include "appframe/ZenityDialogs.h"
#include "appframe/wnd/DisplayLoss.h"
#include "controls/Controls.h"
#include "controls/DrawFormServices.h"
#include "controls/UnansweredBox.h"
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
#include "foundation/TextConv.h"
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
#include "viewer/MainFormOptions.h"
#include "viewer/PlayerExit.h"
#include "viewer/StartupServices.h"
#include "viewer/TempFolders.h"
#include "viewer/Viewer.h"
#include "viewer/WindowPlacement.h"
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
// window or without one. A second signal before the player has ended takes the signal's
// default effect: a player that no longer turns its loop can still be stopped. So does a
// signal that comes before the application takes calls (a start that hangs, waiting for a
// display that does not answer, can be stopped) or after its loop ended. A signal the player
// was started with ignoring stays ignored.
// No handler runs for them: every thread of the player holds them back from its start, and one
// thread of its own takes them with sigwaitinfo and posts the close to the GUI thread. A
// handler would run on whichever thread the system picks, and under ThreadSanitizer, which
// defers a handler until its thread next passes through the sanitizer, one picked while it
// waited in read() or another call the sanitizer does not count as blocking never ran.
constexpr int StopSignals[] = {SIGINT, SIGTERM};

// The stop signals the player answers: those it was not started ignoring.
sigset_t AnsweredStopSignals() {
  sigset_t Set;
  sigemptyset(&Set);
  for (const int Signal : StopSignals) {
    struct sigaction Old{};
    if (sigaction(Signal, nullptr, &Old) == 0 && Old.sa_handler != SIG_IGN) sigaddset(&Set, Signal);
  }
  return Set;
}

// Holds the stop signals back in the calling thread, and so in every thread started meanwhile,
// for its life. Made before the player starts any thread. The programs the player starts get
// an empty signal mask (appframe/ProgramStart.h); those a library forks from one of its threads
// (a session bus, a sound server) begin with the mask the player started with, so that they
// end on a stop signal.
class TStopSignalsHeld {
 public:
  TStopSignalsHeld() : FSet(AnsweredStopSignals()) {
    pthread_sigmask(SIG_BLOCK, &FSet, &FSaved);
    SetForkedChildSignalMask(FSaved);
  }
  ~TStopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &FSaved, nullptr); }
  TStopSignalsHeld(const TStopSignalsHeld&) = delete;
  TStopSignalsHeld& operator=(const TStopSignalsHeld&) = delete;
  const sigset_t& Set() const { return FSet; }

 private:
  sigset_t FSet;
  sigset_t FSaved;
};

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

// Takes the held stop signals on a thread of its own while it lives; once it has gone, they
// take their default effect on the thread that made it.
class TStopSignalWatch {
 public:
  explicit TStopSignalWatch(const TStopSignalsHeld& Held) : FSet(Held.Set()) {
    for (const int Signal : StopSignals)
      if (sigismember(&FSet, Signal) == 1) {
        FEnd = Signal;
        break;
      }
    if (!FEnd) return;  // every stop signal is ignored
    try {
      FThread = std::thread([this] { Watch(); });
    } catch (const std::exception& E) {
      // The GUI thread takes them then, with their default effect.
      GetLog()->Log(u"Signals keep their default effect: no thread takes them (" + FromUtf8(E.what()) + u")");
      pthread_sigmask(SIG_UNBLOCK, &FSet, nullptr);
    }
  }
  ~TStopSignalWatch() {
    if (!FThread.joinable()) return;
    // Any stop signal taken from now on ends the watch (the player is ending), the one sent
    // here or one that came meanwhile.
    FEnding = true;
    // It fails only for a thread that has ended already (its wait failed): joined at once. A
    // detached one would go on using this object.
    pthread_kill(FThread.native_handle(), FEnd);
    FThread.join();
    // What is left of the run takes no more calls: a stop signal ends it at once, as one that
    // came before the watch began did.
    pthread_sigmask(SIG_UNBLOCK, &FSet, nullptr);
  }
  TStopSignalWatch(const TStopSignalWatch&) = delete;
  TStopSignalWatch& operator=(const TStopSignalWatch&) = delete;

 private:
  void Watch() {
    bool Seen = false;
    for (;;) {
      const int Signal = sigwaitinfo(&FSet, nullptr);
      if (Signal < 0) {
        if (errno == EINTR) continue;
        GetLog()->Log(u"Signals: waiting for them failed (" + FromUtf8(std::strerror(errno)) + u")");
        return;
      }
      if (FEnding) return;
      if (Seen) DefaultEffect(Signal);
      Seen = true;
      TApplication* App = Application();
      if (App && App->PostCall(MakeMethod<&TStopSignalClose::Call>(&StopSignalCloser), nullptr, Signal, nullptr))
        continue;
      GetLog()->Log(u"Signal " + IntToStr(Signal) + u": the player takes no calls, the signal ends it");
      DefaultEffect(Signal);
    }
  }
  // The signal's default effect, on this thread: given back by sigaction (what signal() does
  // in a process with threads is unspecified), let in here and raised.
  static void DefaultEffect(int Signal) {
    struct sigaction Default{};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    sigaction(Signal, &Default, nullptr);
    sigset_t One;
    sigemptyset(&One);
    sigaddset(&One, Signal);
    pthread_sigmask(SIG_UNBLOCK, &One, nullptr);
    raise(Signal);
  }

  sigset_t FSet;
  int FEnd = 0;  // the signal that ends the watch (one of FSet)
  std::atomic<bool> FEnding{false};
  std::thread FThread;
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
  // Before any thread starts: the allocator's settings, and every thread holds the stop
  // signals back (TStopSignalWatch takes them).
  InitializeHeap();
  const TStopSignalsHeld HeldSignals;
  InitializeLog();
  std::set_terminate(PlayerTerminated);
  // The player's threads run until the process ends: neither a library's exit() (on this
  // thread or one of the program's) nor a lost display may destroy what they use.
  SetExitCallStatus(pesException);
  ArmExitGuard();
  SetDisplayLostHandler(PlayerDisplayLost);
  try {
    // Stop signals are taken from here on: a start that hangs can be stopped too.
    std::optional<TStopSignalWatch> Signals(std::in_place, HeldSignals);
    const TPlatformKind Kind = InitializeServices(Argc, Argv, Hooks.Platform);
    if (Hooks.Platform == TPlatformKind::Auto && Kind == TPlatformKind::Headless)
      WriteStdErrLine(u"No display: playing without a window.");
    // Where the boxes of the start open, and a word on a "-display" that names no monitor.
    SettleHomeMonitor();
    if (!CheckColorDepth()) {
      SetPlayerExitStatus(pesNoShow);
      EndRun();
      return PlayerExitStatus();
    }
    SetupLogging();
    // After the log's start: the log says how frames reach the windows.
    if (!CheckOpenGL()) {
      SetPlayerExitStatus(pesNoShow);
      EndRun();
      return PlayerExitStatus();
    }
    // After the log's start: a missing device's reason reaches "-log" and "-filelog".
    OpenAudioOutput(std::u16string(DefaultShowCaption));
    RegisterFFmpegImageLoader(MakeExtList(u"tif tiff webp", u"."));
    CreateApplication();
    RunMainForm(Hooks);
    Signals.reset();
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
