#pragma once
// Integer rectangle helpers of the drawing code (surfaces, drawers): emptiness, overlap,
// union, moving and containment. A rectangle is empty unless Left < Right and Top < Bottom;
// an overlap that leaves nothing answers the empty sentinel.
#include <cstdint>

#include "foundation/Rect.h"

// What an overlap answers when nothing is left.
inline constexpr TRect DrawEmptySentinel{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};

inline bool DrawRectEmpty(const TRect& R) { return !(R.Left < R.Right && R.Top < R.Bottom); }
inline bool DrawSameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}
// The same area: both empty, or equal field by field.
inline bool DrawSameArea(const TRect& A, const TRect& B) {
  const bool EmptyA = DrawRectEmpty(A), EmptyB = DrawRectEmpty(B);
  return (EmptyA || EmptyB) ? EmptyA && EmptyB : DrawSameRect(A, B);
}
// Dest := the overlap of A and B; false (and Dest the sentinel) when it is empty.
bool DrawIntersect(TRect& Dest, const TRect& A, const TRect& B);
// True when A and B overlap.
bool DrawRectsMeet(const TRect& A, const TRect& B);
// The smallest rectangle holding A and B; an empty one counts as nothing (both empty: the
// sentinel).
TRect DrawUnion(const TRect& A, const TRect& B);
inline TRect DrawMoved(const TRect& R, int32_t Dx, int32_t Dy) {
  return {R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy};
}
// Inner lies wholly inside Outer (an empty Inner never does).
bool DrawRectInside(const TRect& Inner, const TRect& Outer);
