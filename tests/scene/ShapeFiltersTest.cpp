/*
 * Checks the geometry of the shape transitions at several levels, from the stored distances down
 * to the triangles that reach a tile. Filters mostly come from Ready, which runs Init and then
 * sets OutRect; a test then reads the distance fields, calls EmitBands or DrawBand directly, or
 * goes through SetTime and Draw. TBandLog replaces DrawBand, so the split of the soft edge into
 * rings can be examined without triangles. The other drawing tests read the recorded operations
 * back through AllTriangles. Calling DrawBand or EmitTriangle without Draw means the test itself
 * must set EmitTarget and open and close the tile.
 */
#include "scene/transitions/ShapeFilters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "support/scene/RecordingController.h"

namespace {
namespace shapefilters_test {

// One DrawBand call: alpha runs from A1 at distance R1 to A2 at distance R2. Band is -1 for the
// opaque core and counts from 0 for the rings of the soft edge.
struct TBand {
  float R1, R2, A1, A2;
  int32_t Band;
};

// A shape that logs its rings instead of drawing them.
template <class TShape>
class TBandLog : public TShape {
 public:
  using TShape::TShape;
  // Does not call the base version, so a logged filter sends no triangles even when it runs
  // through Draw.
  void DrawBand(float R1, float R2, float A1, float A2, int32_t Band) override { Bands.push_back({R1, R2, A1, A2, Band}); }
  std::vector<TBand> Bands;
};

// Two boundaries per axis make a grid of exactly one tile, and the clip equals that tile.
TRef<TRecordingController> OneTile(const TRect& R) {
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(std::vector<float>{float(R.Left), float(R.Right)}, std::vector<float>{float(R.Top), float(R.Bottom)});
  C->Clip = R;
  return C;
}

// OutRect equals the Init rectangle, so emitted coordinates stay as computed. The duration of 1
// lets SetTime take the fraction of the transition directly. Time is not set here, so a filter
// drawn straight away is at its start.
template <class TFilter>
TRef<TFilter> Ready(TRef<TFilter> F, const TRect& R, float Edge) {
  F->Init(R, 1, Edge);
  F->OutRect = R;
  return F;
}

}  // namespace shapefilters_test
}  // namespace

using namespace shapefilters_test;

// MaxDist is the distance the front must travel: farthest point minus nearest point (Offset, 0
// when the centre is inside), plus the edge, so that the soft ramp also leaves the area.
TEST(ShapeFilters, MaxDistances) {
  const TRect R200{0, 0, 200, 100}, R400{0, 0, 400, 200}, R300{0, 0, 300, 100};
  const float E = 10;
  struct TCase {
    const char* Name;
    std::vector<double> Got, Want;
  };
  // Centre fractions scale with the 200 x 100 area: (1.5, 0.5) is the point (300, 50). Its
  // farthest corner is sqrt(300² + 50²) = sqrt(92500) away and its nearest side 100 away. Centres
  // outside the area get 256 segments instead of 128.
  auto Circle = [&](float CX, float CY) {
    TRef<TCircleFilter> F = Ready(MakeRef<TCircleFilter>(CX, CY, false), R200, E);
    return std::vector<double>{F->FarDist, F->Offset, F->MaxDist, double(F->Segments)};
  };
  // TopX and BottomX are where the starting 45 degree line crosses the top and bottom of the 300 x
  // 100 area. For 8, 1 it passes through the middle (150, 50), so it meets the top at 200 and the
  // bottom at 100, with 200 to go on either side. Starting at a corner, it has 300 + 100 = 400 to
  // go.
  auto Diag = [&](int32_t Family, int32_t Variant) {
    TRef<TDiagLines> F = Ready(MakeRef<TDiagLines>(Family, Variant), R300, E);
    return std::vector<double>{double(F->Mode), double(F->Flip), F->TopX, F->BottomX, F->MaxDist, double(F->Reverse)};
  };
  const TCase Cases[] = {
      {"circle centred", Circle(0.5f, 0.5f), {std::sqrt(12500.0), 0, std::sqrt(12500.0) + E, 128}},
      {"circle right of the area", Circle(1.5f, 0.5f), {std::sqrt(92500.0), 100, std::sqrt(92500.0) - 100 + E, 256}},
      {"circle beyond a corner", Circle(-0.5f, -1.0f), {std::sqrt(300.0 * 300 + 200 * 200), std::sqrt(100.0 * 100 + 100 * 100),
                                                        std::sqrt(130000.0) - std::sqrt(20000.0) + E, 256}},
      {"horizontal lines from the right edge", {Ready(MakeRef<THLines>(1.0f, 0.0f), R400, E)->MaxDist}, {400 + E}},
      {"vertical lines a quarter down", {Ready(MakeRef<TVLines>(0.5f, 0.25f), R400, E)->MaxDist}, {150 + E}},
      {"diagonal 8, 1", Diag(8, 1), {1, 0, 200, 100, 200 + E, 1}},
      {"diagonal 8, 4", Diag(8, 4), {1, 1, 100, 200, 200 + E, 0}},
      {"diagonal 10, 1", Diag(10, 1), {0, 0, 0, -100, 400 + E, 0}},
      {"diagonal 10, 3 flipped", Diag(10, 3), {0, 1, -100, 0, 400 + E, 0}},
      {"diagonal 10, 2", Diag(10, 2), {2, 0, 400, 300, 400 + E, 0}},
      {"square centred", [&] {
         // Ratio is height over width, 200 / 400. Vertical distances are divided by it, so from
         // the centre both directions reach 200 together: 200 across, and 100 / 0.5 down.
         TRef<TSquareFilter> F = Ready(MakeRef<TSquareFilter>(0.5f, 0.5f), R400, E);
         return std::vector<double>{F->Offset, F->MaxDist, F->Ratio};
       }(), {0, 200 + E, 0.5}},
      {"square above the area", [&] {
         // The centre is (200, -100). The top edge is 100 / 0.5 = 200 away and the bottom 300 /
         // 0.5 = 600, which leaves 400 to travel.
         TRef<TSquareFilter> F = Ready(MakeRef<TSquareFilter>(0.5f, -0.5f), R400, E);
         return std::vector<double>{F->Offset, F->MaxDist, F->Ratio};
       }(), {200, 400 + E, 0.5}},
      {"diamond centred", [&] {
         // A diamond measures |dx| + |dy|, so a corner is 200 + 100 = 300 from the centre.
         TRef<TRhombFilter> F = Ready(MakeRef<TRhombFilter>(0.5f, 0.5f), R400, E);
         return std::vector<double>{F->Offset, F->MaxDist};
       }(), {0, 300 + E}},
      {"diamond left of the area", [&] {
         // From (-100, 50) the nearest point is 100 away and the farthest corner 500 + 150 = 650,
         // a travel of 550.
         TRef<TRhombFilter> F = Ready(MakeRef<TRhombFilter>(-0.25f, 0.25f), R400, E);
         return std::vector<double>{F->Offset, F->MaxDist};
       }(), {100, 400 + 150 + E}},
      {"diamond beyond a corner", [&] {
         // From (500, 300) the nearest corner is 100 + 100 = 200 away and the farthest 500 + 300 =
         // 800, a travel of 600.
         TRef<TRhombFilter> F = Ready(MakeRef<TRhombFilter>(1.25f, 1.5f), R400, E);
         return std::vector<double>{F->Offset, F->MaxDist};
       }(), {200, 600 + E}},
  };
  for (const TCase& C : Cases) {
    // Must stop the test on a mismatch, because the loop indexes Want by the size of Got.
    ASSERT_EQ(C.Got.size(), C.Want.size()) << C.Name;
    for (size_t I = 0; I < C.Got.size(); ++I) EXPECT_NEAR(C.Got[I], C.Want[I], 1e-3) << C.Name << " value " << I;
  }
}

// T holds 15 even steps from 0 to 255, each 255 / 14 = 18.214. E eases them: t² / 128 in the lower
// half, and the same curve mirrored, 255 - (255 - t)² / 128, in the upper half.
TEST(ShapeFilters, RampTable) {
  const TShapeRamp& R = ShapeRamp();
  // The same address twice shows that callers share one table.
  EXPECT_EQ(&R, &ShapeRamp());
  EXPECT_EQ(R.T[0], 0);
  EXPECT_FLOAT_EQ(R.T[7], 127.5f);
  EXPECT_FLOAT_EQ(R.T[14], 255);
  EXPECT_EQ(R.E[0], 0);
  EXPECT_FLOAT_EQ(R.E[1], 18.214285f * 18.214285f / 128);
  // T[7] is exactly 127.5, so it takes the upper half of the curve.
  EXPECT_FLOAT_EQ(R.E[7], 255 - 127.5f * 127.5f / 128);
  EXPECT_FLOAT_EQ(R.E[14], 255);
  for (int I = 1; I < 15; ++I) EXPECT_GT(R.E[I], R.E[I - 1]);
}

// The 15 ramp points give up to 14 rings between Inner and Outer. An edge of 40 makes rings of
// 2.86 pixels; an edge of 20 would make them 1.43, so pairs merge into 7. From -20 to 20 the seven
// rings below distance 0 are dropped, and no core is left.
TEST(ShapeFilters, BandsOfTheRamp) {
  struct TCase {
    const char* Name;
    float Inner, Outer;
    size_t Rings;
    bool Core;
  };
  const TCase Cases[] = {
      {"edge 40", 100, 140, 14, true},
      {"edge 20: rings under 2 pixels merge", 100, 120, 7, true},
      {"edge 0: a hard edge", 100, 100, 1, true},
      {"ramp across the start", -20, 20, 7, false},
      {"nothing yet", -40, 0, 0, false},
  };
  for (const TCase& K : Cases) {
    TRef<TBandLog<THLines>> F = Ready(MakeRef<TBandLog<THLines>>(0.5f, 0.5f), TRect{0, 0, 1000, 100}, 0);
    // The limits are passed in directly, so neither the time nor the edge of 0 given to Ready
    // affects the result.
    F->EmitBands(K.Inner, K.Outer);
    const size_t Core = K.Core ? 1 : 0;
    ASSERT_EQ(F->Bands.size(), K.Rings + Core) << K.Name;
    if (K.Core) {
      EXPECT_EQ(F->Bands[0].R1, 0) << K.Name;
      EXPECT_EQ(F->Bands[0].R2, K.Inner) << K.Name;
      EXPECT_EQ(F->Bands[0].A1, 255) << K.Name;
      EXPECT_EQ(F->Bands[0].Band, -1) << K.Name;
    }
    // With no core either, Bands is empty here and back() below would be undefined.
    if (K.Rings == 0) continue;
    // The rings continue one another, numbered from 0, down to alpha 0 at Outer.
    float Prev = K.Core ? K.Inner : 0;
    for (size_t I = Core; I < F->Bands.size(); ++I) {
      EXPECT_FLOAT_EQ(F->Bands[I].R1, Prev) << K.Name << " ring " << I;
      EXPECT_GE(F->Bands[I].A1, F->Bands[I].A2) << K.Name << " ring " << I;
      EXPECT_EQ(F->Bands[I].Band, int32_t(I - Core)) << K.Name;
      Prev = F->Bands[I].R2;
    }
    EXPECT_NEAR(F->Bands.back().R2, K.Outer, 1e-3) << K.Name;
    EXPECT_NEAR(F->Bands.back().A2, 0, 1e-3) << K.Name;
  }
}

TEST(ShapeFilters, CircleFromStartToEnd) {
  const TRect R{0, 0, 200, 100};
  TRef<TRecordingController> C = OneTile(R);
  TRef<TCircleFilter> F = Ready(MakeRef<TCircleFilter>(0.5f, 0.5f, false), R, 20);
  // At time 0 the whole ramp still lies at or below distance 0, so no ring is visible.
  F->Draw(C.Get());
  EXPECT_TRUE(AllTriangles(C->Ops).empty());
  EXPECT_EQ(C->Ops.size(), 2u);  // the tile is still opened and closed

  // At the end the core covers the farthest corner.
  TRef<TBandLog<TCircleFilter>> Log = Ready(MakeRef<TBandLog<TCircleFilter>>(0.5f, 0.5f, false), R, 20);
  Log->SetTime(1);
  Log->Draw(C.Get());
  ASSERT_FALSE(Log->Bands.empty());
  EXPECT_EQ(Log->Bands[0].Band, -1);
  // The centre is inside the area, so Offset is 0 and the core radius alone must reach the corner,
  // sqrt(100² + 50²) = 111.8.
  EXPECT_GE(Log->Bands[0].R2 + Log->Offset, std::sqrt(12500.0f) - 1e-3f);

  // Reversed, the start draws the whole area as the core.
  TRef<TBandLog<TCircleFilter>> Rev = Ready(MakeRef<TBandLog<TCircleFilter>>(0.5f, 0.5f, true), R, 20);
  Rev->Draw(C.Get());
  ASSERT_FALSE(Rev->Bands.empty());
  EXPECT_NEAR(Rev->Bands[0].R2, std::sqrt(12500.0f), 1e-3);
}

TEST(ShapeFilters, CircleRingsAreStripsOfSegments) {
  const TRect R{0, 0, 200, 100};
  // The tile is far larger than the circle, so no tile boundary cuts a triangle and the counts
  // below stay exact.
  TRef<TRecordingController> C = OneTile(TRect{-1000, -1000, 1000, 1000});
  TRef<TCircleFilter> F = Ready(MakeRef<TCircleFilter>(0.5f, 0.5f, false), R, 0);
  C->GetMultiTile()->BeginDraw(true, false);
  F->EmitTarget = MakeMethod<&TEffTile::AddTriangle>(C->GetMultiTile());
  F->DrawBand(0, 50, 255, 255, -1);  // the core: a fan of 64 triangles from the centre
  F->DrawBand(50, 60, 255, 0, 0);    // a ring: 128 triangles
  C->GetMultiTile()->EndDraw();
  const auto Triangles = AllTriangles(C->Ops);
  // Both calls divide the circle into 64 parts: one triangle each for the fan, two each for the
  // ring.
  ASSERT_EQ(Triangles.size(), 64u + 128u);
  EXPECT_EQ(Triangles[0][0].X, 100);
  EXPECT_EQ(Triangles[0][0].Y, 50);
  // Every vertex of the ring lies on one of its two circles.
  for (size_t I = 64; I < Triangles.size(); ++I)
    for (const TPointInfo& P : Triangles[I]) {
      const double D = std::hypot(P.X - 100.0, P.Y - 50.0);
      EXPECT_TRUE(std::fabs(D - 50) < 1e-3 || std::fabs(D - 60) < 1e-3) << D;
      // Alpha follows the radius: the inner circle carries A1 = 255 and the outer one A2 = 0.
      EXPECT_EQ(P.Alpha, std::fabs(D - 50) < 1e-3 ? 255 : 0);
    }
}

TEST(ShapeFilters, EmitMapsRectToOutRect) {
  TRef<TRecordingController> C = OneTile(TRect{0, 0, 1000, 1000});
  TRef<THLines> F = MakeRef<THLines>(0.25f, 0.5f);
  F->Init(TRect{0, 0, 200, 100}, 1, 0);
  // Twice the size of the Init rectangle and shifted by 100, so a coordinate maps to 100 + 2 * x.
  // Alpha passes through unchanged.
  F->OutRect = TRect{100, 100, 500, 300};
  F->EmitTarget = MakeMethod<&TEffTile::AddTriangle>(C->GetMultiTile());
  C->GetMultiTile()->BeginDraw(true, false);
  const std::array<TPointInfo, 3> T{PointInfo(50, 50, 1), PointInfo(0, 0, 2), PointInfo(200, 100, 3)};
  F->EmitTriangle(T);
  C->GetMultiTile()->EndDraw();
  const auto Got = AllTriangles(C->Ops);
  ASSERT_EQ(Got.size(), 1u);
  // Centre (50, 50) maps to (200, 200); sizes double.
  const std::vector<float> Want = {200, 200, 1, 100, 100, 2, 500, 300, 3};
  std::vector<float> Flat;
  for (const TPointInfo& P : Got[0]) Flat.insert(Flat.end(), {P.X, P.Y, P.Alpha});
  EXPECT_EQ(Flat, Want);
  EXPECT_EQ(T[0].X, 50);  // the caller's triangle is left alone
}

TEST(ShapeFilters, DegenerateRectangleDrawsNothing) {
  TRef<TRecordingController> C = OneTile(TRect{0, 0, 100, 100});
  for (const TRect R : {TRect{0, 0, 0, 100}, TRect{0, 0, 100, 0}}) {
    TRef<TSquareFilter> F = Ready(MakeRef<TSquareFilter>(0.5f, 0.5f), R, 10);
    // Half way through, a normal area would show the shape, so an empty result comes from the zero
    // size and not from the start of the transition.
    F->SetTime(0.5f);
    // Both rectangles share one controller, so operations left by the first would be counted for
    // the second.
    C->Ops.clear();
    F->Draw(C.Get());
    EXPECT_TRUE(AllTriangles(C->Ops).empty());
  }
}
