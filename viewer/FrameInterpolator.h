#pragma once
// Turns a clock that advances in uneven steps (the audio clock) into an even show clock, never
// further from it than the sound allows.
#include <cstdint>

#include "foundation/RefObject.h"

// Smooths a raw millisecond clock by the mean of its last steps.
class TFrameInterpolator : public TRefObject {
 public:
  static constexpr int32_t RingSize = 32;
  // Samples passed through unchanged after Reset.
  static constexpr int32_t WarmUpSamples = 16;
  // The smoothed time keeps within this of the raw time: where the steps come unevenly (the
  // frames of a loaded machine, some three times as long as others) the mean step would put
  // the pictures tens of milliseconds off the sound.
  static constexpr double MaxStrayMs = 10;

  TFrameInterpolator() { Reset(); }
  // Passes the next samples through again and empties the ring.
  void Reset();
  // True: every Map passes through. False: the next Map still passes through, then
  // smoothing goes on with the steps the ring holds.
  void SetPaused(bool Paused);
  // The smoothed time of the raw time Raw (milliseconds), within MaxStrayMs of it.
  double Map(double Raw);

  double Smoothed = 0;
  int32_t WarmUp = 0;
  double Previous = 0;
  double Steps[RingSize] = {};
  int32_t Count = 0;
  int32_t RingIndex = 0;
  double StepSum = 0;
  bool Bypass = false;
  bool ResumePending = false;
};
