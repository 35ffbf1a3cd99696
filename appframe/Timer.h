#pragma once
// Timers: periodic calls on the GUI thread. TCustomTimer holds the interval, the enabled
// flag and OnTimer; an implementation learns of every change through Changed. New timers
// come from the timer factory, which InitializeApplication installs (thread timers on the
// application's queue). Timer ticks are the low 32 bits of the steady millisecond clock
// (TickCount64, Tick.h): every comparison is a 32-bit difference, so they survive the wrap.
#include <cstdint>

#include "appframe/Application.h"
#include "foundation/Ref.h"

class TCustomTimer : public TRefObject {
 public:
  explicit TCustomTimer(int32_t Interval = 1000);
  // Disables the timer.
  void Dispose() override;

  // Each stores the value and calls Changed, unless nothing changes.
  virtual void SetEnabled(bool On);
  virtual void SetInterval(int32_t Ms);
  virtual void SetOnTimer(const TNotifyMethod& Method);
  // Calls OnTimer with the timer as Sender when enabled and assigned.
  void DoTimer();

  bool Enabled() const { return FEnabled; }
  int32_t Interval() const { return FInterval; }
  const TNotifyMethod& OnTimer() const { return FOnTimer; }

 protected:
  // After any change of Enabled, Interval or OnTimer (nothing here).
  virtual void Changed() {}

 private:
  int32_t FInterval;
  bool FEnabled = false;
  TNotifyMethod FOnTimer;
};

// The timer clock: the low 32 bits of TickCount64.
uint32_t TimerTick();
// Milliseconds from A to B as a signed 32-bit difference.
inline int32_t TickDiff(uint32_t From, uint32_t To) { return static_cast<int32_t>(To - From); }

// The timer factory.
using TCreateTimerProc = TRef<TCustomTimer> (*)();
extern TCreateTimerProc CreateTimerHook;
// A new timer from the factory (1000 ms, disabled); an assertion when none is installed.
TRef<TCustomTimer> CreateTimer();
