/*
 * Keeps a timer's settings and turns each real change into one Changed call, where a descendant
 * starts, re-times or stops its clock.
 */
#include "appframe/Timer.h"

#include "foundation/Assert.h"
#include "foundation/Tick.h"

TCreateTimerProc CreateTimerHook = nullptr;

TCustomTimer::TCustomTimer(int32_t Interval) : FInterval(Interval) {}

void TCustomTimer::Dispose() {
  if (FEnabled) SetEnabled(false);
  TRefObject::Dispose();
}

void TCustomTimer::SetEnabled(bool On) {
  if (On == FEnabled) return;
  FEnabled = On;
  Changed();
}

void TCustomTimer::SetInterval(int32_t Ms) {
  if (Ms == FInterval) return;
  FInterval = Ms;
  Changed();
}

void TCustomTimer::SetOnTimer(const TNotifyMethod& Method) {
  // Only clearing an empty handler counts as no change. Handlers are not compared, so assigning
  // the same one again still calls Changed.
  if (!FOnTimer && !Method) return;
  FOnTimer = Method;
  Changed();
}

void TCustomTimer::DoTimer() {
  if (FEnabled && FOnTimer) FOnTimer(this);
}

uint32_t TimerTick() { return static_cast<uint32_t>(TickCount64()); }

TRef<TCustomTimer> CreateTimer() {
  VYK_ASSERT(CreateTimerHook != nullptr, "No timer factory installed");
  return CreateTimerHook();
}
