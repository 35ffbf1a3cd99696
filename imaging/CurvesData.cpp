/*
 * Turns a short list of control points into a 256-entry table that maps a byte to a byte.
 * SetPreset and LoadFromStream hand their points to SetPoints, which stores them and calls
 * BuildTable; that draws one DrawSegment per pair of neighbours and then fixes the ends and the
 * points themselves. Reset writes the identity table directly. Loading and resetting leave the
 * preset index and name as they were.
 */
#include "imaging/CurvesData.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TCurvePoint LinearPoints[] = {{0, 0}, {255, 255}};
constexpr TCurvePoint ConePoints[] = {{0, 0}, {128, 255}, {255, 0}};
constexpr TCurvePoint ConeInvertedPoints[] = {{0, 255}, {128, 0}, {255, 255}};
// A curve may start or stop inside the range: BuildTable extends it flat, so this one holds 63 at
// x 0 and 255 from x 192 on.
constexpr TCurvePoint CoveDeepPoints[] = {{1, 63}, {148, 110}, {192, 255}};
constexpr TCurvePoint CoveShallowPoints[] = {{0, 127}, {83, 174}, {128, 255}};
constexpr TCurvePoint GaussianPoints[] = {{0, 0}, {63, 11}, {113, 63}, {146, 194}, {191, 241}, {255, 255}};
constexpr TCurvePoint HalfRoundPoints[] = {{0, 0}, {27, 84}, {81, 178}, {173, 236}, {255, 255}};
constexpr TCurvePoint RingPoints[] = {{0, 0}, {86, 255}, {172, 0}, {255, 255}};
constexpr TCurvePoint RingDoublePoints[] = {{0, 0}, {48, 255}, {105, 0}, {158, 253}, {214, 1}, {255, 255}};
constexpr TCurvePoint ToothPoints[] = {{0, 0}, {64, 127}, {128, 1}, {193, 127}, {255, 0}};

bool ValidCoord(int32_t V) { return V >= 0 && V <= 255; }

// The clamp matters because a Catmull-Rom curve can overshoot its points; it also keeps x a valid
// table index.
int32_t RoundToByte(double V) { return static_cast<int32_t>(std::clamp(std::nearbyint(V), 0.0, 255.0)); }

// Writes the Catmull-Rom segment from P1 to P2 (outer points P0 and P3) into the table, by
// forward differencing over 1000 steps of 0.001.
void DrawSegment(TCurvesData::TTable& L, TCurvePoint P0, TCurvePoint P1, TCurvePoint P2, TCurvePoint P3) {
  struct TAxis {
    double F, D1, D2, D3;
  };
  auto Axis = [](double Q0, double Q1, double Q2, double Q3) {
    const double A = 0.5 * (-Q0 + 3 * Q1 - 3 * Q2 + Q3);
    const double B = 0.5 * (2 * Q0 - 5 * Q1 + 4 * Q2 - Q3);
    const double C = 0.5 * (Q2 - Q0);
    constexpr double H = 0.001, H2 = H * H, H3 = H2 * H;
    // The value at t = 0 and its first, second and third differences for a step of H; the third is
    // constant for a cubic, so each step needs additions alone.
    return TAxis{Q1, A * H3 + B * H2 + C * H, 6 * A * H3 + 2 * B * H2, 6 * A * H3};
  };
  TAxis X = Axis(P0.X, P1.X, P2.X, P3.X), Y = Axis(P0.Y, P1.Y, P2.Y, P3.Y);
  int32_t LastX = -1, LastY = -1;
  for (int Step = 0;; ++Step) {
    const int32_t PX = RoundToByte(X.F), PY = RoundToByte(Y.F);
    if (PX != LastX || PY != LastY) {
      // Where several steps round to the same x, the last one drawn wins.
      L[PX] = static_cast<uint8_t>(PY);
      LastX = PX;
      LastY = PY;
    }
    // Leaves after plotting t = 1, so 1001 positions are evaluated.
    if (Step == 1000) break;
    for (TAxis* V : {&X, &Y}) {
      // This order matters: each sum must use the next difference as it stood before this step.
      V->F += V->D1;
      V->D1 += V->D2;
      V->D2 += V->D3;
    }
  }
}

}  // namespace

const std::array<TCurvePreset, 10> CurvePresets = {{
    {u"Linear", LinearPoints},
    {u"Cone", ConePoints},
    {u"Cone - Inverted", ConeInvertedPoints},
    {u"Cove - Deep", CoveDeepPoints},
    {u"Cove - Shallow", CoveShallowPoints},
    {u"Gaussian", GaussianPoints},
    {u"Half Round", HalfRoundPoints},
    {u"Ring", RingPoints},
    {u"Ring - Double", RingDoublePoints},
    {u"Tooth", ToothPoints},
}};

TCurvesData::TCurvesData() { Reset(); }

void TCurvesData::SetPreset(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(CurvePresets.size())) {
    FPresetIndex = -1;
    FPresetName.clear();
    return;
  }
  FPresetIndex = Index;
  FPresetName = CurvePresets[Index].Name;
  SetPoints(CurvePresets[Index].Points);
}

bool TCurvesData::LoadFromStream(TStream& Stream) {
  // Points are collected here first, so the curve is replaced only after the whole list has proved
  // valid. A refused count or coordinate leaves the stream just after the words read.
  std::vector<TCurvePoint> Points;
  try {
    const uint16_t Count = Stream.ReadWordBE();
    if (Count < 2 || Count > 255) {
      Reset();
      return false;
    }
    for (uint16_t I = 0; I < Count; ++I) {
      const int32_t X = Stream.ReadWordBE();
      const int32_t Y = Stream.ReadWordBE();
      if (!ValidCoord(X) || !ValidCoord(Y)) {
        Reset();
        return false;
      }
      Points.push_back({X, Y});
    }
  } catch (const EStreamError&) {
    Reset();
    return false;
  }
  SetPoints(Points);
  return true;
}

// Needs at least two points, since the inner range runs from the second to the one before the
// last.
void TCurvesData::SetPoints(std::span<const TCurvePoint> Points) {
  FFirst = Points.front();
  FLast = Points.back();
  FInner.assign(Points.begin() + 1, Points.end() - 1);
  BuildTable();
}

void TCurvesData::Reset() {
  FFirst = {0, 0};
  FLast = {255, 255};
  FInner.clear();
  for (int32_t I = 0; I < 256; ++I) FTable[I] = static_cast<uint8_t>(I);
}

void TCurvesData::BuildTable() {
  // The first point, the inner points whose x differs from the point before them, the last.
  std::vector<TCurvePoint> List{FFirst};
  // Of neighbouring points with the same x the first is kept: after (50, 10), a point (50, 90) is
  // dropped.
  for (const TCurvePoint& P : FInner)
    if (P.X != List.back().X) List.push_back(P);
  List.push_back(FLast);
  const auto N = static_cast<int32_t>(List.size());
  // At either end the missing outer point is replaced by the end point itself.
  for (int32_t I = 0; I + 1 < N; ++I)
    DrawSegment(FTable, List[I > 0 ? I - 1 : I], List[I], List[I + 1], List[I + 2 < N ? I + 2 : I + 1]);
  for (int32_t X = 0; X < FFirst.X; ++X) FTable[X] = static_cast<uint8_t>(FFirst.Y);
  for (int32_t X = FLast.X; X < 256; ++X) FTable[X] = static_cast<uint8_t>(FLast.Y);
  // Done last, so that the table passes exactly through the points even where a neighbouring
  // segment rounded onto the same x. If the last two share an x, the last point wins.
  for (const TCurvePoint& P : List) FTable[P.X] = static_cast<uint8_t>(P.Y);
}
