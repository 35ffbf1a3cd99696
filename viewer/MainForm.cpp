// The main form's creation, teardown and show opening.
#include "viewer/MainForm.h"

#include "controls/DrawFormServices.h"
#include "controls/ServiceForm.h"
#include "foundation/Assert.h"
#include "foundation/IntMath.h"
#include "foundation/Tick.h"
#include "imaging/FrameworkServices.h"
#include "viewer/CommandLine.h"
#include "viewer/PlayAnimator.h"

namespace {
TMainForm* GMainForm = nullptr;
bool GExitRequested = false;
}  // namespace

TMainForm* MainForm() { return GMainForm; }
bool ExitRequested() { return GExitRequested; }
void SetExitRequested(bool Value) { GExitRequested = Value; }

TMainForm::TMainForm(TFrameControl* AOwner, bool AFollowOwner) : TFormComponent(AOwner, AFollowOwner) {}

TMainForm* TMainForm::Create(TFormServices* FormServices) {
  VYK_ASSERT(FormServices && FormServices->RootControl, "Main form without form services");
  return TFormComponent::Create<TMainForm>(FormServices->RootControl, true, true, false);
}

void TMainForm::CreateContent() {
  auto* Services = dynamic_cast<TDrawFormServices*>(FormServices);
  VYK_ASSERT(Services && Services->Form, "Main form needs draw form services");
  FormServices->OnCloseQuery = MakeMethod<&TMainForm::CloseQuery>(this);
  const TPoint Dpi = ScreenPixelsPerInch();
  FormServices->SetMinSize(MulDivTrunc(MinClientWidth, Dpi.X, 96), MulDivTrunc(MinClientHeight, Dpi.Y, 96));
  // The player builds no native menu from the set: the window has none.
  Actions = CreatePlayerActions(MakeMethod<&TMainForm::ExecuteMenuAction>(this));

  Viewer = TFormComponent::Create<TVykShowViewer>(this, true, false, false, TAnimatorClock{});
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

  CreatedTick = SystemTick32();
  BeginTimerPeriod(1);
  GMainForm = this;
}

void TMainForm::Dispose() {
  if (GMainForm == this) GMainForm = nullptr;
  if (FormServices && FormServices->OnCloseQuery) FormServices->OnCloseQuery = {};
  FreeAndNil(MouseMonitor);
  InputMapping = nullptr;
  RunStack.clear();
  Actions = nullptr;
  TFormComponent::Dispose();
}

void TMainForm::OpenFromCommandLine(const std::u16string& FileName) { (void)FileName; }
bool TMainForm::ChooseShowPath(const std::u16string& GivenPath) {
  (void)GivenPath;
  return false;
}
bool TMainForm::OpenShowFile(const std::u16string& Path, bool Packed, int32_t StartValue, bool StartIsTime,
                             bool NoDialog) {
  (void)Path, (void)Packed, (void)StartValue, (void)StartIsTime, (void)NoDialog;
  return false;
}
void TMainForm::ShowVersionBox(int32_t Version) { (void)Version; }
bool TMainForm::OpenWithDialog(bool* Shown) {
  if (Shown) *Shown = false;
  return false;
}
int32_t TMainForm::SlideStartTime(int32_t Index) {
  (void)Index;
  return 0;
}
int32_t TMainForm::FindSlideByName(std::u16string_view Name) {
  (void)Name;
  return -1;
}
int32_t TMainForm::CurrentSlideIndex() { return -1; }
TVykSource* TMainForm::CurrentSource() { return nullptr; }
