#pragma once
// TMouseMonitor: watches one form for the main form's cursor handling. It tells when the
// pointer enters or leaves the form's client area and when the pointer has rested still for
// an interval, from the form's own events plus a short poll that runs only while the pointer
// is over the form, and slows down while the pointer rests there. A callback may free the
// monitor. GUI thread only.
#include <cstdint>

#include "appframe/Events.h"
#include "foundation/Method.h"
#include "foundation/Rect.h"

class TMouseMonitor;
class TMultiTimerEvent;
class TTimerEvent;
class TXqForm;

// Called with (Sender: the monitor).
using TMouseMonitorMethod = TMethod<void(TMouseMonitor* Sender)>;
// Called with (Sender: the monitor, Shown: the form was activated, false: deactivated).
using TMouseShownMethod = TMethod<void(TMouseMonitor* Sender, bool Shown)>;

// Pointer entry, exit and idleness over one form.
class TMouseMonitor : public TEventHandler {
 public:
  // The poll's period while the pointer is inside, in milliseconds.
  static constexpr int32_t PollInterval = 20;
  // The longest period of the poll while the pointer rests inside: each poll that finds it
  // where the last one did doubles the period up to this, never beyond the moment the pointer
  // turns idle; a move reported by the form or found by the poll brings PollInterval back.
  static constexpr int32_t RestingPollInterval = 250;
  // Moves of at most this many pixels along each axis are jitter.
  static constexpr int32_t JitterPixels = 4;
  // LastPos before the first SetIdle: a position no pointer has.
  static constexpr int32_t NoPosition = -2147483647;

  // Subscribes to AForm's events 0, 4, 21, 6, 1 and 2; a nil form is an assertion. With
  // AFreeWithForm the monitor frees itself (its one reference) once the form goes.
  TMouseMonitor(TXqForm* AForm, bool AFreeWithForm);
  static TMouseMonitor* Create(TXqForm* AForm, bool AFreeWithForm) { return new TMouseMonitor(AForm, AFreeWithForm); }
  // Clears FreeWithForm, detaches (a pointer that was inside gets OnMouseLeave), then goes.
  void Dispose() override;
  // The form's events: 0 detaches, 1 and 2 report activation to OnShownChanged, 4 calls
  // OnFormEvent4 unless the form holds the mouse capture, 6 updates, 21 updates and checks
  // the move (unless IgnoreMoves). Any other code is an assertion.
  void HandleEvent(TRefObject* Sender, int32_t Code, void* Data) override;

  // The pointer lies in the shown form's client area (left and top inclusive) and the window
  // system has it over the form's window (TXqForm::IsPointOver); false without a form or
  // while it is hidden.
  bool IsMouseInside();
  // OnUpdate; the entry or exit (only while OnMouseEnter or OnMouseLeave is set); the poll
  // runs while inside and stops outside; idle once more than IdleInterval ms passed (an idle
  // monitor keeps the position and time it turned idle at).
  void Update();
  // Restarts the idle timing at the pointer's position now; OnIdleChanged when Value differs.
  void SetIdle(bool Value);
  // With an idle interval: a move of more than JitterPixels along either axis since the
  // timing restarted ends the idle state. Smaller moves change nothing.
  void CheckMove();
  // Milliseconds (below 0: 0, which turns idle detection off); a change restarts the timing.
  void SetIdleInterval(int32_t Milliseconds);
  // Unsubscribes from the form, forgets it and updates; then frees the monitor when
  // FreeWithForm is set. Nothing without a form.
  void Detach();

  // Only stored.
  void SetOnMouseEnter(const TMouseMonitorMethod& Method) { FOnMouseEnter = Method; }
  // Stored; a pointer inside the form already counts as inside without an OnMouseEnter.
  void SetOnMouseLeave(const TMouseMonitorMethod& Method);
  void SetOnFormEvent4(const TMouseMonitorMethod& Method) { FOnFormEvent4 = Method; }
  void SetOnIdleChanged(const TMouseMonitorMethod& Method) { FOnIdleChanged = Method; }
  void SetOnUpdate(const TMouseMonitorMethod& Method) { FOnUpdate = Method; }
  void SetOnShownChanged(const TMouseShownMethod& Method) { FOnShownChanged = Method; }
  // The main form's "-nomouse": mouse events neither update nor wake the monitor.
  void SetIgnoreMoves(bool Value) { FIgnoreMoves = Value; }

  TXqForm* Form() const { return FForm; }
  bool FreeWithForm() const { return FFreeWithForm; }
  // The poll's event of the global multi-timer, nil while the pointer is outside.
  TMultiTimerEvent* PollTimer() const { return FPollTimer; }
  bool Inside() const { return FInside; }
  const TMouseMonitorMethod& OnMouseEnter() const { return FOnMouseEnter; }
  const TMouseMonitorMethod& OnMouseLeave() const { return FOnMouseLeave; }
  const TMouseMonitorMethod& OnFormEvent4() const { return FOnFormEvent4; }
  int32_t IdleInterval() const { return FIdleInterval; }
  bool Idle() const { return FIdle; }
  TPoint LastPos() const { return FLastPos; }
  int64_t LastMoveTick() const { return FLastMoveTick; }
  bool IgnoreMoves() const { return FIgnoreMoves; }
  const TMouseMonitorMethod& OnIdleChanged() const { return FOnIdleChanged; }
  const TMouseMonitorMethod& OnUpdate() const { return FOnUpdate; }
  const TMouseShownMethod& OnShownChanged() const { return FOnShownChanged; }

 private:
  // The poll's handler.
  void PollTick(TTimerEvent* Sender);
  void StopPoll();
  // Runs the poll every Ms from now on, when it runs at another period.
  void SetPollPeriod(int32_t Ms);

  TXqForm* FForm = nullptr;  // not owned; nil once detached
  bool FFreeWithForm = false;
  TMultiTimerEvent* FPollTimer = nullptr;
  TPoint FPollPos{NoPosition, NoPosition};  // where the last poll found the pointer
  bool FInside = false;
  TMouseMonitorMethod FOnMouseEnter;
  TMouseMonitorMethod FOnMouseLeave;
  TMouseMonitorMethod FOnFormEvent4;  // for the form's event 4; the player leaves it unset
  int32_t FIdleInterval = 0;          // milliseconds; 0: no idle detection
  bool FIdle = false;
  TPoint FLastPos{NoPosition, NoPosition};  // screen pixels, where the timing last restarted
  int64_t FLastMoveTick = 0;                // the tick count (TickCount64) when it restarted
  bool FIgnoreMoves = false;
  TMouseMonitorMethod FOnIdleChanged;
  TMouseMonitorMethod FOnUpdate;
  TMouseShownMethod FOnShownChanged;
};
