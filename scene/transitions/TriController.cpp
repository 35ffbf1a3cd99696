/*
 * Manages a grid of drawing tiles and a multi-tile that spreads triangles over all of them.
 * SetGrid stores the boundaries, and GetTile creates each tile when it is first asked for. The
 * multi-tile gathers triangles in a separator between BeginDraw and EndDraw; EndDraw then replays
 * the pieces of each cell into the matching tile. Changing the grid drops the tiles and the
 * multi-tile, so pointers obtained earlier must be fetched again.
 */
#include "scene/transitions/TriController.h"

#include <array>

#include "foundation/Assert.h"
#include "foundation/FloatTypes.h"

TEffTile::TEffTile(TEffController* AController, const TRect& ARect, TPoint AIndex)
    : Controller(AController), Rect(ARect), Index(AIndex) {}

void TEffController::ReleaseTiles() {
  for (auto& Column : Tiles)
    for (TRef<TEffTile>& Tile : Column) Tile = nullptr;
  MultiTile = nullptr;
}

void TEffController::Dispose() {
  ReleaseTiles();
  Tiles.clear();
  TRefObject::Dispose();
}

void TEffController::SetGrid(std::span<const float> XB, std::span<const float> YB) {
  ReleaseTiles();
  // Tiles lie between neighbouring boundaries, so four values make three columns; one value or
  // none makes an empty grid.
  Cols = XB.empty() ? 0 : static_cast<int32_t>(XB.size()) - 1;
  Rows = YB.empty() ? 0 : static_cast<int32_t>(YB.size()) - 1;
  XBounds.assign(XB.begin(), XB.end());
  YBounds.assign(YB.begin(), YB.end());
  Tiles.assign(Cols, std::vector<TRef<TEffTile>>(Rows));
}

TEffTile* TEffController::GetTile(int32_t IX, int32_t IY) {
  VYK_ASSERT(IX >= 0 && IX < Cols, "Tile column outside the grid");
  VYK_ASSERT(IY >= 0 && IY < Rows, "Tile row outside the grid");
  TRef<TEffTile>& Slot = Tiles[IX][IY];
  // CreateTile runs once per slot, until ReleaseTiles empties it.
  if (!Slot) {
    const TRect R{TruncToInt32(XBounds[IX]), TruncToInt32(YBounds[IY]), TruncToInt32(XBounds[IX + 1]),
                  TruncToInt32(YBounds[IY + 1])};
    Slot = CreateTile(R, TPoint{IX, IY});
  }
  return Slot.Get();
}

TRect TEffController::GetBounds() const {
  // An empty grid gives an inverted rectangle, with left above right and top above bottom, so it
  // contains no point.
  if (Cols == 0 || Rows == 0) return TRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
  return TRect{TruncToInt32(XBounds[0]), TruncToInt32(YBounds[0]), TruncToInt32(XBounds[Cols]),
               TruncToInt32(YBounds[Rows])};
}

TMultiTile* TEffController::GetMultiTile() {
  if (!MultiTile) MultiTile = MakeRef<TMultiTile>(this);
  return MultiTile.Get();
}

namespace {
namespace tricontroller_impl {
// The controller's bounds; checked before anything is built on a nil controller.
TRect BoundsOfController(TEffController* Controller) {
  VYK_ASSERT(Controller != nullptr, "A multi-tile needs a controller");
  return Controller->GetBounds();
}
}  // namespace tricontroller_impl
}  // namespace

TMultiTile::TMultiTile(TEffController* AController)
    : TEffTile(AController, tricontroller_impl::BoundsOfController(AController), TPoint{0, 0}), Owner(AController) {
  // The separator is built from the current boundaries, which is why SetGrid has to discard the
  // multi-tile along with the tiles.
  Separator = MakeRef<T2DSeparator>(std::span<const float>(Owner->XBounds), std::span<const float>(Owner->YBounds));
}

void TMultiTile::Dispose() {
  Separator = nullptr;
  TEffTile::Dispose();
}

void TMultiTile::BeginDraw(bool, bool) { Separator->Clear(); }

void TMultiTile::AddTriangle(TTriangle V) { Separator->AddPolygon(V); }

void TMultiTile::AddColoredTriangle(TTriangle, TTriangleColors) { VYK_FAIL("Not Supported Yet"); }

void TMultiTile::AddTexturedTriangle(TTriangle, TTriangle) { VYK_FAIL("Not Supported Yet"); }

void TMultiTile::AddColoredTriangle3D(T3DTriangle, TTriangleColors) { VYK_FAIL("Not Supported Yet"); }

void TMultiTile::AddTexturedTriangle3D(TTriangle, T3DTriangle) { VYK_FAIL("Not Supported Yet"); }

void TMultiTile::EndDraw() {
  for (int32_t IY = 0; IY < Owner->Rows; ++IY) {
    for (int32_t IX = 0; IX < Owner->Cols; ++IX) {
      const TCell& Cell = Separator->GetCell(IX, IY);
      TEffTile* Tile = Owner->GetTile(IX, IY);
      // Every tile gets a BeginDraw and EndDraw pair, even when its cell holds no pieces.
      Tile->BeginDraw(true, false);
      int32_t Start = 0;
      for (int32_t K = 0; K < Cell.PolyCount; ++K) {
        // PolyEnds holds running end positions in Points: ends of 4 and 7 mean pieces at 0..3 and
        // 4..6.
        const int32_t End = Cell.PolyEnds[K];
        // The piece is convex: a fan from its first vertex covers it.
        for (int32_t J = Start + 1; J + 1 < End; ++J) {
          // A piece of five points yields three triangles: (0, 1, 2), (0, 2, 3) and (0, 3, 4).
          // Fewer than three points yield none.
          const std::array<TPointInfo, 3> Fan{Cell.Points[Start], Cell.Points[J], Cell.Points[J + 1]};
          Tile->AddTriangle(Fan);
        }
        Start = End;
      }
      Tile->EndDraw();
    }
  }
  Separator->Clear();
}
