#pragma once
// TDrawTransform: where a draw surface puts an image: an offset, the two surface vectors one
// image pixel step maps onto, their kind (translation, axis-aligned scale, general), an
// object a drawer keeps with the transform (its scaled-image cache) and the opacity. A value
// record owned by whoever draws with it; DrawTransformDone releases the attached object.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "foundation/RefObject.h"

// Kinds of a transform.
enum : uint8_t { dtkTranslate = 0, dtkScale = 1, dtkGeneral = 2 };

struct TDrawTransform {
  float OffsetX;
  float OffsetY;
  TFloatPoint AxisX;  // the surface vector of one image step along x
  TFloatPoint AxisY;  // the same along y
  uint8_t Kind;
  TRefObject* Attached;  // one reference, released by DrawTransformDone
  float Opacity;         // 1.0 opaque
};

// Offset (0, 0), identity axes, kind 0, nothing attached, opacity 1.
void DrawTransformInit(TDrawTransform& T);
// Releases the attached object.
void DrawTransformDone(TDrawTransform& T);
void DrawTransformOffset(TDrawTransform& T, float Dx, float Dy);
// Stores the axes and classifies them: general unless both cross terms are below 1e-6 in
// magnitude; then translation when both diagonal terms lie within 1e-6 of 1, else scale.
void DrawTransformSetAxes(TDrawTransform& T, TFloatPoint AxisX, TFloatPoint AxisY);
// Identity axes and kind 0; the offset stays.
void DrawTransformReset(TDrawTransform& T);
// The integer bounding box (floor left and top, ceiling right and bottom) of the image
// rectangle (0, 0, Width, Height) mapped by the transform. Edges beyond +-2^30 are held
// there; a transform with a coordinate that is not finite gives the empty (0, 0, 0, 0).
TRect DrawTransformBounds(const TDrawTransform& T, int32_t Width, int32_t Height);
// Replaces the attached object (taking over the caller's reference; nil: none).
void DrawTransformAttach(TDrawTransform& T, TRefObject* Object);
