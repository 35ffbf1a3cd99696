#pragma once
// The pure layout behind the drawer's image drawing: where an image's quad lies and which
// part of its texture it shows (an attached texture at the content scale, or the tile set of
// a mip level), its opacity as a vertex alpha, and the shader it is drawn with.
#include <cstdint>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "scene/DrawParams.h"

// A textured quad on a plane: the part Src of the texture, with the texture point Anchor at
// the plane's origin and one texel spanning AxisX and AxisY.
struct TImageQuadPlan {
  TFloatRect Src;
  TFloatPoint Anchor;
  T3DPoint AxisX, AxisY;
};

// An image's own texture: the whole of it (ImageSize) when P.Crop is empty, else P.Crop with
// X divided by ScaleX and Y by ScaleY; Anchor divided alike; the axes multiplied.
TImageQuadPlan AttachedTexturePlan(const TDrawImageParams& P, const TPoint& ImageSize, const TFloatPoint& Anchor,
                                   const T3DPoint& AxisX, const T3DPoint& AxisY, double ScaleX, double ScaleY);
// The tile set of mip level P.Level, F = 2 to that power: all of LevelRect when P.Crop is
// empty, else P.Crop / F; Anchor / F; the axes multiplied by F, so every level covers the
// plane area of level 0.
TImageQuadPlan LevelTilesPlan(const TDrawImageParams& P, const TRect& LevelRect, const TFloatPoint& Anchor,
                              const T3DPoint& AxisX, const T3DPoint& AxisY);

// Opacity percent as a vertex alpha: the product with 2.55 taken as a Single (so 100 gives
// 255 and 40 gives 102), truncated, then clamped to 0..255.
uint8_t ImageAlphaOf(float Opacity);
// The same rounded (halves to even) instead of truncated, as the tile sets take it.
int32_t ImageTilesOpacityOf(float Opacity);

// The name of the scene shader an image is drawn with, nil for none. Graded (Grade.Kind not
// 0): volume tables (Kind 1) or curves (other Kinds), premultiplied or straight. Else
// "premul4" for premultiplied pixels, "heightmap" for Mode 2, none otherwise. Premultiplied
// holds when P.Premultiplied or the image's own texture is premultiplied.
const char* ImageShaderName(const TDrawImageParams& P, bool Premultiplied);
