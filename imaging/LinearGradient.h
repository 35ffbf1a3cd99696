#pragma once
// TLinearGradient: colour stops along an axis from a start to an end point, built into a
// table of 1025 ARGB colours (entry 0 at the start point, 1024 at the end point) that the
// path rasterizer looks pixels up in. Points beyond either end take the end entries.
#include <cstdint>
#include <vector>

#include "foundation/FloatTypes.h"
#include "foundation/RefObject.h"

// A colour stop: position 0..1 along the axis and a (not premultiplied) ARGB colour.
struct TGradientItem {
  float Position;
  uint32_t Color;
};
using TGradientItemArray = std::vector<TGradientItem>;

// The stops, sorted by position.
struct TGradientList {
  TGradientItemArray Items;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
};

class TLinearGradient : public TRefObject {
 public:
  static constexpr int32_t TableSize = 1025;

  // No stops; the axis from (0, 0) to (0, 0); every table entry transparent black.
  TLinearGradient();

  // Inserts a stop after every stop at the same or a lower position.
  void AddStop(float Position, uint32_t Color);
  // The axis from StartPoint (entry 0) to EndPoint (entry 1024).
  void SetLine(TFloatPoint StartPoint, TFloatPoint EndPoint);
  // Fills the table from the stops, each colour's alpha scaled by Opacity: one stop (or
  // none: opaque black) fills all of it; otherwise each pair of stops fills its range by
  // interpolation, and entries outside the first and last stop keep their values. A stop
  // outside 0..1 is an assertion failure.
  void Build(float Opacity);
  // The table entry of P's projection onto the axis (entry 0 for a degenerate axis).
  uint32_t ColorAt(TFloatPoint P) const;

  const uint32_t* Colors() const { return FColors.data(); }
  const TGradientList& Stops() const { return FStops; }
  const TFlatBasis& Basis() const { return FBasis; }

  // The table index of axis coordinate U (in 1/1024 of the axis): rounded, halves to even,
  // and limited to 0..1024.
  static int32_t IndexOf(float U) {
    if (!(U > 0)) return 0;
    if (U >= TableSize - 1) return TableSize - 1;
    constexpr float Magic = 12582912.0f;  // 1.5 * 2^23: the sum keeps no fraction bits
    return static_cast<int32_t>((U + Magic) - Magic);
  }

 private:
  void FillRange(float P0, float P1, uint32_t C0, uint32_t C1);

  TFlatBasis FBasis{};
  std::vector<uint32_t> FColors;
  TGradientList FStops;
};
