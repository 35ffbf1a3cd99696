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
  FDelays[static_cast<size_t>(FNext)] = static_cast<uint32_t>(std::max(Delay, 0));
  FNext = (FNext + 1) % Samples;
  FCount = std::min(FCount + 1, Samples);
}

double TPresentLead::Lead() const {
  if (FCount < FirstSamples) return 0;
  std::array<uint32_t, Samples> Sorted = FDelays;
  const auto End = Sorted.begin() + FCount;
  std::sort(Sorted.begin(), End);
  // The stalls, above StallFactor times the (lower) median, are the last ones sorted.
  const uint64_t Median = Sorted[static_cast<size_t>((FCount - 1) / 2)];
  const auto Kept = static_cast<int32_t>(std::upper_bound(Sorted.begin(), End, Median * StallFactor) - Sorted.begin());
  // The 4/5 quantile of those kept: index 0.8 (n - 1), rounded up.
  const uint32_t Delay = Sorted[static_cast<size_t>((4 * (Kept - 1) + 4) / 5)];
  return std::min(static_cast<double>(Delay), MaxLeadMs);
}

void TPresentLead::Reset() { *this = TPresentLead{}; }
