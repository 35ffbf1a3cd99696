#pragma once
// The records that boxes and images are drawn with, and the pure layout behind the drawer's
// box, border, parallelogram and margin drawing: corner colours, border bars and the bands
// outside the view.
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/Rect.h"
#include "imaging/Colors.h"
#include "scene/DrawItem.h"

// How image pixels are sampled: nearest gives point sampling, the others linear sampling.
enum TFilteringMode : uint8_t { fm_Nearest, fm_Bilinear, fm_Default };

// A filled box on a plane: edges to antialias, fill mode, colours, size, opacity, grading.
struct TDrawBoxParams {
  bool AntialiasLeft = false;
  bool AntialiasTop = false;
  bool AntialiasRight = false;
  bool AntialiasBottom = false;
  int32_t Mode = 8;  // 0..8, see BoxCornerColors
  uint32_t Color1 = 0xFF000000u;
  uint32_t Color2 = 0xFF000000u;
  TFloatPoint Size{1.0f, 1.0f};
  float Opacity = 100.0f;  // percent; at or below 0 nothing is drawn
  TColorGradeInfo Grade;
};

// An image on a plane: sampling, crop, tint, mip level, sprite grid, grading and height-map mode.
struct TDrawImageParams {
  bool Antialias = false;
  bool Premultiplied = false;
  float Opacity = 100.0f;
  TFilteringMode Filtering = fm_Default;
  TFloatRect Crop{0, 0, 0, 0};  // in pixels of level 0; empty draws the whole image
  bool UseColor = false;
  TFColor Color{255, 255, 255};
  int32_t Level = 0;
  float LODBias = 0;
  bool SpriteGrid = false;
  int32_t Columns = 1;
  int32_t Rows = 1;
  TColorGradeInfo Grade;
  int32_t Mode = 0;  // 2: a height map drawn as a normal map
};

// No antialiased edge, solid opaque black, unit size, full opacity, no grading.
inline const TDrawBoxParams DefaultBoxParams{};
// No antialiasing, straight alpha, full opacity, default filtering, whole image, no tint.
inline const TDrawImageParams DefaultImageParams{};

// The colour with its alpha scaled by Opacity percent (unchanged from 100 up).
uint32_t ApplyOpacity(uint32_t Color, float Opacity);

// Corner colours top-left, top-right, bottom-left, bottom-right of fill mode 0..8 (diagonal,
// vertical and horizontal gradients between C1 and C2, or solid C1); any other mode is an
// assertion failure.
std::array<uint32_t, 4> BoxCornerColors(int32_t Mode, uint32_t C1, uint32_t C2);

// One bar of a rectangular border: what DrawBox gets for it.
struct TBorderBar {
  TFloatPoint Anchor;
  TFloatPoint Size;
  bool AntialiasLeft, AntialiasTop, AntialiasRight, AntialiasBottom;
};
// The left, right, top and bottom bars of a border of the given thickness around a box of
// Size anchored at Anchor, only the outer edges antialiased; none when a thickness is not
// above 0.
std::vector<TBorderBar> BorderBars(const TFloatPoint& Anchor, const TFloatPoint& Thickness, const TFloatPoint& Size,
                                   bool Antialias);

// The box parameters of a parallelogram of one colour; its alpha applies once.
TDrawBoxParams ParallelogramBoxParams(uint32_t Color);

// The non-empty bands of the screen rectangle S (grown by a pixel on each side) outside the
// view rectangle V: above, left, right and below.
std::vector<TRect> OutsideViewBands(const TRect& S, const TRect& V);
