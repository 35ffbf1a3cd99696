#pragma once
// The scan converter under the path rasterizer. TOutline collects the edges of closed figures
// in 1/16-pixel fixed point; TRasterizer samples an outline on 16 sub-scanlines per pixel row
// at 1/16-pixel columns, even-odd or non-zero, and hands each row's coverage (256 = the pixel
// lies wholly inside) to the outline's span callback as runs of covered pixels. Both keep
// their arrays between outlines and only grow them, so rendering allocates nothing once they
// have reached the size of the outlines drawn.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"

// One edge: its upper end point and height in 1/16 pixel and its x change per 1/16 pixel of y.
struct TOutlineItem {
  int32_t X;
  int32_t Y;
  int32_t DY;  // > 0 when drawn downwards (towards larger y), < 0 when drawn upwards; never 0
  float Slope;
};
static_assert(sizeof(TOutlineItem) == 16);
using TDynOutlineItemArray = std::vector<TOutlineItem>;

class TOutline;

// Receives the pixels First..Last (inclusive) of pixel row Row, all covered: Coverage holds
// one value per pixel column of the row (1..256 within the run). Data is the outline's
// SpanData.
using TSpanProc = void (*)(void* Data, TOutline& Outline, int32_t Row, int32_t First, int32_t Last,
                           std::span<const int16_t> Coverage);

// P in 1/16 pixel, each coordinate rounded to nearest (halves to even) and saturated to
// ±2147483647; a NaN coordinate gives 0.
TPoint PointToFixed(TFloatPoint P);

// The edges of the figures of one path.
class TOutline : public TRefObject {
 public:
  TOutline();

  bool EvenOdd = false;  // fill rule: true even-odd, false non-zero
  TSpanProc OnSpan = nullptr;
  void* SpanData = nullptr;

  // Forgets every edge; no figure is open.
  void Reset();
  // Starts a figure at P, closing the open one first by a line back to its start.
  void MoveTo(TFloatPoint P);
  // An edge from the last point to P (a horizontal one is dropped). Asserts an open figure.
  void LineTo(TFloatPoint P);
  // Closes the open figure and sorts the edges by their upper end (ties by index).
  void Finish();

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  std::span<const TOutlineItem> Items() const { return FItems; }
  // Edge indexes by upper end, as of the last Finish.
  std::span<const int32_t> Order() const { return FOrder; }

 private:
  void AddEdge(TPoint From, TPoint To);

  TDynOutlineItemArray FItems;
  std::vector<int32_t> FOrder;
  std::vector<uint64_t> FSortKeys;
  bool FNoFigure = true;
  TFloatPoint FStart{0, 0};  // the open figure's start, as given
  TPoint FLast{0, 0};        // the last point, fixed
};

// Scan conversion of an outline into coverage runs.
class TRasterizer : public TRefObject {
 public:
  // Finishes Outline and reports the coverage of its area within columns 0..W-1 and rows
  // 0..H-1 through Outline.OnSpan, row by row from the top. Nothing when there is no
  // callback or no edge. Edges above or left of the area only count for the winding.
  void Render(TOutline& Outline, int32_t W, int32_t H);

 private:
  // One active edge: its crossing of the current sub-scanline and what gives the next one.
  // Offset is (sub-scanlines below the top + 0.5) x slope, kept by adding the slope (exact in
  // double, as the product is); Left counts the sub-scanlines the edge still spans.
  struct TActiveEdge {
    int32_t X;
    int32_t Dir;  // -1 drawn upwards, +1 downwards
    int32_t TopX;
    int64_t Left;
    double Offset;
    double Slope;
  };

  void PrepareRow(int32_t W);
  void AddCrossing(int64_t X, int32_t Dir);
  void Cover(int64_t Start, int64_t End);
  void FlushRow(TOutline& Outline, int32_t Row);

  std::vector<TActiveEdge> FActive;
  // Coverage of the row being built. Whole pixels crossed by a span are not added cell by
  // cell: the span adds 16 at its first whole pixel and takes it off after its last one in
  // FRunDelta, and FlushRow adds up the runs.
  std::vector<int16_t> FCoverage;
  std::vector<int32_t> FRunDelta;
  bool FDirty = false;  // a render was cut short: the rows may hold coverage
  int32_t FMask = 0;     // 1 even-odd, -1 non-zero
  int64_t FWidth16 = 0;
  int64_t FSpanStart = 0;
  int32_t FWinding = 0;
  int32_t FEnter = 0;  // the direction of the crossing that left winding 0
  int32_t FLow = INT32_MAX;
  int32_t FHigh = 0;
};
