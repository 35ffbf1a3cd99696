#pragma once
// ResampleFilter: scales an 8-bit single-channel bitmap into another with a selectable
// reconstruction filter, in two separable passes over per-pixel contributor lists (filtered
// image rescaling after Schumacher, Graphics Gems III). The drop-shadow blur shrinks an alpha
// mask and enlarges it again with it; an optional output table reshapes the values on the way.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/Method.h"
#include "foundation/RefObject.h"
#include "imaging/SysBitmap.h"

// A reconstruction filter: weight by distance in source pixels.
using TResampleFilterFunc = float (*)(float X);

struct TResampleFilterInfo {
  std::u16string_view Name;
  TResampleFilterFunc Filter;
  float Support;  // the filter is 0 beyond this distance
};

// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell", in this order.
extern const std::array<TResampleFilterInfo, 7> ResampleFilters;
// The filter of that name (exact match); nil when there is none.
const TResampleFilterInfo* FindResampleFilter(std::u16string_view Name);

// Called with the operation's Sender; setting Stop ends the operation.
using TResampleProgress = TMethod<void(TRefObject* Sender, bool& Stop)>;
// Calls Progress (when assigned) with Sender; true when it asked to stop.
bool ProgressStopped(const TResampleProgress& Progress, TRefObject* Sender);

// Resamples Src into the whole of Dst (both one byte per pixel, assertion); one Scale serves
// both axes: destination index i samples around source position i / Scale. Src must be more
// than 1 pixel wide and high (assertion "Source bitmap too small"). Table is empty or holds
// 4096 entries (assertion), indexed by the result scaled to 0..4095. Progress is called after
// each column's and each row's contributors, each source row of the horizontal pass and each
// destination row of the vertical pass; a stop leaves Dst partly written.
void ResampleFilter(TSysBitmap& Src, TSysBitmap& Dst, TResampleFilterFunc Filter, float Support, float Scale,
                    TRefObject* Sender, std::span<const uint8_t> Table, const TResampleProgress& Progress);
