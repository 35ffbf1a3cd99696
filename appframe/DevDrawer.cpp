/*
 * Keeps a drawer's target area and merges dirty rectangles into one bounding rectangle until
 * EndPaint takes it: (0, 0, 2, 2) and (8, 8, 9, 9) give (0, 0, 9, 9).
 */
#include "appframe/DevDrawer.h"

#include "appframe/DrawRect.h"

void TDevDrawer::SetTarget(TWindowHandle Window, const TRect& Rect) {
  FTarget = Window;
  FOriginX = Rect.Left;
  FOriginY = Rect.Top;
  FWidth = Rect.Right - Rect.Left;
  FHeight = Rect.Bottom - Rect.Top;
}

void TDevDrawer::Invalidate(const TRect& Rect) {
  if (DrawRectEmpty(FDirty))
    FDirty = DrawRectEmpty(Rect) ? DrawEmptySentinel : Rect;
  else if (!DrawRectEmpty(Rect))
    FDirty = DrawUnion(FDirty, Rect);
}

void TDevDrawer::EndPaint(TRect& Rect) {
  Rect = FDirty;
  FDirty = {0, 0, 0, 0};
}
