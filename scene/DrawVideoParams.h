#pragma once
// How the drawer draws one video frame: opacity, antialiasing, deinterlacing, the part of the
// frame, the chroma key and the grading.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "scene/DrawItem.h"

struct TDrawVideoParams {
  float Opacity = 100.0f;  // percent
  bool Antialias = false;  // antialias all four edges
  uint8_t Deinterlace = 0;  // 0 off; 1 and 2: the two field orders
  TFloatRect Src{0, 0, 0, 0};  // part of the frame in luma pixels; must not be empty
  bool ChromaKey = false;  // make pixels near the key chroma transparent
  float KeyU = 0, KeyV = 0;  // the key chroma (0 ... 1)
  float KeyTolerance = 0;  // chroma distance below which pixels fade
  TColorGradeInfo Grade;  // on the plane path Kind is not read
};
