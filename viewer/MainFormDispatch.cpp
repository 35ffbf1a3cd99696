// The main form's action dispatcher: the table of action types, opening other shows (types
// 12 and 14) with the run stack, the viewer's action and position callbacks, the navigation
// times and the close query.
#include <algorithm>
#include <iterator>

#include "appframe/Application.h"
#include "controls/DrawFormServices.h"
#include "foundation/Log.h"
#include "foundation/PathText.h"
#include "foundation/ScopeGuard.h"
#include "show/ShowDiskPath.h"
#include "show/VykSource.h"
#include "viewer/CurrentShowOptions.h"
#include "viewer/ErrorBox.h"
#include "viewer/Launcher.h"
#include "viewer/MainForm.h"
#include "viewer/ShowActionTarget.h"
#include "viewer/SlideNavigation.h"

namespace mainformdispatch_impl {

// Action types the show model's list leaves unnamed.
constexpr int32_t ExitActionType = 16;
constexpr int32_t SeekActionType = 19;

// Text with Prefix in front unless it begins with one of Known (compared without regard to
// case).
std::u16string WithSchemePrefix(const std::u16string& Text, std::u16string_view Prefix,
                                std::initializer_list<std::u16string_view> Known) {
  for (std::u16string_view K : Known)
    if (StartsWithNoCase(Text, std::u16string(K))) return Text;
  return std::u16string(Prefix) + Text;
}

// Closes the form through its services; the close query decides.
void CloseMainForm(TMainForm& F) {
  if (F.FormServices) F.FormServices->Close(0);
}

// The engine is stopped at a pause point.
bool EngineAtPausePoint(TMainForm& F) { return F.Viewer->Engine && F.Viewer->Engine->AtPausePoint(); }

// One handler per action type: true when the action was carried out.
using TActionHandler = bool (*)(TMainForm& F, const TVykActionInfo& A);

bool DispatchClose(TMainForm& F, const TVykActionInfo&) {
  F.CloseByAction = true;
  CloseMainForm(F);
  return true;
}
bool DispatchPrevSlide(TMainForm& F, const TVykActionInfo&) {
  F.Viewer->SetPositionAndPause(F.PrevSlideTime(F.Viewer->Position), F.Viewer->Paused);
  return true;
}
bool DispatchNextSlide(TMainForm& F, const TVykActionInfo&) {
  if (EngineAtPausePoint(F)) {
    F.Viewer->Engine->ClearPausePoint();
    return true;
  }
  F.Viewer->SetPositionAndPause(F.NextSlideTime(F.Viewer->Position, F.Viewer->Paused), F.Viewer->Paused);
  return true;
}
bool DispatchPause(TMainForm& F, const TVykActionInfo&) {
  if (EngineAtPausePoint(F)) {
    F.Viewer->Engine->ClearPausePoint();
  } else if (F.ResumeAfterSeek) {
    // A go-to-slide taken while playing holds the show until the new slides are there and
    // then plays on: the show counts as playing, so the toggle pauses it, by not playing on.
    // Toggling the hold itself would play at once, and the resume would then leave it playing.
    F.ResumeAfterSeek = false;
  } else {
    F.Viewer->SetPaused(!F.Viewer->Paused);
  }
  return true;
}
bool DispatchPrint(TMainForm& F, const TVykActionInfo&) {
  F.Viewer->RequestImage();
  return true;
}
bool DispatchGotoSlide(TMainForm& F, const TVykActionInfo& A) {
  F.ResumeAfterSeek = !F.Viewer->Paused;
  F.Viewer->SetPaused(true);
  // Index counts from 1; a show may write any number, and every one below 1 means the first.
  const int32_t Slide = A.Index == -1 ? F.FindSlideByName(A.Text) : std::max(A.Index, 1) - 1;
  F.Viewer->SetPosition(F.SlideStartTime(Slide));
  // DoUpdate resumes play once the engine has the slides for the new time.
  if (F.ResumeAfterSeek) F.RequestUpdate();
  return true;
}
bool DispatchWebSite(TMainForm& F, const TVykActionInfo& A) {
  F.LaunchCommand(WithSchemePrefix(A.Text, u"http://", {u"http://", u"https://"}));
  return true;
}
bool DispatchMail(TMainForm& F, const TVykActionInfo& A) {
  F.LaunchCommand(WithSchemePrefix(A.Text, u"mailto:", {u"mailto:"}));
  return true;
}
bool DispatchRunApp(TMainForm& F, const TVykActionInfo& A) {
  F.LaunchCommand(A.Text);
  return true;
}
bool DispatchRunAppAndExit(TMainForm& F, const TVykActionInfo& A) {
  // Not a close by action: no program-on-exit and no return through the run stack.
  CloseMainForm(F);
  F.LaunchCommand(A.Text);
  return true;
}
bool DispatchOpenShow(TMainForm& F, const TVykActionInfo& A) { return F.OpenOtherShow(A, false); }
bool DispatchOpenShowAndReturn(TMainForm& F, const TVykActionInfo& A) { return F.OpenOtherShow(A, true); }
bool DispatchStop(TMainForm& F, const TVykActionInfo&) {
  F.Viewer->SetPaused(true);
  F.Viewer->SetPosition(0);
  return true;
}
bool DispatchExit(TMainForm& F, const TVykActionInfo&) {
  F.CloseByAction = true;
  SetExitRequested(true);
  CloseMainForm(F);
  return true;
}
bool DispatchSeek(TMainForm& F, const TVykActionInfo& A) {
  F.Viewer->SetPositionAndPause(A.Index, F.Viewer->Paused);
  return true;
}

// The action types the main form carries out. Help (4) and dialogs by name (15) are the
// engine's; every type not listed does nothing.
struct TActionEntry {
  int32_t Type;
  TActionHandler Handler;
};
constexpr TActionEntry ActionTable[] = {
    {vatExit, DispatchClose},
    {vatPrevSlide, DispatchPrevSlide},
    {vatNextSlide, DispatchNextSlide},
    {vatPause, DispatchPause},
    {vatPrint, DispatchPrint},
    {vatGotoSlide, DispatchGotoSlide},
    {vatOpenWebSite, DispatchWebSite},
    {vatWriteEmail, DispatchMail},
    {vatRunApp, DispatchRunApp},
    {vatRunAppAndExit, DispatchRunAppAndExit},
    {vatRunPresentation, DispatchOpenShow},
    {vatStop, DispatchStop},
    {vatRunPresentationAndReturn, DispatchOpenShowAndReturn},
    {ExitActionType, DispatchExit},
    {SeekActionType, DispatchSeek},
};

}  // namespace mainformdispatch_impl

bool TMainForm::ExecuteAction(const TVykActionInfo& Action) {
  using namespace mainformdispatch_impl;
  if (!Viewer) return false;
  const auto* Entry = std::find_if(std::begin(ActionTable), std::end(ActionTable),
                                   [&](const TActionEntry& E) { return E.Type == Action.Type; });
  return Entry != std::end(ActionTable) && Entry->Handler(*this, Action);
}

bool TMainForm::OpenOtherShow(const TVykActionInfo& Action, bool ComeBack) {
  using namespace mainformdispatch_impl;
  DebugOut(u"Info.URI " + Action.Text);
  TShowActionContext Context{ShowPath, ShowFolder, ProjectPath, CurrentShowString(u"opt_exefn")};
  const TShowActionTarget Target = ResolveShowAction(Action.Text, Context, DiskShowFileProbe());
  if (!Target.IsShow) {
    ShowErrorBox(FormServices, ShowActionErrorText(Target, Action.Text));
    return false;
  }
  GetLog()->Log(u"Open show: " + Target.FileName);
  TRef<TRunStackItem> Item;
  if (ComeBack) Item = MakeRef<TRunStackItem>(RunStackURI(ShowFile, CurrentSlideIndex()));
  const bool WasPaused = Viewer->Paused;
  const bool Packed = ProjectPath.empty() || !SamePath(Target.FileName, ProjectPath);
  if (OpenShowFile(Target.FileName, Packed, Target.StartValue, Target.StartIsTime, false)) {
    if (Item) RunStack.push_back(std::move(Item));
    Viewer->SetPaused(false);
    return true;
  }
  if (ComeBack) {
    Viewer->SetPaused(WasPaused);
  } else {
    CloseByAction = true;
    CloseMainForm(*this);
  }
  return false;
}

void TMainForm::LaunchCommand(const std::u16string& Command) {
  auto* Services = dynamic_cast<TDrawFormServices*>(FormServices);
  LaunchFromForm(Services ? Services->Form : nullptr, Command, ShowFolder);
}

void TMainForm::ViewerAction(const TVykActionInfo& Action) {
  if (InAction) return;
  InAction = true;
  // An action may pump messages (the play loop, a box): a form closed meanwhile is freed there,
  // and then nothing of it may be touched on the way out.
  TScopeGuard Clear(
      [this] {
        if (::MainForm() == this) InAction = false;
      },
      "TMainForm.ViewerAction");
  ExecuteAction(Action);
}

void TMainForm::ViewerPosition(int64_t Position, int32_t Duration, bool Ended) {
  (void)Position, (void)Duration;
  if (InCloseQuery || !Ended) return;
  TVykSource* Source = CurrentSource();
  if (!Source || Source->EndMode() != emClose) return;
  AtEnd = true;
  CloseByAction = true;
  mainformdispatch_impl::CloseMainForm(*this);
}

int64_t TMainForm::NextSlideTime(int64_t Position, bool Paused) {
  TVykSource* Source = CurrentSource();
  return Source ? NextSlideTimeOf(*Source, Position, Paused) : Position;
}

int64_t TMainForm::PrevSlideTime(int64_t Position) {
  TVykSource* Source = CurrentSource();
  return Source ? PrevSlideTimeOf(*Source, Position) : 0;
}

bool TMainForm::CloseQuery(TFormServices* Sender) {
  (void)Sender;
  // A query asked while one runs (a show that failed to open closes the form from inside the
  // query) is refused and leaves the running one's flag alone: only the call that set the
  // flag clears it.
  if (InCloseQuery) return false;
  InCloseQuery = true;
  bool Allow = true;
  {
    TScopeGuard Clear([this] { InCloseQuery = false; }, "TMainForm.CloseQuery");
    if (CurrentSource()) {
      int32_t Mode = CurrentShowInt(u"opt_runapponexit", 0);
      if (CurrentShowBool(u"opt_runapponexitiflastslide", true) && !AtEnd) Mode = 0;
      AtEnd = false;
      const bool ByAction = CloseByAction;
      if (!ByAction) Mode = 0;
      CloseByAction = false;

      bool Done = false;
      const std::u16string ExitFile = CurrentShowString(u"opt_runapponexitfn");
      if (Mode > 0 && !ExitFile.empty()) {
        TVykActionInfo Run;
        SetActionInfo(Run, Mode == 2 ? vatRunPresentation : vatRunApp, 0, ExitFile);
        Done = ExecuteAction(Run) && Mode == 2;
      }
      if (!Done && ByAction && !RunStack.empty()) {
        TRef<TRunStackItem> Item = std::move(RunStack.back());
        RunStack.pop_back();
        DebugOut(u"RunItem.URI " + LastNameComponent(Item->URI));
        TVykActionInfo Return;
        SetActionInfo(Return, vatRunPresentation, 0, Item->URI);
        Item = nullptr;
        Done = ExecuteAction(Return);
      }
      Allow = !Done;
      if (Allow && Viewer) {
        Viewer->OnPosition = {};
        Viewer->OnAction = {};
        Viewer->OnImage = {};
      }
    }
  }
  if (Allow) {
    if (Viewer) Viewer->SetPaused(true);
    Application()->Terminate();
  }
  return Allow;
}
