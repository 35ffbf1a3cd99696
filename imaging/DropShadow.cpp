/*
 * Blurs a mask by shrinking and enlarging it. Render copies bytes or alpha into a padded A8 mask,
 * resamples it down by the radius into FReduced, then back up into FResult; a curve table, if one
 * is set, goes only into that second pass. Changes to the blur or the curves take effect at the
 * next Render.
 */
#include "imaging/DropShadow.h"

#include <cmath>

#include "foundation/Assert.h"
#include "imaging/PixelFormat.h"

namespace {

TRef<TSysBitmap> NewMask(int32_t Width, int32_t Height) {
  TRef<TSysBitmap> Mask = CreateSysBitmap(Width, Height, PixelFormatA8);
  VYK_ASSERT(Mask, "");
  return Mask;
}

}  // namespace

TDropShadow::TDropShadow(const TResampleProgress& Progress)
    : FProgress(Progress), FCurves(std::make_unique<TCurvesData>()) {
  SetBlur(2);
  FCurves->Reset();
}

void TDropShadow::Dispose() {
  FReduced = nullptr;
  FResult = nullptr;
  FCurves.reset();
  TRefObject::Dispose();
}

void TDropShadow::SetBlur(double Blur) { FRadius = Blur + 1; }

void TDropShadow::Render(TSysBitmap& Bitmap) {
  const int32_t Bpp = Bitmap.GetBytesPerPixel();
  VYK_ASSERT(Bpp == 1 || Bpp == 4, "");
  // The negated test also catches a NaN radius.
  if (!(FRadius > 0)) FRadius = 1;
  const int32_t W = Bitmap.Width(), H = Bitmap.Height();
  // A blur too large for any mask is refused as a bitmap that cannot be had.
  const auto Pad64 = static_cast<int64_t>(std::min(std::ceil(FRadius * 2.5), 1e12));
  // The padded size is checked in 64 bits, before Pad is narrowed to int32_t.
  CheckBitmapSize(W + 2 * Pad64, H + 2 * Pad64, *PixelFormatA8);
  const auto Pad = static_cast<int32_t>(Pad64);
  const int32_t PW = W + 2 * Pad, PH = H + 2 * Pad;

  TRef<TSysBitmap> Padded = NewMask(PW, PH);
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint8_t* In = Bitmap.ScanLine(Y);
    uint8_t* Out = Padded->ScanLine(Y + Pad) + Pad;
    if (Bpp == 1) {
      std::copy(In, In + W, Out);
    } else {
      for (int32_t X = 0; X < W; ++X) Out[X] = In[4 * X + 3];
    }
    // A stop ends the copy; the blur still runs on what was copied.
    if (ProgressStopped(FProgress, this)) break;
  }

  // With radius 3 a 100 x 50 source gets Pad 8, a padded mask of 116 x 66 and a reduced one of 40
  // x 23.
  FReduced = NewMask(static_cast<int32_t>(std::nearbyint(PW / FRadius)) + 1,
                     static_cast<int32_t>(std::nearbyint(PH / FRadius)) + 1);
  FResult = NewMask(PW, PH);
  const TResampleFilterInfo* BSpline = FindResampleFilter(u"B-Spline");
  ResampleFilter(*Padded, *FReduced, BSpline->Filter, 2.0f, static_cast<float>(1.0 / FRadius), this, {}, FProgress);

  // Table is declared outside the branch because Output only points into it and is read by the
  // second resampling.
  std::array<uint8_t, 4096> Table;
  std::span<const uint8_t> Output;
  if (FCurves->PresetIndex() != 0) {
    FCurves->BuildTable();
    MakeCurveOutputTable(FCurves->Table(), Table);
    Output = Table;
  }
  ResampleFilter(*FReduced, *FResult, BSpline->Filter, 2.0f, static_cast<float>(FRadius), this, Output, FProgress);
}

void MakeCurveOutputTable(const TCurvesData::TTable& Curve, std::array<uint8_t, 4096>& Table) {
  const float S = 4095.0f / 255.0f;
  for (int32_t K = 0; K < 4096; ++K) {
    const int32_t P = K * 255 / 4095;
    const int32_t Q = std::min(P + 1, 255);
    // At the top entry both neighbours are the last curve entry, which is then the value.
    if (P == Q) {
      Table[K] = Curve[P];
      continue;
    }
    // S is about 16.06 table steps per curve entry. K 8 lies between entries 0 and 1; with values
    // 0 and 10 there, V is 8 * 10 / 16.06, which rounds to 5.
    const float V = ((static_cast<float>(K) - static_cast<float>(P) * S) * Curve[Q] +
                     (static_cast<float>(Q) * S - static_cast<float>(K)) * Curve[P]) /
                    S;
    Table[K] = static_cast<uint8_t>(std::clamp(std::nearbyint(V), 0.0f, 255.0f));
  }
}
