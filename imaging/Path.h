#pragma once
// TPath: a vector outline as a run of items (points with a kind), handed from the text
// renderer, the style icons and the button themes to the path rasterizer, which gives the
// kinds their meaning.
#include <cstdint>
#include <vector>

struct TPathItem {
  float X;
  float Y;
  int32_t Kind;
};
static_assert(sizeof(TPathItem) == 12);

// Item kinds.
constexpr int32_t PathKindMove = 0;       // starts a figure
constexpr int32_t PathKindLine = 1;
constexpr int32_t PathKindQuadratic = 2;  // the control point; the next item is the end point
constexpr int32_t PathKindCubic = 3;      // the first control point; then the second and the end point
constexpr int32_t PathKindBreak = 9;      // ends the figure (coordinates ignored); a move follows

struct TPath {
  std::vector<TPathItem> Items;  // capacity; the first Count items are in use
  int32_t Count = 0;
};

// Reserves one item at the end of Path and returns its index (Count grows by one). The
// capacity becomes 16 when empty and doubles when full.
int32_t PathNewItem(TPath& Path);

// Appends one item and returns its index.
int32_t PathAddPoint(TPath& Path, float X, float Y, int32_t Kind);
// One closed contour: (X, Y), (X+W, Y), (X+W, Y+H), (X, Y+H), back to (X, Y) (five points,
// also when W or H is 0).
void PathAddRect(TPath& Path, float X, float Y, float W, float H);
// A frame of thickness 2T centred on the rectangle's edges: the outer contour clockwise on
// screen, the inner one the other way round, so that non-zero filling leaves the inside out.
void PathAddRectFrame(TPath& Path, float X, float Y, float W, float H, float T);
// One contour with corners of radius R, each a quadratic curve whose control point is the
// rectangle's corner, starting at (X+R, Y).
void PathAddRoundRect(TPath& Path, float X, float Y, float W, float H, float R);
