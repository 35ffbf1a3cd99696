// The lead frames are drawn with: the delays of drawn frames to the presents that follow them,
// the quantile taken of them, and what gives no delay.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "viewer/PresentLead.h"

namespace present_lead_test {

// Frames drawn at Taken[i] and presented Delays[i] later, each present seen by the next step.
double LeadAfter(const std::vector<uint32_t>& Delays, uint32_t Start = 1000) {
  TPresentLead L;
  uint32_t Now = Start;
  L.PresentSeen(Now - 5);
  for (uint32_t D : Delays) {
    L.Drawn(Now);
    Now += D;
    L.PresentSeen(Now);
    Now += 3;
  }
  return L.Lead();
}

TEST(PresentLead, TheLeadIsTheDelayFourInFiveFramesKeptTo) {
  struct TCase {
    const char* Name;
    std::vector<uint32_t> Delays;
    double Lead;
  } Cases[] = {
      {"none yet", {}, 0},
      {"too few yet", {23, 25}, 0},
      {"three", {23, 40, 25}, 40},
      {"even frames", std::vector<uint32_t>(40, 28), 28},
      // Ten delays 10 ... 100: the 0.8 quantile of ten is the eighth (rounded up: index 8).
      {"spread", {50, 10, 90, 30, 70, 100, 20, 60, 40, 80}, 90},
      // Stalls, beyond three times the median, are left out, however many of the first ones.
      {"a stall among even frames", {30, 30, 30, 30, 2000, 30, 30, 30, 30, 30}, 30},
      {"the first frames stall", {500, 92, 113, 59, 59, 71, 85, 94, 93, 88, 68, 95, 1194, 276, 672, 337}, 95},
      {"slow throughout", {600, 640, 620, 610}, TPresentLead::MaxLeadMs},
      // The oldest delays leave the window: only the last Samples count.
      {"the window moves on", [] {
         std::vector<uint32_t> D(TPresentLead::Samples, 120);
         D.insert(D.end(), TPresentLead::Samples, 20);
         return D;
       }(),
       20},
  };
  for (const TCase& C : Cases) EXPECT_EQ(LeadAfter(C.Delays), C.Lead) << C.Name;
  // The pacing clock is 32-bit milliseconds: a delay across its wrap is still a delay.
  EXPECT_EQ(LeadAfter({17, 17, 17}, 0xFFFFFFF0u), 17) << "across the clock's wrap";
}

TEST(PresentLead, OnlyANewPresentAfterADrawnFrameGivesADelay) {
  TPresentLead L;
  // Presents with nothing drawn (another caller's frames) give nothing.
  L.PresentSeen(100);
  L.PresentSeen(140);
  EXPECT_EQ(L.Count(), 0);
  // A frame drawn at 150: the same last present seen again is not its present.
  L.Drawn(150);
  L.PresentSeen(140);
  EXPECT_EQ(L.Count(), 0);
  L.PresentSeen(190);
  EXPECT_EQ(L.Count(), 1);
  // Once paired, the frame gives no second delay.
  L.PresentSeen(260);
  EXPECT_EQ(L.Count(), 1);
  // Two frames drawn before one present: the present is the later frame's.
  L.Drawn(300);
  L.Drawn(320);
  L.PresentSeen(330);
  EXPECT_EQ(L.Count(), 2);
  // A present stamped before the frame's time (the clock replaced) is no delay, not a wrap.
  L.Drawn(500);
  L.PresentSeen(400);
  EXPECT_EQ(L.Count(), 3);
  EXPECT_EQ(L.Lead(), 10) << "delays 40, 10 and 0: 40 is a stall beside a median of 10";
  L.Reset();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Lead(), 0);
}

}  // namespace present_lead_test
