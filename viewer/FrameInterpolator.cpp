#include "viewer/FrameInterpolator.h"

#include <algorithm>

void TFrameInterpolator::Reset() {
  WarmUp = WarmUpSamples;
  Count = 0;
  RingIndex = 0;
  StepSum = 0;
}

void TFrameInterpolator::SetPaused(bool Paused) {
  if (Paused) {
    Bypass = true;
    ResumePending = false;
  } else if (Bypass) {
    ResumePending = true;
  }
}

double TFrameInterpolator::Map(double Raw) {
  if (Bypass || WarmUp > 0) {
    if (!Bypass) --WarmUp;
    Smoothed = Raw;
  } else {
    ++Count;
    if (Count > RingSize) StepSum -= Steps[RingIndex];
    const double Step = Raw - Previous;
    StepSum += Step;
    Steps[RingIndex] = Step;
    RingIndex = (RingIndex + 1) % RingSize;
    if (Count <= RingSize) {
      Smoothed = Raw;
    } else {
      // The mean step predicts the time; a sixth of the way back towards the raw time keeps
      // the prediction from drifting away from it.
      Smoothed += StepSum * 0.03125;
      Smoothed += (Raw - Smoothed) * 0.16666666666666666;
      Smoothed = std::clamp(Smoothed, Raw - MaxStrayMs, Raw + MaxStrayMs);
    }
  }
  Previous = Raw;
  if (ResumePending) {
    ResumePending = false;
    Bypass = false;
  }
  return Smoothed;
}
