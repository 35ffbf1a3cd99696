/*
 * Fills rectangles cut to a clip, and builds a box frame from four such fills, each clipped by
 * itself.
 */
#include "imaging/FrameStyleBox.h"

#include <algorithm>

void FillRectClipped(TDirectBitmap& Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint32_t Color,
                     const TRect& Clip) {
  const TRect R{std::max(Left, Clip.Left), std::max(Top, Clip.Top), std::min(Right, Clip.Right),
                std::min(Bottom, Clip.Bottom)};
  if (R.Left >= R.Right || R.Top >= R.Bottom) return;
  Bitmap.FillRect(R, Color);
}

void DrawFrameStyleBox(TDirectBitmap& Bitmap, const TRect& Rect, uint32_t LightColor, uint32_t DarkColor,
                       const TRect& Clip) {
  // For (0, 0, 10, 10) the left side takes rows 0 to 8 and the top columns 0 to 8, leaving (0, 9)
  // and (9, 0) to the dark sides.
  const auto [L, T, R, B] = Rect;
  FillRectClipped(Bitmap, L, T, L + 1, B - 1, LightColor, Clip);
  FillRectClipped(Bitmap, L, T, R - 1, T + 1, LightColor, Clip);
  FillRectClipped(Bitmap, R - 1, T, R, B, DarkColor, Clip);
  FillRectClipped(Bitmap, L, B - 1, R, B, DarkColor, Clip);
}
