#include "viewer/PresentLead.h"

#include <algorithm>

void TPresentLead::Drawn(uint32_t TakenAt) {
  FWaiting = true;
  FTakenAt = TakenAt;
}

void TPresentLead::PresentSeen(uint32_t PresentedAt) {
  const bool New = !FSeen || PresentedAt != FLastPresent;
  FSeen = true;
  FLastPresent = PresentedAt;
  if (!New || !FWaiting) return;
  FWaiting = false;
  // The clock is 32-bit milliseconds: the difference wraps as the clock does. A present that
  // ended before the time was taken (the clock replaced) counts as no delay.
  const auto Delay = static_cast<int32_t>(PresentedAt - FTakenAt);
  FDelays[static_cast<size_t>(FNext)] = static_cast<uint32_t>(std::clamp<int32_t>(Delay, 0, LongestDelayMs));
  FNext = (FNext + 1) % Samples;
  FCount = std::min(FCount + 1, Samples);
}

double TPresentLead::Lead() const {
  if (FCount == 0) return 0;
  std::array<uint32_t, Samples> Sorted = FDelays;
  const auto End = Sorted.begin() + FCount;
  // The 4/5 quantile: the delay at index 0.8 (n - 1), rounded up.
  const auto At = Sorted.begin() + (4 * (FCount - 1) + 4) / 5;
  std::nth_element(Sorted.begin(), At, End);
  return static_cast<double>(*At);
}

void TPresentLead::Reset() { *this = TPresentLead{}; }
