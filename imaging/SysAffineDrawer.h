#pragma once
// The affine drawer: paints a source bitmap onto a 24-bit destination through any affine
// transform (scale, rotation, shear). Prepare splits the destination into a grid of small
// blocks (markers), one line of blocks per band of rows, and classifies each block: blocks on
// the edge of the transformed image (kind 1) test every sample, blocks wholly inside it
// (kinds 2 and 3) skip the tests. Draw then runs the procedure of each block's kind, which a
// descendant supplies in Setup. TImageDrawer adds the source image.
//
// Geometry: a destination point P has basis coordinates (s, t) with
// P = Origin + s * AxisX + t * AxisY; source pixel (i, j) covers s from i to i + 1 and t from
// j to j + 1; the sample position of P is (s - 0.5, t - 0.5), so integer positions are pixel
// centres. Positions are 16.16 fixed point, advanced by StepX per pixel and StepY per row.
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"
#include "imaging/SysBitmap.h"

// A 16.16 fixed-point position or step.
struct TFixedPoint {
  int32_t X;
  int32_t Y;
};

// Marker kinds.
enum : int32_t { mkSkip = 0, mkEdge = 1, mkInner = 2, mkExtra = 3 };

// One block of destination pixels: columns X0 to X1 - 1, rows Y0 to Y1 - 1.
struct TMarker {
  int32_t X0, Y0, X1, Y1;
  TFloatPoint Pos;       // sample position of the centre of pixel (X0, Y0)
  TFixedPoint FixedPos;  // Pos in 16.16
  int32_t Kind;
};

// One band of rows: blocks Start to Start + Count - 1 of the block columns.
struct TMarkerLine {
  int32_t Start = 0;
  int32_t Count = 0;
  std::vector<TMarker> Markers;  // kept and reused between preparations
};

struct TMarkers {
  int32_t FirstBand = 0;
  int32_t BandCount = 0;
  std::vector<TMarkerLine> Lines;  // index 0 is band FirstBand; never shrunk
};

// Draws one marker into the destination.
using TMarkerProc = TMethod<void(const TMarker& Marker, TSysBitmap& Dst)>;

class TAffineDrawer : public TRefObject {
 public:
  // The grid: blocks BlockWidth pixels wide, bands BandHeight rows high (both at least 1).
  TAffineDrawer(int32_t BlockWidth, int32_t BandHeight);

  // Validates the source and fills Procs; false when there is nothing to draw.
  virtual bool Setup() = 0;
  // Runs, for every marker of every band in order, the procedure of its kind (kind 0 is
  // skipped, a kind above 3 is an assertion failure). Dst must have 3 bytes per pixel and
  // reach the prepared clip's right and bottom (assertion). Nothing when not prepared.
  virtual void Draw(TSysBitmap& Dst);

  // Computes the grid for drawing the whole source into Clip (left and top not negative,
  // asserted) through the basis. A degenerate basis, an empty source or a source outside the
  // clip leaves no bands.
  void Prepare(const TRect& Clip, TFloatPoint Origin, TFlatVector AxisX, TFlatVector AxisY);

  int32_t Opacity() const { return FOpacity; }
  // 0 to 255; takes effect at the next Prepare.
  void SetOpacity(int32_t Opacity) { FOpacity = Opacity; }
  bool Prepared() const { return FPrepared; }
  TFixedPoint StepX() const { return FStepX; }
  TFixedPoint StepY() const { return FStepY; }
  const TMarkers& Markers() const { return FMarkers; }
  // The clip after preparation, and the transformed source's bounding box before clipping.
  const TRect& Clip() const { return FClip; }
  const TRect& Bounds() const { return FBounds; }

 protected:
  // Drops every band (the arrays stay for reuse).
  void ClearGrid();

  TPoint FSrcSize{0, 0};
  int32_t FOpacity = 255;
  TFlatBasis FBasis{};
  bool FBasisValid = false;
  int32_t FBlockWidth;
  int32_t FBandHeight;
  double FInvBlockWidth;
  TRect FSourceRect{0, 0, 0, 0};
  TRect FInnerRect{0, 0, 0, 0};  // where bilinear sampling needs no clamping
  TRect FExtraRect{0, 0, 0, 0};  // an optional second class of inner blocks
  TRect FClip{0, 0, 0, 0};
  TMarkers FMarkers;
  bool FPrepared = false;
  TFixedPoint FStepX{0, 0};
  TFixedPoint FStepY{0, 0};
  std::array<TMarkerProc, 4> FProcs{};  // by kind; entry 0 unused
  TRect FBounds{0, 0, 0, 0};

 private:
  void BuildBands();
  void MarkRect(const TRect& R, int32_t Kind);
};

// An affine drawer over a source TSysBitmap.
class TImageDrawer : public TAffineDrawer {
 public:
  using TAffineDrawer::TAffineDrawer;
  // Releases the image when owned.
  void Dispose() override;
  // Releases the previous image when owned, empties the grid, stores Image (with OwnsImage it
  // takes over one reference to it) and its size, and runs Setup.
  virtual void SetImage(TSysBitmap* Image, bool OwnsImage);

  TSysBitmap* Image() const { return FImage; }

 protected:
  TSysBitmap* FImage = nullptr;
  bool FOwnsImage = false;
};
