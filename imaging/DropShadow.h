#pragma once
// TDropShadow: the blurred alpha mask of a drop shadow or glow. The mask is padded, shrunk by
// the blur radius and enlarged back, both with the cubic B-spline filter (imaging/Resample.h);
// a contour curve (imaging/CurvesData.h) can reshape the falloff on the way back.
#include <array>
#include <cstdint>
#include <memory>

#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/CurvesData.h"
#include "imaging/Resample.h"
#include "imaging/SysBitmap.h"

class TDropShadow : public TRefObject {
 public:
  // Blur 2 and the identity curve; Progress may stop a render.
  explicit TDropShadow(const TResampleProgress& Progress);
  void Dispose() override;

  // The radius becomes Blur + 1.
  void SetBlur(double Blur);
  double Radius() const { return FRadius; }
  TCurvesData& Curves() { return *FCurves; }

  // Makes the result mask ("A8") of Bitmap's bytes (1 byte per pixel) or alpha (4 bytes per
  // pixel; any other size is an assertion failure): padded by g = ceil(radius x 2.5) on every
  // side, so the result is g pixels larger than the source all round.
  void Render(TSysBitmap& Bitmap);

  // The shrunk mask and the result of the last render (nil before the first).
  TSysBitmap* ReducedMask() const { return FReduced.Get(); }
  TSysBitmap* ResultMask() const { return FResult.Get(); }

 private:
  TResampleProgress FProgress;
  double FRadius = 0;
  std::unique_ptr<TCurvesData> FCurves;
  TRef<TSysBitmap> FReduced;
  TRef<TSysBitmap> FResult;
};

// The output table for resampling (4096 entries) from a curve's 256-entry table, interpolated
// linearly between neighbouring curve entries.
void MakeCurveOutputTable(const TCurvesData::TTable& Curve, std::array<uint8_t, 4096>& Table);
