// The main form's action dispatcher, the viewer's action and position callbacks and the close
// query. (Stub bodies until the dispatcher lands.)
#include "viewer/MainForm.h"

bool TMainForm::ExecuteAction(const TVykActionInfo& Action) {
  (void)Action;
  return false;
}
bool TMainForm::OpenOtherShow(const TVykActionInfo& Action, bool ComeBack) {
  (void)Action, (void)ComeBack;
  return false;
}
void TMainForm::LaunchCommand(const std::u16string& Command) { (void)Command; }
void TMainForm::ViewerAction(const TVykActionInfo& Action) { (void)Action; }
void TMainForm::ViewerPosition(int32_t Position, int32_t Duration, bool Ended) {
  (void)Position, (void)Duration, (void)Ended;
}
void TMainForm::ViewerKey(TKeyboardData* Key) { (void)Key; }
void TMainForm::KeyInputUnhandled(TKeyboardData* Key) { TFormComponent::KeyInputUnhandled(Key); }
void TMainForm::ViewerMouse(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action) {
  (void)Shift, (void)X, (void)Y, (void)Button, (void)Action;
}
void TMainForm::ViewerWheel(int32_t X, int32_t Y, TWheelRecord& Wheel, uint8_t Shift) {
  (void)X, (void)Y, (void)Wheel, (void)Shift;
}
void TMainForm::DoUpdate() { TFormComponent::DoUpdate(); }
bool TMainForm::CloseQuery(TFormServices* Sender) {
  (void)Sender;
  return true;
}
int32_t TMainForm::NextSlideTime(int32_t Position, bool Paused) {
  (void)Paused;
  return Position;
}
int32_t TMainForm::PrevSlideTime(int32_t Position) { return Position; }
