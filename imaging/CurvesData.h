#pragma once
// TCurvesData: the contour curve that reshapes a drop shadow's falloff: a first and a last
// point and inner control points (coordinates 0..255) joined by Catmull-Rom segments into a
// 256-entry lookup table; ten built-in presets. In streams a curve is big-endian 16-bit
// words: the point count C (2 to 255), then C (x, y) pairs, first point first, last point last.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"

struct TCurvePoint {
  int32_t X;
  int32_t Y;
  friend bool operator==(const TCurvePoint&, const TCurvePoint&) = default;
};

// A built-in curve: its name and its points, first to last.
struct TCurvePreset {
  std::u16string_view Name;
  std::span<const TCurvePoint> Points;
};
// "Linear", "Cone", "Cone - Inverted", "Cove - Deep", "Cove - Shallow", "Gaussian",
// "Half Round", "Ring", "Ring - Double", "Tooth", by index.
extern const std::array<TCurvePreset, 10> CurvePresets;

class TCurvesData {
 public:
  using TTable = std::array<uint8_t, 256>;

  // The identity curve, preset index 0 ("Linear").
  TCurvesData();

  // 0..9: that preset's name and curve. Any other index: index -1 and no name; the table
  // stays as it was.
  void SetPreset(int32_t Index);
  // Reads a curve (format above). A point count outside 2..255, a coordinate above 255 or a
  // short stream resets to the identity curve and answers false.
  bool LoadFromStream(TStream& Stream);
  // The identity curve: first point (0, 0), last point (255, 255), no inner points, L[i] = i.
  void Reset();
  // Rebuilds the table from the points.
  void BuildTable();

  int32_t PresetIndex() const { return FPresetIndex; }
  const std::u16string& PresetName() const { return FPresetName; }
  const TTable& Table() const { return FTable; }
  TCurvePoint FirstPoint() const { return FFirst; }
  TCurvePoint LastPoint() const { return FLast; }
  const std::vector<TCurvePoint>& InnerPoints() const { return FInner; }

 private:
  // Takes the points (each within 0..255) and builds the table.
  void SetPoints(std::span<const TCurvePoint> Points);

  std::u16string FPresetName;
  int32_t FPresetIndex = 0;
  TTable FTable{};
  TCurvePoint FFirst{0, 0};
  TCurvePoint FLast{255, 255};
  std::vector<TCurvePoint> FInner;
};
