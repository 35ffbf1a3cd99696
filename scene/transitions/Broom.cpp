/*
 * Turns an area, a pivot offset and an edge width into an angle range, and one angle of that range
 * into triangles. Each constructor picks the angles at which the edge meets the first and the last
 * corner of the area, and Place widens the range by the soft band. Sweep computes its alpha table
 * afresh for each angle, so calls may come in any order, but without a Sink it sends nothing.
 */
#include "scene/transitions/Broom.h"

#include <array>
#include <cmath>
#include <numbers>

#include "scene/transitions/SweepFade.h"

namespace {
namespace broom_impl {

constexpr double Pi = std::numbers::pi;

// The arc tangent of a ratio taken as a Single.
double AtanOf(float Ratio) { return std::atan(static_cast<double>(Ratio)); }

struct TBroomAngles {
  double EW, EH, E2W, E2H;
};

// How far the area's corners lie off the axes through the pivot: EW and EH for a corner pivot, E2W
// and E2H for one beside the middle of a side. With Width 800 and C 10, E2W is atan(20 / 800),
// about 0.025.
TBroomAngles AnglesOf(const TBroomArea& A, float C) {
  return {AtanOf(C / (A.Width + C)), AtanOf(C / (A.Height + C)), AtanOf(2 * C / A.Width), AtanOf(2 * C / A.Height)};
}

// Distance from a corner pivot to the middle of the area.
double CornerDistance(const TBroomArea& A, float C) {
  const double HX = A.Width / 2.0 + C, HY = A.Height / 2.0 + C;
  return std::sqrt(HX * HX + HY * HY);
}

}  // namespace broom_impl
}  // namespace

TBroom::TBroom(const TBroomArea& Area, float AOffset)
    : Top(Area.Top), Height(Area.Height), Left(Area.Left), Width(Area.Width), Offset(AOffset) {}

void TBroom::Place(float PX, float PY, double D, double StartWithBand, double End, float EdgeWidth) {
  CenterX = PX;
  CenterY = PY;
  // The band is EdgeWidth wide at distance D: 64 at 310 gives 2 * atan(32 / 310), about 0.206.
  // StartAngle needs this value, as it backs off by it to keep the whole band short of the first
  // corner.
  SoftAngle = static_cast<float>(2 * broom_impl::AtanOf(static_cast<float>(EdgeWidth / 2 / D)));
  StartAngle = static_cast<float>(StartWithBand - SoftAngle);
  EndAngle = static_cast<float>(End);
}

void TBroom::GetAngles(float& AStartAngle, float& AEndAngle) const {
  AStartAngle = StartAngle;
  AEndAngle = EndAngle;
}

void TBroom::Sweep(float Angle) {
  CurrentAngle = Angle;
  const float A = Angle;
  // Has to reach past the farthest corner: 800 x 600 with offset 10 gives 1410 against about 1014.
  const float R = Width + Height + Offset;
  const float Step = BroomStep;
  const float TwoPi = static_cast<float>(2 * broom_impl::Pi);
  auto Wrapped = [&](int32_t I) {
    float V = static_cast<float>(I) * Step;
    if (WrapLowAngles && V < static_cast<float>(broom_impl::Pi)) V += TwoPi;
    return V;
  };
  std::array<float, 1001> Alpha;
  for (int32_t I = 0; I <= 1000; ++I) {
    const float V = Wrapped(I);
    if (V < A) {
      Alpha[I] = 0;
    } else if (V < A + SoftAngle) {
      // An edge width of 0 makes the band empty, so this division is not reached.
      Alpha[I] = SweepFade((V - A) * 255.0 / SoftAngle);
    } else {
      Alpha[I] = 255;
    }
  }
  if (!Sink) return;
  auto Rim = [&](int32_t I) {
    const double Angle2 = static_cast<double>(static_cast<float>(I) * Step);
    return PointInfo(static_cast<float>(CenterX + std::sin(Angle2) * R), static_cast<float>(CenterY - std::cos(Angle2) * R),
                     Alpha[I]);
  };
  int32_t I = 0;
  while (I < 1000) {
    const float V = Wrapped(I);
    // Ten steps at once where the alpha is constant, single steps near and in the band. With A = 1
    // and SoftAngle = 0.2, single steps run from I = 150 to 191; tens then lead to 991, where the
    // clamp below leaves 9 so that J stays within the table.
    int32_t K = (A > V + 10 * Step || A + SoftAngle < V) ? 10 : 1;
    if (I + K > 1000) K = 1000 - I;
    const int32_t J = I + K;
    // The pivot belongs to every direction, so each triangle gives it the mean of its own two rim
    // alphas.
    const TPointInfo V0 = PointInfo(CenterX, CenterY, (Alpha[I] + Alpha[J]) / 2);
    Sink(V0, Rim(J), Rim(I));
    I = J;
  }
}

TBroomUp::TBroomUp(const TBroomArea& A, float C, float S) : TBroom(A, C) {
  const broom_impl::TBroomAngles E = broom_impl::AnglesOf(A, C);
  Place(A.Left + A.Width / 2, A.Top - C, A.Height / 2.0 + C, broom_impl::Pi / 2 + E.E2W, 3 * broom_impl::Pi / 2 - E.E2W, S);
}

TBroomRight::TBroomRight(const TBroomArea& A, float C, float S) : TBroom(A, C) {
  const broom_impl::TBroomAngles E = broom_impl::AnglesOf(A, C);
  Place(A.Left + A.Width + C, A.Top + A.Height / 2, A.Width / 2.0 + C, broom_impl::Pi + E.E2H, 2 * broom_impl::Pi - E.E2H, S);
}

TBroomDown::TBroomDown(const TBroomArea& A, float C, float S) : TBroom(A, C) {
  const broom_impl::TBroomAngles E = broom_impl::AnglesOf(A, C);
  Place(A.Left + A.Width / 2, A.Top + A.Height + C, A.Height / 2.0 + C, 3 * broom_impl::Pi / 2 + E.E2W,
        5 * broom_impl::Pi / 2 - E.E2W, S);
  // The range runs past 2pi, where the table's angles restart at 0. Unwrapped, directions just
  // right of up would count as behind the edge from the start.
  WrapLowAngles = true;
}

TBroomLeft::TBroomLeft(const TBroomArea& A, float C, float S) : TBroom(A, C) {
  const broom_impl::TBroomAngles E = broom_impl::AnglesOf(A, C);
  Place(A.Left - C, A.Top + A.Height / 2, A.Width / 2.0 + C, E.E2H, broom_impl::Pi - E.E2H, S);
}

// From the bottom right corner, seen EH past straight down, to the top left one, EW short of
// straight left.
TBroomUpRight::TBroomUpRight(const TBroomArea& A, float C, float S) : TBroom(A, C) {
  const broom_impl::TBroomAngles E = broom_impl::AnglesOf(A, C);
  Place(A.Left + A.Width + C, A.Top - C, broom_impl::CornerDistance(A, C), broom_impl::Pi + E.EH,
        3 * broom_impl::Pi / 2 - E.EW, S);
}

TBroomDownRight::TBroomDownRight(const TBroomArea& A, float C, float S) : TBroom(A, C) {
  const broom_impl::TBroomAngles E = broom_impl::AnglesOf(A, C);
  Place(A.Left + A.Width + C, A.Top + A.Height + C, broom_impl::CornerDistance(A, C), 3 * broom_impl::Pi / 2 + E.EW,
        2 * broom_impl::Pi - E.EH, S);
}

TBroomDownLeft::TBroomDownLeft(const TBroomArea& A, float C, float S) : TBroom(A, C) {
  const broom_impl::TBroomAngles E = broom_impl::AnglesOf(A, C);
  Place(A.Left - C, A.Top + A.Height + C, broom_impl::CornerDistance(A, C), E.EH, broom_impl::Pi / 2 - E.EW, S);
}

TBroomUpLeft::TBroomUpLeft(const TBroomArea& A, float C, float S) : TBroom(A, C) {
  const broom_impl::TBroomAngles E = broom_impl::AnglesOf(A, C);
  Place(A.Left - C, A.Top - C, broom_impl::CornerDistance(A, C), broom_impl::Pi / 2 + E.EW, broom_impl::Pi - E.EH, S);
}

// The result has no Sink yet; the caller sets it before Sweep.
TRef<TBroom> MakeBroom(int32_t Direction, const TBroomArea& Area, float Offset, float EdgeWidth) {
  switch (Direction) {
    case 1: return MakeRef<TBroomUp>(Area, Offset, EdgeWidth);
    case 2: return MakeRef<TBroomRight>(Area, Offset, EdgeWidth);
    case 3: return MakeRef<TBroomDown>(Area, Offset, EdgeWidth);
    case 4: return MakeRef<TBroomLeft>(Area, Offset, EdgeWidth);
    case 5: return MakeRef<TBroomUpRight>(Area, Offset, EdgeWidth);
    case 6: return MakeRef<TBroomDownRight>(Area, Offset, EdgeWidth);
    case 7: return MakeRef<TBroomDownLeft>(Area, Offset, EdgeWidth);
    case 8: return MakeRef<TBroomUpLeft>(Area, Offset, EdgeWidth);
    default: return nullptr;
  }
}
