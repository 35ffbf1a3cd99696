/*
 * Draws wipes whose soft edge spreads from a centre or a line, as bands of triangles fading from
 * alpha 255 inside to 0 outside. Init places the centre and lets the shape's CalcMaxDistance set
 * how far the edge travels. Draw turns progress into an edge position, EmitBands splits the edge
 * into bands, and the shape's DrawBand makes triangles in Rect coordinates, which EmitTriangle
 * scales to OutRect and hands to the current tile. Each shape measures distance in its own way, so
 * its CalcMaxDistance and DrawBand must agree.
 */
#include "scene/transitions/ShapeFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
namespace shapefilters_impl {

// The sides of a rectangle as Singles.
struct TSides {
  float L, T, R, B;
  float W() const { return R - L; }
  float H() const { return B - T; }
};

TSides SidesOf(const TRect& R) {
  return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
          static_cast<float>(R.Bottom)};
}

TShapeRamp BuildRamp() {
  TShapeRamp Ramp{};
  for (int I = 0; I < 15; ++I) {
    Ramp.T[I] = static_cast<float>(I * (255.0 / 14.0));
    Ramp.E[I] = RampEase(Ramp.T[I]);
  }
  return Ramp;
}

}  // namespace shapefilters_impl
}  // namespace

// An S-curve of two parabolas over 0..255: 0 stays 0, 64 becomes 32, 191 becomes 223 and 255 stays
// 255.
float RampEase(float X) {
  if (X < 127.5f) {
    const float Square = X * X;
    return static_cast<float>(Square * 0.0078125);
  }
  const float Rest = 255.0f - X;
  const float Square = Rest * Rest;
  return static_cast<float>(255.0 - Square * 0.0078125);
}

const TShapeRamp& ShapeRamp() {
  static const TShapeRamp Ramp = shapefilters_impl::BuildRamp();
  return Ramp;
}

TCommonFilter::TCommonFilter(float ACenterX, float ACenterY) : CenterX(ACenterX), CenterY(ACenterY) {}

void TCommonFilter::Init(const TRect& ARect, float ADuration, float AEdgeWidth) {
  TDrawFilter::Init(ARect, ADuration, AEdgeWidth);
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  // Rect must already be set by the inherited Init, and CalcMaxDistance needs the centre.
  // Fractions outside 0..1 put the centre outside the rectangle.
  Center = FloatPoint(S.L + S.W() * CenterX, S.T + S.H() * CenterY);
  CalcMaxDistance();
}

void TCommonFilter::Draw(TEffController* Controller) {
  if (!Controller) return;
  TMultiTile* Tile = Controller->GetMultiTile();
  EmitTarget = MakeMethod<&TEffTile::AddTriangle>(Tile);
  // MaxDist includes the edge width, leaving room for the soft edge to run out past the far side.
  // With MaxDist 600 and an edge of 100, the edge lies between 200 and 300 half way through.
  float X = static_cast<float>(static_cast<double>(MaxDist) * Progress());
  if (Reverse) X = MaxDist - X;
  Tile->BeginDraw(true, false);
  EmitBands(X - EdgeWidth, X);
  Tile->EndDraw();
}

void TCommonFilter::EmitBands(float Inner, float Outer) {
  const TShapeRamp& Ramp = ShapeRamp();
  const float A = Inner, B = Outer;
  if (B <= 0) return;
  // Number -1 keeps the circle's alternating start angles in step with band 0, which follows.
  if (A > 0) DrawBand(0, A, 255, 255, -1);
  float Prev, PrevE;
  if (A < 0) {
    Prev = 0;
    // The edge begins before distance 0, so the fade is picked up at the value it has there. B is
    // above 0 here, so the divisor is positive.
    PrevE = RampEase((-A) * 255 / (B - A));
  } else {
    Prev = A;
    PrevE = 0;
  }
  const float Step = (B - A) / 255;
  int32_t Band = 0;
  for (int I = 1; I <= 14; ++I) {
    const float R = Ramp.T[I] * Step + A;
    // Samples are merged until a band is wider than 2 pixels, and the last sample closes one
    // regardless. An edge width of 21 puts samples 1.5 apart, so every second one closes a band
    // and at most 7 are drawn.
    const bool Closes = I == 14 || R - Prev > 2.0f;
    if (R > 0 && Prev < MaxDist && Closes) {
      DrawBand(Prev, R, 255 - PrevE, 255 - Ramp.E[I], Band);
      ++Band;
      Prev = R;
      PrevE = Ramp.E[I];
    }
  }
}

// Scaling about the centre amounts to mapping Rect onto OutRect: from 0..100 to 0..200 with centre
// 0.5, X = 75 becomes 200 * 25 / 100 + 100 = 150. Rect must have a width and a height.
void TCommonFilter::EmitTriangle(TTriangle V) {
  const shapefilters_impl::TSides In = shapefilters_impl::SidesOf(Rect);
  const shapefilters_impl::TSides Out = shapefilters_impl::SidesOf(OutRect);
  const float W = In.W(), H = In.H(), OutW = Out.W(), OutH = Out.H();
  const float OutCX = Out.L + OutW * CenterX, OutCY = Out.T + OutH * CenterY;
  std::array<TPointInfo, 3> Mapped;
  for (int I = 0; I < 3; ++I) {
    Mapped[I].X = OutW * (V[I].X - Center.X) / W + OutCX;
    Mapped[I].Y = OutH * (V[I].Y - Center.Y) / H + OutCY;
    Mapped[I].Alpha = V[I].Alpha;
  }
  if (EmitTarget) EmitTarget(Mapped);
}

void TCommonFilter::EmitQuad(const TPointInfo& Q0, const TPointInfo& Q1, const TPointInfo& Q2, const TPointInfo& Q3) {
  const std::array<TPointInfo, 3> First{Q0, Q1, Q3};
  const std::array<TPointInfo, 3> Second{Q1, Q2, Q3};
  EmitTriangle(First);
  EmitTriangle(Second);
}

// In the alpha names the first digit is the X side and the second the Y side, so A21 belongs to
// (X2, Y1).
void TCommonFilter::EmitRect(float X1, float Y1, float X2, float Y2, float A11, float A21, float A22, float A12) {
  const std::array<TPointInfo, 3> First{PointInfo(X1, Y1, A11), PointInfo(X2, Y1, A21), PointInfo(X1, Y2, A12)};
  const std::array<TPointInfo, 3> Second{PointInfo(X2, Y1, A21), PointInfo(X2, Y2, A22), PointInfo(X1, Y2, A12)};
  EmitTriangle(First);
  EmitTriangle(Second);
}

// Circle

TCircleFilter::TCircleFilter(float ACenterX, float ACenterY, bool AReverse) : TCommonFilter(ACenterX, ACenterY) {
  Reverse = AReverse;
}

// Distances count from Offset, the gap between an outside centre and the nearest point of the
// rectangle, so no progress is spent where the circle cannot touch it. For 0..800 x 0..600 and a
// centre at (-300, 300), Offset is 300.
void TCircleFilter::CalcMaxDistance() {
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  const double CX = Center.X, CY = Center.Y;
  double Far = 0;
  for (const float X : {S.L, S.R})
    for (const float Y : {S.T, S.B}) Far = std::max(Far, std::hypot(X - CX, Y - CY));
  FarDist = static_cast<float>(Far);
  const double GapX = std::max({S.L - CX, 0.0, CX - S.R});
  const double GapY = std::max({S.T - CY, 0.0, CY - S.B});
  Offset = static_cast<float>(std::hypot(GapX, GapY));
  MaxDist = FarDist - Offset + EdgeWidth;
  if (Offset > 0) Segments = 256;
}

// Builds a closed strip in which inner and outer points take turns; each circle's points stand 2 *
// Delta apart and the circles are shifted by Delta. N must be even for the last triangle to join
// the first.
void TCircleFilter::DrawBand(float R1, float R2, float A1, float A2, int32_t Band) {
  const double InR = R1 + Offset, OutR = R2 + Offset;
  const int32_t N = Segments;
  const double Delta = 2 * std::numbers::pi / N;
  const double CX = Center.X, CY = Center.Y;
  // Bands alternate their start angles so that neighbours share the points of their circle.
  bool F = (Band & 1) == 0;
  const double InStart = F ? 0 : Delta, OutStart = F ? Delta : 0;
  double In = InStart, Out = OutStart;
  auto InnerPoint = [&] {
    return PointInfo(static_cast<float>(CX + InR * std::cos(In)), static_cast<float>(CY + InR * std::sin(In)), A1);
  };
  auto OuterPoint = [&] {
    return PointInfo(static_cast<float>(CX + OutR * std::cos(Out)), static_cast<float>(CY + OutR * std::sin(Out)), A2);
  };
  for (int32_t S = 1; S <= N; ++S) {
    // The last triangle goes back to the exact start angles, since the added-up ones carry
    // rounding that could leave a seam.
    if (S == N) {
      if (F) {
        Out = OutStart;
      } else {
        In = InStart;
      }
    }
    const TPointInfo P0 = InnerPoint(), P1 = OuterPoint();
    if (F) {
      // At radius 0 this triangle would have two corners on the centre and no area.
      if (InR > 0) {
        In = S == N ? InStart : In + 2 * Delta;
        const std::array<TPointInfo, 3> Tri{P0, P1, InnerPoint()};
        EmitTriangle(Tri);
      }
    } else {
      Out = S == N ? OutStart : Out + 2 * Delta;
      const std::array<TPointInfo, 3> Tri{P0, P1, OuterPoint()};
      EmitTriangle(Tri);
    }
    F = !F;
  }
}

// Bands

void THLines::CalcMaxDistance() {
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  // The farther side decides, so that both moving edges clear the rectangle when the centre is off
  // the middle.
  MaxDist = std::max(std::fabs(Center.X - S.L), std::fabs(Center.X - S.R)) + EdgeWidth;
}

void THLines::DrawBand(float R1, float R2, float A1, float A2, int32_t) {
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  const float CX = Center.X;
  // A2 goes to the side away from the centre line in both rectangles, so the two halves mirror
  // each other.
  EmitRect(CX - R2, S.T, CX - R1, S.B, A2, A1, A1, A2);
  EmitRect(CX + R1, S.T, CX + R2, S.B, A1, A2, A2, A1);
}

void TVLines::CalcMaxDistance() {
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  MaxDist = std::max(std::fabs(Center.Y - S.T), std::fabs(Center.Y - S.B)) + EdgeWidth;
}

void TVLines::DrawBand(float R1, float R2, float A1, float A2, int32_t) {
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  const float CY = Center.Y;
  EmitRect(S.L, CY - R2, S.R, CY - R1, A2, A2, A1, A1);
  EmitRect(S.L, CY + R1, S.R, CY + R2, A1, A1, A2, A2);
}

// Diagonal

TDiagLines::TDiagLines(int32_t Family, int32_t Variant) : TCommonFilter(0, 0) {
  // Mode 0 moves the line right only, 2 left only, and 1 both ways from the middle; Flip makes it
  // lean the other way.
  Flip = Variant > 2;
  const bool OddVariant = Variant == 1 || Variant == 3;
  if (Family == 8) {
    Mode = 1;
    if (OddVariant) Reverse = true;
  } else if (Family == 10) {
    Mode = OddVariant ? 0 : 2;
  }
}

void TDiagLines::CalcMaxDistance() {
  const int64_t W = static_cast<int64_t>(Rect.Right) - Rect.Left;
  const int64_t H = static_cast<int64_t>(Rect.Bottom) - Rect.Top;
  const int64_t S = W + H;
  // Top is where the line meets the top side; its lower end lies H further left, so a run of W + H
  // sweeps the whole rectangle. For 800 x 600 in mode 1, TopX is 700 and BottomX 100.
  const int64_t Top = Mode == 0 ? 0 : (Mode == 1 ? S / 2 : S);
  TopX = static_cast<float>(Top);
  BottomX = static_cast<float>(Top - H);
  MaxDist = (Mode == 1 ? TopX : static_cast<float>(S)) + EdgeWidth;
  // Swapped last, because MaxDist reads TopX as it was before the flip.
  if (Flip) std::swap(TopX, BottomX);
}

void TDiagLines::DrawBand(float R1, float R2, float A1, float A2, int32_t) {
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  if (Mode != 2)
    EmitQuad(PointInfo(S.L + TopX + R1, S.T, A1), PointInfo(S.L + TopX + R2, S.T, A2),
             PointInfo(S.L + BottomX + R2, S.B, A2), PointInfo(S.L + BottomX + R1, S.B, A1));
  if (Mode != 0)
    EmitQuad(PointInfo(S.L + TopX - R2, S.T, A2), PointInfo(S.L + TopX - R1, S.T, A1),
             PointInfo(S.L + BottomX - R1, S.B, A1), PointInfo(S.L + BottomX - R2, S.B, A2));
}

// Diamond

void TRhombFilter::CalcMaxDistance() {
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  const float CX = Center.X, CY = Center.Y;
  const float W = S.W(), H = S.H();
  // Distance here is |dx| + |dy|, and a gap counts only on an axis where the centre lies outside.
  // For 0..800 x 0..600, a centre at (-100, 300) gives Offset 100 and a travel of 800 + 300 plus
  // the edge.
  const bool InX = S.L <= CX && CX <= S.R, InY = S.T <= CY && CY <= S.B;
  const float GapX = CX < S.L ? S.L - CX : CX - S.R;
  const float GapY = CY < S.T ? S.T - CY : CY - S.B;
  MaxDist = W + H + EdgeWidth;
  if (InX && InY) {
    Offset = 0;
    MaxDist = std::max(CX - S.L, S.R - CX) + std::max(CY - S.T, S.B - CY) + EdgeWidth;
  } else if (InY) {
    Offset = GapX;
    MaxDist = W + std::max(CY - S.T, S.B - CY) + EdgeWidth;
  } else if (InX) {
    Offset = GapY;
    MaxDist = H + std::max(CX - S.L, S.R - CX) + EdgeWidth;
  } else {
    Offset = GapX + GapY;
  }
}

void TRhombFilter::DrawBand(float R1, float R2, float A1, float A2, int32_t) {
  const float A = R1 + Offset, B = R2 + Offset;
  const float CX = Center.X, CY = Center.Y;
  const TPointInfo LeftIn = PointInfo(CX - A, CY, A1), RightIn = PointInfo(CX + A, CY, A1);
  const TPointInfo TopIn = PointInfo(CX, CY - A, A1), BottomIn = PointInfo(CX, CY + A, A1);
  const TPointInfo LeftOut = PointInfo(CX - B, CY, A2), RightOut = PointInfo(CX + B, CY, A2);
  const TPointInfo TopOut = PointInfo(CX, CY - B, A2), BottomOut = PointInfo(CX, CY + B, A2);
  EmitQuad(LeftOut, TopOut, TopIn, LeftIn);
  EmitQuad(TopOut, RightOut, RightIn, TopIn);
  EmitQuad(BottomIn, RightIn, RightOut, BottomOut);
  EmitQuad(LeftIn, BottomIn, BottomOut, LeftOut);
}

// Rectangle

void TSquareFilter::CalcMaxDistance() {
  const shapefilters_impl::TSides S = shapefilters_impl::SidesOf(Rect);
  const float CX = Center.X, CY = Center.Y;
  // Distance here is a half-width, and Ratio turns vertical distances into it. The height must not
  // be 0.
  Ratio = static_cast<double>(S.W()) / static_cast<double>(S.H());
  MaxDist = S.W() + EdgeWidth;
  // Above or below: the half-width at which the rectangle's near edge is reached.
  const double Above = (S.T - CY) * Ratio, Below = (CY - S.B) * Ratio;
  if (CX < S.L || CX > S.R) {
    const double GapX = CX < S.L ? S.L - CX : CX - S.R;
    if (CY < S.T) {
      Offset = static_cast<float>(std::min(Above, GapX));
    } else if (CY > S.B) {
      Offset = static_cast<float>(std::min(Below, GapX));
    } else {
      Offset = static_cast<float>(GapX);
    }
  } else if (CY < S.T) {
    Offset = static_cast<float>(Above);
  } else if (CY > S.B) {
    Offset = static_cast<float>(Below);
  } else {
    Offset = 0;
    // At 800 x 600 with the centre in the middle, 300 * 4 / 3 and 400 are both 400, so all four
    // sides are reached together.
    MaxDist = static_cast<float>(std::max(std::max((CY - S.T) * Ratio, (S.B - CY) * Ratio),
                                          static_cast<double>(std::max(S.R - CX, CX - S.L))) +
                                 EdgeWidth);
  }
  // From here on Ratio is height over width, which DrawBand needs to get half-heights from
  // half-widths.
  Ratio = 1 / Ratio;
}

void TSquareFilter::DrawBand(float R1, float R2, float A1, float A2, int32_t) {
  const float A = R1 + Offset, B = R2 + Offset;
  const float HA = static_cast<float>(A * Ratio), HB = static_cast<float>(B * Ratio);
  const float CX = Center.X, CY = Center.Y;
  // Top, bottom, left and right of the frame; neighbouring quads share the slanted edge between
  // the inner and outer corners, so the fade meets there without a gap.
  EmitQuad(PointInfo(CX - B, CY - HB, A2), PointInfo(CX + B, CY - HB, A2), PointInfo(CX + A, CY - HA, A1),
           PointInfo(CX - A, CY - HA, A1));
  EmitQuad(PointInfo(CX - A, CY + HA, A1), PointInfo(CX + A, CY + HA, A1), PointInfo(CX + B, CY + HB, A2),
           PointInfo(CX - B, CY + HB, A2));
  EmitQuad(PointInfo(CX - B, CY - HB, A2), PointInfo(CX - A, CY - HA, A1), PointInfo(CX - A, CY + HA, A1),
           PointInfo(CX - B, CY + HB, A2));
  EmitQuad(PointInfo(CX + B, CY + HB, A2), PointInfo(CX + A, CY + HA, A1), PointInfo(CX + A, CY - HA, A1),
           PointInfo(CX + B, CY - HB, A2));
}
