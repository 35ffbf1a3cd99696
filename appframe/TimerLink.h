#pragma once
// Timer links: a small record that a class embeds to own one periodic event of the global
// multi-timer, with enable, interval and handler settings. The owner releases the link
// (TimerLinkRelease) before it goes. GUI thread only.
#include <cstdint>

#include "appframe/MultiTimer.h"

struct TTimerLink {
  TMultiTimerEvent* Event = nullptr;  // set while running
  TTimerEventMethod Method;
  int32_t Interval = 0;
  int32_t Param = 0;
};

// On: starts the event when Method is assigned and Interval is not 0 (else the link stays
// stopped). Off: stops it. Nothing when the link is in that state already.
void TimerLinkSetEnabled(TTimerLink& Link, bool On);
// Removes the running event from the global multi-timer.
void TimerLinkStop(TTimerLink& Link);
void TimerLinkRelease(TTimerLink& Link);
inline bool TimerLinkActive(const TTimerLink& Link) { return Link.Event != nullptr; }
// A running link stops and starts again (with its current settings).
void TimerLinkRestart(TTimerLink& Link);
void TimerLinkSetHandler(TTimerLink& Link, const TTimerEventMethod& Method);
// Restarts only when the interval changes.
void TimerLinkSetInterval(TTimerLink& Link, int32_t Ms);
