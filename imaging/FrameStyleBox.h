#pragma once
// Clipped rectangle fills and the one-pixel frame of the window framework's and the control
// toolkit's boxes: light on the left and top, dark on the right and bottom.
#include <cstdint>

#include "foundation/Rect.h"
#include "imaging/DirectBitmap.h"

// Fills (Left, Top, Right, Bottom) intersected with Clip and the bitmap with Color (written
// as TDirectBitmap::FillRect writes it, no blending); nothing when the intersection is empty.
void FillRectClipped(TDirectBitmap& Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, uint32_t Color,
                     const TRect& Clip);
// The frame just inside Rect: left column and top row in LightColor, right column and bottom
// row in DarkColor (the light sides stop one pixel short, so the two mixed corners are dark).
void DrawFrameStyleBox(TDirectBitmap& Bitmap, const TRect& Rect, uint32_t LightColor, uint32_t DarkColor,
                       const TRect& Clip);
