/*
 * Turns colour stops into a lookup table and maps points to its entries through a basis laid along
 * the gradient line. Adding a stop leaves the table as it was until Build runs, while moving the
 * line needs no rebuild, because entries are relative to the line.
 */
#include "imaging/LinearGradient.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "imaging/Colors.h"

namespace {

// Color with its alpha multiplied by Factor, rounded (halves to even) and kept within 0..255.
uint32_t ScaleAlpha(uint32_t Color, float Factor) {
  const double A = std::nearbyint(static_cast<double>(Color >> 24) * Factor);
  // The test also turns NaN and negative products into 0 before the cast.
  const uint32_t Alpha = A > 0 ? static_cast<uint32_t>(std::min(A, 255.0)) : 0;
  return (Color & 0x00FFFFFF) | Alpha << 24;
}

// Round(P * 1024) as the table index it names; -1 for a position outside 0..1 (or NaN).
int32_t StopIndex(float P) {
  const double I = std::nearbyint(static_cast<double>(P) * (TLinearGradient::TableSize - 1));
  return I >= 0 && I <= TLinearGradient::TableSize - 1 ? static_cast<int32_t>(I) : -1;
}

}  // namespace

TLinearGradient::TLinearGradient() : FColors(TableSize, 0) {
  FStops.Items.reserve(4);
  SetLine({0, 0}, {0, 0});
}

void TLinearGradient::AddStop(float Position, uint32_t Color) {
  auto& Items = FStops.Items;
  // Equal positions keep their order of insertion, so two stops at 0.5 make a hard edge at entry
  // 512.
  const auto At = std::upper_bound(Items.begin(), Items.end(), Position,
                                   [](float P, const TGradientItem& S) { return P < S.Position; });
  Items.insert(At, {Position, Color});
}

void TLinearGradient::SetLine(TFloatPoint StartPoint, TFloatPoint EndPoint) {
  // One axis unit is one table entry: on a line from (0, 0) to (2048, 0) the unit is 2 long, and x
  // = 512 gives entry 256.
  const TFlatVector Axis = FlatVectorScale(FlatVectorBetween(StartPoint, EndPoint), 1.0f / (TableSize - 1));
  FlatBasisInit(FBasis, StartPoint, Axis, FlatVectorPerpRight(Axis));
}

uint32_t TLinearGradient::ColorAt(TFloatPoint P) const { return FColors[IndexOf(FlatBasisCoords(FBasis, P).X)]; }

void TLinearGradient::FillRange(float P0, float P1, uint32_t C0, uint32_t C1) {
  const int32_t I0 = StopIndex(P0), I1 = StopIndex(P1);
  VYK_ASSERT(I0 >= 0 && I1 >= I0, "");
  const int32_t N = I1 - I0;
  if (N == 0) {
    FColors[I0] = C1;
    return;
  }
  // Weights run from 0 to 256: for N = 512, K = 128 gives 64, a quarter of the way.
  for (int32_t K = 0; K <= N; ++K)
    FColors[I0 + K] = ARGBLerp(C0, C1, static_cast<int32_t>(std::nearbyint(K * 256.0 / N)));
}

void TLinearGradient::Build(float Opacity) {
  const auto& Items = FStops.Items;
  if (Items.size() <= 1) {
    // A single stop's position is not looked at, so it may lie outside 0..1.
    const uint32_t C = ScaleAlpha(Items.empty() ? 0xFF000000u : Items[0].Color, Opacity);
    std::fill(FColors.begin(), FColors.end(), C);
    return;
  }
  for (std::size_t I = 1; I < Items.size(); ++I)
    FillRange(Items[I - 1].Position, Items[I].Position, ScaleAlpha(Items[I - 1].Color, Opacity),
              ScaleAlpha(Items[I].Color, Opacity));
}
