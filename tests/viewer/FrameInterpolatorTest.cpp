// The frame clock's smoother: the samples passed through while it warms up and fills its
// ring, an even clock kept, an uneven one evened, and the pause switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "viewer/FrameInterpolator.h"

namespace frame_interpolator_test {

// The raw clock of a case: Start, then steps cycling through Steps.
std::vector<double> RawClock(double Start, const std::vector<double>& Steps, int32_t N) {
  std::vector<double> R;
  double T = Start;
  for (int32_t I = 0; I < N; ++I) {
    R.push_back(T);
    T += Steps[static_cast<size_t>(I) % Steps.size()];
  }
  return R;
}

TEST(FrameInterpolator, WarmUpAndRingPassThroughThenSmooth) {
  TRef<TFrameInterpolator> F = MakeRef<TFrameInterpolator>();
  // An uneven clock, so that a smoothed answer differs from its input.
  const std::vector<double> Raw = RawClock(1000, {6, 26, 10, 22}, 60);
  for (size_t I = 0; I < Raw.size(); ++I) {
    SCOPED_TRACE(I + 1);
    const double Out = F->Map(Raw[I]);
    if (I < 48) {
      EXPECT_EQ(Out, Raw[I]) << "calls 1 to 16 warm up, 17 to 48 fill the ring";
    } else if (I == 48) {
      EXPECT_NE(Out, Raw[I]) << "call 49 is smoothed";
    }
  }
  // The 49th call by hand: the ring holds the 32 steps of calls 17 to 48, then the 33rd
  // replaces the oldest.
  TRef<TFrameInterpolator> G = MakeRef<TFrameInterpolator>();
  double Out = 0;
  for (int I = 0; I < 49; ++I) Out = G->Map(Raw[static_cast<size_t>(I)]);
  double Sum = 0;
  for (int I = 17; I < 49; ++I) Sum += Raw[static_cast<size_t>(I)] - Raw[static_cast<size_t>(I) - 1];
  double Expected = Raw[47] + Sum / 32;
  Expected += (Raw[48] - Expected) / 6;
  EXPECT_NEAR(Out, Expected, 1e-9);
}

TEST(FrameInterpolator, EvenClockStaysEvenUnevenClockIsEvened) {
  const struct {
    const char* Name;
    std::vector<double> Steps;
    double StepTolerance;  // how far an output step may stray from 16 ms
  } Cases[] = {{"16 ms steps", {16}, 1e-6},
               {"10 and 22 ms steps", {10, 22}, 1.0},
               // Raw steps 12 ms off come out under 1.5 ms off.
               {"a lumpy clock", {4, 28, 12, 20}, 1.5}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRef<TFrameInterpolator> F = MakeRef<TFrameInterpolator>();
    const std::vector<double> Raw = RawClock(250, C.Steps, 400);
    std::vector<double> Out;
    for (double R : Raw) Out.push_back(F->Map(R));
    // Once the ring is full (after 48 calls) and the pull towards the raw clock has settled,
    // every step is close to the mean step, and the clock stays near the raw one.
    for (size_t I = 100; I < Out.size(); ++I) {
      EXPECT_NEAR(Out[I] - Out[I - 1], 16, C.StepTolerance) << I;
      EXPECT_NEAR(Out[I], Raw[I], 16.0) << I;
    }
    if (C.Steps.size() == 1) {
      // An even clock: the smoothed one is the raw one.
      for (size_t I = 48; I < Out.size(); ++I) EXPECT_NEAR(Out[I], Raw[I], 1e-6) << I;
    }
  }
}

// Steps as a loaded machine takes them, short and three times as long in runs: the mean step
// would stray tens of milliseconds from the clock, and the answer keeps within MaxStrayMs.
TEST(FrameInterpolator, AnUnevenClockIsFollowedWithinTheStray) {
  TRef<TFrameInterpolator> F = MakeRef<TFrameInterpolator>();
  const std::vector<double> Raw = RawClock(0, {30, 30, 30, 30, 100, 100, 100, 5, 5, 5, 5, 5}, 600);
  double Stray = 0, Last = -1;
  for (size_t I = 0; I < Raw.size(); ++I) {
    const double Out = F->Map(Raw[I]);
    Stray = std::max(Stray, std::abs(Out - Raw[I]));
    EXPECT_GE(Out, Last) << I;
    Last = Out;
  }
  EXPECT_LE(Stray, TFrameInterpolator::MaxStrayMs);
  EXPECT_GE(Stray, TFrameInterpolator::MaxStrayMs) << "the case reaches the stray";
}

TEST(FrameInterpolator, PausePassesThroughAndResumesWithTheOldSteps) {
  TRef<TFrameInterpolator> F = MakeRef<TFrameInterpolator>();
  double T = 0;
  for (int I = 0; I < 80; ++I, T += 16) F->Map(T);
  ASSERT_EQ(F->Count, 80 - 16);
  // Paused: every time passes through (a jump among them) and the ring is left alone.
  F->SetPaused(true);
  for (double R : {T, T + 5000, T + 5003}) EXPECT_EQ(F->Map(R), R);
  EXPECT_EQ(F->Count, 80 - 16);
  EXPECT_EQ(F->StepSum, 32 * 16.0);
  // SetPaused(false) twice is one resume.
  F->SetPaused(false);
  F->SetPaused(false);
  const double Resume = T + 9000;
  EXPECT_EQ(F->Map(Resume), Resume) << "the first call after the pause passes through";
  // The ring keeps its 32 steps of 16 ms: a 24 ms step replaces one of them, the mean step
  // becomes (31 x 16 + 24) / 32 = 16.25 and the answer moves a sixth of the way to the raw time.
  const double Next = Resume + 24;
  const double Predicted = Resume + 16.25;
  EXPECT_NEAR(F->Map(Next), Predicted + (Next - Predicted) / 6, 1e-9) << "smoothed with the steps of before the pause";
  EXPECT_EQ(F->Count, 80 - 16 + 1);
  // SetPaused(false) while not paused arms nothing.
  F->SetPaused(false);
  EXPECT_FALSE(F->ResumePending);
  // Reset warms up again.
  F->Reset();
  for (int I = 0; I < 48; ++I) EXPECT_EQ(F->Map(1000.0 + I * 7 + (I % 3)), 1000.0 + I * 7 + (I % 3));
}

}  // namespace frame_interpolator_test
