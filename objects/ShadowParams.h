#pragma once
// The parameters of an object's shadow image. The object base fills Size, CurvePreset and
// AlongObjectAxes from its keys; the image kinds fill the rest.
#include <cstdint>
#include <string>

#include "foundation/FloatTypes.h"

// What a shadow image is made from and how it is drawn along the object.
struct TShadowParams {
  // The part of the source image that casts the shadow, in source pixels.
  TFloatRect Rect{0, 0, 0, 0};
  // The image whose alpha casts the shadow, or "N\\A" for none.
  std::u16string SourceName;
  // The blur size.
  float Size = 0;
  uint8_t FillAlpha = 0;
  float MarginX = 0;
  float MarginY = 0;
  // The contour curve's preset number.
  int32_t CurvePreset = 0;
  uint8_t GradAlpha1 = 0;
  uint8_t GradAlpha2 = 0;
  uint8_t GradType = 0;
  int32_t MipLevel = 0;
  // The source is a text image whose lines cast separate shadows.
  bool TextSource = false;
  // The drawing offset follows the object's own axes.
  bool AlongObjectAxes = false;
  bool NoSource = false;
  std::u16string Key;
  std::u16string NormalizedKey;
};
