// The main form's creation, teardown and show opening: the show path from the command line,
// packed shows and project folders, the format-version gate, the access check and the show's
// options.
#include "viewer/MainForm.h"

#include <algorithm>
#include <cmath>

#include "appframe/Application.h"
#include "appframe/FrameDialogs.h"
#include "appframe/Screen.h"
#include "controls/AskUser.h"
#include "controls/DrawFormServices.h"
#include "controls/FrameMessageBox.h"
#include "controls/ServiceForm.h"
#include "controls/UnansweredBox.h"
#include "foundation/Assert.h"
#include "foundation/CaseMapping.h"
#include "foundation/FileUtils.h"
#include "foundation/IntMath.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/PathText.h"
#include "foundation/ScreenSaverUtils.h"
#include "foundation/Tick.h"
#include "imaging/FrameworkServices.h"
#include "imaging/IconUtils.h"
#include "show/Local.h"
#include "show/ShowColorManagement.h"
#include "show/ShowLocator.h"
#include "show/VykSource.h"
#include "show/VykUnpack.h"
#include "viewer/CommandLine.h"
#include "viewer/ErrorBox.h"
#include "viewer/FFmpegLocation.h"
#include "viewer/MainFormOptions.h"
#include "viewer/PlayAnimator.h"
#include "viewer/PlayerExit.h"
#include "viewer/ShowArgument.h"
#include "viewer/ShowFileResolve.h"
#include "viewer/StartupServices.h"
#include "viewer/VykDialogUtils.h"
#include "viewer/WebAddresses.h"

namespace {
namespace mainform_impl {

TMainForm* GMainForm = nullptr;
bool GExitRequested = false;

// The format versions this player reads.
constexpr int32_t OldestShowVersion = 33, NewestShowVersion = 34;

const std::u16string_view UsageLine =
    u"Usage: vykviewer SHOW.vykav [options] | vykviewer -filename FOLDER/Project.vyk [options]";
const std::u16string_view NoSlidesText = u"No Slides in Presentation";
const std::u16string_view CantLoadShowText = u"Can`t Load Show";
const std::u16string_view PasswordNoDisplayText = u"Password required: no display to ask on";
const std::u16string_view ScreenSaverRunsText = u"A screen saver runs already";

std::u16string Quoted(std::u16string_view Text) { return u"\"" + std::u16string(Text) + u"\""; }

// Text, a line break and the name given in double quotes, then " or " and the name tried when
// that is another: what the user typed comes first, and a name stands once.
std::u16string NamesTried(std::u16string_view Text, const std::u16string& Given, const std::u16string& Tried) {
  std::u16string Result = std::u16string(Text) + u"\r" + Quoted(Given);
  if (Tried != Given) Result += u" or " + Quoted(Tried);
  return Result;
}

// Something the file system holds under P: a file, a folder, or a show beside a bare name.
bool SomethingAt(const std::u16string& P) { return FileExists(P) || DirExists(P) || FileExists(ResolveShowFile(P)); }

}  // namespace mainform_impl
}  // namespace

TMainForm* MainForm() { return mainform_impl::GMainForm; }
bool ExitRequested() { return mainform_impl::GExitRequested; }
void SetExitRequested(bool Value) { mainform_impl::GExitRequested = Value; }

TMainForm::TMainForm(TFrameControl* AOwner, bool AFollowOwner) : TFormComponent(AOwner, AFollowOwner) {}

TMainForm* TMainForm::Create(TFormServices* FormServices) {
  VYK_ASSERT(FormServices && FormServices->RootControl, "Main form without form services");
  // The active child of the root, as the viewer is of the form: keys go down that chain.
  return TFormComponent::Create<TMainForm>(FormServices->RootControl, true, true, true);
}

void TMainForm::CreateContent() {
  auto* Services = dynamic_cast<TDrawFormServices*>(FormServices);
  VYK_ASSERT(Services && Services->Form, "Main form needs draw form services");
  FormServices->OnCloseQuery = MakeMethod<&TMainForm::CloseQuery>(this);
  const TPoint Dpi = ScreenPixelsPerInch();
  FormServices->SetMinSize(MulDivTrunc(MinClientWidth, Dpi.X, 96), MulDivTrunc(MinClientHeight, Dpi.Y, 96));
  // The player builds no native menu from the set: the window has none.
  Actions = CreatePlayerActions(MakeMethod<&TMainForm::ExecuteMenuAction>(this));

  Viewer = TFormComponent::Create<TVykShowViewer>(this, true, false, true, TAnimatorClock{});
  Viewer->PlayerMode = true;
  Viewer->OnMouse = MakeMethod<&TMainForm::ViewerMouse>(this);
  Viewer->OnWheel = MakeMethod<&TMainForm::ViewerWheel>(this);
  Viewer->OnKey = MakeMethod<&TMainForm::ViewerKey>(this);
  Viewer->OnPosition = MakeMethod<&TMainForm::ViewerPosition>(this);
  Viewer->OnAction = MakeMethod<&TMainForm::ViewerAction>(this);
  Viewer->OnImage = MakeMethod<&TMainForm::ViewerImage>(this);

  // Held by the form and released in Dispose, so it never outlives the form component.
  MouseMonitor = TMouseMonitor::Create(Services->Form, false);
  MouseMonitor->SetOnMouseEnter(MakeMethod<&TMainForm::MonitorMouseLeft>(this));
  MouseMonitor->SetOnMouseLeave(MakeMethod<&TMainForm::MonitorMouseLeft>(this));
  MouseMonitor->SetOnIdleChanged(MakeMethod<&TMainForm::MonitorIdleChanged>(this));
  MouseMonitor->SetOnUpdate(MakeMethod<&TMainForm::MonitorUpdate>(this));
  MouseMonitor->SetOnShownChanged(MakeMethod<&TMainForm::MonitorShownChanged>(this));
  MouseMonitor->SetIgnoreMoves(HasCommandLineToken(u"-nomouse"));

  // The replaceable tick, as the mouse handler reads it.
  CreatedTick = TickCount64();
  BeginTimerPeriod(1);
  mainform_impl::GMainForm = this;
}

void TMainForm::Dispose() {
  if (mainform_impl::GMainForm == this) mainform_impl::GMainForm = nullptr;
  if (FormServices && FormServices->OnCloseQuery) FormServices->OnCloseQuery = {};
  FreeAndNil(MouseMonitor);
  InputMapping = nullptr;
  RunStack.clear();
  Actions = nullptr;
  EndTimerPeriod(1);
  TFormComponent::Dispose();
}

void TMainForm::OpenFromCommandLine(const std::u16string& FileName) {
  GetLog()->Log(u"DragDrop FN: " + FileName);
  FShowNamed = !FileName.empty();
  if (ChooseShowPath(FileName)) {
    GetLog()->Log(u"Init Ok");
    if (FormServices) FormServices->Show();
  } else {
    SetPlayerExitStatus(pesNoShow);
    if (!FShowNamed) WriteStdErrLine(mainform_impl::UsageLine);
    if (TApplication* App = Application()) App->Terminate();
  }
  GetLog()->Log(u"Init Finish");
}

bool TMainForm::ChooseShowPath(const std::u16string& GivenPath) {
  StartupMode = HasCommandLineToken(u"-startup");
  SetViewerCoverFlag(FindCommand(ProcessCommands(), u"cover") != nullptr);
  std::u16string Path;
  if (!GivenPath.empty()) {
    Path = GivenPath;
    FilenameGiven = false;
    FShowNamed = true;
  } else if (GetCommandParam(u"filename", 0, Path) && !Path.empty()) {
    FilenameGiven = true;
    FShowNamed = true;
  } else if (GetCommandParam(u"exename", 0, Path) && !Path.empty()) {
    FilenameGiven = false;
    FShowNamed = true;
  } else {
    FilenameGiven = false;
    Path = ExeName();
    const TShowArgument Argument = FindShowArgument(ProcessCommandTokens());
    if (!Argument.Show.empty()) {
      Path = Argument.Show;
      FShowNamed = true;
    } else if (!Argument.Refused.empty()) {
      // A copy with its show appended plays that show whatever else it was given; the player
      // itself names what the user typed rather than trying its own file.
      std::u16string Version;
      if (!IsPackedShow(ResolveShowFile(Path), Version)) {
        FShowNamed = true;
        GetLog()->Log(u"Not opened as a show: " + Argument.Refused);
        ShowErrorBox(FormServices, RefusedArgumentText(Argument));
        return false;
      }
    }
  }
  const std::u16string Named = Path;
  Path = AbsoluteShowPath(Path);
  ProjectPath = FilenameGiven ? Path : std::u16string();
  bool StartIsTime = false;
  const int32_t StartValue = GetStartPosition(ProcessCommands(), StartIsTime);
  if (!OpenShowFile(Path, !FilenameGiven, StartValue, StartIsTime, false, Named)) return false;
  Viewer->SetPaused(false);
  return true;
}

std::u16string TMainForm::AbsoluteShowPath(const std::u16string& Path) {
  if (Path.empty() || PathRootLength(Path) > 0) return Path;
  // A name the user typed is looked for where the user stands first.
  const std::u16string Here = ExpandRelativePath(CurrentDir(true), Path);
  if (mainform_impl::SomethingAt(Here)) return Here;
  return ExpandRelativePath(ExeDir(), Path);
}

bool TMainForm::OpenShowFile(const std::u16string& Path, bool Packed, int32_t StartValue, bool StartIsTime,
                             bool NoDialog, const std::u16string& Named) {
  using namespace mainform_impl;
  const std::u16string& Given = Named.empty() ? Path : Named;
  const bool WasPlaying = !Viewer->Paused;
  if (WasPlaying) Viewer->SetPaused(true);
  // A failed open leaves the show that stays paused: the caller decides whether it plays on.
  TRef<TVykShowLocator> Locator;
  if (Packed) {
    const std::u16string File = ResolveShowFile(Path);
    std::u16string Error;
    Locator = OpenShow(File, Error);
    if (!Locator) {
      if (!NoDialog) {
        bool Shown = false;
        if (OpenWithDialog(&Shown)) return true;
        if (Shown) return false;
        GetLog()->Log(u"Open dialog not shown: the show's error follows");
      }
      ShowErrorBox(FormServices, NamesTried(Error.empty() ? CantLoadShowText : Error, Given, File));
      return false;
    }
    if (Locator->Packed()) {
      const int32_t Version = Locator->MinorVersion();
      if (Version < OldestShowVersion || Version > NewestShowVersion) {
        GetLog()->LogInt(u"Show format version refused: ", Version);
        ShowVersionBox(Version);
        return false;
      }
    }
    FindFFmpegLibraries(Locator.Get());
  } else {
    FindFFmpegLibraries(nullptr);
    Locator = OpenProject(Path);
    if (!Locator) {
      ShowErrorBox(FormServices, NamesTried(ProjectLoadErrorText, Given, Path));
      return false;
    }
    FindFFmpegLibraries(Locator.Get());
  }
  VYK_ASSERT(Locator, "Slideshow not Assigned");
  // A show without slides has nothing to play: refused before anything of it is shown.
  if (Locator->GetSource()->SlideCount() <= 0) {
    ShowErrorBox(FormServices, NamesTried(NoSlidesText, Given, Path));
    return false;
  }
  if (!CheckShowAccess(FormServices, Locator.Get())) {
    if (!CanAskUser() && Locator->Project()->ReadBool(u"Main", u"opt_usepass", false))
      WriteStdErrLine(PasswordNoDisplayText);
    return false;
  }
  TIniFile* Project = Locator->Project();
  TMainFormOptions Options;
  {
    TEnterGuard<TCriticalSection> Hold(Locator->ProjectLock());
    Options = ReadMainFormOptions(Project);
  }
  // A running screen saver is checked before the show replaces anything.
  const bool SaverRun = StrLower(ExtractExt(ExeName())) == u".scr" &&
                        (HasCommandLineToken(u"/s") || HasCommandLineToken(u"/S"));
  if (SaverRun && GetScreenSaverUtils()->InSaverMode()) {
    GetLog()->Log(std::u16string(ScreenSaverRunsText));
    // The reason stands in for the usage line, also for a self-running copy that names no show.
    WriteStdErrLine(ScreenSaverRunsText);
    FShowNamed = true;
    return false;
  }

  SetCurrentShow(Locator.Get());
  InputMapping = TInputMappingClass::Create(Project);
  WheelEnabled = Options.WheelEnabled;
  if (FormServices) FormServices->SetCaption(Options.Caption);
  MouseMonitor->SetIdleInterval(Options.IdleIntervalMs);
  MouseMonitor->SetIdle(Options.IdleDetection);
  if (SaverRun)
    GetScreenSaverUtils()->BeginSaverMode();
  else
    GetScreen()->KeepDisplayOn(true);

  double StartTime = 0;
  if (StartValue > 0 || StartIsTime) StartTime = StartIsTime ? StartValue : SlideStartTime(StartValue);
  Viewer->OpenShow(Locator->Accessor(), Project, StartTime);
  if (WasPlaying) Viewer->SetPaused(false);

  ShowPath = Path;
  ShowFile = Path;
  if (!Options.ExeFn.empty() && !Locator->Packed()) {
    ShowPath = Options.ExeFn;
    SetFolderShow(Options.ExeFn, Path);
  }
  ShowFolder = ExtractParentPath(ShowPath, true);
  return true;
}

void TMainForm::ShowVersionBox(int32_t Version) {
  const bool PlayerTooOld = Version > mainform_impl::NewestShowVersion;
  std::vector<std::u16string> Buttons;
  if (PlayerTooOld) Buttons.push_back(TranslateRef(u"BTN:DOWNLOAD_PLAYER:Download VykPlayer"));
  Buttons.push_back(TranslateRef(u"BTN:CLOSE:Close"));
  const std::u16string Text =
      PlayerTooOld ? TranslateRef(u"MSG:INVALID_PLAYER_VERSION:The \"Quorvane Player\" version is out of date. Download new version.")
                   : TranslateRef(u"MSG:INVALID_FILE_VERSION:Quorvane Show File version is out of date.");
  const std::u16string Caption(DefaultShowCaption);
  if (!CanAskUser()) {
    std::u16string Listed = Text + u"\r";
    for (size_t I = 0; I < Buttons.size(); ++I) Listed += (I ? u", \"" : u"Buttons: \"") + Buttons[I] + u"\"";
    WriteBoxToStdErr(Caption, Listed);
  }
  TIconImageRec Icon;
  GetDialogIcon(Icon, ditWarning);
  const int32_t Chosen = ShowFrameMessageBox(FormServices, Text, Caption, Buttons, Icon, 0, 1);
  if (PlayerTooOld && Chosen == 0) OpenWebAddress(MakerDownloadPage);
}

bool TMainForm::OpenWithDialog(bool* Shown) {
  if (Shown) *Shown = false;
  // Nobody to ask: the dialog would wait for ever or never appear.
  if (!CanAskUser()) return false;
  TRef<TFrameFormOpenDialog> Dialog = NewOpenDialog(FormServices);
  if (!Dialog) return false;
  std::u16string Filter = u"Vyk Slideshow|";
  for (size_t I = 0; I < ShowFileExtensions().size(); ++I) Filter += (I ? u";*." : u"*.") + ShowFileExtensions()[I];
  Filter += u"|All Files|*.*";
  Dialog->Filter = Filter;
  const bool Picked = Dialog->Execute();
  if (Shown) *Shown = !Dialog->NotShown;
  if (!Picked) return false;
  return OpenShowFile(Dialog->FileName, true, 0, false, true);
}

TVykSource* TMainForm::CurrentSource() {
  TRef<TVykShowLocator> Show = CurrentShow();
  // The current show keeps its own reference: the source lives as long as it stays current.
  return Show && Show->Project() ? Show->GetSource() : nullptr;
}

int32_t TMainForm::SlideStartTime(int32_t Index) {
  TVykSource* Source = CurrentSource();
  if (!Source) return 0;
  Index = std::max(Index, 0);
  TSlideInfo Info;
  Source->GetSlideTiming(Index, Info);
  // A slide number from the command line may lie many loops past the show: its start stays
  // a positive 32-bit count (the engine holds a later time at the show's end).
  const int32_t T = static_cast<int32_t>(std::clamp(std::round(Info.Start), 0.0, 2147483646.0));
  if (Info.Incoming != 0) return T;
  if (Index == Source->SlideCount() && Source->EndMode() != emRepeat) return T;
  return T + 1;
}

int32_t TMainForm::FindSlideByName(std::u16string_view Name) {
  TVykSource* Source = CurrentSource();
  if (!Source) return -1;
  const TSlideInfoList& Slides = Source->Slides();
  for (size_t I = 0; I < Slides.size(); ++I)
    if (Slides[I].Id == Name) return static_cast<int32_t>(I);
  return -1;
}

int32_t TMainForm::CurrentSlideIndex() {
  TVykSource* Source = CurrentSource();
  return Source ? Source->SlideAtTime(Viewer->Position) : -1;
}
