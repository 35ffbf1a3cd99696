/*
 * Plays a rolling sheet by cutting it along the tile grid and painting it cell by cell. The first
 * Draw that finds a tile inside the clip rectangle builds two separators and the roller, which
 * later frames reuse. Each frame empties the separators and moves the roller, whose sink fills
 * them again through AddStrip; PaintCell then maps the cut polygons through the same roller, so
 * painting must follow SetPosition.
 */
#include "scene/transitions/RollEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "foundation/Assert.h"
#include "scene/transitions/TriController.h"

namespace {
namespace rolleffect_impl {

// Roller types of directions 1..8, straight and diagonal.
constexpr std::array<int32_t, 8> StraightTypes{1, 4, 2, 3, 2, 3, 1, 4};
constexpr std::array<int32_t, 8> DiagonalTypes{5, 7, 8, 6, 8, 6, 5, 7};

}  // namespace rolleffect_impl
}  // namespace

// Directions 5..8 use the roller facing the opposite way to directions 1..4: in mode 14, direction
// 1 is type 1 and direction 5 is type 2. The effect plays them from end to start, so the sheet is
// rolled up rather than laid down.
int32_t RollerTypeOf(int32_t RollMode, int32_t Direction) {
  VYK_ASSERT(RollMode == 14 || RollMode == 15, "Roll mode is neither straight nor diagonal");
  VYK_ASSERT(Direction >= 1 && Direction <= 8, "Roll direction outside 1..8");
  return (RollMode == 14 ? rolleffect_impl::StraightTypes : rolleffect_impl::DiagonalTypes)[Direction - 1];
}

TRollEffect2::TRollEffect2(int32_t ARollMode, int32_t ADirection) : RollMode(ARollMode), Direction(ADirection) {
  ExtendEdges = true;
  Reverse = Direction > 4;
}

void TRollEffect2::Dispose() {
  Roller = nullptr;
  BackSeparator = nullptr;
  FrontSeparator = nullptr;
  TDrawFilter::Dispose();
}

bool TRollEffect2::MakeSeparators() {
  TRect Clip{};
  Controller->GetClipRect(Clip);
  std::vector<float> XCuts, YCuts;
  Columns.clear();
  Rows.clear();
  // The tiles of row 0 give the columns, those of column 0 the rows; a tile that misses
  // the clip rectangle is left out.
  for (int32_t IX = 0; IX < Controller->Cols && Controller->Rows > 0; ++IX) {
    const TRect& R = Controller->GetTile(IX, 0)->Rect;
    const int32_t L = std::max(R.Left, Clip.Left), Rt = std::min(R.Right, Clip.Right);
    if (Rt <= L) continue;
    // There is one cut more than there are kept tiles: two tiles 256 wide under a clip of 0..500
    // give cuts 0, 256, 500 and columns 0, 1.
    if (XCuts.empty()) XCuts.push_back(static_cast<float>(L));
    XCuts.push_back(static_cast<float>(Rt));
    Columns.push_back(IX);
  }
  for (int32_t IY = 0; IY < Controller->Rows && Controller->Cols > 0; ++IY) {
    const TRect& R = Controller->GetTile(0, IY)->Rect;
    const int32_t T = std::max(R.Top, Clip.Top), B = std::min(R.Bottom, Clip.Bottom);
    if (B <= T) continue;
    if (YCuts.empty()) YCuts.push_back(static_cast<float>(T));
    YCuts.push_back(static_cast<float>(B));
    Rows.push_back(IY);
  }
  // Nothing has been created yet, so FrontSeparator stays null and the next Draw tries again.
  if (Columns.empty() || Rows.empty()) return false;
  FrontSeparator = MakeRef<T2DSeparator>(XCuts, YCuts);
  BackSeparator = MakeRef<T2DSeparator>(XCuts, YCuts);
  return true;
}

// The radius, turn, perspective and depth settings are read only here, so a later change shows
// only after Dispose has dropped the roller.
void TRollEffect2::MakeRoller() {
  TRect Clip{};
  Controller->GetClipRect(Clip);
  Roller = MakeRef<TRoller3>(static_cast<float>(Clip.Left), static_cast<float>(Clip.Top), static_cast<float>(Clip.Right),
                             static_cast<float>(Clip.Bottom), RollerTypeOf(RollMode, Direction), Perspective, DepthFactor);
  Roller->Sink = MakeMethod<&TRollEffect2::AddStrip>(this);
  Roller->MaxAngle = static_cast<float>(FullTurn ? 2 * std::numbers::pi : std::numbers::pi);
  RollRadius = std::max(RollRadius, 2);
  Roller->SetRadius(static_cast<float>(RollRadius));
  Roller->ShadeFlat = 255;
  Roller->ShadeEdge = 50;
  // The range depends on the radius, so this must follow SetRadius.
  Roller->GetRange(StartPos, EndPos);
  if (Reverse) std::swap(StartPos, EndPos);
}

void TRollEffect2::Draw(TEffController* AController) {
  if (!AController) return;
  Controller = AController;
  if (!FrontSeparator && !MakeSeparators()) {
    Controller = nullptr;
    return;
  }
  if (!Roller) MakeRoller();
  const float Position = static_cast<float>(StartPos + (EndPos - StartPos) * Progress());
  FrontSeparator->Clear();
  BackSeparator->Clear();
  Roller->SetPosition(Position);
  const int32_t NX = static_cast<int32_t>(Columns.size()), NY = static_cast<int32_t>(Rows.size());
  // The flat maps leave Z at 0, so there the order of the two passes decides what lies on top.
  Roller->ForEachCell([&](int32_t I, int32_t J) { PaintCell(*FrontSeparator, I, J, false); }, NX, NY);
  Roller->ForEachCell([&](int32_t I, int32_t J) { PaintCell(*BackSeparator, I, J, true); }, NX, NY);
  Controller = nullptr;
}

void TRollEffect2::AddStrip(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2, bool BackFacing) {
  if (BackFacing) {
    // Past the silhouette the map turns the sheet over, which reverses the winding; swapping two
    // vertices restores it.
    const std::array<TPointInfo, 3> T{V0, V2, V1};
    BackSeparator->AddPolygon(T);
  } else {
    const std::array<TPointInfo, 3> T{V0, V1, V2};
    FrontSeparator->AddPolygon(T);
  }
}

void TRollEffect2::PaintCell(const T2DSeparator& Separator, int32_t I, int32_t J, bool Back) {
  TEffTile* Tile = Controller->GetTile(Columns[I], Rows[J]);
  const bool Solid = Back && SolidBack;
  Tile->BeginDraw(!Solid, !Solid);
  const TCell& Cell = Separator.GetCell(I, J);
  int32_t Start = 0;
  for (int32_t K = 0; K < Cell.PolyCount; ++K) {
    // PolyEnds holds running ends: with 4 and 7, points 0..3 give triangles 0 1 2 and 0 2 3, and
    // points 4..6 give one more.
    const int32_t End = Cell.PolyEnds[K];
    // Each polygon as a fan from its first vertex.
    for (int32_t V = Start + 1; V + 1 < End; ++V) {
      const std::array<TPointInfo, 3> Src{Cell.Points[Start], Cell.Points[V], Cell.Points[V + 1]};
      std::array<T3DPointInfo, 3> Dst;
      for (int N = 0; N < 3; ++N) Roller->Map(Dst[N], Src[N]);
      if (Solid) {
        std::array<TFColorA, 3> Colors;
        for (int N = 0; N < 3; ++N) {
          // The clamp keeps each product within a byte after the shift: channel 255 at shade 50
          // becomes 12750 >> 8 = 49.
          const int32_t S = static_cast<int32_t>(std::nearbyint(std::clamp(Src[N].Alpha, 0.0f, 255.0f)));
          Colors[N] = TFColorA{static_cast<uint8_t>((BackColor.B * S) >> 8), static_cast<uint8_t>((BackColor.G * S) >> 8),
                               static_cast<uint8_t>((BackColor.R * S) >> 8), 255};
        }
        Tile->AddColoredTriangle3D(Dst, Colors);
      } else {
        Tile->AddTexturedTriangle3D(Src, Dst);
      }
    }
    Start = End;
  }
  Tile->EndDraw();
}
