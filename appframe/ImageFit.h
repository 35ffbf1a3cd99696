#pragma once
// Fitting an image into a box: the size that keeps its proportions, and a DIB rendered at
// that size (the picture preview of a file dialog, thumbnails).
#include <cstdint>

#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "imaging/FastDIB.h"
#include "imaging/Image.h"

// The largest size of SrcWidth x SrcHeight's proportions inside MaxWidth x MaxHeight: the side
// with the smaller scale takes its maximum, the other is rounded (half to even) and kept
// within its maximum. A single zero source side gives 0 on that side and the maximum on the
// other; sizes with no defined scale (both sides 0, or a zero height in a zero-high box) give
// (0, 0).
TPoint FitSize(int32_t SrcWidth, int32_t SrcHeight, int32_t MaxWidth, int32_t MaxHeight);

// Image rendered to fit Width x Height (both at least 1, asserted) from its nearest mip level:
// a 24-bit DIB drawn bilinearly (an image with alpha first laid over Background) when the image
// has no alpha or Opaque is set, else a 32-bit DIB area-resampled with a transparent Background
// fill. With NoUpscale an image smaller than the fitted size in both directions keeps its own
// size. Background is an ARGB value whose alpha is ignored. Nil for a nil image or a missing
// level.
TRef<TFastDIB> RenderImageToDIB(TImage* Image, int32_t Width, int32_t Height, uint32_t Background, bool NoUpscale,
                                bool Opaque);
