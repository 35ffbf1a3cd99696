// The main form's callbacks: the mouse monitor's (shown, pointer left, idle, update), the
// viewer's image and the menu actions.
#include "viewer/MainForm.h"

void TMainForm::MonitorShownChanged(TMouseMonitor* Sender, bool Shown) { (void)Sender, (void)Shown; }
void TMainForm::MonitorMouseLeft(TMouseMonitor* Sender) { (void)Sender; }
void TMainForm::MonitorIdleChanged(TMouseMonitor* Sender) { (void)Sender; }
void TMainForm::MonitorUpdate(TMouseMonitor* Sender) {
  (void)Sender;
  UpdateCursor();
}
void TMainForm::UpdateCursor() {}
void TMainForm::ViewerImage(TImage* Image) { (void)Image; }
void TMainForm::ExecuteMenuAction(TActionsSet* Sender, TAction* Action) { (void)Sender, (void)Action; }
