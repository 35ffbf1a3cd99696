// The main form's input: keys (the viewer's and those no control took), mouse buttons and the
// wheel, turned into actions through the show's input mapping, and the deferred update that
// resumes play after a go-to-slide.
#include <algorithm>
#include <cstdint>

#include "controls/DrawFrameUtils.h"
#include "controls/FormServices.h"
#include "foundation/Tick.h"
#include "viewer/CurrentShowOptions.h"
#include "viewer/MainForm.h"

namespace mainforminput_impl {

constexpr uint16_t KeyEnter = 13, KeyEsc = 27, KeyF1 = 112;
constexpr uint8_t KeyDownKind = 1;
// Ms of the timeline one wheel step moves.
constexpr int64_t WheelStepMs = 700;
// "opt_hidecursor" value that hides the cursor at once (no navigation panel, no full-screen
// switch by double click); a missing option counts as 2.
constexpr int32_t HideCursorAlways = 1, HideCursorDefault = 2;

// Keys that continue play from a pause point when the show binds no navigation keys: Pause,
// Space, Page Down, Right, browser forward, media next track, media play/pause.
constexpr uint16_t PausePointKeys[] = {19, 32, 34, 39, 167, 176, 179};

bool IsPausePointKey(uint16_t Key) {
  return std::find(std::begin(PausePointKeys), std::end(PausePointKeys), Key) != std::end(PausePointKeys);
}

void ToggleFullScreen(TFormServices* Services) {
  if (Services) Services->SetFullScreen(!Services->GetFullScreen());
}

}  // namespace mainforminput_impl

void TMainForm::ViewerKey(TKeyboardData* Key) {
  using namespace mainforminput_impl;
  if (!Key || !Viewer) return;
  const bool Down = Key->Action == KeyDownKind;
  if (StartupMode && Down && Key->Key == KeyEnter) {
    TVykActionInfo Exit;
    SetActionInfo(Exit, 16, 0, u"");
    ExecuteAction(Exit);
    Key->Key = 0;
  } else {
    // An open dialog takes Esc and lets only F1 through.
    if (Viewer->HasDialog()) {
      if (Down && Key->Key == KeyEsc) {
        Viewer->CloseDialog();
        Key->Key = 0;
      }
      if (Key->Key != KeyF1) {
        if (Key->Key == 0) Key->Handled = 1;
        return;
      }
    }
    const TVykActionInfo* Mapped = InputMapping ? InputMapping->MapKey(Key->Shift, Key->Key, Key->Action) : nullptr;
    if (Mapped) {
      // Copied: the action may open another show, which replaces the mapping.
      const TVykActionInfo Action = *Mapped;
      Key->Key = 0;
      if (Action.Type == vatHelp) {
        if (Viewer->Engine) Viewer->ShowHelp();
      } else {
        ExecuteAction(Action);
      }
    } else if (Down && Key->Key == KeyEnter && Key->Shift == ssAlt) {
      ToggleFullScreen(FormServices);
      Key->Key = 0;
    }
    if (Down && Key->Key != 0 && IsPausePointKey(Key->Key) && Viewer->Engine && Viewer->Engine->AtPausePoint() &&
        !CurrentShowBool(u"opt_synchpermitcontrol", true)) {
      Viewer->Engine->ClearPausePoint();
      Key->Key = 0;
    }
  }
  if (Key->Key == 0) Key->Handled = 1;
}

void TMainForm::KeyInputUnhandled(TKeyboardData* Key) {
  ViewerKey(Key);
  if (!Key->Handled) TFormComponent::KeyInputUnhandled(Key);
}

void TMainForm::ViewerMouse(uint8_t Shift, int32_t X, int32_t Y, int32_t Button, uint8_t Action) {
  using namespace mainforminput_impl;
  if (!Viewer) return;
  // "-nomouse": mouse input only counts once a second has passed since the form was made.
  if (MouseMonitor && MouseMonitor->IgnoreMoves() && TickCount64() - CreatedTick <= NoMouseStartMs - 1) return;
  // A real move wakes a hidden pointer before anything looks at the idle state: the form
  // hands the event to the viewer before its own handlers see it, so the monitor's check on
  // the form's mouse event comes too late for this one.
  if (MouseMonitor) MouseMonitor->CheckMove();
  UpdateCursor();
  TVykActionInfo Mapped;
  if (InputMapping) InputMapping->MapMouse(Mapped, Shift, X, Y, Button, Action);
  // While the cursor is hidden the click acts without looking at what lies under it.
  if (MouseMonitor && MouseMonitor->Idle() && Mapped.Type != vatHelp) {
    if (Mapped.Type != vatNone) ExecuteAction(Mapped);
    return;
  }
  const bool Handled = Mapped.Type != vatNone ? Viewer->MouseEventWithAction(Shift, X, Y, Button, Action, Mapped)
                                              : Viewer->MouseEvent(Shift, X, Y, Button, Action);
  if (!Handled && Action == mkDouble && Mapped.Type == vatNone &&
      CurrentShowInt(u"opt_hidecursor", HideCursorDefault) != HideCursorAlways && CurrentShowBool(u"opt_fcp", false))
    ToggleFullScreen(FormServices);
}

void TMainForm::ViewerWheel(int32_t X, int32_t Y, TWheelRecord& Wheel, uint8_t Shift) {
  using namespace mainforminput_impl;
  (void)X, (void)Y;
  if (!Viewer || !Viewer->Engine || !WheelEnabled) return;
  const int32_t Steps = WheelSteps(Wheel);
  if (Shift == ssCtrl) {
    const int64_t Target = Steps < 0 ? NextSlideTime(Viewer->Position, Viewer->Paused) : PrevSlideTime(Viewer->Position);
    Viewer->SetPositionAndPause(Target, Viewer->Paused);
    return;
  }
  // Towards the user (negative steps) moves forward; the step count is a 32-bit one, so
  // nothing overflows.
  Viewer->SetPosition(Viewer->Position - static_cast<int64_t>(Steps) * WheelStepMs);
}

void TMainForm::DoUpdate() {
  TFormComponent::DoUpdate();
  if (!ResumeAfterSeek) return;
  if (!Viewer || !Viewer->Engine) {
    ResumeAfterSeek = false;
    return;
  }
  if (Viewer->HasSlidesForTime()) {
    ResumeAfterSeek = false;
    Viewer->SetPaused(false);
  } else {
    RequestUpdate();
  }
}
