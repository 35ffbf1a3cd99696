/*
 * Implements the larger operations on single-precision points, vectors, rectangles and affine
 * frames. Conversions to integers round first and check the range before casting, because casting
 * an out-of-range or NaN value is undefined in C++. The frames work in two steps: an Init function
 * stores the axes and the inverse determinant, and the Coords functions multiply by that stored
 * inverse, so they need an Init that returned true. Determinants and the solving products are
 * computed in double and narrowed to float at the end.
 */
#include "foundation/FloatTypes.h"

#include <bit>
#include <limits>

TFloatPoint RectCenterF(const TRect& R) {
  // Two coordinates near 2,000,000,000 add up to about 4,000,000,000, which would overflow 32
  // bits.
  const int64_t SX = static_cast<int64_t>(R.Left) + R.Right;
  const int64_t SY = static_cast<int64_t>(R.Top) + R.Bottom;
  return {static_cast<float>(static_cast<double>(SX) * 0.5), static_cast<float>(static_cast<double>(SY) * 0.5)};
}

int32_t SingleToFixed(float V) {
  // For 1.0 this is 65535.5, and the tie goes to the even 65536; for 3/65536 it is 2.5, which
  // rounds to 2.
  const double X = 65536.0 * static_cast<double>(V) - 0.5;
  if (std::isnan(X)) return 0;
  // nearbyint rounds in the current mode, which the program leaves at nearest-even.
  const double R = std::nearbyint(X);
  if (R >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (R <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(R);
}

namespace {
namespace floattypes_conv {
// The integer part of an already rounded V, or the Int32 minimum when V does not fit.
int32_t WholeToInt32(double V) {
  // Written as a negated range test so that NaN, which fails both comparisons, also takes this
  // branch. A result of -2147483648 can therefore be a real value or a failure.
  if (!(V >= -2147483648.0 && V <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(V);
}
}  // namespace floattypes_conv
}  // namespace

// Truncating before the range check lets 2147483647.9 through as 2147483647, whereas RoundToInt32
// turns it into 2147483648, which no longer fits.
int32_t TruncToInt32(double V) { return floattypes_conv::WholeToInt32(std::trunc(V)); }

int32_t RoundToInt32(double V) {
  // nearbyint rounds in the current mode, which the program leaves at nearest-even.
  return floattypes_conv::WholeToInt32(std::nearbyint(V));
}

int64_t FloatPointToFixed(TFloatPoint P) {
  // The cast through uint32_t stops a negative X from sign-extending into Y's half: (-1, 1) gives
  // 0x00010000FFFF0000.
  const uint64_t Lo = static_cast<uint32_t>(SingleToFixed(P.X));
  const uint64_t Hi = static_cast<uint32_t>(SingleToFixed(P.Y));
  return static_cast<int64_t>((Hi << 32) | Lo);
}

float Point3DDistance(T3DPoint A, T3DPoint B) {
  const float DX = B.X - A.X, DY = B.Y - A.Y, DZ = B.Z - A.Z;
  return std::sqrt(DX * DX + DY * DY + DZ * DZ);
}

TFlatVector FlatVectorDiv(TFlatVector V, float K) {
  // IsNonZero is also false for NaN, and its threshold keeps 1 / K within the float range.
  if (!IsNonZero(K)) return V;
  return FlatVectorScale(V, 1.0f / K);
}

T3DPoint NormalizeVector3D(T3DPoint V) {
  const float Length = std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
  if (!IsNonZero(Length)) return V;
  return Vector3DScale(V, 1.0f / Length);
}

TFlatVector NormalizeFlatVectorMax(TFlatVector V) {
  // For (3, -4) the divisor is 4 and the result (0.75, -1), so the direction is kept without a
  // square root.
  const float M = MaxSingle(std::fabs(V.X), std::fabs(V.Y));
  if (!IsNonZero(M)) return V;
  return FlatVectorScale(V, 1.0f / M);
}

bool SameBasis3D(const T3DBasis& A, const T3DBasis& B) {
  auto Same = [](const T3DPoint& P, const T3DPoint& Q) { return P.X == Q.X && P.Y == Q.Y && P.Z == Q.Z; };
  return Same(A.Origin, B.Origin) && Same(A.AxisX, B.AxisX) && Same(A.AxisY, B.AxisY) && Same(A.AxisZ, B.AxisZ);
}

bool OffsetFloatRect(TFloatRect& R, double DX, double DY) {
  R.Left = static_cast<float>(R.Left + DX);
  R.Top = static_cast<float>(R.Top + DY);
  R.Right = static_cast<float>(R.Right + DX);
  R.Bottom = static_cast<float>(R.Bottom + DY);
  return true;
}

TFloatRect EmptyIntersection() {
  const float Far = std::bit_cast<float>(0x7F7FC99Eu);   // 3.4e38
  const float Near = std::bit_cast<float>(0x00000001u);  // 1.5e-45
  // Left lies beyond Right and Top beyond Bottom, so IsEmptyFloatRect is true for this value.
  return {Far, Far, Near, Near};
}

bool IntersectFloatRect(TFloatRect& Dest, TFloatRect A, TFloatRect B) {
  // A and B are copies, so Dest may be either of the caller's rectangles.
  Dest = A;
  // The larger left and top and the smaller right and bottom win: (0, 0, 10, 10) with (4, 5, 20,
  // 8) gives (4, 5, 10, 8).
  if (B.Left > A.Left) Dest.Left = B.Left;
  if (B.Top > A.Top) Dest.Top = B.Top;
  if (B.Right < A.Right) Dest.Right = B.Right;
  if (B.Bottom < A.Bottom) Dest.Bottom = B.Bottom;
  if (IsEmptyFloatRect(Dest)) {
    Dest = EmptyIntersection();
    return false;
  }
  return true;
}

bool FlatBasisInit(TFlatBasis& B, TFloatPoint Origin, TFlatVector AxisX, TFlatVector AxisY) {
  B.Origin = Origin;
  B.AxisX = AxisX;
  B.AxisY = AxisY;
  const double D = static_cast<double>(AxisX.X) * AxisY.Y - static_cast<double>(AxisY.X) * AxisX.Y;
  if (IsNonZero(static_cast<float>(D))) {
    B.InvDet = 1.0 / D;
    return true;
  }
  // A zero inverse makes FlatBasisCoords return zeros for finite input instead of infinities.
  B.InvDet = 0;
  return false;
}

TFloatPoint FlatBasisPoint(const TFlatBasis& B, TFloatPoint UV) {
  return {B.Origin.X + B.AxisX.X * UV.X + B.AxisY.X * UV.Y, B.Origin.Y + B.AxisX.Y * UV.X + B.AxisY.Y * UV.Y};
}

TFloatPoint FlatBasisCoords(const TFlatBasis& B, TFloatPoint P) {
  const double DX = P.X - B.Origin.X;
  const double DY = P.Y - B.Origin.Y;
  // Cramer's rule in 2D. With origin (1, 1), axes (2, 0) and (0, 4) and P = (5, 9), the offset is
  // (4, 8) and InvDet 1/8, so U = 16/8 = 2 and V = 16/8 = 2.
  return {static_cast<float>((DX * B.AxisY.Y - DY * B.AxisY.X) * B.InvDet),
          static_cast<float>((DY * B.AxisX.X - DX * B.AxisX.Y) * B.InvDet)};
}

namespace {

struct TVec3D {
  double X, Y, Z;
};

TVec3D Wide(const T3DPoint& P) { return {P.X, P.Y, P.Z}; }
TVec3D Cross(const TVec3D& A, const TVec3D& B) {
  return {A.Y * B.Z - B.Y * A.Z, A.Z * B.X - B.Z * A.X, A.X * B.Y - B.X * A.Y};
}
double Dot(const TVec3D& A, const TVec3D& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }

// Cramer's rule for the offset D from the origin; each coordinate is also divided by Scale.
T3DPoint SolveBasis(const T3DBasis& B, const TVec3D& D, double Scale) {
  const TVec3D X = Wide(B.AxisX), Y = Wide(B.AxisY), Z = Wide(B.AxisZ);
  const double K = B.InvDet / Scale;
  return {static_cast<float>(Dot(D, Cross(Y, Z)) * K), static_cast<float>(Dot(X, Cross(D, Z)) * K),
          static_cast<float>(Dot(X, Cross(Y, D)) * K)};
}

}  // namespace

bool Basis3DInit(T3DBasis& B, T3DPoint Origin, T3DPoint AxisX, T3DPoint AxisY, T3DPoint AxisZ) {
  B.Origin = Origin;
  B.AxisX = AxisX;
  B.AxisY = AxisY;
  B.AxisZ = AxisZ;
  const double D = Dot(Wide(AxisX), Cross(Wide(AxisY), Wide(AxisZ)));
  // Unlike the 2D version, a failed Init leaves the raw determinant here, so the return value is
  // what tells whether an inverse exists.
  B.InvDet = D;
  if (!IsNonZero(static_cast<float>(D))) return false;
  B.InvDet = 1.0 / D;
  return true;
}

T3DPoint Basis3DVector(const T3DBasis& B, T3DPoint UVW) {
  return Vector3DCombine3(B.AxisX, B.AxisY, B.AxisZ, UVW.X, UVW.Y, UVW.Z);
}

T3DPoint Basis3DPoint(const T3DBasis& B, T3DPoint UVW) { return Point3DAdd(B.Origin, Basis3DVector(B, UVW)); }

T3DPoint Basis3DCoords(const T3DBasis& B, T3DPoint P) {
  return SolveBasis(B, Wide(Vector3DBetween(B.Origin, P)), 1.0);
}

T3DPoint Basis3DCoordsZDiv(const T3DBasis& B, T3DPoint P, double K) {
  // The whole offset is multiplied by K, which turns P.Z / K - Origin.Z into P.Z - Origin.Z * K;
  // SolveBasis then divides K out again, so K must not be 0. With unit axes at the origin, P.Z = 8
  // and K = 4 give W = 2.
  const TVec3D D = {(static_cast<double>(P.X) - B.Origin.X) * K, (static_cast<double>(P.Y) - B.Origin.Y) * K,
                    P.Z - B.Origin.Z * K};
  return SolveBasis(B, D, K);
}
