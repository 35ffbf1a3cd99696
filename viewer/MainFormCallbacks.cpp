// The main form's callbacks: the mouse monitor's (shown, pointer entering or leaving, idle,
// update), the viewer's image and the menu actions.
#include <string_view>

#include "appframe/MouseCursor.h"
#include "appframe/PlatformMouseCursor.h"
#include "controls/FormServices.h"
#include "show/VykSource.h"
#include "viewer/MainForm.h"
#include "viewer/StartupServices.h"
#include "viewer/VykDialogUtils.h"

namespace {
namespace mainformcallbacks_impl {

// The hot object classes the cursor knows.
constexpr std::u16string_view ButtonClass = u"TVykButton";
constexpr std::u16string_view NavPanelClass = u"NavPanel";
// A point no view holds: the engine drops its hover state when the pointer is there.
constexpr int32_t FarAway = 2147483647;

}  // namespace mainformcallbacks_impl
}  // namespace

void TMainForm::ApplyCursor(int32_t Id) {
  Viewer->Cursor = Id;
  SetCursorId(Id);
}

void TMainForm::MonitorShownChanged(TMouseMonitor* Sender, bool Shown) {
  (void)Sender;
  TVykSource* Source = CurrentSource();
  if (!Source || !Source->PauseWhenInactive()) return;
  if (!Shown) {
    // A second deactivation must not take the pause it made for the user's choice.
    if (FPauseSaved) return;
    SavedPause = Viewer->Paused;
    FPauseSaved = true;
    Viewer->SetPaused(true);
  } else if (FPauseSaved) {
    FPauseSaved = false;
    Viewer->SetPaused(SavedPause);
  }
}

void TMainForm::MonitorMouseLeft(TMouseMonitor* Sender) {
  if (Sender->IsMouseInside()) return;
  Viewer->MouseEvent(0, mainformcallbacks_impl::FarAway, mainformcallbacks_impl::FarAway, 0, 0);
}

void TMainForm::MonitorIdleChanged(TMouseMonitor* Sender) {
  if (!Sender->Idle()) {
    ApplyCursor(crArrow);
    UpdateCursor();
    return;
  }
  // The navigation panel is being used: the pointer stays.
  if (Viewer->Engine && Viewer->Engine->HotObjectClass() == mainformcallbacks_impl::NavPanelClass) {
    Sender->SetIdle(false);
    return;
  }
  ApplyCursor(crNone);
}

void TMainForm::MonitorUpdate(TMouseMonitor* Sender) {
  (void)Sender;
  UpdateCursor();
}

void TMainForm::UpdateCursor() {
  if (Viewer->Cursor == crNone) return;
  const bool OverButton =
      Viewer->Engine && Viewer->Engine->HotObjectClass() == mainformcallbacks_impl::ButtonClass;
  ApplyCursor(OverButton ? crHand : crArrow);
}

void TMainForm::ViewerImage(TImage* Image) {
  const bool WasPaused = Viewer->Paused;
  Viewer->SetPaused(true);
  PrintFrameImage(this, Image);
  Viewer->SetPaused(WasPaused);
}

void TMainForm::ExecuteMenuAction(TActionsSet* Sender, TAction* Action) {
  (void)Sender;
  if (!Action) return;
  switch (Action->Index) {
    case actMainMenuAbout: ShowAboutBox(FormServices); break;
    case actMainMenuQuit:
      if (FormServices) FormServices->Close(0);
      break;
    default: break;
  }
}
