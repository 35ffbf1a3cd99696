/*
 * Builds the shadow picture in two steps: one template row carries the horizontal fade, then the
 * outer rows take it scaled by the vertical fade, and the rows between take only its two ends.
 */
#include "controls/EdgeFadeBitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/PixelFormat.h"

int32_t EdgeFadeRamp(double T) {
  const double V = T <= 128 ? T * T / 128 : 255 - (255 - T) * (255 - T) / 128;
  return static_cast<int32_t>(std::nearbyint(V));  // the default rounding: halves to even
}

TRef<TDirectBitmap> EdgeFadeBitmap(int32_t W, int32_t H, int32_t N, TFColor Colour) {
  auto B = MakeRef<TDirectBitmap>(W, H, PixelFormatA8R8G8B8);
  auto& Rows = B->Rows32();
  const TFColorA Solid{Colour.B, Colour.G, Colour.R, 255};
  if (N <= 0) {
    for (auto& Row : Rows) std::fill(Row.begin(), Row.begin() + W, Solid);
    return B;
  }
  std::vector<TFColorA> Template(static_cast<size_t>(W), Solid);
  // Half the width at most, so the left and right fades cannot overwrite each other in a narrow
  // bitmap.
  const int32_t NX = std::min(W / 2, N);
  for (int32_t J = 0; J < NX; ++J) {
    // With N = 4 the columns get the ramp at 0, 63.75, 127.5 and 191.25: alpha 0, 32, 127 and 223.
    const auto A = static_cast<uint8_t>(EdgeFadeRamp(J * 255.0 / N));
    Template[J].A = A;
    Template[W - 1 - J].A = A;
  }
  const int32_t MY = std::min(H / 2, N);
  for (int32_t L = 0; L < MY; ++L) {
    const int32_t F = EdgeFadeRamp(L * 256.0 / N);
    for (const int32_t Y : {L, H - 1 - L}) {
      TFColorA* Row = Rows[Y].data();
      for (int32_t X = 0; X < W; ++X) {
        Row[X] = Template[X];
        Row[X].A = static_cast<uint8_t>(Template[X].A * F / 256);
      }
    }
  }
  for (int32_t Y = MY; Y < H - MY; ++Y) {
    TFColorA* Row = Rows[Y].data();
    std::copy(Template.begin(), Template.begin() + NX, Row);
    std::copy(Template.end() - NX, Template.end(), Row + (W - NX));
  }
  return B;
}
