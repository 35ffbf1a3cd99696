/*
 * Keeps rectangles in a vector whose size is the capacity, while Count tells how many leading
 * items are in use, so loops over a list must stop at Count. Also shifts a rectangle in place and
 * writes one into a path as four corners.
 */
#include "text/RectList.h"

#include "foundation/Assert.h"

int32_t RectListAdd(TRectList& List, const TRect& R) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) return -1;
  if (static_cast<size_t>(List.Count) >= List.Items.size()) {
    // Slots past Count are spare: the fifth Add finds 4 slots full, resizes to 8 and leaves three
    // unused.
    const size_t Capacity = List.Items.empty() ? 4 : List.Items.size() * 2;
    VYK_ASSERT(Capacity <= static_cast<size_t>(INT32_MAX), "The rectangle list cannot grow further");
    List.Items.resize(Capacity);
  }
  List.Items[static_cast<size_t>(List.Count)] = R;
  return List.Count++;
}

void RectListClear(TRectList& List) {
  List.Items.clear();
  List.Count = 0;
}

bool RectListContains(const TRectList& List, int32_t X, int32_t Y) {
  for (int32_t I = 0; I < List.Count; ++I) {
    const TRect& R = List.Items[static_cast<size_t>(I)];
    if (R.Left <= X && X < R.Right && R.Top <= Y && Y < R.Bottom) return true;
  }
  return false;
}

void RectOffset(TRect& R, int32_t DX, int32_t DY) {
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
}

void PathFromRect(TPath& Path, const TRect& R) {
  Path = TPath{};
  const float L = static_cast<float>(R.Left), T = static_cast<float>(R.Top);
  const float Rt = static_cast<float>(R.Right), B = static_cast<float>(R.Bottom);
  PathAddPoint(Path, L, T, PathKindMove);
  PathAddPoint(Path, Rt, T, PathKindLine);
  PathAddPoint(Path, Rt, B, PathKindLine);
  PathAddPoint(Path, L, B, PathKindLine);
}
