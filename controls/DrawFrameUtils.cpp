/*
 * Counts the holders of a shared clip, and compares and joins rectangles so that an empty one
 * counts as nothing, whatever its coordinates.
 */
#include "controls/DrawFrameUtils.h"

#include "foundation/Assert.h"

void ClipRefAddRef(TClipRef* C) {
  if (C) ++C->RefCount;
}

void ClipRefRelease(TClipRef* C) {
  if (!C) return;
  VYK_ASSERT(C->RefCount > 0, "TClipRef released below zero");
  if (--C->RefCount == 0) delete C;
}

void ClipRefReplace(TClipRef*& C, TClipRef* NewRef) {
  if (C == NewRef) return;
  // The new reference is taken and C switched before the old clip can be freed.
  ClipRefAddRef(NewRef);
  TClipRef* Old = C;
  C = NewRef;
  ClipRefRelease(Old);
}

bool SameClip(const TClipRef* C, const TRect& R) {
  if (!C) return DrawRectEmpty(R);
  if (DrawRectEmpty(C->Rect) && DrawRectEmpty(R)) return true;
  return DrawSameRect(C->Rect, R);
}

TRect RectUnion(const TRect& A, const TRect& B) {
  if (DrawRectEmpty(B)) return A;
  if (DrawRectEmpty(A)) return B;
  return DrawUnion(A, B);
}
