#pragma once
// The vector icons of the style text: an "object <name>:vi" block with "size" and "color"
// holding layer objects of type "vl" (SVG path data in "path", with "pen", "color", "pos" and
// "scale"). TVectorIcon loads one icon and renders it fitted into a size, keeping its
// proportions, turned by a multiple of 90 degrees, each layer filled in its colour.
#include <cstdint>
#include <vector>

#include "foundation/ByteString.h"
#include "foundation/IniFile.h"
#include "foundation/Method.h"
#include "foundation/Ref.h"
#include "imaging/Image.h"
#include "imaging/Path.h"
#include "imaging/RasterHelper.h"

// Resolves a colour text with a default (the style store's ReadColor).
using TColourResolver = TMethod<uint32_t(const TByteString& Text, uint32_t Default)>;

// One filled path of an icon.
class TIconLayer : public TRefObject {
 public:
  int32_t Index = 0;
  float PosX = 0, PosY = 0;
  float ScaleX = 1, ScaleY = 1;
  TPath Path;
  float Pen = 1;  // stored; layers are always filled
  TByteString Colour;
};

// Loads and renders icons; its layer objects and rasterizer are kept between icons.
class TVectorIcon : public TRefObject {
 public:
  TVectorIcon();
  void Dispose() override;
  // True when at least one layer was loaded (none unless both sizes are positive).
  bool Load(TIniObject* Obj);
  // The icon fitted into W x H and turned by Angle (degrees, multiples of 90), or nil.
  TRef<TImage> Render(int32_t W, int32_t H, uint32_t DefaultColour, int32_t Angle);
  // ((Angle + 360) div 90) mod 4, taken into 0..3.
  static int32_t Quadrant(int32_t Angle);

  TRef<TRasterHelper> Rasterizer;
  std::vector<TRef<TIconLayer>> Layers;
  int32_t LayerCount = 0;
  float SizeX = 0, SizeY = 0;
  float OffsetX = 0, OffsetY = 0, ScaleX = 1, ScaleY = 1;
  bool Swapped = false;  // quadrants 1 and 3 exchange x and y
  TByteString Colour;
  TColourResolver ColourResolver;

 private:
  uint32_t ResolveColour(const TByteString& Text, uint32_t Default) const;
  static TFloatPoint TransformIconPoint(void* Data, TRasterHelper& Helper, const TPathItem& Item);
};
