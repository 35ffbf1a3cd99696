#include "scene/transitions/Arrow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/transitions/SweepFade.h"

namespace {
namespace arrow_impl {

constexpr double Pi = std::numbers::pi;

TPointInfo Mid(const TPointInfo& A, const TPointInfo& B) { return PointInfo((A.X + B.X) / 2, (A.Y + B.Y) / 2, 0); }

TPointInfo Along(const TPointInfo& A, const TPointInfo& B, float F) {
  return PointInfo(A.X + (B.X - A.X) * F, A.Y + (B.Y - A.Y) * F, 0);
}

}  // namespace arrow_impl
}  // namespace

TArrow::TArrow(const TArrowArea& Area, float ACenterX, float ACenterY, float EdgeWidth)
    : Top(Area.Top),
      Height(Area.Height),
      Left(Area.Left),
      Width(Area.Width),
      CenterX(ACenterX),
      CenterY(ACenterY),
      SoftWidth(EdgeWidth == 0 ? 0.001f : EdgeWidth) {}

void TArrow::Emit(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2) {
  if (Sink) Sink(V0, V1, V2);
}

float TArrow::PointAlpha(TPointInfo& P) const {
  constexpr double Pi = arrow_impl::Pi;
  const double S = SoftWidth;
  const double A = CurrentAngle;
  const double Bottom = static_cast<double>(Top) + Height;
  const double B = SweepFade((S / 2 + P.X - CenterX) * 255 / S);
  const double XB = P.X - (Bottom - P.Y) * HandSlope;
  double D;
  if (A <= Pi / 2 || A >= 3 * Pi / 2) {
    D = SweepFade((XB - EdgeRightX) * 255 / (static_cast<double>(EdgeLeftX) - EdgeRightX));
  } else {
    D = SweepFade((XB - EdgeLeftX) * 255 / (static_cast<double>(EdgeRightX) - EdgeLeftX));
  }
  // The intersection of the two half planes while the wedge is narrower than a half turn,
  // their union beyond, with a smooth change around the half turn.
  double V;
  if (A < 0.9 * Pi) {
    const double C = (0.9 * Pi - A) / 0.9 / Pi;
    V = std::min(B, D) + C * C * (std::max(B, D) - 255);
  } else if (A > 1.1 * Pi) {
    const double C = (A - 1.1 * Pi) / 0.9 / Pi;
    V = std::max(B, D) + C * C * std::min(B, D);
  } else if (A < Pi) {
    V = std::min(B, D);
  } else {
    V = std::max(B, D);
  }
  V = std::clamp(V, 0.0, 255.0);
  P.Alpha = static_cast<float>(255 - V);
  return P.Alpha;
}

void TArrow::EmitQuadRows(const TPointInfo& Outer0, const TPointInfo& Outer1, const TPointInfo& Inner1,
                          const TPointInfo& Inner0) {
  TPointInfo P0 = Outer0, P1 = Outer1;
  PointAlpha(P0);
  PointAlpha(P1);
  for (int J = 0; J < 10; ++J) {
    const float F = J == 9 ? 1.0f : static_cast<float>(J + 1) / 10;
    TPointInfo N0 = J == 9 ? Inner0 : arrow_impl::Along(Outer0, Inner0, F);
    TPointInfo N1 = J == 9 ? Inner1 : arrow_impl::Along(Outer1, Inner1, F);
    PointAlpha(N0);
    PointAlpha(N1);
    Emit(P0, P1, N0);
    Emit(P1, N1, N0);
    P0 = N0;
    P1 = N1;
  }
}

void TArrow::Sweep(float Angle) {
  CurrentAngle = Angle;
  if (std::fabs(Angle) < 1e-6f) return;
  const float L = Left, T = Top, R = Left + Width, Bt = Top + Height;
  if (std::fabs(Angle - static_cast<float>(2 * arrow_impl::Pi)) < 1e-6f) {
    Emit(PointInfo(L, T, 0), PointInfo(L, Bt, 0), PointInfo(R, T, 0));
    Emit(PointInfo(R, T, 0), PointInfo(L, Bt, 0), PointInfo(R, Bt, 0));
    return;
  }
  if (std::fabs(Angle - static_cast<float>(arrow_impl::Pi)) < 1e-6f) CurrentAngle = 3.1415915f;
  const double A = CurrentAngle;
  const double S = SoftWidth;
  const double SinA = std::sin(A), CosA = std::cos(A);
  HandSlope = static_cast<float>(std::tan(A));
  const double K = CenterX + S / 2 * CosA - std::tan(A) * ((static_cast<double>(Bt) - CenterY) - S / 2 * SinA);
  if (A < arrow_impl::Pi / 2 || A > 3 * arrow_impl::Pi / 2) {
    EdgeRightX = static_cast<float>(K);
    EdgeLeftX = static_cast<float>(K - S / CosA);
  } else {
    EdgeRightX = static_cast<float>(K - S / CosA);
    EdgeLeftX = static_cast<float>(K);
  }

  // The hand band's lines are those whose points p have (p - centre) . (cos a, sin a) = O,
  // O from -S/2 to +S/2; this is the point of line O at X.
  auto OnHand = [&](double O, float X) {
    return PointInfo(X, static_cast<float>(CenterY + (O - (X - CenterX) * CosA) / SinA), 0);
  };
  const bool RightAhead = A < arrow_impl::Pi;
  // The upper edge: the line with the smaller y at any x.
  const double OUp = RightAhead ? -S / 2 : S / 2;
  const double OLow = -OUp;
  const float LeftLine = static_cast<float>(CenterX - S / 2), RightLine = static_cast<float>(CenterX + S / 2);
  const float HubAhead = RightAhead ? RightLine : LeftLine, HubBehind = RightAhead ? LeftLine : RightLine;
  const float AheadSide = RightAhead ? R : L, BehindSide = RightAhead ? L : R;
  const float Behind = RightAhead ? 255.0f : 0.0f;
  auto WithAlpha = [](TPointInfo P, float Alpha) {
    P.Alpha = Alpha;
    return P;
  };

  for (int I = 0; I < 10; ++I) {
    const float R0 = SweepFade((2550 - 255.0 * I) / 10), R1 = SweepFade((2295 - 255.0 * I) / 10);
    const float X0 = static_cast<float>(CenterX - S / 2 + I * S / 10);
    const float X1 = I == 9 ? RightLine : static_cast<float>(CenterX - S / 2 + (I + 1) * S / 10);
    const double O0 = S / 2 - I * S / 10, O1 = I == 9 ? -S / 2 : S / 2 - (I + 1) * S / 10;
    // a. The start band above the hub.
    const TPointInfo A0 = WithAlpha(OnHand(OUp, X0), R0), A1 = WithAlpha(OnHand(OUp, X1), R1);
    const TPointInfo U0 = PointInfo(X0, T, R0);
    const TPointInfo U1 = A1.Y < T ? A1 : PointInfo(X1, T, R1);
    Emit(U0, A0, U1);
    Emit(U1, A0, A1);
    // b. The hand band ahead of the hub.
    const TPointInfo B0 = WithAlpha(OnHand(O0, HubAhead), R0), B1 = WithAlpha(OnHand(O1, HubAhead), R1);
    const TPointInfo E0 = WithAlpha(OnHand(O0, AheadSide), R0), E1 = WithAlpha(OnHand(O1, AheadSide), R1);
    Emit(B1, B0, E0);
    Emit(E0, E1, B1);
    // c. The start band below the hub and the hand band behind it: constant.
    const TPointInfo C0 = WithAlpha(OnHand(OLow, X0), Behind), C1 = WithAlpha(OnHand(OLow, X1), Behind);
    // A corner of the hub beyond the bottom takes the place of the bottom corner, so the
    // strip stays outside the hub.
    const TPointInfo D0 = C0.Y > Bt ? C0 : PointInfo(X0, Bt, Behind);
    const TPointInfo D1 = C1.Y > Bt ? C1 : PointInfo(X1, Bt, Behind);
    Emit(C0, C1, D0);
    Emit(C1, D1, D0);
    const TPointInfo F0 = WithAlpha(OnHand(O0, HubBehind), Behind), F1 = WithAlpha(OnHand(O1, HubBehind), Behind);
    const TPointInfo G0 = WithAlpha(OnHand(O0, BehindSide), Behind), G1 = WithAlpha(OnHand(O1, BehindSide), Behind);
    Emit(F1, F0, G0);
    Emit(G0, G1, F1);
    // d. The hub, in rows from each side to the midpoints on its diagonals.
    const TPointInfo M0 = arrow_impl::Mid(A0, B0), M1 = arrow_impl::Mid(A1, B1);
    const TPointInfo M2 = arrow_impl::Mid(C0, F0), M3 = arrow_impl::Mid(C1, F1);
    EmitQuadRows(A0, A1, M1, M0);
    EmitQuadRows(B0, B1, M1, M0);
    EmitQuadRows(F0, F1, M3, M2);
    EmitQuadRows(C0, C1, M3, M2);
  }

  // The rest of the area, outside both bands.
  const TPointInfo HLUp = OnHand(OUp, LeftLine), HLLow = OnHand(OLow, LeftLine);
  const TPointInfo HRUp = OnHand(OUp, RightLine), HRLow = OnHand(OLow, RightLine);
  const TPointInfo PUp = OnHand(OUp, AheadSide), PLow = OnHand(OLow, AheadSide);
  const TPointInfo QUp = OnHand(OUp, BehindSide), QLow = OnHand(OLow, BehindSide);
  // The part from a start-band corner along the band edge to the hub, along a hand edge to
  // the side, and back by the side's corner when the hand edge meets the side within the
  // area.
  auto Part = [&](float BandX, float BandY, TPointInfo Hub, TPointInfo Side, float CornerX, float CornerY, bool Upper,
                  float Alpha) {
    const TPointInfo Band = PointInfo(BandX, BandY, Alpha);
    Hub.Alpha = Alpha;
    Side.Alpha = Alpha;
    Emit(Band, Hub, Side);
    if (Upper ? Side.Y >= T : Side.Y <= Bt) Emit(Band, Side, PointInfo(CornerX, CornerY, Alpha));
  };
  const float Ahead = RightAhead ? 0.0f : 255.0f;
  if (RightAhead) {
    Part(RightLine, T, HRUp, PUp, R, T, true, Ahead);
    Part(LeftLine, Bt, HLLow, QLow, L, Bt, false, Behind);
    Part(RightLine, Bt, HRLow, PLow, R, Bt, false, Behind);
    Part(LeftLine, T, HLUp, QUp, L, T, true, Behind);
  } else {
    Part(LeftLine, T, HLUp, PUp, L, T, true, Ahead);
    Part(RightLine, Bt, HRLow, QLow, R, Bt, false, Behind);
    Part(LeftLine, Bt, HLLow, PLow, L, Bt, false, Behind);
    Part(RightLine, T, HRUp, QUp, R, T, true, Behind);
  }
}
