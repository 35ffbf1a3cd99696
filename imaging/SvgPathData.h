#pragma once
// The reader of SVG path data for the vector icons of the style text.
#include <cstdint>
#include <string_view>

#include "imaging/Path.h"

// Appends the items of SVG path data Text to Path: commands M L H V C S Q T Z, upper case
// absolute and lower case relative (no arcs); numbers separated by blanks or one comma; a
// command's coordinates may repeat without its letter (after M as L). Every figure starts
// with a move, also after Z. Chained >= 1 takes each relative point from the point before it
// instead of from the command's start point. Returns 0 when the whole text was read, else the
// 1-based position in Text where reading stopped; the items appended before it stay.
int32_t SvgParsePathData(std::u16string_view Text, TPath& Path, int32_t Chained);
