/*
 * Merges the glyphs of a line into running pen and ink extremes in Add, from which Finish derives
 * the widths and bearings.
 */
#include "text/LineMetrics.h"

#include <algorithm>
#include <cstdint>
#include <limits>

static int32_t LineMetricsClamp(int64_t V) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void TLineMetricsBuilder::Add(int32_t X, int32_t A, int32_t B, int32_t C, int32_t Ascent, int32_t Descent) {
  // The pen position after each part of the glyph; negative bearings can put any of them
  // outermost. X 10, A -2, B 8, C -1 gives 10, 8, 16, 15, so the ink runs from 8 to 16.
  const int64_t Xs[4] = {X, int64_t{X} + A, int64_t{X} + A + B, int64_t{X} + A + B + C};
  const int64_t Lo = *std::min_element(Xs, Xs + 4);
  const int64_t Hi = *std::max_element(Xs, Xs + 4);
  if (!FAny) {
    FMinInk = Lo;
    FMaxInk = Hi;
    FMinPen = X;
    FMaxEnd = Xs[3];
    FAny = true;
  } else {
    FMinInk = std::min(FMinInk, Lo);
    FMaxInk = std::max(FMaxInk, Hi);
    FMinPen = std::min<int64_t>(FMinPen, X);
    FMaxEnd = std::max(FMaxEnd, Xs[3]);
  }
  FAscent = std::max(FAscent, Ascent);
  FDescent = std::max(FDescent, Descent);
}

void TLineMetricsBuilder::Finish(TLineMetrics& M, int32_t FontAscent, int32_t FontDescent) const {
  M = {};
  if (FAny) {
    const int64_t Width = FMaxEnd - FMinPen;
    const int64_t Left = FMinInk - FMinPen;
    const int64_t Right = FMaxEnd - FMaxInk;
    M.Width = LineMetricsClamp(Width);
    M.LeftBearing = LineMetricsClamp(Left);
    M.RightBearing = LineMetricsClamp(Right);
    // For that single glyph Width is 5, Left -2 and Right -1, so the ink width is 5 + 2 + 1 = 8,
    // wider than the advance.
    M.InkWidth = LineMetricsClamp(Width - Left - Right);
    M.Ascent = FAscent;
    M.Descent = FDescent;
  } else {
    M.Ascent = FontAscent;
    M.Descent = FontDescent;
  }
  M.Height = LineMetricsClamp(int64_t{M.Ascent} + M.Descent);
}
