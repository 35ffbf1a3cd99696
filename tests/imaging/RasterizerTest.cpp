/*
 * Tests a polygon rasterizer and the outline that feeds it by collecting coverage in a plain image
 * and comparing it with values worked out by hand or by a reference converter. Render resets the
 * outline, installs CaptureSpan with a new TCapture, adds the figures and runs the rasterizer,
 * which reports runs of covered pixels through the callback. CaptureSpan stores broken callback
 * rules as text in Faults instead of failing at once, so a test that renders has to check Faults
 * as well as Coverage. The last test examines the outline's edges, rounding and assertions without
 * a rasterizer.
 */
#include "imaging/Rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "support/AssertText.h"
#include "support/RasterReference.h"

namespace {

using TFigure = std::vector<TFloatPoint>;

// Collects what the rasterizer reports into a W x H coverage image and notes every report
// that breaks the callback's contract.
struct TCapture {
  int32_t W = 0, H = 0;
  std::vector<int32_t> Coverage;
  int32_t LastRow = -1;
  std::vector<std::string> Faults;
  // Counts down to 0, where the next span throws; the default of -1 never reaches 0, so nothing is
  // thrown.
  int32_t ThrowAfter = -1;  // spans to accept before throwing
};

void CaptureSpan(void* Data, TOutline&, int32_t Row, int32_t First, int32_t Last, std::span<const int16_t> Cov) {
  TCapture& C = *static_cast<TCapture*>(Data);
  if (C.ThrowAfter == 0) throw std::runtime_error("stop");
  if (C.ThrowAfter > 0) --C.ThrowAfter;
  const std::string Where = " at row " + std::to_string(Row) + " columns " + std::to_string(First) + ".." +
                            std::to_string(Last);
  // Last is inclusive. Returning here keeps the indexing of Cov and Coverage below within the row
  // and the image.
  if (Row < 0 || Row >= C.H || First < 0 || Last >= C.W || First > Last) {
    C.Faults.push_back("run outside the area" + Where);
    return;
  }
  // An equal row is allowed, since one row can hold several separate runs.
  if (Row < C.LastRow) C.Faults.push_back("rows out of order" + Where);
  C.LastRow = Row;
  // Cov is indexed by the column in the area, not from First, so the neighbours of the run can be
  // read. A nonzero neighbour means that the run was split or cut short.
  if ((First > 0 && Cov[First - 1] != 0) || (Last + 1 < C.W && Cov[Last + 1] != 0))
    C.Faults.push_back("run not maximal" + Where);
  for (int32_t X = First; X <= Last; ++X) {
    int32_t& Cell = C.Coverage[static_cast<std::size_t>(Row) * C.W + X];
    if (Cov[X] <= 0 || Cov[X] > 256) C.Faults.push_back("coverage " + std::to_string(Cov[X]) + Where);
    // Works because Coverage starts at 0 and a valid run has no zero in it.
    if (Cell != 0) C.Faults.push_back("pixel reported twice" + Where);
    Cell = Cov[X];
  }
}

// Each figure needs at least one point. No closing point is added: the next MoveTo closes the
// figure before it, and the last one is still open on return.
void AddFigures(TOutline& Outline, const std::vector<TFigure>& Figures) {
  for (const TFigure& F : Figures) {
    Outline.MoveTo(F[0]);
    for (std::size_t I = 1; I < F.size(); ++I) Outline.LineTo(F[I]);
  }
}

TCapture Render(TRasterizer& R, TOutline& Outline, const std::vector<TFigure>& Figures, int32_t W, int32_t H,
                bool EvenOdd) {
  TCapture C;
  C.W = W;
  C.H = H;
  C.Coverage.assign(static_cast<std::size_t>(W) * H, 0);
  Outline.Reset();
  Outline.EvenOdd = EvenOdd;
  Outline.OnSpan = CaptureSpan;
  // The outline gets the address of this call's local capture, so a later render has to set
  // SpanData again, as each call here does.
  Outline.SpanData = &C;
  AddFigures(Outline, Figures);
  R.Render(Outline, W, H);
  return C;
}

TFigure Square(float X0, float Y0, float X1, float Y1) { return {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}}; }
// The same shape with its points in opposite order, which turns the sign of its winding.
TFigure Reversed(TFigure F) { return {F.rbegin(), F.rend()}; }

}  // namespace

TEST(Rasterizer, SquaresOnWholeAndOnHalfPixels) {
  auto R = MakeRef<TRasterizer>();
  auto O = MakeRef<TOutline>();
  const TCapture Whole = Render(*R, *O, {Square(0, 0, 10, 10)}, 12, 12, false);
  const TCapture Half = Render(*R, *O, {Square(0.5f, 0.5f, 10.5f, 10.5f)}, 12, 12, false);
  EXPECT_TRUE(Whole.Faults.empty() && Half.Faults.empty());
  for (int32_t Y = 0; Y < 12; ++Y) {
    for (int32_t X = 0; X < 12; ++X) {
      EXPECT_EQ(Whole.Coverage[Y * 12 + X], X < 10 && Y < 10 ? 256 : 0) << X << "," << Y;
      // Columns and rows 0 and 10 are half inside.
      const int32_t Cx = X == 0 || X == 10 ? 8 : X < 10 ? 16 : 0;
      // Each axis has 16 steps per pixel, and coverage is their product: 8 * 16 = 128 on a side, 8
      // * 8 = 64 in a corner, 16 * 16 = 256 inside.
      const int32_t Cy = Y == 0 || Y == 10 ? 8 : Y < 10 ? 16 : 0;
      EXPECT_EQ(Half.Coverage[Y * 12 + X], Cx * Cy) << X << "," << Y;
    }
  }
}

TEST(Rasterizer, FillRulesOfNestedSquares) {
  // Inside the inner square the windings add up to 2 with the same direction, which is filled
  // unless the rule is even-odd, and to 0 with opposite directions, which is empty under both
  // rules.
  struct {
    bool SameDirection, EvenOdd;
    int32_t Inner;
  } const Cases[] = {
      {true, true, 0},
      {true, false, 256},
      {false, true, 0},
      {false, false, 0},
  };
  auto R = MakeRef<TRasterizer>();
  auto O = MakeRef<TOutline>();
  for (const auto& C : Cases) {
    const TFigure Inner = Square(3, 3, 7, 7);
    const TCapture Got =
        Render(*R, *O, {Square(0, 0, 10, 10), C.SameDirection ? Inner : Reversed(Inner)}, 10, 10, C.EvenOdd);
    SCOPED_TRACE(testing::Message() << "same direction " << C.SameDirection << ", even-odd " << C.EvenOdd);
    EXPECT_TRUE(Got.Faults.empty());
    EXPECT_EQ(Got.Coverage[5 * 10 + 5], C.Inner);
    EXPECT_EQ(Got.Coverage[1 * 10 + 1], 256);  // the ring between them
  }
}

TEST(Rasterizer, EdgesOutsideTheAreaOnlyCountForTheWinding) {
  auto R = MakeRef<TRasterizer>();
  auto O = MakeRef<TOutline>();
  // Starts above and left of the area and ends beyond its right and bottom sides.
  const TCapture Got = Render(*R, *O, {Square(-30, -20, 50, 7.5f)}, 8, 10, false);
  EXPECT_TRUE(Got.Faults.empty());
  // The bottom side at 7.5 covers 8 of the 16 steps of row 7, giving 16 * 8 = 128; rows 8 and 9
  // stay empty.
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 8; ++X) EXPECT_EQ(Got.Coverage[Y * 8 + X], Y < 7 ? 256 : Y == 7 ? 128 : 0) << X << "," << Y;
}

// Random polygons (large ones reaching out of the area, and scattered small triangles with
// empty sub-scanlines between them), both fill rules, against the plain scan converter.
TEST(Rasterizer, MatchesAPlainScanConverter) {
  constexpr int32_t W = 40, H = 30;
  std::mt19937 Random(515);
  auto Coord = [&](float Lo, float Hi) {
    // Scaled by hand because the standard fixes the numbers of mt19937 but not those of its
    // distributions. The braced lists below evaluate their calls left to right, so the figures are
    // the same on each run.
    return Lo + (Hi - Lo) * static_cast<float>(Random() % 100000) / 100000.0f;
  };
  auto R = MakeRef<TRasterizer>();
  auto O = MakeRef<TOutline>();
  for (int32_t Case = 0; Case < 300; ++Case) {
    std::vector<TFigure> Figures;
    if (Case % 2 == 0) {
      for (uint32_t F = 0, N = 1 + Random() % 3; F < N; ++F) {
        TFigure Fig;
        for (uint32_t V = 0, M = 3 + Random() % 10; V < M; ++V) Fig.push_back({Coord(-10, 50), Coord(-10, 40)});
        if (Case % 10 == 0) Fig.push_back({Coord(-1e7f, 1e7f), Coord(-10, 40)});  // very steep and flat edges
        Figures.push_back(Fig);
      }
    } else {
      for (uint32_t F = 0, N = 2 + Random() % 6; F < N; ++F) {
        const float X = Coord(-2, W), Y = Coord(-2, H);
        Figures.push_back({{X, Y}, {X + Coord(0, 4), Y + Coord(0, 3)}, {X - Coord(0, 3), Y + Coord(0, 2)}});
      }
    }
    // Cases 0 and 1 of every four are even-odd, 2 and 3 are not, so large polygons (even cases)
    // and small triangles (odd cases) both meet both rules.
    const bool EvenOdd = Case % 4 < 2;
    const TCapture Got = Render(*R, *O, Figures, W, H, EvenOdd);
    SCOPED_TRACE(testing::Message() << "case " << Case);
    EXPECT_TRUE(Got.Faults.empty()) << (Got.Faults.empty() ? "" : Got.Faults[0]);
    // The reference works from the edges the outline built, so this compares the scan conversion
    // alone; a wrong edge would mislead both sides equally and is left to OutlineEdges.
    EXPECT_EQ(Got.Coverage, ReferenceCoverage(O->Items(), W, H, EvenOdd));
  }
}

TEST(Rasterizer, ARenderCutShortLeavesNothingBehind) {
  auto R = MakeRef<TRasterizer>();
  auto O = MakeRef<TOutline>();
  TCapture Cut;
  Cut.W = Cut.H = 20;
  Cut.Coverage.assign(400, 0);
  // Three runs are accepted and the fourth throws out of the middle of the render. Set up by hand,
  // because Render offers no way to set ThrowAfter.
  Cut.ThrowAfter = 3;
  O->OnSpan = CaptureSpan;
  O->SpanData = &Cut;
  AddFigures(*O, {{{0.3f, 0.2f}, {19.7f, 3.1f}, {10.2f, 19.6f}}});
  EXPECT_THROW(R->Render(*O, 20, 20), std::runtime_error);

  const std::vector<TFigure> Next{{{2.5f, 1.25f}, {17, 2}, {15.5f, 18.75f}, {3, 12}}};
  // The same rasterizer and outline are used again on purpose: state left over from the cut render
  // would show up as a difference from the reference.
  const TCapture Got = Render(*R, *O, Next, 20, 20, false);
  EXPECT_TRUE(Got.Faults.empty());
  EXPECT_EQ(Got.Coverage, ReferenceCoverage(O->Items(), 20, 20, false));
}

TEST(Rasterizer, OutlineEdges) {
  auto O = MakeRef<TOutline>();
  O->MoveTo({1, 1});
  O->LineTo({5, 1});      // horizontal: dropped
  O->LineTo({5, 3.5f});   // down
  O->MoveTo({0, 10});     // closes the first figure with an edge up to (1, 1)
  O->LineTo({2, 9});
  O->Finish();            // closes the second one
  const auto E = O->Items();
  ASSERT_EQ(E.size(), 4u);
  // Coordinates are in sixteenths of a pixel: 5 * 16 = 80, 1 * 16 = 16, and (3.5 - 1) * 16 = 40.
  EXPECT_EQ((std::vector<int32_t>{E[0].X, E[0].Y, E[0].DY}), (std::vector<int32_t>{80, 16, 40}));
  EXPECT_EQ(E[0].Slope, 0);
  // An edge is stored from its upper end whichever way it was drawn; the sign of DY keeps the
  // direction. Slope is the change of X per step down, here (80 - 16) / 40.
  EXPECT_EQ((std::vector<int32_t>{E[1].X, E[1].Y, E[1].DY}), (std::vector<int32_t>{16, 16, -40}));
  EXPECT_FLOAT_EQ(E[1].Slope, 64.0f / 40);
  EXPECT_EQ((std::vector<int32_t>{E[2].X, E[2].Y, E[2].DY}), (std::vector<int32_t>{32, 144, -16}));
  EXPECT_EQ((std::vector<int32_t>{E[3].X, E[3].Y, E[3].DY}), (std::vector<int32_t>{32, 144, 16}));
  // By upper end, ties by index.
  EXPECT_EQ(std::vector<int32_t>(O->Order().begin(), O->Order().end()), (std::vector<int32_t>{0, 1, 2, 3}));

  // Both signs clamp to the same magnitude, so the lower limit is one above the smallest int32_t.
  const TPoint Far = PointToFixed({1e30f, -std::numeric_limits<float>::infinity()});
  EXPECT_EQ(Far.X, 2147483647);
  EXPECT_EQ(Far.Y, -2147483647);
  EXPECT_EQ(PointToFixed({std::nanf(""), 0.53125f}).X, 0);
  EXPECT_EQ(PointToFixed({0.03125f, 0.09375f}).X, 0);  // 0.5 rounds to even
  EXPECT_EQ(PointToFixed({0.03125f, 0.09375f}).Y, 2);  // 1.5 as well

  const std::u16string Text = u"TOutline.AddPoint Error: No Start Point or Closed Outline";
  EXPECT_EQ(AssertTextOf([&] { O->LineTo({3, 3}); }), Text);  // after Finish
  O->Reset();
  EXPECT_EQ(AssertTextOf([&] { O->LineTo({3, 3}); }), Text);
}
