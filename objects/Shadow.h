#pragma once
// TShadow: an object's shadow image with the parameters it was made from, drawn under the
// object through the scene drawer; TShadowList: the shadows of a text's lines.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/List.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/Image.h"
#include "objects/ShadowParams.h"

class T3DDrawer;
class TFileAccessor;
class TShadow;

// One shadow per text line.
using TShadowArray = std::vector<TRef<TShadow>>;

// A shadow image and how to draw it along its object.
class TShadow : public TRefObject {
 public:
  // A shadow of ObjectBitmap's SourceName: the parameters copied, the source kept only when
  // the bitmap is "A8R8G8B8", the name is not empty and NoSource is off (else "N\\A"); the
  // image asked of Accessor with Size times Scale (the stored Size stays as given). When the
  // image carries the shadows of text lines they become Lines.
  static TRef<TShadow> CreateForImage(TBitmap* ObjectBitmap, const std::u16string& SourceName,
                                      const TShadowParams& Params, float Scale, TFileAccessor* Accessor);
  // A shadow of the rectangle alone at about 40000 pixels whatever its size (boxes, video):
  // the parameters normalised (ShadowNormalized), the image asked with Size scaled to the
  // normalised area.
  static TRef<TShadow> CreateNormalized(const TShadowParams& Params, TFileAccessor* Accessor);
  void Dispose() override;

  // True when this shadow was made from Given: NoSource alike and the keys equal (Given
  // normalised first for a normalised shadow; its key cached in Given.NormalizedKey).
  bool Matches(TShadowParams& Given);
  // Draws the shadow under an object whose point Anchor (in the shadow rectangle's pixels)
  // lies at Position, with the object's axes (one source pixel each; for a normalised shadow
  // the whole rectangle), moved by Distance percent of the object's size along Angle
  // (degrees), tinted with Colour at Opacity percent. Nothing at Opacity 0 or less.
  void Draw(T3DDrawer* Drawer, const T3DPoint& Position, const TFloatPoint& Anchor, T3DPoint AxisX, T3DPoint AxisY,
            float Distance, double Angle, float Opacity, TFColor Colour);
  // The image, its scale against source pixels (M x F) and the offset of the W x H area in it.
  TImage* GetPlacement(float W, float H, float& Scale, TFloatPoint& Offset);
  // Makes the image's tiles now (no GL call).
  void Preload(T3DDrawer* Drawer);

  TShadowParams Params;
  bool Normalized = false;
  TRef<TImage> Image;
  TShadowArray Lines;
  // Multiplied into the drawing distance; the owning object sets it before every draw.
  float DistanceScale = 1.0f;
};

// Text-line shadows carried as a tag of a shadow image's store; the list holds one reference
// to each item and gives them back when it goes.
class TShadowList : public TList {
 public:
  void Dispose() override;
};

// Params normalised to about 40000 pixels: Rect must start at (0, 0) (assertion); Right,
// Bottom and both margins multiplied by g = sqrt(40000 / ((W + 2 MarginX) x (H + 2 MarginY)))
// and rounded; SourceName "N\\A". An area that is not a positive finite number keeps g = 1.
TShadowParams ShadowNormalized(const TShadowParams& Params);
