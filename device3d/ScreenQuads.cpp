// The quad drawing of the 3D screen and the projection functions it places quads with.
#include <cmath>
#include <vector>

#include "device3d/CustomTexture.h"
#include "device3d/Screen3D.h"
#include "device3d/VertexBuffer.h"
#include "foundation/Assert.h"

// Draws plain and textured quads in 3D as pairs of triangles, and quads whose edges fade out over
// a thin strip. The faded kind takes two steps: PrepareAntialiasedQuad projects the corners to the
// screen and lays a 4 by 4 grid of points around them, then DrawAntialiasedQuad turns that grid
// into triangles. Batches are flushed before the drawing call returns. The projection leaves
// points of depth 0 in place and moves others along their line to the camera.
TFloatPoint ProjectPoint(const T3DPoint& P, const T3DPoint& Camera, double K) {
  const double D = static_cast<double>(P.Z) * K - Camera.Z;
  const double F = std::fabs(D) >= 1e-6 ? 1.0 / D : 1000000.0;
  const double CX = Camera.X, CY = Camera.Y, CZ = Camera.Z;
  return {static_cast<float>(CX + (CX - P.X) * CZ * F), static_cast<float>(CY + (CY - P.Y) * CZ * F)};
}

// Finds where the line from the camera through S meets the plane. The sum is done with depths
// multiplied by K, which is why K scales Nx, Ny and O.Z but not Nz; the depth stored in P.Z is in
// that scaled measure too. Camera.Z divides the slopes, so it must not be 0.
void ScreenPointToPlane(T3DPoint& P, const TFloatPoint& S, const T3DBasis& Plane, const T3DPoint& Camera, double K) {
  VYK_ASSERT(Camera.Z != 0, "  Camera.Z = 0  ");
  const T3DPoint& A = Plane.AxisX;
  const T3DPoint& B = Plane.AxisY;
  const T3DPoint& O = Plane.Origin;
  const double Nz = static_cast<double>(A.X) * B.Y - static_cast<double>(A.Y) * B.X;
  const double Nx = (static_cast<double>(A.Y) * B.Z - static_cast<double>(A.Z) * B.Y) * K;
  const double Ny = (static_cast<double>(A.Z) * B.X - static_cast<double>(A.X) * B.Z) * K;
  const double MZ = -static_cast<double>(Camera.Z);
  double D = (S.Y - static_cast<double>(Camera.Y)) / MZ * Ny + (S.X - static_cast<double>(Camera.X)) / MZ * Nx + Nz;
  // A line nearly parallel to the plane would divide by almost zero; this floor keeps the result
  // finite.
  if (std::fabs(D) < 1e-6) D = 1e-6;
  const double Z = (O.Z * Nz * K + (static_cast<double>(O.Y) - S.Y) * Ny + (static_cast<double>(O.X) - S.X) * Nx) / D;
  P.Z = static_cast<float>(Z);
  P.X = static_cast<float>((S.X - static_cast<double>(Camera.X)) * (Z - Camera.Z) / MZ + Camera.X);
  P.Y = static_cast<float>((S.Y - static_cast<double>(Camera.Y)) * (Z - Camera.Z) / MZ + Camera.Y);
}

bool PointBehindPlane(const T3DBasis& Plane, const T3DPoint& Camera) {
  return Basis3DCoordsZDiv(Plane, Camera, DepthScale).Z < 0;
}

// Comparing the squared cosine needs no root and counts opposite directions as parallel too. The
// limit is about 5.7 degrees: (10, 0) and (10, 1) give 10000 / 10100 = 0.9901 and pass, while (10,
// 2) gives 0.96 and does not. Edges no longer than 0.1 count as parallel, which also keeps zero
// out of the division.
bool EdgesNearlyParallel(const TFlatVector& U, const TFlatVector& V) {
  const double UU = static_cast<double>(U.X) * U.X + static_cast<double>(U.Y) * U.Y;
  const double VV = static_cast<double>(V.X) * V.X + static_cast<double>(V.Y) * V.Y;
  if (UU <= 0.01 || VV <= 0.01) return true;
  const double UV = static_cast<double>(U.X) * V.X + static_cast<double>(U.Y) * V.Y;
  return UV * UV / (UU * VV) > 0.99;
}

// P1 and P4 are opposite corners; the triangles share the edge P2 to P3 and wind the same way.
void T3DScreen::FillColoredQuad(const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, const T3DPoint& P4,
                                uint32_t C1, uint32_t C2, uint32_t C3, uint32_t C4) {
  if (!IsReady()) return;
  QuadBuffer->SetTextures({}, 0);
  QuadBuffer->AddTriangle(P1, P2, P3, {}, {}, {}, C1, C2, C3, 0);
  QuadBuffer->AddTriangle(P2, P4, P3, {}, {}, {}, C2, C4, C3, 0);
  QuadBuffer->Flush();
}

// The first rectangle sets the shape of the quad as well as the first texture's coordinates; the
// others give texture coordinates only. C1 to C4 belong to left bottom, left top, right bottom and
// right top.
void T3DScreen::DrawColoredQuad(std::span<TCustomTexture* const> Textures, int32_t Count, const T3DPoint& Pos,
                                const TFloatPoint& Org, const T3DPoint& AxisX, const T3DPoint& AxisY,
                                std::span<const TFloatRect> SrcRects, uint32_t C1, uint32_t C2, uint32_t C3,
                                uint32_t C4) {
  VYK_ASSERT(Count <= 7, "Too Many Textures at T3DScreen.DrawColoredQuad");
  if (!IsReady()) return;
  VYK_ASSERT(!SrcRects.empty() && static_cast<std::size_t>(Count) <= SrcRects.size(),
             "T3DScreen.DrawColoredQuad: fewer source rectangles than textures");
  QuadBuffer->SetTextures(Textures, Count);
  QuadBuffer->ColorModulate = 1;
  const TFloatRect& R = SrcRects[0];
  // Org is the source point that lands on Pos. With Org (0, 0), Pos (100, 50, 0), AxisX (2, 0, 0)
  // and AxisY (0, 1, 0), source point (10, 20) goes to (120, 70, 0).
  auto Corner = [&](float X, float Y) {
    const float DX = X - Org.X, DY = Y - Org.Y;
    return T3DPoint{Pos.X + AxisX.X * DX + AxisY.X * DY, Pos.Y + AxisX.Y * DX + AxisY.Y * DY,
                    Pos.Z + AxisX.Z * DX + AxisY.Z * DY};
  };
  const T3DPoint LB = Corner(R.Left, R.Bottom), LT = Corner(R.Left, R.Top), RB = Corner(R.Right, R.Bottom),
                 RT = Corner(R.Right, R.Top);
  TFloatPoint UVLB[7], UVLT[7], UVRB[7], UVRT[7];
  for (int32_t I = 0; I < Count; ++I) {
    const TFloatRect& S = SrcRects[static_cast<std::size_t>(I)];
    UVLB[I] = {S.Left, S.Bottom};
    UVLT[I] = {S.Left, S.Top};
    UVRB[I] = {S.Right, S.Bottom};
    UVRT[I] = {S.Right, S.Top};
  }
  const std::size_t N = static_cast<std::size_t>(Count);
  QuadBuffer->AddTriangle(LB, LT, RB, {UVLB, N}, {UVLT, N}, {UVRB, N}, C1, C2, C3, Count);
  QuadBuffer->AddTriangle(RB, LT, RT, {UVRB, N}, {UVLT, N}, {UVRT, N}, C3, C2, C4, Count);
  QuadBuffer->Flush();
  // The buffer is shared, and FillColoredQuad does not set this itself, so it has to be off again
  // after the flush.
  QuadBuffer->ColorModulate = 0;
}

void T3DScreen::DrawTexture(TCustomTexture* Texture, const T3DPoint& Pos, const TFloatPoint& Org,
                            const T3DPoint& AxisX, const T3DPoint& AxisY, const TFloatRect& SrcRect) {
  VYK_ASSERT(Texture != nullptr, "T3DScreen.DrawTexture: no texture");
  if (Texture->Opacity == 0) return;
  const uint32_t C = (static_cast<uint32_t>(Texture->Opacity) << 24) | 0xFFFFFFu;
  TCustomTexture* T[1] = {Texture};
  DrawColoredQuad(T, 1, Pos, Org, AxisX, AxisY, {&SrcRect, 1}, C, C, C, C);
}

// Grid points are numbered row * 4 + column: 5, 6, 9 and 10 are the real corners, the rest form
// the rim. Flag bits 1, 2, 4 and 8 stand for left, top, right and bottom; an edge without its bit
// gets a zero offset.
void T3DScreen::PrepareAntialiasedQuad(TAntialiasQuad& Quad, const T3DBasis& Plane, const TFloatPoint& Org,
                                       const T3DPoint& Camera, const TFloatRect& SrcRect, uint8_t Flags) const {
  T3DPoint* P = Quad.Points;
  auto Inner = [&](float X, float Y) {
    const float DX = X - Org.X, DY = Y - Org.Y;
    return T3DPoint{Plane.Origin.X + Plane.AxisX.X * DX + Plane.AxisY.X * DY,
                    Plane.Origin.Y + Plane.AxisX.Y * DX + Plane.AxisY.Y * DY,
                    Plane.Origin.Z + Plane.AxisX.Z * DX + Plane.AxisY.Z * DY};
  };
  P[5] = Inner(SrcRect.Left, SrcRect.Top);
  P[6] = Inner(SrcRect.Right, SrcRect.Top);
  P[9] = Inner(SrcRect.Left, SrcRect.Bottom);
  P[10] = Inner(SrcRect.Right, SrcRect.Bottom);
  const TFloatPoint S5 = ProjectPoint(P[5], Camera, DepthScale), S6 = ProjectPoint(P[6], Camera, DepthScale),
                    S9 = ProjectPoint(P[9], Camera, DepthScale), S10 = ProjectPoint(P[10], Camera, DepthScale);
  const TFlatVector Left = FlatVectorBetween(S9, S5), Top = FlatVectorBetween(S5, S6),
                    Right = FlatVectorBetween(S6, S10), Bottom = FlatVectorBetween(S10, S9);
  // A quad seen almost edge-on has no dependable outward direction. Only the local copy of Flags
  // is cleared: strips the caller still draws have no area, as the rim falls on the corners.
  if (EdgesNearlyParallel(Left, Top) || EdgesNearlyParallel(Right, Top) || EdgesNearlyParallel(Left, Bottom) ||
      EdgesNearlyParallel(Right, Bottom))
    Flags = 0;
  const bool Behind = PointBehindPlane(Plane, Camera);
  auto Offset = [&](TFlatVector E, bool On, double Scale) {
    if (!On) return TFlatVector{0, 0};
    // The edges are taken in one direction round the quad, so the same perpendicular side is
    // outward for all four. Seen from behind, that direction turns over on the screen and the
    // other side is needed.
    const TFlatVector T = Behind ? FlatVectorPerpRight(E) : FlatVectorPerpLeft(E);
    const TFlatVector N = NormalizeFlatVectorMax(T);
    return TFlatVector{static_cast<float>(N.X * Scale), static_cast<float>(N.Y * Scale)};
  };
  const TFlatVector OL = Offset(Left, Flags & 1, InvScaleX), OT = Offset(Top, Flags & 2, InvScaleY),
                    OR = Offset(Right, Flags & 4, InvScaleX), OB = Offset(Bottom, Flags & 8, InvScaleY);
  const double K = DepthScale / Camera.Z;
  auto Move = [&](const T3DPoint& C, TFlatVector O) {
    // Cancels the perspective shrinking, so a strip is equally wide on the screen at any depth.
    // With DepthScale 1, Camera.Z -1000 and a corner at depth 500, F is 1.5, and a move of 1.5
    // there projects to 1.
    const double F = 1 - C.Z * K;
    return T3DPoint{static_cast<float>(C.X + O.X * F), static_cast<float>(C.Y + O.Y * F), C.Z};
  };
  P[1] = Move(P[5], OT);
  P[2] = Move(P[6], OT);
  P[4] = Move(P[5], OL);
  P[7] = Move(P[6], OR);
  P[8] = Move(P[9], OL);
  P[11] = Move(P[10], OR);
  P[13] = Move(P[9], OB);
  P[14] = Move(P[10], OB);
  auto Both = [](const T3DPoint& C, const T3DPoint& A, const T3DPoint& B) {
    return T3DPoint{C.X + (A.X - C.X) + (B.X - C.X), C.Y + (A.Y - C.Y) + (B.Y - C.Y), C.Z + (A.Z - C.Z) + (B.Z - C.Z)};
  };
  P[0] = Both(P[5], P[1], P[4]);
  P[3] = Both(P[6], P[2], P[7]);
  P[12] = Both(P[9], P[13], P[8]);
  P[15] = Both(P[10], P[14], P[11]);
  TFloatPoint* T = Quad.TexCoords;
  T[5] = {SrcRect.Left, SrcRect.Top};
  T[6] = {SrcRect.Right, SrcRect.Top};
  T[9] = {SrcRect.Left, SrcRect.Bottom};
  T[10] = {SrcRect.Right, SrcRect.Bottom};
  // Rim points repeat the texture coordinate of their nearest corner, so a strip stretches the
  // edge pixels outward.
  T[0] = T[1] = T[4] = T[5];
  T[2] = T[3] = T[7] = T[6];
  T[8] = T[12] = T[13] = T[9];
  T[11] = T[14] = T[15] = T[10];
}

// Rim points keep the RGB of their corner with alpha 0, which makes the fade: index 7 is row 1,
// column 3, so it gets CTR without its alpha.
uint32_t T3DScreen::GridColor(int32_t Index, uint32_t CTL, uint32_t CTR, uint32_t CBL, uint32_t CBR) const {
  const int32_t Row = Index / 4, Col = Index % 4;
  uint32_t C = Row < 2 ? (Col < 2 ? CTL : CTR) : (Col < 2 ? CBL : CBR);
  if (Index != 5 && Index != 6 && Index != 9 && Index != 10) C &= 0x00FFFFFFu;
  return C;
}

void T3DScreen::DrawGridTriangle(const TAntialiasQuad& Quad, int32_t A, int32_t B, int32_t C, uint32_t CA,
                                 uint32_t CB, uint32_t CC, int32_t Count) {
  VYK_ASSERT(Count == 0 || Count == 1 || Count == 3, "T3DScreen.DrawAntialiasedQuad: 0, 1 or 3 textures");
  TFloatPoint UV[3][3];
  const int32_t Idx[3] = {A, B, C};
  for (int V = 0; V < 3; ++V) {
    const TFloatPoint T = Quad.TexCoords[Idx[V]];
    UV[V][0] = T;
    // The second and third textures are read at half the coordinates of the first: (64, 32)
    // becomes (32, 16).
    UV[V][1] = UV[V][2] = {T.X * 0.5f, T.Y * 0.5f};
  }
  const std::size_t N = static_cast<std::size_t>(Count);
  AntialiasBuffer->AddTriangle(Quad.Points[A], Quad.Points[B], Quad.Points[C], {UV[0], N}, {UV[1], N}, {UV[2], N},
                               CA, CB, CC, Count);
}

void T3DScreen::DrawGridQuad(const TAntialiasQuad& Quad, int32_t A, int32_t B, int32_t C, int32_t D, uint32_t CTL,
                             uint32_t CTR, uint32_t CBL, uint32_t CBR, int32_t Count) {
  auto G = [&](int32_t I) { return GridColor(I, CTL, CTR, CBL, CBR); };
  DrawGridTriangle(Quad, A, B, D, G(A), G(B), G(D), Count);
  DrawGridTriangle(Quad, D, B, C, G(D), G(B), G(C), Count);
}

void T3DScreen::DrawAntialiasedQuad(std::span<TCustomTexture* const> Textures, int32_t Count,
                                    const TAntialiasQuad& Quad, uint32_t CTL, uint32_t CTR, uint32_t CBL, uint32_t CBR,
                                    uint8_t Flags) {
  if (!IsReady()) return;
  AntialiasBuffer->SetTextures(Textures, Count);
  AntialiasBuffer->ColorModulate = 1;
  const bool L = Flags & 1, T = Flags & 2, R = Flags & 4, B = Flags & 8;
  auto Q = [&](int32_t A, int32_t Bb, int32_t C, int32_t D) {
    DrawGridQuad(Quad, A, Bb, C, D, CTL, CTR, CBL, CBR, Count);
  };
  if ((Flags & 15) == 0) {
    Q(9, 5, 6, 10);
  } else {
    // A corner piece joins two faded strips, so it is drawn only when both of its edges have their
    // bit.
    if (L && T) Q(4, 0, 1, 5);
    if (T) Q(5, 1, 2, 6);
    if (R && T) Q(6, 2, 3, 7);
    if (L) Q(8, 4, 5, 9);
    DrawGridTriangle(Quad, 9, 5, 10, CBL, CTL, CBR, Count);
    DrawGridTriangle(Quad, 10, 5, 6, CBR, CTL, CTR, Count);
    if (R) Q(10, 6, 7, 11);
    if (L && B) Q(12, 8, 9, 13);
    if (B) Q(13, 9, 10, 14);
    if (R && B) Q(14, 10, 11, 15);
  }
  AntialiasBuffer->Flush();
  AntialiasBuffer->ColorModulate = 0;
}
