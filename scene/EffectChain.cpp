/*
 * Turns an item's blur value, blur mode and opacity into a pass, a radius or amount, a filter
 * choice and a composite colour, without keeping any state.
 */
#include "scene/EffectChain.h"

#include <algorithm>
#include <cmath>

#include "foundation/FloatTypes.h"
#include "imaging/Colors.h"

TEffectPass EffectPassOf(float Blur, bool InEffect, bool Sharpening) {
  if (InEffect) return epNone;
  // The threshold is the single-precision value nearest 0.00001, so that a blur stored as
  // 0.00001 still counts.
  if (static_cast<double>(Blur) >= static_cast<double>(0.00001f)) return epBlur;
  // Positive values below the threshold and NaN pass both tests and give no pass.
  if (Blur < 0 && !Sharpening) return epSharpen;
  return epNone;
}

// A blur of 50 at scale 2 gives 0.1.
double BlurRadiusOf(float Blur, double Scale) { return (static_cast<double>(Blur) / 1000) * Scale; }

double ClampedBlurRadius(double Radius, int32_t Width, int32_t Height) {
  if (!std::isfinite(Radius)) return 0;
  if (Width <= 0 || Height <= 0) return Radius;  // no target yet: nothing to bound by
  const double Diagonal = std::hypot(static_cast<double>(std::max(Width, 0)), static_cast<double>(std::max(Height, 0)));
  return std::min(Radius, Diagonal);
}

// The sign is turned so that the amount is positive: -50 at scale 2 gives 1.0.
double SharpenAmountOf(float Blur, double Scale) { return -(static_cast<double>(Blur) / 100) * Scale; }

TBlurFilterChoice BlurFilterOfMode(int32_t Mode) {
  switch (Mode) {
    case 1:
      return {false, true, 0, false};
    case 2:
      return {true, false, 2, true};
    case 3:
      return {true, false, 0, true};
    case 4:
      return {true, false, 3, false};
    case 5:
      return {true, false, 4, false};
    default:
      return {false, false, 0, false};
  }
}

uint32_t GroupCompositeColor(bool NeedsOpacityGroup, float Opacity) {
  // Written as a negation so that NaN counts as opaque. Taking 100 out here also avoids 100 x
  // 2.55, which would be cut to 254; 50 gives alpha 127.
  if (!NeedsOpacityGroup || !(Opacity < 100)) return 0xFFFFFFFFu;
  return MakeARGB(255, 255, 255, TruncToInt32(static_cast<double>(Opacity) * 2.55) & 255);
}
