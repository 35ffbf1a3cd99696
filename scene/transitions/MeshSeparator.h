#pragma once
// Cutting convex polygons with per-vertex alpha along grid lines: TXSeparator cuts along one
// axis into a row of cells, T2DSeparator into rows along Y and then each row into cells along
// X. Every cell collects its pieces as polygons, so each tile of a grid can draw its share.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"

// A vertex of 2D transition geometry: pixels of the transition area, alpha 0..255.
struct TPointInfo {
  float X;
  float Y;
  float Alpha;
};
static_assert(sizeof(TPointInfo) == 12);

inline TPointInfo PointInfo(float X, float Y, float Alpha) { return {X, Y, Alpha}; }

// The pieces one cell collected: polygon after polygon in Points, PolyEnds[k] one past the
// last vertex of polygon k. The arrays are used up to the counts; they grow by doubling and
// keep their length when the cell is emptied.
struct TCell {
  std::vector<TPointInfo> Points;
  int32_t PointCount = 0;
  std::vector<int32_t> PolyEnds;
  int32_t PolyCount = 0;
};

// Cuts polygons along one axis over ascending bounds into Count cells.
class TXSeparator : public TRefObject {
 public:
  // Bounds has Count + 1 ascending entries; fewer than one cell is an assertion failure.
  explicit TXSeparator(std::span<const float> Bounds);

  // Cuts the convex polygon along X (interpolating Y and alpha) and closes one polygon in
  // every cell that received vertices.
  void SeparateX(std::span<const TPointInfo> Polygon);
  // Cuts along Y (interpolating X and alpha); the cells only collect vertices.
  void SeparateY(std::span<const TPointInfo> Polygon);
  // Empties every cell; the arrays keep their capacity.
  void ClearCells();

  // [0] and [Count + 2] are the -3.4e38 and +3.4e38 sentinels around the bounds.
  std::vector<float> Splits;
  std::vector<TCell> Cells;
  int32_t Count = 0;
  // The vertex last emitted while walking a polygon, its position code, and how many
  // vertices the current walk emitted. A coordinate strictly between Splits[j] and
  // Splits[j + 1] has the even position 2j (cell j - 1); exactly on Splits[j] the odd
  // position 2j - 1 (both neighbouring cells).
  TPointInfo Current{};
  int32_t Position = 0;
  int32_t Emitted = 0;

 private:
  template <int Axis>
  void Separate(std::span<const TPointInfo> Polygon);
  template <int Axis>
  void WalkTo(const TPointInfo& From, const TPointInfo& To, int32_t P, bool Closing);
  void Emit();
  void AppendTo(int32_t CellIndex);
};

// Cuts polygons into the cells of a grid: rows along Y, then each row along X.
class T2DSeparator : public TXSeparator {
 public:
  T2DSeparator(std::span<const float> XBounds, std::span<const float> YBounds);
  void Dispose() override;

  // Cuts one convex polygon into the grid's cells, adding one polygon to each cell it meets.
  // A polygon with a coordinate that is not finite (or beyond the sentinels) adds nothing.
  void AddPolygon(std::span<const TPointInfo> Polygon);
  // Empties every cell of every row (capacities kept).
  void Clear();
  // Cell IX of row IY, valid until the next AddPolygon or Clear. Indices outside the grid
  // are an assertion failure.
  const TCell& GetCell(int32_t IX, int32_t IY) const;

  // One X separator per row cell.
  std::vector<TRef<TXSeparator>> Rows;
  int32_t XHigh = 0;
  int32_t YHigh = 0;
};
