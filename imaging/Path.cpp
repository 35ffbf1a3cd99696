/*
 * Appends outline items to a TPath, whose vector size serves as the capacity while Count tells how
 * many items are in use. The shape functions write point by point through PathAddPoint, which
 * takes its slot from PathNewItem, so growth is handled in one place. Shapes are added behind what
 * is already there, each beginning with its own move item.
 */
#include "imaging/Path.h"

#include "foundation/Assert.h"

int32_t PathNewItem(TPath& Path) {
  VYK_ASSERT(Path.Count >= 0, "");
  const int64_t Capacity = static_cast<int64_t>(Path.Items.size());
  if (Path.Count >= Capacity) {
    // With 16 of 16 items used the capacity becomes 32. The 64-bit type lets a doubling beyond
    // INT32_MAX be caught before it is used.
    const int64_t Grown = Capacity == 0 ? 16 : Capacity * 2;
    VYK_ASSERT(Grown > Path.Count && Grown <= INT32_MAX, "");
    Path.Items.resize(static_cast<size_t>(Grown));
  }
  return Path.Count++;
}

int32_t PathAddPoint(TPath& Path, float X, float Y, int32_t Kind) {
  const int32_t I = PathNewItem(Path);
  // The index is taken first because PathNewItem may move the items in memory.
  Path.Items[static_cast<size_t>(I)] = {X, Y, Kind};
  return I;
}

void PathAddRect(TPath& Path, float X, float Y, float W, float H) {
  PathAddPoint(Path, X, Y, PathKindMove);
  PathAddPoint(Path, X + W, Y, PathKindLine);
  PathAddPoint(Path, X + W, Y + H, PathKindLine);
  PathAddPoint(Path, X, Y + H, PathKindLine);
  PathAddPoint(Path, X, Y, PathKindLine);
}

void PathAddRectFrame(TPath& Path, float X, float Y, float W, float H, float T) {
  PathAddPoint(Path, X - T, Y - T, PathKindMove);
  PathAddPoint(Path, X + W + T, Y - T, PathKindLine);
  PathAddPoint(Path, X + W + T, Y + H + T, PathKindLine);
  PathAddPoint(Path, X - T, Y + H + T, PathKindLine);
  PathAddPoint(Path, X - T, Y - T, PathKindLine);
  // With X = 10, W = 20 and T = 1 the outer contour spans 9 to 31 and this one 11 to 29.
  PathAddPoint(Path, X + T, Y + T, PathKindMove);
  PathAddPoint(Path, X + T, Y + H - T, PathKindLine);
  PathAddPoint(Path, X + W - T, Y + H - T, PathKindLine);
  PathAddPoint(Path, X + W - T, Y + T, PathKindLine);
  PathAddPoint(Path, X + T, Y + T, PathKindLine);
}

void PathAddRoundRect(TPath& Path, float X, float Y, float W, float H, float R) {
  PathAddPoint(Path, X + R, Y, PathKindMove);
  PathAddPoint(Path, X + W - R, Y, PathKindLine);
  PathAddPoint(Path, X + W, Y, PathKindQuadratic);
  PathAddPoint(Path, X + W, Y + R, PathKindQuadratic);
  PathAddPoint(Path, X + W, Y + H - R, PathKindLine);
  PathAddPoint(Path, X + W, Y + H, PathKindQuadratic);
  PathAddPoint(Path, X + W - R, Y + H, PathKindQuadratic);
  PathAddPoint(Path, X + R, Y + H, PathKindLine);
  PathAddPoint(Path, X, Y + H, PathKindQuadratic);
  PathAddPoint(Path, X, Y + H - R, PathKindQuadratic);
  PathAddPoint(Path, X, Y + R, PathKindLine);
  PathAddPoint(Path, X, Y, PathKindQuadratic);
  PathAddPoint(Path, X + R, Y, PathKindQuadratic);
}
