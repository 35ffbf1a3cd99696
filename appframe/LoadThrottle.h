#pragma once
// The load-throttle modes: how background loading shares the machine with playing. Each mode
// installs its callback as the load callback of imaging/FrameworkServices.h, which loaders
// call between pieces of work (LoadCallBack):
//   0  no throttling: always go on (the initial mode);
//   1  go on, but give up the time slice once at least 6 ms passed since the last yield;
//   2  go on, but sleep 1 ms once at least 6 ms passed since the last yield;
//   3  stop: every call answers false.
// The process priority is left alone in every mode.
#include <cstdint>

#include "imaging/FrameworkServices.h"

// Nothing when Mode is the current one; otherwise notes the time as the last yield and
// installs the mode's callback. A mode above 3 is an assertion failure and changes nothing.
// Called on the GUI thread; the callbacks run on any thread.
void SetLoadThrottleMode(uint8_t Mode);
uint8_t LoadThrottleMode();
