#pragma once
// Size fitting and the view records the drawer draws through: views for offscreen targets,
// 1:1 composites and centred effect images. Pure functions; the drawer writes the results to
// its screen.
#include "device3d/Screen3D.h"
#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"

// A scaled to fill B along the tighter axis (may be larger than A); halves round to even.
// A source without area gives (0, 0).
TPoint ScaleSizeToFit(const TPoint& A, const TPoint& B);
// A scaled to fit inside B, never larger than A; halves round to even.
TPoint FitSizeNoEnlarge(const TPoint& A, const TPoint& B);

// Src moved to the top-left corner of an offscreen target: the viewport starts at (0, 0) and
// the origin moves with it.
T3DViewInfo LocalViewInfo(const T3DViewInfo& Src);
// Src seen by an offscreen target that holds the part R of Src's viewport (in the area's
// pixels) from its top-left corner, R's size its viewport: what lies in R, also beyond the
// viewport, keeps its place relative to R, its scale and its perspective.
T3DViewInfo AreaViewInfo(const T3DViewInfo& Src, const TRect& R);
// Src's viewport drawn one to one over the part R (in the viewport's pixels), its depth at
// R's scale and seen from R's centre: geometry given in those pixels lands on them, as at any
// other size of R, scaled.
T3DViewInfo RectView(const T3DViewInfo& Src, const TRect& R);
// A pixel-for-pixel view of a screen of ScreenRect's size placed at O.
T3DViewInfo View2D(const TRect& ScreenRect, const TFloatPoint& O);
// A pixel-for-pixel view of R placed at O.
T3DViewInfo ViewFromRect(const TFloatRect& R, const TFloatPoint& O);
// Area width over size width: how many screen pixels one unit of the view covers; 1.0 when
// the size has no width.
double ViewScale(const T3DViewInfo& V);
