/*
 * Starts and stops one multi-timer event per link, with Event as the only running flag; new
 * settings reach a running link by removing its event and adding another.
 */
#include "appframe/TimerLink.h"

#include "foundation/Assert.h"

void TimerLinkSetEnabled(TTimerLink& Link, bool On) {
  if (TimerLinkActive(Link) == On) return;
  if (!On) {
    TimerLinkStop(Link);
    return;
  }
  if (Link.Method && Link.Interval != 0) Link.Event = MultiTimerAdd(Link.Method, Link.Interval, Link.Param);
}

void TimerLinkStop(TTimerLink& Link) {
  if (!Link.Event) return;
  VYK_ASSERT(GlobalMultiTimer() != nullptr, "TimerLinkStop: no multi-timer");
  GlobalMultiTimer()->Remove(Link.Event);
}

void TimerLinkRelease(TTimerLink& Link) { TimerLinkStop(Link); }

void TimerLinkRestart(TTimerLink& Link) {
  if (!TimerLinkActive(Link)) return;
  TimerLinkStop(Link);
  // Relies on Remove having cleared Link.Event; otherwise SetEnabled would take the link for
  // active and add nothing.
  TimerLinkSetEnabled(Link, true);
}

void TimerLinkSetHandler(TTimerLink& Link, const TTimerEventMethod& Method) {
  // An empty Method leaves a running link stopped, and assigning one later does not start it
  // again.
  Link.Method = Method;
  TimerLinkRestart(Link);
}

void TimerLinkSetInterval(TTimerLink& Link, int32_t Ms) {
  if (Link.Interval == Ms) return;
  Link.Interval = Ms;
  TimerLinkRestart(Link);
}
