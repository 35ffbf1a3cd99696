/*
 * Works out which strips of a sheet to draw for a roll position and where their points go on the
 * cylinder. SetPosition walks from the start edge to the end edge and emits triangles still in
 * flat sheet coordinates; Map bends each point later from the stored Position, Radius and
 * MaxAngle, so these must not change in between. Diagonal rolls measure along X: dividing a
 * difference by DirX gives the true distance, multiplying turns it back. Angles round the cylinder
 * are distance over Radius, which therefore must not be 0.
 */
#include "scene/transitions/Roller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "foundation/Assert.h"

namespace {
namespace roller_impl {

constexpr double Pi = std::numbers::pi;
constexpr float Diag = 0.70710677f;
// The strip generators wrap at most three quarters of the cylinder.
constexpr float GeneratorMaxAngle = 4.712389f;

float Sgn(float V) { return V > 0 ? 1.0f : (V < 0 ? -1.0f : 0.0f); }

}  // namespace roller_impl
}  // namespace

float RollHorizon(float A, float B, float C) {
  const double Half = roller_impl::Pi / 2;
  const double D = static_cast<double>(C) * C - 2.0 * B * (A - B / 2.0);
  if (D < 0) return static_cast<float>(Half);
  const double Root = std::sqrt(D);
  const double Denominator = 2.0 * A - B;
  auto Theta = [&](double T) {
    // The test is negated so that a NaN, as well as a root near 0, falls back to a quarter turn.
    if (!(std::fabs(T) >= 1 / 3.4e38)) return Half;
    return roller_impl::Pi - 2 * std::atan(1 / T);
  };
  const double T1 = (Root - C) / Denominator, T2 = (-C - Root) / Denominator;
  return static_cast<float>(std::min(Theta(T1), Theta(T2)));
}

TRoller3::TRoller3(float Left, float Top, float Right, float Bottom, int32_t Type, bool APerspective, float ADepthFactor)
    : Perspective(APerspective), DepthFactor(ADepthFactor) {
  using roller_impl::Diag;
  static constexpr std::array<std::array<float, 2>, 8> Dirs{
      {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {Diag, Diag}, {Diag, -Diag}, {-Diag, Diag}, {-Diag, -Diag}}};
  VYK_ASSERT(Type >= 1 && Type <= 8, "Roll type outside 1..8");
  DirX = Dirs[Type - 1][0];
  DirY = Dirs[Type - 1][1];
  StartX = DirX < 0 ? Right : Left;
  EndX = DirX < 0 ? Left : Right;
  StartY = DirY < 0 ? Bottom : Top;
  EndY = DirY < 0 ? Top : Bottom;
  Width = Right - Left;
  Height = Bottom - Top;
  const float G = roller_impl::Sgn(DirX);
  // A diagonal line at offset h from StartX meets the two start sides 2h from the corner, so it
  // reaches their far ends at half the width and half the height.
  DiagCenter = StartX + G * Width / 2;
  DiagHalfHeight = StartX + G * Height / 2;
  AxisSign = DirY != 0 ? DirY : DirX;
  const bool Straight = DirX * DirY == 0;
  // The map is chosen once: changing Perspective afterwards would alter the range and the strips
  // but not the map.
  if (Perspective) {
    FMap = Straight ? &TRoller3::MapStraightPerspective : &TRoller3::MapDiagonalPerspective;
  } else {
    FMap = Straight ? &TRoller3::MapStraightFlat : &TRoller3::MapDiagonalFlat;
  }
}

void TRoller3::SetRadius(float R) {
  Radius = R;
  // Radius 25 gives 3, 50 gives 5, and 100 or more gives 8; the minimum of 3 keeps the strip loops
  // moving forward.
  FineStep = R >= 100 ? 8 : std::max(3, static_cast<int32_t>(R) / 10);
}

void TRoller3::GetRange(float& AStart, float& AEnd) const {
  // In perspective the roll starts a quarter turn before the edge, measured as arc length: 78.5 at
  // radius 50, instead of 50.
  const float K = Perspective ? static_cast<float>(roller_impl::Pi / 2) : 1.0f;
  if (DirX * DirY == 0) {
    if (DirY == 0) {
      AStart = StartX - roller_impl::Sgn(DirX) * Radius * K;
      AEnd = EndX;
    } else {
      AStart = StartY - roller_impl::Sgn(DirY) * Radius * K;
      AEnd = EndY;
    }
    return;
  }
  AStart = StartX - roller_impl::Sgn(DirX) * (Radius * K / 1.41421356f + (Height - Width) / 2);
  AEnd = EndX;
}

void TRoller3::SetPosition(float P) {
  Position = P;
  // The cut is kept in MaxAngle, so the strips, the shade and the later Map calls agree on where
  // the curl ends.
  MaxAngle = std::min(MaxAngle, roller_impl::GeneratorMaxAngle);
  if (DirX * DirY == 0) {
    StraightStrips();
  } else {
    DiagonalStrips();
  }
}

float TRoller3::LimitAngle(float E) const { return std::max(std::min(E, MaxAngle), 0.0f); }

// Brightest where the sheet lies level, darkest at a quarter turn: with 255 and 50, angle 0 gives
// 255, pi / 3 gives 152.5 and pi / 2 gives 50.
float TRoller3::ShadeAt(float Theta) const {
  return static_cast<float>(ShadeEdge + std::fabs(std::cos(static_cast<double>(Theta))) * (ShadeFlat - ShadeEdge));
}

void TRoller3::Emit(const TPointInfo& V0, const TPointInfo& V1, const TPointInfo& V2, bool BackFacing) {
  if (Sink) Sink(V0, V1, V2, BackFacing);
}

void TRoller3::StraightPair(float C, TPointInfo& A, TPointInfo& B) const {
  const float Shade = ShadeAt(LimitAngle((C - Position) * AxisSign / Radius));
  if (DirY == 0) {
    A = PointInfo(C, StartY, Shade);
    B = PointInfo(C, EndY, Shade);
  } else {
    A = PointInfo(StartX, C, Shade);
    B = PointInfo(EndX, C, Shade);
  }
}

void TRoller3::StraightStrips() {
  const bool AlongX = DirY == 0;
  const float E0 = AlongX ? StartX : StartY, E1 = AlongX ? EndX : EndY;
  const float S = AxisSign;
  float G = static_cast<float>(roller_impl::Pi / 2);
  if (Perspective) {
    // M is how far the roll still is before the start edge. Until it arrives, the axis swings
    // round that edge: A is its coordinate and Bz its height, so at M = Radius * pi / 2 it lies
    // one radius back at height 0.
    const float M = (E0 - Position) * S;
    float A, Bz;
    if (M > 0) {
      A = E0 - std::sin(M / Radius) * S * Radius;
      Bz = std::cos(M / Radius) * Radius;
    } else {
      A = Position;
      Bz = Radius;
    }
    G = RollHorizon(Radius, std::fabs(Height) / DepthFactor + Radius - Bz, (A - (E0 + E1) / 2) * S);
  }
  const float CurlEnd = Position + S * Radius * MaxAngle;
  const float U = Position + S * Radius * G;
  Silhouette = U;
  // Picks the vertex order that gives the same winding in all four directions.
  const bool W = DirY < 0 || DirX > 0;
  float C = E0;
  TPointInfo A0, B0, A1, B1;
  StraightPair(C, A0, B0);
  while ((C - E1) * S < 0) {
    // Wide steps are taken only while a whole one still ends before the curl, or once past it.
    // With Position 400 and a roll to the right, 300 takes a step of 50, but from 350 the fine
    // steps begin.
    const float Step = ((C + 50 * S - Position) * S < 0 || (C - CurlEnd) * S > 0) ? 50 * S : static_cast<float>(FineStep) * S;
    // Testing the strip's start is enough, because the step is cut at U and no strip crosses it.
    const bool BackFacing = (C - U) * S >= 0;
    float Next;
    if ((C + Step - U) * S > 0 && (C - U) * S < 0) {
      Next = U;
    } else if ((C + Step - E1) * S > 0) {
      Next = E1;
    } else {
      Next = C + Step;
    }
    StraightPair(Next, A1, B1);
    if (W) {
      Emit(A0, A1, B0, BackFacing);
      Emit(A1, B1, B0, BackFacing);
    } else {
      Emit(A0, B0, A1, BackFacing);
      Emit(A1, B0, B1, BackFacing);
    }
    C = Next;
    A0 = A1;
    B0 = B1;
  }
}

// On an 800 x 600 sheet at the origin rolling right and down, C = 100 gives A (0, 200) and B (200,
// 0); C = 500 is past both side corners and gives A (400, 600) and B (800, 200).
void TRoller3::DiagonalPair(float C, TPointInfo& A, TPointInfo& B) const {
  const float G = roller_impl::Sgn(DirX), SY = roller_impl::Sgn(DirY);
  const float H = std::fabs(C - StartX);
  const float Shade = ShadeAt(LimitAngle((C - DiagPosition) / DirX / Radius));
  if ((C - DiagHalfHeight) * DirX > 0) {
    A = PointInfo(StartX + 2 * G * std::fabs(C - DiagHalfHeight), EndY, Shade);
  } else {
    A = PointInfo(StartX, StartY + 2 * SY * H, Shade);
  }
  if ((C - DiagCenter) * DirX >= 0) {
    B = PointInfo(EndX, StartY + 2 * SY * std::fabs(C - DiagCenter), Shade);
  } else {
    B = PointInfo(StartX + 2 * G * H, StartY, Shade);
  }
}

void TRoller3::DiagonalStrips() {
  const float G = roller_impl::Sgn(DirX);
  // Position is in the maps' coordinate, which ends at EndX, while the strips' coordinate begins
  // at StartX; the two differ by half of width minus height.
  const float C0 = Position - (std::fabs(Width) - std::fabs(Height)) * G / 2;
  DiagPosition = C0;
  const float B1 = StartX + G * std::min(Width, Height) / 2, B2 = StartX + G * std::max(Width, Height) / 2;
  const float O = StartX + G * (Width + Height) / 2;
  float D = static_cast<float>(roller_impl::Pi / 2);
  if (Perspective) {
    const float T = StartX - (Height - Width) * G / 2;
    const float A = (T - Position) / DirX;
    float Q, Bz;
    if (A > 0) {
      Q = (T + StartX) / 2 - std::sin(A / Radius) * DirX * Radius;
      Bz = std::cos(A / Radius) * Radius;
    } else {
      Q = C0;
      Bz = Radius;
    }
    D = RollHorizon(Radius, std::fabs(Height) / DepthFactor + Radius - Bz, (Q - DiagCenter) / DirX);
  }
  const float CurlEnd = C0 + DirX * Radius * MaxAngle;
  const float U = C0 + DirX * Radius * D;
  Silhouette = U;
  const bool W = DirX * DirY > 0;
  float C = StartX;
  TPointInfo PA0, PB0, PA1, PB1;
  DiagonalPair(C, PA0, PB0);
  while ((C - O) * DirX < 0) {
    const float Step = ((C + 50 * G - C0) * DirX < 0 || (C - CurlEnd) * DirX > 0) ? 50 * G : static_cast<float>(FineStep) * G;
    const bool BackFacing = (C - U) * DirX >= 0;
    // The nearest of the side corners and the silhouette that the step passes.
    float Next = C + Step;
    bool Cut = false;
    // A strip running across a side corner would cut the corner off: on an 800 x 600 sheet rolling
    // right from 0, a step from 280 to 330 stops at 300.
    for (const float X : {B1, B2, U}) {
      if ((C + Step - X) * DirX > 0 && (C - X) * DirX < 0 && (!Cut || (X - Next) * DirX < 0)) {
        Next = X;
        Cut = true;
      }
    }
    if (!Cut && (C + Step - O) * DirX > 0) Next = O;
    DiagonalPair(Next, PA1, PB1);
    // At the start corner both points of the pair coincide, so one triangle of the first strip has
    // no area.
    if (W) {
      Emit(PA0, PB0, PA1, BackFacing);
      Emit(PA1, PB0, PB1, BackFacing);
    } else {
      Emit(PA0, PA1, PB0, BackFacing);
      Emit(PA1, PB1, PB0, BackFacing);
    }
    C = Next;
    PA0 = PA1;
    PB0 = PB1;
  }
}

// Up to MaxAngle this is Radius * sin(E); the rest of the sheet goes on straight along the
// tangent. With Radius 50, MaxAngle pi and D = 200 the point lands 42.9 behind the contact line,
// back over the flat part.
float TRoller3::Wrapped(float D, float E) const {
  return static_cast<float>(Radius * std::sin(static_cast<double>(E)) -
                            std::cos(roller_impl::Pi - E) * (static_cast<double>(D) - static_cast<double>(E) * Radius));
}

// Rebuilds a point from the split made by the diagonal maps. On 800 x 600 rolling right and down,
// (200, 100) has U = 250 and B = 50, which give X = 250 - 50 and Y = 600 - 550 + 50.
void TRoller3::DiagonalPoint(float U, float B, float& X, float& Y) const {
  const float G = roller_impl::Sgn(DirX), SY = roller_impl::Sgn(DirY);
  X = U - G * B;
  Y = EndY - SY * std::fabs(EndX - U) + SY * B;
}

void TRoller3::MapStraightFlat(T3DPointInfo& Out, const TPointInfo& P) const {
  Out = {P.X, P.Y, 0, 1};
  const float D = DirY == 0 ? (P.X - Position) * DirX : (P.Y - Position) * DirY;
  const float E = std::min(D / Radius, MaxAngle);
  if (E <= 0) return;
  const float Along = Position + Wrapped(D, E) * AxisSign;
  if (DirY == 0) {
    Out.X = Along;
  } else {
    Out.Y = Along;
  }
}

void TRoller3::MapDiagonalFlat(T3DPointInfo& Out, const TPointInfo& P) const {
  Out = {P.X, P.Y, 0, 1};
  const float G = roller_impl::Sgn(DirX);
  const float DX = std::fabs(P.X - EndX), DY = std::fabs(P.Y - EndY);
  const float U = EndX - G * (DX + DY) / 2, B = (DX - DY) / 2;
  const float D = (U - Position) / DirX;
  const float E = std::min(D / Radius, MaxAngle);
  if (E <= 0) return;
  DiagonalPoint(Position + Wrapped(D, E) * DirX, B, Out.X, Out.Y);
}

void TRoller3::TurnBeforeStart(float E0, float B, float Sign, float& Coord, float& Depth) const {
  const double W = (static_cast<double>(E0) - Coord) / Sign;
  const double Q = Depth / DepthFactor;
  double Phi = std::fabs(W) >= 1 / 3.4e38 ? std::atan(Q / W) : roller_impl::Pi / 2;
  if (W < 0) Phi += roller_impl::Pi;
  const double Psi = Phi + B / Radius;
  const double Rho = std::sqrt(Q * Q + W * W);
  Coord = static_cast<float>(E0 + std::cos(Psi) * Rho * Sign);
  Depth = static_cast<float>(DepthFactor * (-std::sin(Psi) * Rho));
}

void TRoller3::MapStraightPerspective(T3DPointInfo& Out, const TPointInfo& P) const {
  Out = {P.X, P.Y, 0, 1};
  const bool AlongX = DirY == 0;
  const float E0 = AlongX ? StartX : StartY;
  const float S = AxisSign;
  const float B = (E0 - Position) * S;
  const float Line = B > 0 ? E0 : Position;
  const float D = ((AlongX ? P.X : P.Y) - Line) * S;
  const float E = std::min(D / Radius, MaxAngle);
  if (E <= 0) return;
  float Coord = Line + Wrapped(D, E) * S;
  // Zero on the flat sheet and -2 * Radius * DepthFactor after half a turn; E stops at MaxAngle,
  // so the loose end keeps one depth.
  float Depth = static_cast<float>(DepthFactor * (-Radius) * (1 - std::cos(static_cast<double>(E))));
  if (B > 0 && Depth != 0) TurnBeforeStart(E0, B, S, Coord, Depth);
  if (AlongX) {
    Out.X = Coord;
  } else {
    Out.Y = Coord;
  }
  Out.Z = Depth;
}

void TRoller3::MapDiagonalPerspective(T3DPointInfo& Out, const TPointInfo& P) const {
  Out = {P.X, P.Y, 0, 1};
  const float G = roller_impl::Sgn(DirX);
  const float DX = std::fabs(P.X - EndX), DY = std::fabs(P.Y - EndY);
  const float U = EndX - G * (DX + DY) / 2, BOff = (DX - DY) / 2;
  const float T = StartX - (Height - Width) * G / 2;
  const float B = (T - Position) / DirX;
  const float Line = B > 0 ? T : Position;
  const float D = (U - Line) / DirX;
  const float E = std::min(D / Radius, MaxAngle);
  if (E <= 0) return;
  float Coord = Line + Wrapped(D, E) * DirX;
  float Depth = static_cast<float>(DepthFactor * (-Radius) * (1 - std::cos(static_cast<double>(E))));
  if (B > 0 && Depth != 0) TurnBeforeStart(T, B, DirX, Coord, Depth);
  DiagonalPoint(Coord, BOff, Out.X, Out.Y);
  Out.Z = Depth;
}
