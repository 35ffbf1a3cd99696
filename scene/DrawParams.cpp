/*
 * Pure calculations on colours and rectangles: they touch no device and keep no state, so each
 * result depends on the arguments alone.
 */
#include "scene/DrawParams.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"

uint32_t ApplyOpacity(uint32_t Color, float Opacity) {
  if (Opacity >= 100) return Color;
  // The product is truncated, not rounded: alpha 255 at 50 percent gives 127. The clamp turns a
  // negative opacity into alpha 0.
  const double A = std::trunc(static_cast<double>(Color >> 24) * Opacity * 0.01);
  const auto Alpha = static_cast<uint32_t>(std::clamp(A, 0.0, 255.0));
  return (Color & 0x00FFFFFFu) | Alpha << 24;
}

std::array<uint32_t, 4> BoxCornerColors(int32_t Mode, uint32_t C1, uint32_t C2) {
  // Which of C1 (0), C2 (1) and their mean (2) each corner takes.
  static constexpr uint8_t Table[9][4] = {
      {0, 2, 2, 1}, {2, 0, 1, 2}, {1, 2, 2, 0}, {2, 1, 0, 2}, {1, 1, 0, 0},
      {0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 0, 0, 0},
  };
  VYK_ASSERT(Mode >= 0 && Mode <= 8, "DrawBox: no fill mode of that number");
  const uint32_t Pick[3] = {C1, C2, ARGBAverage(C1, C2)};
  const uint8_t* Row = Table[Mode];
  return {Pick[Row[0]], Pick[Row[1]], Pick[Row[2]], Pick[Row[3]]};
}

std::vector<TBorderBar> BorderBars(const TFloatPoint& A, const TFloatPoint& T, const TFloatPoint& S, bool Aa) {
  if (!(T.X > 0) || !(T.Y > 0)) return {};
  // Moving a bar right or down means lowering its anchor: with anchor 0, width 100 and thickness
  // 10, the right bar is anchored at -90. The side bars own the corners and the other two are 80
  // wide, so nothing is blended twice.
  return {
      {{A.X, A.Y}, {T.X, S.Y}, Aa, Aa, false, Aa},
      {{A.X - S.X + T.X, A.Y}, {T.X, S.Y}, false, Aa, Aa, Aa},
      {{A.X - T.X, A.Y}, {S.X - 2 * T.X, T.Y}, false, Aa, false, false},
      {{A.X - T.X, A.Y - S.Y + T.Y}, {S.X - 2 * T.X, T.Y}, false, false, false, Aa},
  };
}

TDrawBoxParams ParallelogramBoxParams(uint32_t Color) {
  TDrawBoxParams P = DefaultBoxParams;
  P.Color1 = Color;
  P.Opacity = 100;
  return P;
}

std::vector<TRect> OutsideViewBands(const TRect& S, const TRect& V) {
  // Only the top and bottom bands span the full width, which keeps the corners from being covered
  // twice.
  const TRect Bands[4] = {
      {S.Left - 1, S.Top - 1, S.Right + 1, V.Top},
      {S.Left - 1, V.Top, V.Left, V.Bottom},
      {V.Right, V.Top, S.Right + 1, V.Bottom},
      {S.Left - 1, V.Bottom, S.Right + 1, S.Bottom + 1},
  };
  std::vector<TRect> R;
  for (const TRect& B : Bands)
    if (B.Left < B.Right && B.Top < B.Bottom) R.push_back(B);
  return R;
}
