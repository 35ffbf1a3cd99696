/*
 * Checks the rotating transitions: the broom, a fan of wedges round a pivot, and the clock, whose
 * hand is swept by TArrow. Some tests drive TBroom or TArrow directly, with Sink bound to a
 * TTriangleLog before Sweep, and see the raw triangles. Others go through TBroomEffect or
 * TClockEffect, where DrawAt sets the time, draws into one cell and returns what the cell
 * received. Expected values are recomputed from the geometry, so the tests also fix the step size,
 * the vertex order and the alpha convention.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "scene/transitions/Arrow.h"
#include "scene/transitions/Broom.h"
#include "scene/transitions/BroomEffect.h"
#include "scene/transitions/ClockEffect.h"
#include "scene/transitions/SweepFade.h"
#include "support/scene/RecordingController.h"

namespace sweeps_test {

using TTri = std::array<TPointInfo, 3>;

// Collects what a sweep sends to its sink.
struct TTriangleLog {
  // Stores copies, so the log stays valid after the sweep's own vertices have gone.
  void Add(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2) { Tris.push_back({V0, V1, V2}); }
  std::vector<TTri> Tris;
};

TRef<TRecordingController> OneCell(float L, float T, float R, float B, const TRect& Clip) {
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(std::vector<float>{L, R}, std::vector<float>{T, B});
  C->Clip = Clip;
  return C;
}

// The clip comes from F.OutRect, so the caller must set it first. The default cell matches the 800
// x 600 area used by most callers; a larger cell avoids cutting triangles at its border.
template <class TFilter>
std::vector<std::vector<TPointInfo>> DrawAt(TFilter& F, float Time, float L = 0, float T = 0, float R = 800, float B = 600) {
  F.SetTime(Time);
  TRef<TRecordingController> C = OneCell(L, T, R, B, F.OutRect);
  F.Draw(C.Get());
  return AllTriangles(C->Ops);
}

TEST(Sweeps, FadeTable) {
  const std::array<float, 256>& T = SweepFadeTable();
  EXPECT_EQ(&T, &SweepFadeTable());
  struct TCase {
    double Index;
    float Want;
  };
  // Fractions are not rounded up at the half: 126.5 gives 124, below the 126 of index 127. Indices
  // out of range are held at the ends, and NAN gives 0; converting such values straight to an
  // integer would be undefined.
  const TCase Cases[] = {{0, 0},      {1, 0},       {12, 1},    {127, 126}, {128, 129},  {255, 255},
                         {126.5, 124}, {127.4, 126}, {-3, 0},    {300, 255}, {1e30, 255}, {NAN, 0}};
  for (const TCase& C : Cases) EXPECT_EQ(SweepFade(C.Index), C.Want) << C.Index;
  // The curve is symmetric, for example 126 at 127 and 129 at 128, so a fade and its reverse add
  // up to full alpha.
  for (int I = 0; I < 128; ++I) EXPECT_EQ(T[I] + T[255 - I], 255) << I;
  for (int I = 1; I < 256; ++I) EXPECT_GE(T[I], T[I - 1]) << I;
  // One thousandth of a full turn, which is why the fan tests count to 1000.
  EXPECT_EQ(BroomStep, 0.0062831854f);
}

TEST(Sweeps, BroomFanCoversTheCircle) {
  struct TCase {
    const char* Name;
    int32_t Direction;
    float Angle;
    float Edge;
  };
  const TCase Cases[] = {{"up, mid sweep", 1, 2.5f, 80},  {"down, band across up", 3, 6.3f, 80},
                         {"left, no band", 4, 1.0f, 0},    {"corner, at the end", 6, 6.2f, 80},
                         {"right, before the start", 2, 0.5f, 120}};
  for (const TCase& K : Cases) {
    TRef<TBroom> B = MakeBroom(K.Direction, TBroomArea{0, 600, 0, 800}, 70, K.Edge);
    ASSERT_TRUE(B) << K.Name;
    TTriangleLog Log;
    B->Sink = MakeMethod<&TTriangleLog::Add>(&Log);
    B->Sweep(K.Angle);
    ASSERT_LE(Log.Tris.size(), 1000u) << K.Name;
    // Width plus height plus 70 is more than the area's diagonal of 1000.
    const float R = 800 + 600 + 70;
    // Each wedge runs from step i (vertex 2) to step j (vertex 1) round the pivot.
    auto StepOf = [&](const TPointInfo& P) {
      // With Y pointing down, these arguments measure the angle clockwise from straight up.
      double A = std::atan2(P.X - B->CenterX, B->CenterY - P.Y);
      // Negative angles belong to the left half. The small tolerance keeps rounding noise at step
      // 0 from turning into a full circle.
      if (A < -1e-4) A += 2 * std::numbers::pi;
      return static_cast<int>(std::lround(A / BroomStep));
    };
    int Expected = 0;
    for (const TTri& T : Log.Tris) {
      EXPECT_FLOAT_EQ(T[0].X, B->CenterX) << K.Name;
      EXPECT_NEAR(std::hypot(T[1].X - B->CenterX, T[1].Y - B->CenterY), R, 0.05) << K.Name;
      const int I = StepOf(T[2]);
      int J = StepOf(T[1]);
      // Step 1000 lies at the same place as step 0, so a wedge that closes the circle would
      // otherwise get a negative width.
      if (J == 0) J = 1000;
      EXPECT_EQ(I % 1000, Expected % 1000) << K.Name;
      const int Width = J - I;
      // Wedges next to the band are one step wide; all others ten, but for the last.
      const float A = static_cast<float>(I) * BroomStep + (B->WrapLowAngles && I * BroomStep < std::numbers::pi ? 6.2831855f : 0);
      // A wedge is outside if its ten steps (0.0628) end before the edge or it starts after the
      // band. With the edge at 2.5, a wedge from 2.30 ends at 2.363 and stays wide; one from 2.45
      // would end at 2.513, so it is cut to single steps.
      const bool Outside = K.Angle > A + 10 * BroomStep || K.Angle + B->SoftAngle < A;
      EXPECT_EQ(Width, Outside ? std::min(10, 1000 - I) : 1) << K.Name << " at step " << I;
      // The pivot takes the mean of the two outer alphas, so neighbouring wedges in the band can
      // have different alphas at the same point.
      EXPECT_FLOAT_EQ(T[0].Alpha, (T[1].Alpha + T[2].Alpha) / 2) << K.Name;
      if (K.Edge == 0) {
        EXPECT_TRUE(T[1].Alpha == 0 || T[1].Alpha == 255) << K.Name;
      }
      Expected = J;
    }
    // Each wedge had to start where the last one ended, so reaching 1000 proves that the circle is
    // covered without gaps or overlaps.
    EXPECT_EQ(Expected, 1000) << K.Name;
  }
}

TEST(Sweeps, BroomDownWrapsLowAnglesForTheAlphaOnly) {
  const float TwoPi = 6.2831855f;
  for (int32_t D = 1; D <= 8; ++D) {
    TRef<TBroom> B = MakeBroom(D, TBroomArea{0, 600, 0, 800}, 70, 80);
    EXPECT_EQ(B->WrapLowAngles, D == 3) << D;
  }
  TRef<TBroom> B = MakeBroom(3, TBroomArea{0, 600, 0, 800}, 70, 80);
  TTriangleLog Log;
  B->Sink = MakeMethod<&TTriangleLog::Add>(&Log);
  // The edge just past "up": low angles lie in the band when counted from 2pi, while the
  // positions stay where the unwrapped angles put them.
  const float A = TwoPi + 0.01f;
  B->Sweep(A);
  bool SawBand = false;
  for (const TTri& T : Log.Tris) {
    double Angle = std::atan2(T[2].X - B->CenterX, B->CenterY - T[2].Y);
    if (Angle < -1e-4) Angle += 2 * std::numbers::pi;
    const int I = static_cast<int>(std::lround(Angle / BroomStep));
    float Wrapped = static_cast<float>(I) * BroomStep;
    if (Wrapped < std::numbers::pi_v<float>) Wrapped += TwoPi;
    // At step 10 the wrapped angle is 2pi + 0.0628, which is 0.0528 into the band and gets a
    // partial alpha. Unwrapped, 0.0628 would lie far below A and give 0.
    const float Want = Wrapped < A ? 0 : Wrapped < A + B->SoftAngle ? SweepFade((Wrapped - A) * 255.0 / B->SoftAngle) : 255;
    EXPECT_EQ(T[2].Alpha, Want) << "step " << I;
    // Makes sure the loop really met low angles inside the band; otherwise the comparisons could
    // pass without testing the wrap.
    if (I < 100 && Want > 0 && Want < 255) SawBand = true;
  }
  EXPECT_TRUE(SawBand);
}

TEST(Sweeps, BroomProgress) {
  struct TCase {
    const char* Name;
    int32_t Direction;
    float Duration;
    float Time;
    float WantP;  // -1: nothing drawn
  };
  // Directions above 8 run backwards, with progress 1 - Time / Duration: a quarter of the way
  // gives 0.75. With no duration, progress stays at its starting value, 0 forwards and 1 reversed.
  const TCase Cases[] = {{"no duration", 1, 0, 0, 0}, {"no duration, reversed", 9, 0, 0, 1},
                         {"half way", 2, 2, 1, 0.5f}, {"reversed quarter", 10, 4, 1, 0.75f},
                         {"no broom for direction 17", 17, 1, 0.5f, -1}, {"no broom for direction 0", 0, 1, 0.5f, -1}};
  for (const TCase& K : Cases) {
    TRef<TBroomEffect> F = MakeRef<TBroomEffect>(K.Direction, 70);
    F->Init(TRect{0, 0, 800, 600}, K.Duration, 40);
    F->OutRect = F->Rect;
    EXPECT_EQ(F->Reverse, K.Direction > 8) << K.Name;
    const auto Tris = DrawAt(*F, K.Time);
    if (K.WantP < 0) {
      EXPECT_FALSE(F->Broom) << K.Name;
      EXPECT_TRUE(Tris.empty()) << K.Name;
      continue;
    }
    ASSERT_TRUE(F->Broom) << K.Name;
    float Start = 0, End = 0;
    F->Broom->GetAngles(Start, End);
    EXPECT_EQ(F->StartAngle, Start) << K.Name;
    EXPECT_EQ(F->AngleRange, End - Start) << K.Name;
    // Progress is mapped linearly onto the broom's own angles, from StartAngle at 0 to StartAngle
    // + AngleRange at 1.
    EXPECT_FLOAT_EQ(F->Broom->CurrentAngle, F->AngleRange * K.WantP + F->StartAngle) << K.Name;
  }
}

TEST(Sweeps, ClockSpecialAngles) {
  struct TCase {
    const char* Name;
    float Time;  // of a 1-second sweep
    size_t Triangles;
  };
  // A time of 1e-8 is an angle of about 6e-8, too small to draw. A full turn needs no hand, just
  // two opaque triangles over the area.
  const TCase Cases[] = {{"start", 0, 0}, {"below 1e-6", 1e-8f, 0}, {"full turn", 1, 2}};
  for (const TCase& K : Cases) {
    TRef<TClockEffect> F = MakeRef<TClockEffect>(0.5f, 0.5f, false);
    F->Init(TRect{0, 0, 800, 600}, 1, 40);
    F->OutRect = F->Rect;
    const auto Tris = DrawAt(*F, K.Time);
    ASSERT_EQ(Tris.size(), K.Triangles) << K.Name;
    for (const auto& T : Tris)
      for (const TPointInfo& P : T) EXPECT_EQ(P.Alpha, 255) << K.Name;
  }
  TArrow Arrow(TArrowArea{0, 600, 0, 800}, 400, 300, 40);
  TTriangleLog Log;
  Arrow.Sink = MakeMethod<&TTriangleLog::Add>(&Log);
  Arrow.Sweep(std::numbers::pi_v<float>);
  // Exactly pi is moved about a millionth lower. Band edges are found by dividing by the sine of
  // the angle, as in the next test, and that is almost 0 at pi.
  EXPECT_EQ(Arrow.CurrentAngle, 3.1415915f);
  EXPECT_FALSE(Log.Tris.empty());
  Log.Tris.clear();
  Arrow.Sweep(2 * std::numbers::pi_v<float>);
  ASSERT_EQ(Log.Tris.size(), 2u);
  // The arrow itself sends alpha 0 for a full turn, whereas the effect's cells above received 255
  // for the same state.
  const std::vector<float> Want{0, 0, 0, 0, 600, 0, 800, 0, 0, 800, 0, 0, 0, 600, 0, 800, 600, 0};
  std::vector<float> Got;
  for (const TTri& T : Log.Tris)
    for (const TPointInfo& P : T) Got.insert(Got.end(), {P.X, P.Y, P.Alpha});
  EXPECT_EQ(Got, Want);
  // A zero edge becomes a tiny width, so the band never has zero width.
  EXPECT_EQ(TArrow(TArrowArea{0, 600, 0, 800}, 400, 300, 0).SoftWidth, 0.001f);
}

TEST(Sweeps, ClockStartBandMeetsAHubAboveTheTop) {
  struct TCase {
    const char* Name;
    float CenterY;
    bool Moved;
  };
  const TCase Cases[] = {{"centre on the top edge", 0, true}, {"centre in the middle", 300, false}};
  for (const TCase& K : Cases) {
    TArrow Arrow(TArrowArea{0, 600, 0, 800}, 400, K.CenterY, 40);
    TTriangleLog Log;
    Arrow.Sink = MakeMethod<&TTriangleLog::Add>(&Log);
    const float A = 0.6f;
    Arrow.Sweep(A);
    // Each strip sends 2 + 2 + 4 triangles, then 4 x 10 rows of 2 for the hub.
    ASSERT_GE(Log.Tris.size(), 880u) << K.Name;
    for (int I = 0; I < 10; ++I) {
      const TTri& First = Log.Tris[I * 88];
      const TTri& Second = Log.Tris[I * 88 + 1];
      // The band is 40 wide round X = 400, so ten strips of 4 run from 380 to 420; strip 0 ends at
      // 384.
      const float X1 = 380 + (I + 1) * 4.0f;
      // The hub's top side at X1: the hand band's upper edge.
      const double A1Y = K.CenterY + (-20 - (X1 - 400) * std::cos(A)) / std::sin(A);
      EXPECT_NEAR(Second[2].X, X1, 1e-3) << K.Name << " strip " << I;
      EXPECT_NEAR(Second[2].Y, A1Y, 1e-2) << K.Name << " strip " << I;
      EXPECT_NEAR(First[2].X, X1, 1e-3) << K.Name << " strip " << I;
      if (K.Moved) {
        // The start band's end moves up to the hub's side. If it stayed at 0, the two would not
        // meet.
        EXPECT_NEAR(First[2].Y, A1Y, 1e-2) << K.Name << " strip " << I;
        EXPECT_LT(First[2].Y, 0) << K.Name << " strip " << I;
      } else {
        EXPECT_EQ(First[2].Y, 0) << K.Name << " strip " << I;
      }
    }
  }
}

TEST(Sweeps, ClockMirror) {
  // One angle below pi and one above it, so the hand is tested in both halves of the turn.
  for (const float Angle : {1.0f, 4.2f}) {
    // One cell far larger than the geometry: the cells get the emitted triangles unchanged.
    std::vector<std::vector<TPointInfo>> Got[2];
    for (int M = 0; M < 2; ++M) {
      TRef<TClockEffect> F = MakeRef<TClockEffect>(0.5f, 0.5f, M == 1);
      F->Init(TRect{100, 50, 900, 650}, 1, 40);
      F->OutRect = F->Rect;
      // The duration is 1, so the time is the angle as a fraction of a full turn.
      Got[M] = DrawAt(*F, static_cast<float>(Angle / (2 * std::numbers::pi)), -1e5f, -1e5f, 1e5f, 1e5f);
    }
    ASSERT_EQ(Got[0].size(), Got[1].size()) << Angle;
    // Two empty results would also have equal sizes and skip the loop below.
    ASSERT_FALSE(Got[0].empty());
    for (size_t I = 0; I < Got[0].size(); ++I) {
      const auto& Plain = Got[0][I];
      const auto& Mirrored = Got[1][I];
      // The plain triangle is V0, V2, V1; the mirrored one V0, V1, V2 with X mirrored.
      const int Order[3] = {0, 2, 1};
      for (int K = 0; K < 3; ++K) {
        // The area runs from 100 to 900, so its mirror axis is 500 and X becomes 1000 - X.
        EXPECT_NEAR(Mirrored[K].X, 1000 - Plain[Order[K]].X, 1e-3) << Angle << " triangle " << I;
        EXPECT_EQ(Mirrored[K].Y, Plain[Order[K]].Y) << Angle << " triangle " << I;
        EXPECT_EQ(Mirrored[K].Alpha, Plain[Order[K]].Alpha) << Angle << " triangle " << I;
      }
    }
  }
}

}  // namespace sweeps_test
