#pragma once
// What the two sweep transitions (clock hand and broom) share. The S-shaped fade of the sweep transitions (clock hand and broom): T[i] = (i * i) shr 7 for
// i < 128 and T[255 - i] = 255 - T[i], so the soft band eases in and out symmetrically.
#include <array>

#include "scene/transitions/MeshSeparator.h"

class TDrawFilter;

// The 256 entries, built once.
const std::array<float, 256>& SweepFadeTable();
// T at Index rounded to the nearest entry and kept within 0..255 (NaN reads entry 0).
float SweepFade(double Index);
// P moved from the filter's Rect to its OutRect (scaled per axis), alpha kept.
TPointInfo MapToOutRect(const TDrawFilter& Filter, const TPointInfo& P);
