#pragma once
// Placement of an object in an area by a pair of anchors, in percent of a half-extent:
// -100 the left or top edge, 0 the centre, 100 the right or bottom edge.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"

// The area anchor A and the object anchor B of a placement code (0 Left-Top, 1 Top,
// 2 Right-Top, 3 Right, 4 Right-Bottom, 5 Bottom, 6 Left-Bottom, 7 Left, any other Center)
// for an offset D in percent.
void AnchorOffsets(int32_t Code, float D, TFloatPoint& A, TFloatPoint& B);
// The W x H rectangle whose point B lies on the point A of Area (coordinates rounded to the
// nearest integer, halves to even).
TRect AnchoredRect(const TFloatPoint& A, const TFloatPoint& B, const TRect& Area, int32_t W, int32_t H);
