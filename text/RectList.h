#pragma once
// The helpers of the lists of line rectangles of a rendered text (TRectList, declared with
// the producer that fills it): the point test hit tests use, and the wrapper that attaches
// such a list to a text image as a tag.
#include <cstdint>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/RefObject.h"
#include "imaging/Path.h"
#include "imaging/VectorText.h"

// Appends R and answers its index; an empty R (Right <= Left or Bottom <= Top) is skipped
// with -1. The capacity becomes 4 when empty and doubles when full.
int32_t RectListAdd(TRectList& List, const TRect& R);
void RectListClear(TRectList& List);
// True when Left <= X < Right and Top <= Y < Bottom for a rectangle in use.
bool RectListContains(const TRectList& List, int32_t X, int32_t Y);
void RectOffset(TRect& R, int32_t DX, int32_t DY);
// Path becomes the four corners: (Left, Top) move, then (Right, Top), (Right, Bottom),
// (Left, Bottom) lines.
void PathFromRect(TPath& Path, const TRect& R);

// A copy of a rectangle list, attached to a text image as a tag.
class TRectListWrapper : public TRefObject {
 public:
  explicit TRectListWrapper(const TRectList& Source) : List(Source) {}
  TRectList List;
};
