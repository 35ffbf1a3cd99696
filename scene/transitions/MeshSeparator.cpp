/*
 * Cuts convex polygons by walking their outline and adding a vertex wherever an edge crosses a
 * split line. Separate locates each vertex, WalkTo inserts the crossings, and Emit hands the
 * current point to the cells it belongs to. The walk's state lives in the separator, so it handles
 * one polygon at a time. The grid version uses its own cells as temporary strips along Y, which
 * the row separators then cut along X and collect until Clear.
 */
#include "scene/transitions/MeshSeparator.h"

#include <cmath>

#include "foundation/Assert.h"

namespace {
namespace meshseparator_impl {

constexpr float SplitSentinel = 3.4e38f;

// The coordinate a pass cuts along, and the one it interpolates.
template <int Axis>
float CutOf(const TPointInfo& P) {
  return Axis == 0 ? P.X : P.Y;
}

// A point of a pass: the cutting coordinate C set, the other one O.
template <int Axis>
TPointInfo MakeCutPoint(double C, double O, double Alpha) {
  return Axis == 0 ? TPointInfo{static_cast<float>(C), static_cast<float>(O), static_cast<float>(Alpha)}
                   : TPointInfo{static_cast<float>(O), static_cast<float>(C), static_cast<float>(Alpha)};
}

template <int Axis>
float OtherOf(const TPointInfo& P) {
  return Axis == 0 ? P.Y : P.X;
}

// Where the segment From-To crosses the line at S on the cutting axis: the other coordinate
// and the alpha interpolated from the end with the smaller cutting coordinate, in double.
template <int Axis>
TPointInfo Crossing(const TPointInfo& From, const TPointInfo& To, float S) {
  // Starting from the same end whichever way the edge is walked gives two polygons that share the
  // edge identical crossing points.
  const bool FromFirst = CutOf<Axis>(From) <= CutOf<Axis>(To);
  const TPointInfo& A = FromFirst ? From : To;
  const TPointInfo& B = FromFirst ? To : From;
  const double DC = static_cast<double>(CutOf<Axis>(B)) - CutOf<Axis>(A);
  double SlopeO = 0, SlopeA = 0;
  if (DC != 0) {
    SlopeO = (static_cast<double>(OtherOf<Axis>(B)) - OtherOf<Axis>(A)) / DC;
    SlopeA = (static_cast<double>(B.Alpha) - A.Alpha) / DC;
  }
  const double T = static_cast<double>(S) - CutOf<Axis>(A);
  return MakeCutPoint<Axis>(S, OtherOf<Axis>(A) + SlopeO * T, A.Alpha + SlopeA * T);
}

// A NaN fails both comparisons and is rejected too.
bool IsCuttable(float V) { return V >= -SplitSentinel && V <= SplitSentinel; }

void PushPoint(TCell& C, const TPointInfo& P) {
  if (C.PointCount >= static_cast<int32_t>(C.Points.size()))
    C.Points.resize(C.Points.empty() ? 32 : C.Points.size() * 2);
  C.Points[C.PointCount++] = P;
}

void PushPolyEnd(TCell& C) {
  if (C.PolyCount >= static_cast<int32_t>(C.PolyEnds.size()))
    C.PolyEnds.resize(C.PolyEnds.empty() ? 8 : C.PolyEnds.size() * 2);
  // Ends are running totals: polygons of 4 and 3 vertices store 4 and 7.
  C.PolyEnds[C.PolyCount++] = C.PointCount;
}

}  // namespace meshseparator_impl
}  // namespace

TXSeparator::TXSeparator(std::span<const float> Bounds) {
  Count = static_cast<int32_t>(Bounds.size()) - 1;
  VYK_ASSERT(Count >= 1, "A separator needs at least one cell");
  Splits.reserve(Bounds.size() + 2);
  Splits.push_back(-meshseparator_impl::SplitSentinel);
  Splits.insert(Splits.end(), Bounds.begin(), Bounds.end());
  Splits.push_back(meshseparator_impl::SplitSentinel);
  Cells.resize(Count);
}

void TXSeparator::SeparateX(std::span<const TPointInfo> Polygon) {
  Separate<0>(Polygon);
  for (TCell& C : Cells) {
    const int32_t LastEnd = C.PolyCount > 0 ? C.PolyEnds[C.PolyCount - 1] : 0;
    // A cell this polygon missed has no vertices after its last end, so it gets no empty polygon.
    if (LastEnd < C.PointCount) meshseparator_impl::PushPolyEnd(C);
  }
}

void TXSeparator::SeparateY(std::span<const TPointInfo> Polygon) { Separate<1>(Polygon); }

void TXSeparator::ClearCells() {
  for (TCell& C : Cells) {
    C.PointCount = 0;
    C.PolyCount = 0;
  }
}

template <int Axis>
void TXSeparator::Separate(std::span<const TPointInfo> Polygon) {
  using namespace meshseparator_impl;
  Emitted = 0;
  if (Polygon.empty()) return;
  int32_t I = Count / 2;
  int32_t FirstPosition = 0;
  const TPointInfo* Prev = nullptr;
  for (const TPointInfo& V : Polygon) {
    const float C = CutOf<Axis>(V);
    // The search index persists from vertex to vertex: neighbours are a few steps apart.
    while (Splits[I + 1] > C) {
      VYK_ASSERT(I >= 0, "Split index below the bounds");
      --I;
    }
    while (Splits[I + 2] < C) {
      VYK_ASSERT(I < Count, "Split index above the bounds");
      ++I;
    }
    int32_t P = 2 * I + 2;
    if (C == Splits[I + 1]) {
      P = 2 * I + 1;
    } else if (C == Splits[I + 2]) {
      P = 2 * I + 3;
    }
    WalkTo<Axis>(Prev ? *Prev : V, V, P, false);
    if (!Prev) FirstPosition = P;
    Prev = &V;
  }
  // Closing adds the crossings of the last edge but not the first vertex again.
  WalkTo<Axis>(*Prev, Polygon.front(), FirstPosition, true);
}

template <int Axis>
void TXSeparator::WalkTo(const TPointInfo& From, const TPointInfo& To, int32_t P, bool Closing) {
  if (Emitted > 0 && P != Position) {
    const int32_t D = P > Position ? 1 : -1;
    int32_t C = Position;
    // Odd ends already lie on a line, so they are moved inwards and that line is not emitted
    // twice. From position 2 to 6 the loop emits 3 and 5, the crossings with Splits[2] and
    // Splits[3].
    if (C & 1) C += D;
    int32_t E = P;
    if (E & 1) E -= D;
    while (C != E) {
      C += D;
      Current = meshseparator_impl::Crossing<Axis>(From, To, Splits[(C + 1) / 2]);
      Position = C;
      Emit();
      C += D;
    }
  }
  if (!Closing) {
    Current = To;
    Position = P;
    Emit();
  }
}

void TXSeparator::Emit() {
  if (Position & 1) {
    AppendTo((Position - 1) / 2 - 1);
    AppendTo((Position + 1) / 2 - 1);
  } else {
    AppendTo(Position / 2 - 1);
  }
  ++Emitted;
}

void TXSeparator::AppendTo(int32_t CellIndex) {
  // Parts outside the bounds are dropped here, which clips the polygon to the grid.
  if (CellIndex >= 0 && CellIndex < Count) meshseparator_impl::PushPoint(Cells[CellIndex], Current);
}

T2DSeparator::T2DSeparator(std::span<const float> XBounds, std::span<const float> YBounds)
    : TXSeparator(YBounds) {
  XHigh = static_cast<int32_t>(XBounds.size()) - 1;
  YHigh = static_cast<int32_t>(YBounds.size()) - 1;
  Rows.reserve(Count);
  for (int32_t I = 0; I < Count; ++I) Rows.push_back(MakeRef<TXSeparator>(XBounds));
}

void T2DSeparator::Dispose() {
  Rows.clear();
  TXSeparator::Dispose();
}

void T2DSeparator::AddPolygon(std::span<const TPointInfo> Polygon) {
  for (const TPointInfo& V : Polygon) {
    // A damaged coordinate cannot be located on the grid: the polygon is left out.
    if (!meshseparator_impl::IsCuttable(V.X) || !meshseparator_impl::IsCuttable(V.Y)) return;
  }
  SeparateY(Polygon);
  for (int32_t IY = 0; IY < Count; ++IY) {
    const TCell& Row = Cells[IY];
    if (Row.PointCount > 0)
      Rows[IY]->SeparateX(std::span<const TPointInfo>(Row.Points.data(), static_cast<size_t>(Row.PointCount)));
  }
  // SeparateY leaves its strips without polygon ends, so the next polygon would run on from this
  // one's vertices if they stayed.
  ClearCells();
}

void T2DSeparator::Clear() {
  for (const TRef<TXSeparator>& Row : Rows) Row->ClearCells();
}

const TCell& T2DSeparator::GetCell(int32_t IX, int32_t IY) const {
  VYK_ASSERT(IY >= 0 && IY < Count && IX >= 0 && IX < Rows[IY]->Count, "Cell index outside the grid");
  return Rows[IY]->Cells[IX];
}
