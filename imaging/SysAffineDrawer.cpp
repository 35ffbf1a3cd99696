#include "imaging/SysAffineDrawer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Assert.h"

namespace {

// Edge kinds: running down (the right-hand side of an unmirrored image), running up or
// vertical upward (the left-hand side), horizontal.
enum : int32_t { ekDown = 1, ekUp = 2, ekHorizontal = 3 };

// Where an edge crosses a band of rows.
struct TEdgeSpan {
  float Lo, Hi;  // x-range
  int32_t Kind;
};

// The x-range of the edge P -> Q inside rows Y0 to Y1. Sloped and vertical edges count only
// when they run a positive length through the band (an edge that merely touches it at an end
// does not), so every band the image's interior crosses meets one edge of each side.
// Horizontal edges count when they lie strictly inside the band, or anywhere from Y0 to Y1
// with Inclusive.
bool EdgeSpan(TFloatPoint P, TFloatPoint Q, float Y0, float Y1, bool Inclusive, TEdgeSpan& Span) {
  if (P.Y == Q.Y) {
    Span = {std::min(P.X, Q.X), std::max(P.X, Q.X), ekHorizontal};
    return Inclusive ? (P.Y >= Y0 && P.Y <= Y1) : (P.Y > Y0 && P.Y < Y1);
  }
  const float EdgeTop = std::min(P.Y, Q.Y), EdgeBottom = std::max(P.Y, Q.Y);
  if (EdgeBottom <= Y0 || EdgeTop >= Y1) return false;
  Span.Kind = Q.Y > P.Y ? ekDown : ekUp;
  if (P.X == Q.X) {
    Span.Lo = Span.Hi = P.X;
    return true;
  }
  const double Slope = (static_cast<double>(Q.X) - P.X) / (static_cast<double>(Q.Y) - P.Y);
  const double XA = P.X + (Y0 - static_cast<double>(P.Y)) * Slope;
  const double XB = P.X + (Y1 - static_cast<double>(P.Y)) * Slope;
  const double EdgeLeft = std::min(P.X, Q.X), EdgeRight = std::max(P.X, Q.X);
  Span.Lo = static_cast<float>(std::clamp(std::min(XA, XB), EdgeLeft, EdgeRight));
  Span.Hi = static_cast<float>(std::clamp(std::max(XA, XB), EdgeLeft, EdgeRight));
  return true;
}

// The corners of R (shifted by Shift in source units) in the destination, in the order
// (left, top), (right, top), (right, bottom), (left, bottom).
std::array<TFloatPoint, 4> MapQuad(const TFlatBasis& B, const TRect& R, float Shift) {
  const float L = static_cast<float>(R.Left) + Shift, T = static_cast<float>(R.Top) + Shift;
  const float Rt = static_cast<float>(R.Right) + Shift, Bt = static_cast<float>(R.Bottom) + Shift;
  return {FlatBasisPoint(B, {L, T}), FlatBasisPoint(B, {Rt, T}), FlatBasisPoint(B, {Rt, Bt}),
          FlatBasisPoint(B, {L, Bt})};
}

// A float cut to a pixel coordinate far inside the 32-bit range.
int32_t ToCoord(double V) {
  constexpr double Limit = 1 << 30;
  if (!(V > -Limit)) return -(1 << 30);
  if (V > Limit) return 1 << 30;
  return static_cast<int32_t>(V);
}

TFixedPoint ToFixed(TFloatPoint P) { return {SingleToFixed(P.X), SingleToFixed(P.Y)}; }

bool EmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}  // namespace

TAffineDrawer::TAffineDrawer(int32_t BlockWidth, int32_t BandHeight)
    : FBlockWidth(BlockWidth), FBandHeight(BandHeight), FInvBlockWidth(1.0 / BlockWidth) {
  VYK_ASSERT(BlockWidth >= 1 && BandHeight >= 1, "");
}

void TAffineDrawer::ClearGrid() {
  FMarkers.FirstBand = 0;
  FMarkers.BandCount = 0;
}

void TAffineDrawer::Prepare(const TRect& Clip, TFloatPoint Origin, TFlatVector AxisX, TFlatVector AxisY) {
  VYK_ASSERT(Clip.Left >= 0 && Clip.Top >= 0, "");
  FPrepared = false;
  ClearGrid();
  if (!FBasisValid || !SameFloatPoint(FBasis.Origin, Origin) || !SameFloatPoint(FBasis.AxisX, AxisX) ||
      !SameFloatPoint(FBasis.AxisY, AxisY)) {
    FBasis.Origin = Origin;
    FBasis.AxisX = AxisX;
    FBasis.AxisY = AxisY;
    FBasisValid = FlatBasisInit(FBasis, Origin, AxisX, AxisY);
  }
  if (!FBasisValid) return;
  const TFloatPoint Zero = FlatBasisCoords(FBasis, Origin);
  const TFloatPoint Right = FlatBasisCoords(FBasis, {Origin.X + 1, Origin.Y});
  const TFloatPoint Down = FlatBasisCoords(FBasis, {Origin.X, Origin.Y + 1});
  FStepX = ToFixed({Right.X - Zero.X, Right.Y - Zero.Y});
  FStepY = ToFixed({Down.X - Zero.X, Down.Y - Zero.Y});
  if (!Setup()) return;

  // The source covers s from 0 to its width and t from 0 to its height.
  const auto Quad = MapQuad(FBasis, FSourceRect, 0.0f);
  float MinX = Quad[0].X, MaxX = Quad[0].X, MinY = Quad[0].Y, MaxY = Quad[0].Y;
  for (const TFloatPoint& P : Quad) {
    MinX = std::min(MinX, P.X);
    MaxX = std::max(MaxX, P.X);
    MinY = std::min(MinY, P.Y);
    MaxY = std::max(MaxY, P.Y);
  }
  FBounds = {ToCoord(std::trunc(MinX)), ToCoord(std::trunc(MinY)), ToCoord(std::ceil(MaxX)),
             ToCoord(std::ceil(MaxY))};
  FClip = {std::max(FBounds.Left, Clip.Left), std::max(FBounds.Top, Clip.Top), std::min(FBounds.Right, Clip.Right),
           std::min(FBounds.Bottom, Clip.Bottom)};
  if (EmptyRect(FClip)) return;
  BuildBands();
  if (!EmptyRect(FInnerRect)) MarkRect(FInnerRect, mkInner);
  if (!EmptyRect(FExtraRect)) MarkRect(FExtraRect, mkExtra);
  FPrepared = true;
}

void TAffineDrawer::BuildBands() {
  const int32_t First = FClip.Top / FBandHeight;
  const int32_t Last = (FClip.Bottom - 1) / FBandHeight;
  if (Last < First) return;
  const int32_t Count = Last - First + 1;
  if (static_cast<int32_t>(FMarkers.Lines.size()) < Count) FMarkers.Lines.resize(static_cast<std::size_t>(Count));
  FMarkers.FirstBand = First;
  FMarkers.BandCount = Count;
  const auto Quad = MapQuad(FBasis, FSourceRect, 0.0f);
  for (int32_t I = 0; I < Count; ++I) {
    TMarkerLine& Line = FMarkers.Lines[I];
    Line.Start = 0;
    Line.Count = 0;
    const int32_t BandTop = (First + I) * FBandHeight, BandBottom = BandTop + FBandHeight;
    const auto Y0 = static_cast<float>(BandTop), Y1 = static_cast<float>(BandBottom);
    float X0 = std::numeric_limits<float>::max(), X1 = -std::numeric_limits<float>::max();
    for (int E = 0; E < 4; ++E) {
      TEdgeSpan Span;
      if (!EdgeSpan(Quad[E], Quad[(E + 1) % 4], Y0, Y1, false, Span)) continue;
      X0 = std::min(X0, Span.Lo);
      X1 = std::max(X1, Span.Hi);
    }
    X0 = std::max(X0, static_cast<float>(FClip.Left));
    X1 = std::min(X1, static_cast<float>(FClip.Right));
    if (X1 < X0) continue;
    const int32_t K0 = ToCoord(std::trunc(X0 * FInvBlockWidth));
    const int32_t K1 = ToCoord(std::ceil(X1 * FInvBlockWidth)) - 1;
    if (K1 < K0) continue;
    Line.Start = K0;
    Line.Count = K1 - K0 + 1;
    if (static_cast<int32_t>(Line.Markers.size()) < Line.Count) Line.Markers.resize(static_cast<std::size_t>(Line.Count));
    const int32_t RowTop = std::max(BandTop, FClip.Top), RowBottom = std::min(BandBottom, FClip.Bottom);
    for (int32_t K = K0; K <= K1; ++K) {
      TMarker& M = Line.Markers[K - K0];
      M.X0 = std::max(K * FBlockWidth, FClip.Left);
      M.X1 = std::min((K + 1) * FBlockWidth, FClip.Right);
      M.Y0 = RowTop;
      M.Y1 = RowBottom;
      const TFloatPoint C = FlatBasisCoords(FBasis, {static_cast<float>(M.X0) + 0.5f, static_cast<float>(M.Y0) + 0.5f});
      M.Pos = {C.X - 0.5f, C.Y - 0.5f};
      M.FixedPos = ToFixed(M.Pos);
      M.Kind = mkEdge;
    }
  }
}

void TAffineDrawer::MarkRect(const TRect& R, int32_t Kind) {
  // R is in sample positions: its corners are pixel centres.
  const auto Quad = MapQuad(FBasis, R, 0.5f);
  for (int32_t I = 0; I < FMarkers.BandCount; ++I) {
    TMarkerLine& Line = FMarkers.Lines[I];
    if (Line.Count == 0) continue;
    const auto Y0 = static_cast<float>((FMarkers.FirstBand + I) * FBandHeight);
    const auto Y1 = Y0 + static_cast<float>(FBandHeight);
    float Left = -std::numeric_limits<float>::max(), Right = std::numeric_limits<float>::max();
    bool HasLeft = false, HasRight = false, Horizontal = false;
    for (int E = 0; E < 4; ++E) {
      TEdgeSpan Span;
      if (!EdgeSpan(Quad[E], Quad[(E + 1) % 4], Y0, Y1, true, Span)) continue;
      if (Span.Kind == ekHorizontal) {
        Horizontal = true;
      } else if (Span.Kind == ekDown) {
        Right = std::min(Right, Span.Lo);
        HasRight = true;
      } else {
        Left = std::max(Left, Span.Hi);
        HasLeft = true;
      }
    }
    // A band the rectangle's top or bottom edge runs through is not wholly inside it.
    if (Horizontal) continue;
    if (HasLeft != HasRight) VYK_FAIL("INTERNAL ERROR: invalid flags combination");
    if (!HasLeft || !(Left < Right)) continue;
    const int32_t K0 = std::max(ToCoord(std::ceil(Left * FInvBlockWidth)), Line.Start);
    const int32_t K1 = std::min(ToCoord(std::trunc(Right * FInvBlockWidth)) - 1, Line.Start + Line.Count - 1);
    for (int32_t K = K0; K <= K1; ++K) Line.Markers[K - Line.Start].Kind = Kind;
  }
}

void TAffineDrawer::Draw(TSysBitmap& Dst) {
  if (!FPrepared) return;
  VYK_ASSERT(Dst.GetBytesPerPixel() == 3 && Dst.Width() >= FClip.Right && Dst.Height() >= FClip.Bottom, "");
  for (int32_t I = 0; I < FMarkers.BandCount; ++I) {
    const TMarkerLine& Line = FMarkers.Lines[I];
    for (int32_t K = 0; K < Line.Count; ++K) {
      const TMarker& M = Line.Markers[K];
      if (M.Kind == mkSkip) continue;
      VYK_ASSERT(M.Kind >= mkEdge && M.Kind <= mkExtra && FProcs[M.Kind], "");
      FProcs[M.Kind](M, Dst);
    }
  }
}

void TImageDrawer::Dispose() {
  if (FOwnsImage && FImage) RefRelease(FImage);
  FImage = nullptr;
  FOwnsImage = false;
  TAffineDrawer::Dispose();
}

void TImageDrawer::SetImage(TSysBitmap* Image, bool OwnsImage) {
  TSysBitmap* Old = FOwnsImage ? FImage : nullptr;
  ClearGrid();
  FPrepared = false;
  FImage = Image;
  FOwnsImage = OwnsImage;
  if (Old) RefRelease(Old);
  FSrcSize = Image ? Image->Size() : TPoint{0, 0};
  Setup();
}
