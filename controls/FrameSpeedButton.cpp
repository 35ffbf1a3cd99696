/*
 * Turns clicks into notifications that say which part was hit. Click and DropDownClick set
 * ClickPart for just as long as the notification runs, so listeners must read it inside their
 * handler. DoClick adds the sticky state on top of Click.
 */
#include "controls/FrameSpeedButton.h"

bool DefaultSpeedButtonFlat = true;

namespace {

// Sets a click part for the time of one notification.
class TClickPartScope {
 public:
  TClickPartScope(int32_t& Part, int32_t Value) : FPart(Part) { FPart = Value; }
  ~TClickPartScope() { FPart = sbcNone; }
  TClickPartScope(const TClickPartScope&) = delete;
  TClickPartScope& operator=(const TClickPartScope&) = delete;

 private:
  int32_t& FPart;
};

}  // namespace

// In a constructor this runs the class's own SetFlat, even when a derived class overrides it.
TFrameSpeedButton::TFrameSpeedButton(TDrawFrame* Frame) : TStdControl(Frame) { SetFlat(DefaultSpeedButtonFlat); }

void TFrameSpeedButton::SetFixedSize(bool Value) {
  if ((FixedSize != 0) == Value) return;
  FixedSize = Value ? 1 : 0;
  Changed(nullptr);
}

void TFrameSpeedButton::SetFlat(bool Value) {
  if ((Flat != 0) == Value) return;
  Flat = Value ? 1 : 0;
  Invalidate();
}

void TFrameSpeedButton::DownChanged() { Changed(nullptr); }

void TFrameSpeedButton::DropDownClick() {
  TClickPartScope Part(ClickPart, sbcDropDown);
  Notify(fcnClick);
}

void TFrameSpeedButton::DoClick() {
  // Flipped before the click is sent, so click handlers already see the new Down.
  if (!DropDown && ToggleOnClick) SetDown(!Down);
  Click();
}

void TFrameSpeedButton::Click() {
  TClickPartScope Part(ClickPart, sbcMain);
  TStdControl::Click();
}

void TFrameSpeedButton::SetDown(bool Value) {
  if ((Down != 0) == Value) return;
  Down = Value ? 1 : 0;
  DownChanged();
}
