#pragma once
// Sizes a filter to its screen's current viewport, as the drawer sizes its filters to the
// screen when the show's rectangle lies inside it.
#include "device3d/Screen3D.h"
#include "scene/GPUFilter.h"

inline void ResizeToViewport(TGPUFilter& F) {
  T3DViewInfo V;
  F.Screen->GetViewInfo(V);
  F.Resize(TPoint{V.Viewport.Right - V.Viewport.Left, V.Viewport.Bottom - V.Viewport.Top});
}
