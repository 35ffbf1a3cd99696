#pragma once
// Single-precision geometry: points, sizes, 2D and 3D vectors, rectangles, 2D and 3D affine
// bases with their inverse mappings, and 16.16 fixed-point conversion. Every division is
// guarded by IsNonZero; a guarded operation that cannot divide leaves its input unchanged.
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/Rect.h"

// A point; also a size (width, height) or a difference.
struct TFloatPoint {
  float X;
  float Y;
};
// A 2D vector: the same record as a point.
using TFlatVector = TFloatPoint;

// A 3D point; also a 3D vector.
struct T3DPoint {
  float X;
  float Y;
  float Z;
};

// Empty when Right <= Left or Bottom <= Top.
struct TFloatRect {
  float Left;
  float Top;
  float Right;
  float Bottom;
};

// A 2D affine frame; InvDet is 1 / the determinant of the axes once FlatBasisInit succeeded.
struct TFlatBasis {
  TFloatPoint Origin;
  TFlatVector AxisX;
  TFlatVector AxisY;
  double InvDet;
};

// A 3D affine frame; InvDet is 1 / the determinant of the axes once Basis3DInit succeeded.
struct T3DBasis {
  T3DPoint Origin;
  T3DPoint AxisX;
  T3DPoint AxisY;
  T3DPoint AxisZ;
  double InvDet;
};

using TDynFloatPointArray = std::vector<TFloatPoint>;

// True when X is safely away from 0 for a division: |X| above 1 / 3.4e38.
inline bool IsNonZero(float X) {
  const double D = X;
  return D < -2.9411764705882355e-39 || D > 2.9411764705882355e-39;
}

// Makers and conversions.
inline TFloatPoint FloatPoint(float X, float Y) { return {X, Y}; }
inline TFloatPoint FloatSize(float W, float H) { return {W, H}; }
inline TFlatVector FlatVector(float X, float Y) { return {X, Y}; }
inline T3DPoint Point3D(float X, float Y, float Z) { return {X, Y, Z}; }
inline T3DPoint Vector3D(float X, float Y, float Z) { return {X, Y, Z}; }
inline T3DPoint Point3DOf(TFloatPoint P, float Z) { return {P.X, P.Y, Z}; }
inline T3DPoint Vector3DOf(TFlatVector V, float Z) { return {V.X, V.Y, Z}; }
inline TFloatRect FloatRect(float L, float T, float R, float B) { return {L, T, R, B}; }
inline TFloatRect FloatBounds(float X, float Y, float W, float H) { return {X, Y, X + W, Y + H}; }
inline TFloatRect RectToFloatRect(const TRect& R) {
  return {static_cast<float>(R.Left), static_cast<float>(R.Top), static_cast<float>(R.Right),
          static_cast<float>(R.Bottom)};
}
inline TFloatRect SizeToFloatRect(int32_t W, int32_t H) { return {0, 0, static_cast<float>(W), static_cast<float>(H)}; }
inline TFloatPoint PointToFloatPoint(TPoint P) { return {static_cast<float>(P.X), static_cast<float>(P.Y)}; }
// The centre, with the side sums taken in 64 bits.
TFloatPoint RectCenterF(const TRect& R);
inline float FixedToSingle(int32_t V) { return static_cast<float>(V / 65536.0); }
// round(65536·V − 0.5), ties to even; values beyond the 32-bit range saturate, NaN gives 0.
int32_t SingleToFixed(float V);
// SingleToFixed of X in the low and of Y in the high 32 bits.
int64_t FloatPointToFixed(TFloatPoint P);
// Single to Int32 for values computed from geometry: truncated toward zero, or rounded to the
// nearest with halves to the even one. NaN and values outside the Int32 range give -2147483648.
int32_t TruncToInt32(double V);
int32_t RoundToInt32(double V);

// Arithmetic.
inline TFloatPoint FloatPointAdd(TFloatPoint A, TFloatPoint B) { return {A.X + B.X, A.Y + B.Y}; }
inline TFloatPoint FloatPointPlus(TFloatPoint A, TFloatPoint B) { return {A.X + B.X, A.Y + B.Y}; }
inline TFloatPoint FlatVectorAdd(TFloatPoint P, TFlatVector V) { return {P.X + V.X, P.Y + V.Y}; }
inline TFloatPoint OffsetFloatPoint(TFloatPoint P, float DX, float DY) { return {P.X + DX, P.Y + DY}; }
inline TFloatPoint FloatPointScale(TFloatPoint P, float K) { return {P.X * K, P.Y * K}; }
inline TFlatVector FlatVectorScale(TFlatVector V, float K) { return {V.X * K, V.Y * K}; }
inline TFlatVector FlatVectorBetween(TFloatPoint A, TFloatPoint B) { return {B.X - A.X, B.Y - A.Y}; }
inline T3DPoint Vector3DBetween(T3DPoint A, T3DPoint B) { return {B.X - A.X, B.Y - A.Y, B.Z - A.Z}; }
inline T3DPoint Point3DAdd(T3DPoint A, T3DPoint B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline T3DPoint Vector3DAdd(T3DPoint A, T3DPoint B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline T3DPoint Vector3DScale(T3DPoint V, float K) { return {V.X * K, V.Y * K, V.Z * K}; }
inline TFlatVector FlatVectorCombine(TFlatVector A, TFlatVector B, float KA, float KB) {
  return {A.X * KA + B.X * KB, A.Y * KA + B.Y * KB};
}
inline T3DPoint Vector3DCombine(T3DPoint A, T3DPoint B, float KA, float KB) {
  return {A.X * KA + B.X * KB, A.Y * KA + B.Y * KB, A.Z * KA + B.Z * KB};
}
inline T3DPoint Vector3DCombine3(T3DPoint A, T3DPoint B, T3DPoint C, float KA, float KB, float KC) {
  return {A.X * KA + B.X * KB + C.X * KC, A.Y * KA + B.Y * KB + C.Y * KC, A.Z * KA + B.Z * KB + C.Z * KC};
}
inline float FlatVectorDot(TFlatVector A, TFlatVector B) { return A.X * B.X + A.Y * B.Y; }
inline T3DPoint Vector3DCross(T3DPoint A, T3DPoint B) {
  return {A.Y * B.Z - B.Y * A.Z, A.Z * B.X - B.Z * A.X, A.X * B.Y - B.X * A.Y};
}
inline float FlatVectorLength(TFlatVector V) { return std::sqrt(V.X * V.X + V.Y * V.Y); }
float Point3DDistance(T3DPoint A, T3DPoint B);
inline TFlatVector FlatVectorPerpRight(TFlatVector V) { return {V.Y, -V.X}; }
inline TFlatVector FlatVectorPerpLeft(TFlatVector V) { return {-V.Y, V.X}; }
// V / K; V unchanged when K is (nearly) 0.
TFlatVector FlatVectorDiv(TFlatVector V, float K);
// V scaled to length 1; unchanged when its length is (nearly) 0.
T3DPoint NormalizeVector3D(T3DPoint V);
// V scaled so that its larger component becomes ±1; unchanged when both are (nearly) 0.
TFlatVector NormalizeFlatVectorMax(TFlatVector V);
// A when B > A, else B (B also when either is NaN).
inline float MinSingle(float A, float B) { return B > A ? A : B; }
// B when A <= B or either is NaN, else A.
inline float MaxSingle(float A, float B) { return (A <= B || std::isnan(A) || std::isnan(B)) ? B : A; }
// Lo below Lo, Hi above Hi, else V (a NaN stays NaN).
inline float ClampSingle(float V, float Lo, float Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }

// Exact comparisons.
inline bool SameFloatPoint(TFloatPoint A, TFloatPoint B) { return A.X == B.X && A.Y == B.Y; }
inline bool SameFloatRect(const TFloatRect& A, const TFloatRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}
// Origin and axes; InvDet is not compared.
bool SameBasis3D(const T3DBasis& A, const T3DBasis& B);

// Rectangles.
inline bool IsEmptyFloatRect(const TFloatRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
inline float FloatRectWidth(const TFloatRect& R) { return R.Right - R.Left; }
inline float FloatRectHeight(const TFloatRect& R) { return R.Bottom - R.Top; }
// Moves all four sides; always true.
bool OffsetFloatRect(TFloatRect& R, double DX, double DY);
// What IntersectFloatRect gives for no overlap: Left = Top = the largest Single,
// Right = Bottom = the smallest positive Single.
TFloatRect EmptyIntersection();
// Dest := the overlap of A and B; true when it is not empty, else Dest is EmptyIntersection()
// (rectangles that only touch do not overlap). Dest may be A or B.
bool IntersectFloatRect(TFloatRect& Dest, TFloatRect A, TFloatRect B);

// Bases. Init stores the frame; false (and no inverse) when the axes are (nearly) dependent.
bool FlatBasisInit(TFlatBasis& B, TFloatPoint Origin, TFlatVector AxisX, TFlatVector AxisY);
// Origin + AxisX·U + AxisY·V.
TFloatPoint FlatBasisPoint(const TFlatBasis& B, TFloatPoint UV);
// The (U, V) of P: the inverse of FlatBasisPoint.
TFloatPoint FlatBasisCoords(const TFlatBasis& B, TFloatPoint P);
bool Basis3DInit(T3DBasis& B, T3DPoint Origin, T3DPoint AxisX, T3DPoint AxisY, T3DPoint AxisZ);
// AxisX·U + AxisY·V + AxisZ·W (no origin).
T3DPoint Basis3DVector(const T3DBasis& B, T3DPoint UVW);
T3DPoint Basis3DPoint(const T3DBasis& B, T3DPoint UVW);
// The (U, V, W) of P: the inverse of Basis3DPoint.
T3DPoint Basis3DCoords(const T3DBasis& B, T3DPoint P);
// The (U, V, W) of (P.X, P.Y, P.Z / K), computed without dividing P.Z.
T3DPoint Basis3DCoordsZDiv(const T3DBasis& B, T3DPoint P, double K);
