#pragma once
// The frame of image and video objects: from their border, crop and aspect settings, the
// rectangle in which the picture is shown and the border width in pixels.
#include <cstdint>
#include <string>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"

// Border, crop and aspect settings of an object.
struct TBorderParams {
  bool EnableBorder;
  bool EnableCrop;
  bool EnableAspect;
  std::u16string Text;   // carried with the settings; not used here and never compared
  float BorderWidth;     // percent of the frame's height
  uint32_t BorderColor;  // 32-bit ARGB
  TFloatRect CropRect;   // margins: Left, Right in percent of the width; Top, Bottom of the height
  float Aspect;          // width / height of the aspect box; 0: the area's own
  float AspectSize;      // size of the aspect box in percent
  TFloatPoint AspectOffset;  // shift of the aspect box in percent of the free space
};

extern const TBorderParams DefaultBorderParams;

// Every field but Text equal, colours compared exactly.
bool BorderParamsEqual(const TBorderParams& A, const TBorderParams& B);
// R: where a picture of Size pixels (with PixelAspect, anything not above 0.001 counting as
// 1) is shown inside its own area; BorderWidth: the border in pixels (0 without a border).
// A rectangle that degenerates or leaves the area becomes the whole area.
void CalcImageFrameRect(TFloatRect& R, const TBorderParams& P, const TPoint& Size, float PixelAspect,
                        float& BorderWidth);
// R widened to one pixel where it is thinner than 0.001, then clipped to Area; false when R
// is inverted or does not overlap Area.
bool FitFrameRect(TFloatRect& R, const TFloatRect& Area);
