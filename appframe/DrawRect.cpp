/*
 * Computes overlap, union and containment of rectangles whose right and bottom edges are
 * exclusive, so neighbours that only touch do not meet: (0, 0, 5, 5) and (5, 0, 9, 5) share
 * nothing.
 */
#include "appframe/DrawRect.h"

#include <algorithm>

bool DrawIntersect(TRect& Dest, const TRect& A, const TRect& B) {
  // Built in a local so that Dest may be A or B itself; DrawTextElement narrows its Area in place
  // this way.
  const TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom)};
  if (DrawRectEmpty(R) || DrawRectEmpty(A) || DrawRectEmpty(B)) {
    Dest = DrawEmptySentinel;
    return false;
  }
  Dest = R;
  return true;
}

bool DrawRectsMeet(const TRect& A, const TRect& B) {
  TRect R;
  return DrawIntersect(R, A, B);
}

TRect DrawUnion(const TRect& A, const TRect& B) {
  if (DrawRectEmpty(A)) return DrawRectEmpty(B) ? DrawEmptySentinel : B;
  if (DrawRectEmpty(B)) return A;
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

bool DrawRectInside(const TRect& Inner, const TRect& Outer) {
  return !DrawRectEmpty(Inner) && Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}
