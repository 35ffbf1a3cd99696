/*
 * Checks how triangles are cut along a grid of X and Y bounds and collected per cell, with the
 * alpha interpolated at each cut. A polygon given to the 2D separator is split in both directions,
 * and its pieces are appended to the cells they fall in, where they pile up until Clear. The table
 * test compares whole cells through a small dump structure; the later tests look at capacity, the
 * sentinel splits and the assertions for bad bounds or indices.
 */
#include "scene/transitions/MeshSeparator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/AssertText.h"

namespace {
namespace meshseparator_test {

using TTri = std::vector<TPointInfo>;

// A cell as compared: its points and polygon ends.
struct TCellDump {
  std::vector<std::vector<float>> Points;
  // Each entry is the index just past a polygon's last point, counted from the start of the cell:
  // two triangles give {3, 6}.
  std::vector<int32_t> PolyEnds;
};

// The cell's vectors are storage that may be longer than what is in use, so the counts, not the
// sizes, limit what is copied.
TCellDump Dump(const T2DSeparator& S, int32_t IX, int32_t IY) {
  const TCell& C = S.GetCell(IX, IY);
  TCellDump D;
  for (int32_t I = 0; I < C.PointCount; ++I) D.Points.push_back({C.Points[I].X, C.Points[I].Y, C.Points[I].Alpha});
  D.PolyEnds.assign(C.PolyEnds.begin(), C.PolyEnds.begin() + C.PolyCount);
  return D;
}

void ExpectCell(const TCellDump& Got, const TCellDump& Want, const std::string& Where) {
  // The fatal check leaves this helper before the loop could index past the shorter list; the
  // calling test still goes on to its next cell.
  ASSERT_EQ(Got.Points.size(), Want.Points.size()) << Where;
  for (size_t I = 0; I < Got.Points.size(); ++I)
    for (int K = 0; K < 3; ++K) EXPECT_NEAR(Got.Points[I][K], Want.Points[I][K], 1e-3) << Where << " point " << I;
  EXPECT_EQ(Got.PolyEnds, Want.PolyEnds) << Where;
}

const float Bounds2[] = {0, 100, 200};
const float Bounds1[] = {0, 100};
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

}  // namespace meshseparator_test
}  // namespace

using namespace meshseparator_test;

// Grid x: [0, 100, 200], y: [0, 100]; the two cells (0, 0) and (1, 0).
TEST(MeshSeparator, CutsTrianglesIntoCells) {
  struct TCase {
    const char* Name;
    std::vector<TTri> Triangles;
    TCellDump Left, Right;
  };
  // In the second case the edge from (50, 20, 0) to (150, 20, 200) meets x = 100 halfway, giving
  // alpha 100, and the edge back to (50, 80, 100) meets it at (100, 50, 150). In the third, the
  // left cell gets a polygon of a single point, so readers of a cell must cope with fewer than
  // three.
  const TCase Cases[] = {
      {"inside one cell, unchanged",
       {{{10, 10, 0}, {50, 10, 100}, {10, 60, 200}}},
       {{{10, 10, 0}, {50, 10, 100}, {10, 60, 200}}, {3}},
       {}},
      {"over x = 100: two pieces sharing the crossings, alphas along X",
       {{{50, 20, 0}, {150, 20, 200}, {50, 80, 100}}},
       {{{50, 20, 0}, {100, 20, 100}, {100, 50, 150}, {50, 80, 100}}, {4}},
       {{{100, 20, 100}, {150, 20, 200}, {100, 50, 150}}, {3}}},
      {"a vertex on the grid line lands in both cells",
       {{{100, 20, 50}, {150, 20, 0}, {150, 80, 0}}},
       {{{100, 20, 50}}, {1}},
       {{{100, 20, 50}, {150, 20, 0}, {150, 80, 0}}, {3}}},
      {"wholly left of the first bound", {{{-50, 10, 0}, {-1, 10, 0}, {-20, 90, 0}}}, {}, {}},
      {"wholly below the last row", {{{10, 101, 0}, {50, 150, 0}, {20, 190, 0}}}, {}, {}},
      {"two triangles in one cell without Clear",
       {{{10, 10, 0}, {50, 10, 0}, {10, 60, 0}}, {{60, 60, 1}, {90, 60, 1}, {60, 90, 1}}},
       {{{10, 10, 0}, {50, 10, 0}, {10, 60, 0}, {60, 60, 1}, {90, 60, 1}, {60, 90, 1}}, {3, 6}},
       {}},
      {"a NaN vertex adds nothing", {{{10, 10, 0}, {NaN, 10, 0}, {10, 60, 0}}}, {}, {}},
      {"an infinite vertex adds nothing", {{{10, 10, 0}, {50, Inf, 0}, {10, 60, 0}}}, {}, {}},
      {"a vertex beyond the sentinels adds nothing",
       {{{10, 10, 0}, {-std::numeric_limits<float>::max(), 10, 0}, {10, 60, 0}}},
       {},
       {}},
  };
  for (const TCase& C : Cases) {
    // Cells accumulate, so each case needs a separator of its own.
    TRef<T2DSeparator> S = MakeRef<T2DSeparator>(Bounds2, Bounds1);
    for (const TTri& T : C.Triangles) S->AddPolygon(T);
    ExpectCell(Dump(*S, 0, 0), C.Left, std::string(C.Name) + ", left");
    ExpectCell(Dump(*S, 1, 0), C.Right, std::string(C.Name) + ", right");
  }
}

TEST(MeshSeparator, CellsGrowByDoublingAndClearKeepsCapacity) {
  TRef<T2DSeparator> S = MakeRef<T2DSeparator>(Bounds2, Bounds1);
  const TTri T = {{10, 10, 0}, {50, 10, 0}, {10, 60, 0}};
  for (int I = 0; I < 12; ++I) S->AddPolygon(T);
  const TCell& C = S->GetCell(0, 0);
  EXPECT_EQ(C.PointCount, 36);
  EXPECT_EQ(C.PolyCount, 12);
  // Twelve triangles are 36 points and 12 ends; growing by doubling leaves room for 64 and 16.
  EXPECT_EQ(C.Points.size(), 64u);
  EXPECT_EQ(C.PolyEnds.size(), 16u);
  EXPECT_EQ(C.PolyEnds[11], 36);
  S->Clear();
  EXPECT_EQ(S->GetCell(0, 0).PointCount, 0);
  EXPECT_EQ(S->GetCell(0, 0).PolyCount, 0);
  // After Clear the vectors keep their length and stale contents; only the zero counts say that
  // the cell is empty.
  EXPECT_EQ(S->GetCell(0, 0).Points.size(), 64u);
  EXPECT_EQ(S->GetCell(0, 0).PolyEnds.size(), 16u);
  // The row cells of the Y pass are emptied after every polygon.
  EXPECT_EQ(S->Cells[0].PointCount, 0);
}

TEST(MeshSeparator, SplitsAndAssertions) {
  TRef<TXSeparator> X = MakeRef<TXSeparator>(Bounds2);
  EXPECT_EQ(X->Count, 2);
  // Three bounds make two cells and, with a sentinel at either end, five splits. The sentinels are
  // finite and a little inside the float range, which is why a vertex at -max lies beyond them in
  // the table above.
  ASSERT_EQ(X->Splits.size(), 5u);
  EXPECT_EQ(X->Splits[0], -3.4e38f);
  EXPECT_EQ(X->Splits[4], 3.4e38f);
  EXPECT_EQ(X->Splits[2], 100.0f);
  // A single bound encloses no cell, so it is refused on either axis.
  const float One[] = {5};
  EXPECT_EQ(AssertTextOf([&] { MakeRef<TXSeparator>(One); }), u"A separator needs at least one cell");
  EXPECT_EQ(AssertTextOf([&] { MakeRef<T2DSeparator>(Bounds2, One); }), u"A separator needs at least one cell");
  EXPECT_EQ(AssertTextOf([&] { MakeRef<T2DSeparator>(One, Bounds2); }), u"A separator needs at least one cell");
  TRef<T2DSeparator> S = MakeRef<T2DSeparator>(Bounds2, Bounds1);
  EXPECT_EQ(S->XHigh, 2);
  EXPECT_EQ(S->YHigh, 1);
  // XHigh and YHigh are exclusive limits: in this 2 x 1 grid, column 2 and row 1 are the first
  // indices refused.
  EXPECT_EQ(AssertTextOf([&] { S->GetCell(2, 0); }), u"Cell index outside the grid");
  EXPECT_EQ(AssertTextOf([&] { S->GetCell(0, 1); }), u"Cell index outside the grid");
}
