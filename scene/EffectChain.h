#pragma once
// The decisions of the drawer's effect chain that depend on numbers alone: which pass an
// item's blur value asks for, the filter a blur mode goes to, and the colour an opacity group
// is composited with.
#include <cstdint>

// What an item's blur value makes the drawer do before drawing the item.
enum TEffectPass : uint8_t { epNone, epBlur, epSharpen };

// A blur value from the smallest one that counts up blurs; a negative one sharpens, unless a
// sharpening pass is already open; nothing inside another effect pass.
TEffectPass EffectPassOf(float Blur, bool InEffect, bool Sharpening);
// The blur filter's radius for a blur value and the view's scale.
double BlurRadiusOf(float Blur, double Scale);
// The radius a blur filter works with over a target of Width x Height pixels: Radius up to
// the target's diagonal (a larger blur looks the same and only costs passes), a radius that
// is not a finite number 0. A target of no size bounds nothing.
double ClampedBlurRadius(double Radius, int32_t Width, int32_t Height);
// The sharpening amount for a negative blur value and the view's scale.
double SharpenAmountOf(float Blur, double Scale);

// The filter a blur mode goes to: the Gaussian (ClampEdges for mode 1) or the directional
// filter with its mode K and edge extension. Modes outside 0..5 are drawn as mode 0.
struct TBlurFilterChoice {
  bool Directional;
  bool ClampEdges;
  int32_t K;
  bool ExtendEdges;
};
TBlurFilterChoice BlurFilterOfMode(int32_t Mode);

// White with the group's opacity when the item fades as a group below 100 %, else opaque
// white.
uint32_t GroupCompositeColor(bool NeedsOpacityGroup, float Opacity);
