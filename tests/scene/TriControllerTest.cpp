/*
 * Checks how a controller splits its plane into tiles and how its multi-tile shares triangles out
 * among them. The recording controller logs the operations its tiles receive, and the tests read
 * that log back by position, by tile or as one sequence. A batch is bracketed by BeginDraw and
 * EndDraw on the multi-tile, and the log is compared after EndDraw. Tiles and the multi-tile are
 * made on request, kept by the controller and let go when a new grid is set.
 */
#include "scene/transitions/TriController.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/AssertText.h"
#include "support/scene/RecordingController.h"

namespace {
namespace tricontroller_test {

// The lists are cell borders, so n values make n - 1 columns or rows: {0, 100, 200} gives two
// columns.
TRef<TRecordingController> Grid(std::vector<float> XB, std::vector<float> YB) {
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  C->SetGrid(XB, YB);
  return C;
}

void ExpectTriangle(const std::vector<TPointInfo>& Got, const std::array<TPointInfo, 3>& Want, const std::string& Where) {
  // A wrong count returns from this helper before Got is indexed, but the calling test goes on.
  // Vertices are compared by position, so the same triangle starting at another corner fails.
  ASSERT_EQ(Got.size(), 3u) << Where;
  for (int I = 0; I < 3; ++I) {
    EXPECT_NEAR(Got[I].X, Want[I].X, 1e-3) << Where << " vertex " << I;
    EXPECT_NEAR(Got[I].Y, Want[I].Y, 1e-3) << Where << " vertex " << I;
    EXPECT_NEAR(Got[I].Alpha, Want[I].Alpha, 1e-3) << Where << " vertex " << I;
  }
}

// The tile and kind of each logged operation, as "Kind(x,y)".
std::vector<std::string> OpSequence(const std::vector<TTileOp>& Ops) {
  std::vector<std::string> S;
  for (const TTileOp& Op : Ops)
    S.push_back(std::string(TileOpName(Op.Kind)) + "(" + std::to_string(Op.Index.X) + "," + std::to_string(Op.Index.Y) + ")");
  return S;
}

}  // namespace tricontroller_test
}  // namespace

using namespace tricontroller_test;

TEST(TriController, TilesAreMadeOnceAndIndicesChecked) {
  TRef<TRecordingController> C = Grid({0, 100.7f, 200}, {-10.5f, 50});
  TEffTile* T = C->GetTile(1, 0);
  EXPECT_EQ(C->GetTile(1, 0), T);
  EXPECT_EQ(C->CreateTileCalls, 1);
  // Bounds are truncated toward zero.
  EXPECT_EQ(T->Rect.Left, 100);
  EXPECT_EQ(T->Rect.Top, -10);
  EXPECT_EQ(T->Rect.Right, 200);
  EXPECT_EQ(T->Rect.Bottom, 50);
  EXPECT_EQ(T->Index.X, 1);
  EXPECT_EQ(T->Controller, C.Get());
  const TRect B = C->GetBounds();
  EXPECT_EQ(B.Left, 0);
  EXPECT_EQ(B.Top, -10);
  EXPECT_EQ(B.Right, 200);
  struct TCase {
    int32_t IX, IY;
    const char16_t* Text;
  };
  for (const TCase& K : {TCase{-1, 0, u"Tile column outside the grid"}, TCase{2, 0, u"Tile column outside the grid"},
                         TCase{0, 1, u"Tile row outside the grid"}, TCase{0, -1, u"Tile row outside the grid"}})
    EXPECT_EQ(AssertTextOf([&] { C->GetTile(K.IX, K.IY); }), K.Text) << K.IX << "," << K.IY;
}

TEST(TriController, BoundsWithoutGrid) {
  TRef<TRecordingController> C = MakeRef<TRecordingController>();
  const TRect B = C->GetBounds();
  // With no tile the rectangle is inside out, the largest int32_t at left and top and the smallest
  // at right and bottom, so taking minimum and maximum with a real rectangle gives that rectangle.
  EXPECT_EQ(B.Left, 2147483647);
  EXPECT_EQ(B.Top, 2147483647);
  EXPECT_EQ(B.Right, -2147483647 - 1);
  EXPECT_EQ(B.Bottom, -2147483647 - 1);
  // A grid of one bound has no cell either; its multi-tile cannot be made.
  C->SetGrid(std::vector<float>{5}, std::vector<float>{5, 6});
  EXPECT_EQ(C->GetBounds().Left, 2147483647);
  EXPECT_EQ(AssertTextOf([&] { C->GetMultiTile(); }), u"A separator needs at least one cell");
  EXPECT_EQ(AssertTextOf([&] { MakeRef<TMultiTile>(nullptr); }), u"A multi-tile needs a controller");
}

TEST(TriController, SingleTileGetsTrianglesUnchanged) {
  TRef<TRecordingController> C = Grid({0, 400}, {0, 300});
  TMultiTile* M = C->GetMultiTile();
  EXPECT_EQ(C->GetMultiTile(), M);
  EXPECT_EQ(M->Rect.Right, 400);
  const std::array<TPointInfo, 3> T{PointInfo(10, 20, 30), PointInfo(390, 25, 200), PointInfo(200, 290, 255)};
  M->BeginDraw(false, true);
  M->AddTriangle(T);
  M->EndDraw();
  ASSERT_EQ(C->Ops.size(), 3u);
  EXPECT_EQ(C->Ops[0].Kind, TTileOp::BeginDraw);
  // The flags a tile sees are not those given to the multi-tile: BeginDraw(false, true) here and
  // BeginDraw(true, false) in the row-by-row test both arrive with Textured set and AltShader
  // clear.
  EXPECT_TRUE(C->Ops[0].Textured);
  EXPECT_FALSE(C->Ops[0].AltShader);
  ExpectTriangle(C->Ops[1].V, T, "forwarded");
  EXPECT_EQ(C->Ops[2].Kind, TTileOp::EndDraw);
  // The separator is empty afterwards: a second batch starts clean.
  M->BeginDraw(true, false);
  M->EndDraw();
  // Three operations from the first batch plus one BeginDraw and one EndDraw; a leftover triangle
  // would make it six.
  EXPECT_EQ(C->Ops.size(), 5u);
}

TEST(TriController, TrianglesAreCutBetweenTiles) {
  TRef<TRecordingController> C = Grid({0, 100, 200}, {0, 100});
  TMultiTile* M = C->GetMultiTile();
  M->BeginDraw(true, false);
  const std::array<TPointInfo, 3> T{PointInfo(50, 20, 0), PointInfo(150, 20, 200), PointInfo(50, 80, 100)};
  M->AddTriangle(T);
  M->EndDraw();
  const auto Left = TrianglesOfTile(C->Ops, {0, 0});
  const auto Right = TrianglesOfTile(C->Ops, {1, 0});
  // The border x = 100 meets the top edge and the slanted edge at their midpoints, (100, 20) with
  // alpha 100 and (100, 50) with alpha 150. That leaves four corners on the left, hence two
  // triangles, and three on the right, hence one.
  ASSERT_EQ(Left.size(), 2u);
  ASSERT_EQ(Right.size(), 1u);
  ExpectTriangle(Left[0], {PointInfo(50, 20, 0), PointInfo(100, 20, 100), PointInfo(100, 50, 150)}, "left 1");
  ExpectTriangle(Left[1], {PointInfo(50, 20, 0), PointInfo(100, 50, 150), PointInfo(50, 80, 100)}, "left 2");
  ExpectTriangle(Right[0], {PointInfo(100, 20, 100), PointInfo(150, 20, 200), PointInfo(100, 50, 150)}, "right");
}

TEST(TriController, PiecesBecomeFans) {
  // The triangle's piece in the top-left cell is the pentagon A, (100, 20), (100, 90),
  // (88.57, 100), (20, 100).
  TRef<TRecordingController> C = Grid({0, 100, 200}, {0, 100, 200});
  TMultiTile* M = C->GetMultiTile();
  M->BeginDraw(true, false);
  const std::array<TPointInfo, 3> T{PointInfo(20, 20, 0), PointInfo(180, 20, 160), PointInfo(20, 160, 0)};
  M->AddTriangle(T);
  M->EndDraw();
  const TPointInfo P0 = PointInfo(20, 20, 0), P1 = PointInfo(100, 20, 80), P2 = PointInfo(100, 90, 80);
  // The slanted edge rises from (20, 160) to (180, 20) and reaches y = 100 after 60 of its 140
  // units of height, so x is 20 + 160 * 60 / 140 = 88.57 and alpha is 68.57.
  const TPointInfo P3 = PointInfo(20 + 160 * (60.0f / 140), 100, 160 * (60.0f / 140)), P4 = PointInfo(20, 100, 0);
  const auto Fan = TrianglesOfTile(C->Ops, {0, 0});
  // Five corners give three triangles, all starting at P0.
  ASSERT_EQ(Fan.size(), 3u);
  ExpectTriangle(Fan[0], {P0, P1, P2}, "fan 1");
  ExpectTriangle(Fan[1], {P0, P2, P3}, "fan 2");
  ExpectTriangle(Fan[2], {P0, P3, P4}, "fan 3");
}

TEST(TriController, EndDrawVisitsEveryTileRowByRow) {
  TRef<TRecordingController> C = Grid({0, 10, 20, 30}, {0, 10, 20});
  TMultiTile* M = C->GetMultiTile();
  M->BeginDraw(true, false);
  M->EndDraw();
  // Four and three borders make three columns and two rows. The column changes fastest, each tile
  // is closed before the next opens, and tiles without triangles are still visited.
  const std::vector<std::string> Want = {"BeginDraw(0,0)", "EndDraw(0,0)", "BeginDraw(1,0)", "EndDraw(1,0)",
                                         "BeginDraw(2,0)", "EndDraw(2,0)", "BeginDraw(0,1)", "EndDraw(0,1)",
                                         "BeginDraw(1,1)", "EndDraw(1,1)", "BeginDraw(2,1)", "EndDraw(2,1)"};
  EXPECT_EQ(OpSequence(C->Ops), Want);
  for (const TTileOp& Op : C->Ops) {
    if (Op.Kind == TTileOp::BeginDraw) {
      EXPECT_TRUE(Op.Textured && !Op.AltShader);
    }
  }
}

TEST(TriController, MultiTileRejectsTheOtherOperations) {
  TRef<TRecordingController> C = Grid({0, 10}, {0, 10});
  TMultiTile* M = C->GetMultiTile();
  const std::array<TPointInfo, 3> V{};
  const std::array<T3DPointInfo, 3> P{};
  const std::array<TFColorA, 3> Colors{};
  EXPECT_EQ(AssertTextOf([&] { M->AddColoredTriangle(V, Colors); }), u"Not Supported Yet");
  EXPECT_EQ(AssertTextOf([&] { M->AddTexturedTriangle(V, V); }), u"Not Supported Yet");
  EXPECT_EQ(AssertTextOf([&] { M->AddColoredTriangle3D(P, Colors); }), u"Not Supported Yet");
  EXPECT_EQ(AssertTextOf([&] { M->AddTexturedTriangle3D(V, P); }), u"Not Supported Yet");
}

TEST(TriController, SetGridReleasesTheOldTiles) {
  TRef<TRecordingController> C = Grid({0, 10, 20}, {0, 10});
  TRef<TEffTile> Old = ShareRef(C->GetTile(1, 0));
  TRef<TMultiTile> OldMulti = ShareRef(C->GetMultiTile());
  EXPECT_EQ(Old->RefCount(), 2);
  C->SetGrid(std::vector<float>{0, 50}, std::vector<float>{0, 50, 100});
  EXPECT_EQ(Old->RefCount(), 1);
  EXPECT_EQ(OldMulti->RefCount(), 1);
  EXPECT_EQ(C->Cols, 1);
  EXPECT_EQ(C->Rows, 2);
  // OldMulti is still held, so its address cannot be reused and a different pointer proves a new
  // object.
  EXPECT_NE(C->GetMultiTile(), OldMulti.Get());
  EXPECT_EQ(C->GetTile(0, 1)->Rect.Top, 50);
  // One call for the tile of the old grid and one for (0, 1) of the new; making a multi-tile adds
  // none.
  EXPECT_EQ(C->CreateTileCalls, 2);
}
