/*
 * Checks float geometry, 16.16 fixed-point and integer conversions at the places where they are
 * easily changed by accident: ties, range ends, NaN, near-zero divisors and degenerate axes.
 * Results of different types are flattened to lists of doubles by Nums, so that one table can hold
 * them all and Close can compare them. Flat and Solid build the bases and pass on whether their
 * axes were accepted. Integer conversions have a table of their own, compared exactly.
 */
#include "foundation/FloatTypes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using TNums = std::vector<double>;

TNums Nums(TFloatPoint P) { return {P.X, P.Y}; }
TNums Nums(T3DPoint P) { return {P.X, P.Y, P.Z}; }
// The function's own answer goes in as a fifth number, so a right rectangle with a wrong return
// value still fails.
TNums Nums(const TFloatRect& R, bool Result) { return {R.Left, R.Top, R.Right, R.Bottom, Result ? 1.0 : 0.0}; }

TNums Intersect(TFloatRect A, TFloatRect B) {
  TFloatRect D{};
  const bool Ok = IntersectFloatRect(D, A, B);
  return Nums(D, Ok);
}

// An empty intersection has Far as left and top and Near as right and bottom, so its left edge
// lies beyond its right one.
const float Far = std::bit_cast<float>(0x7F7FC99Eu);  // 3.4e38
const float Near = std::numeric_limits<float>::denorm_min();
const double NaN = std::numeric_limits<double>::quiet_NaN();

TFlatBasis Flat(TFloatPoint O, TFlatVector X, TFlatVector Y, bool* Ok = nullptr) {
  TFlatBasis B;
  const bool R = FlatBasisInit(B, O, X, Y);
  if (Ok) *Ok = R;
  return B;
}

// The origin is fixed and not zero, so a vector wrongly moved by it differs from the expected one.
T3DBasis Solid(T3DPoint X, T3DPoint Y, T3DPoint Z, bool* Ok = nullptr) {
  T3DBasis B;
  const bool R = Basis3DInit(B, Point3D(1, -2, 3), X, Y, Z);
  if (Ok) *Ok = R;
  return B;
}

// The tolerance is 1e-5, scaled by the wanted value once that exceeds 1. A NaN matches only a
// wanted NaN: with any other wanted value both comparisons are false.
bool Close(double Got, double Want) {
  if (std::isnan(Want)) return std::isnan(Got);
  return Got == Want || std::fabs(Got - Want) <= 1e-5 * std::max(1.0, std::fabs(Want));
}

}  // namespace

TEST(FloatTypes, EdgeCases) {
  // Each flag starts as the opposite of what is expected, so an answer that was not passed on
  // fails. The determinants decide: 1*4 - 2*2 = 0 for Parallel, 2*3 - 0.5*(-1) = 6.5 for Skew;
  // Coplanar's third axis is the sum of the other two.
  bool ParallelOk = true, CoplanarOk = true, SkewOk = false;
  const TFlatBasis Parallel = Flat({0, 0}, {1, 2}, {2, 4}, &ParallelOk);
  const TFlatBasis Skew = Flat({10, -5}, {2, 0.5f}, {-1, 3}, &SkewOk);
  const T3DBasis Coplanar = Solid({1, 0, 0}, {0, 1, 0}, {1, 1, 0}, &CoplanarOk);
  bool SolidOk = false;
  const T3DBasis Frame = Solid({2, 0, 1}, {0, 3, 0}, {1, 1, 4}, &SolidOk);
  TFloatRect Shared = {5, 5, 20, 20};

  struct TCase {
    const char* Name;
    TNums Got;
    TNums Want;
  };
  // Some rows pin behaviour that a tidier formula would change. In fixed point 1.5 units give 1,
  // where ties to even would give 2. With a NaN, min and max return their second argument, so the
  // order of arguments matters. The centre near the integer limit adds 2147483600 and 2147483647,
  // which in 32 bits would wrap to -49.
  const TCase Cases[] = {
      {"overlapping rectangles", Intersect({0, 0, 10, 10}, {5, 5, 20, 20}), {5, 5, 10, 10, 1}},
      {"touching rectangles are empty", Intersect({0, 0, 10, 10}, {10, 0, 20, 10}), {Far, Far, Near, Near, 0}},
      {"disjoint rectangles", Intersect({0, 0, 1, 1}, {0, 5, 1, 6}), {Far, Far, Near, Near, 0}},
      {"result into the second rectangle", [&] {
         // The destination is also an input here, so no edge of it may be overwritten while it is
         // still needed.
         const bool Ok = IntersectFloatRect(Shared, {0, 0, 10, 10}, Shared);
         return Nums(Shared, Ok);
       }(),
       {5, 5, 10, 10, 1}},
      {"empty rectangle", {IsEmptyFloatRect({0, 0, 0, 5}) ? 1.0 : 0.0, IsEmptyFloatRect({0, 0, 1, 5}) ? 1.0 : 0.0}, {1, 0}},
      {"division by zero leaves the vector", Nums(FlatVectorDiv({3, 4}, 0)), {3, 4}},
      {"division by a denormal leaves the vector", Nums(FlatVectorDiv({3, 4}, 1e-39f)), {3, 4}},
      {"division", Nums(FlatVectorDiv({3, 4}, 2)), {1.5, 2}},
      {"normalise to the larger component", Nums(NormalizeFlatVectorMax({-4, 2})), {-1, 0.5}},
      {"normalise a zero vector", Nums(NormalizeFlatVectorMax({0, 0})), {0, 0}},
      {"unit 3D vector", Nums(NormalizeVector3D({0, 3, -4})), {0, 0.6, -0.8}},
      {"zero 3D vector", Nums(NormalizeVector3D({0, 0, 0})), {0, 0, 0}},
      {"guard threshold", {IsNonZero(3e-39f) ? 1.0 : 0.0, IsNonZero(-2.9e-39f) ? 1.0 : 0.0}, {1, 0}},
      {"fixed of 1.0 is a tie to even", {double(SingleToFixed(1.0f))}, {65536}},
      {"fixed of half a unit", {double(SingleToFixed(0.5f / 65536))}, {0}},
      {"fixed ties", {double(SingleToFixed(1.5f / 65536)), double(SingleToFixed(2.5f / 65536))}, {1, 2}},
      {"fixed of -1.0", {double(SingleToFixed(-1.0f))}, {-65536}},
      {"fixed beyond the range saturates", {double(SingleToFixed(1e10f)), double(SingleToFixed(-1e10f)),
                                           double(SingleToFixed(std::nanf("")))},
       {2147483647.0, -2147483648.0, 0}},
      {"fixed to single", {FixedToSingle(-65536), FixedToSingle(98304)}, {-1, 1.5}},
      {"point to fixed halves", [] {
         // X sits in the low 32 bits and Y in the high ones; 1.0 is 65536 units.
         const uint64_t V = static_cast<uint64_t>(FloatPointToFixed({1.0f, -1.0f}));
         return TNums{double(int32_t(uint32_t(V))), double(int32_t(uint32_t(V >> 32)))};
       }(),
       {65536, -65536}},
      {"centre of a rectangle at the integer limit", Nums(RectCenterF({2147483600, -3, 2147483647, 4})),
       {2147483623.5, 0.5}},
      {"clamp, min, max", {ClampSingle(5, 0, 1), MinSingle(2, 1), MaxSingle(2, 1), ClampSingle(-1, 0, 1)}, {1, 1, 2, 0}},
      {"NaN in min, max, clamp", {MinSingle(1, NAN), MaxSingle(NAN, 1), MaxSingle(1, NAN), ClampSingle(NAN, 0, 1)},
       {NaN, 1, NaN, NaN}},
      {"parallel axes refused", {ParallelOk ? 1.0 : 0.0, Parallel.InvDet}, {0, 0}},
      {"flat basis round trip", Nums(FlatBasisCoords(Skew, FlatBasisPoint(Skew, {0.25f, -3}))), {0.25, -3}},
      {"flat basis accepted", {SkewOk ? 1.0 : 0.0, Skew.InvDet}, {1, 1.0 / 6.5}},
      {"coplanar axes refused", {CoplanarOk ? 1.0 : 0.0, Coplanar.InvDet}, {0, 0}},
      {"3D basis round trip", Nums(Basis3DCoords(Frame, Basis3DPoint(Frame, {0.5f, -1, 2}))), {0.5, -1, 2}},
      {"3D vector has no origin", Nums(Basis3DVector(Frame, {1, 0, 1})), {3, 1, 5}},
      {"3D coordinates with Z divided", Nums(Basis3DCoordsZDiv(Frame, {4, 5, 12}, 4)),
       Nums(Basis3DCoords(Frame, {4, 5, 3}))},
      {"3D basis accepted", {SolidOk ? 1.0 : 0.0}, {1}},
      {"cross product", Nums(Vector3DCross({1, 0, 0}, {0, 1, 0})), {0, 0, 1}},
      {"distance", {Point3DDistance({1, 1, 1}, {3, 4, 7})}, {7}},
      {"perpendiculars", {FlatVectorPerpRight({1, 2}).X, FlatVectorPerpRight({1, 2}).Y, FlatVectorPerpLeft({1, 2}).X,
                          FlatVectorPerpLeft({1, 2}).Y},
       {2, -1, -2, 1}},
  };
  for (const TCase& C : Cases) {
    // Has to stop the test on a mismatch, since the loop indexes Want by the size of Got.
    ASSERT_EQ(C.Got.size(), C.Want.size()) << C.Name;
    for (size_t I = 0; I < C.Got.size(); ++I)
      EXPECT_TRUE(Close(C.Got[I], C.Want[I])) << C.Name << " [" << I << "]: " << C.Got[I] << " != " << C.Want[I];
  }
  // The empty result is exactly these two values.
  const TFloatRect E = EmptyIntersection();
  // Close is too coarse for these: it would take 0 for the denormal, and near 3.4e38 it allows an
  // error of about 3.4e33.
  EXPECT_EQ(std::bit_cast<uint32_t>(E.Left), 0x7F7FC99Eu);
  EXPECT_EQ(std::bit_cast<uint32_t>(E.Bottom), 0x00000001u);
}

TEST(FloatTypes, IntegerConversions) {
  constexpr int32_t Min = std::numeric_limits<int32_t>::min();
  const double Inf = std::numeric_limits<double>::infinity();
  struct TCase {
    double V;
    int32_t Trunc;
    int32_t Round;
  };
  // Halves round to even: 2.5 gives 2 and 3.5 gives 4. Whatever does not fit, infinities and NaN
  // included, gives Min, so a caller cannot tell that from a true -2147483648. The range applies
  // to the converted value: -2147483648.9 truncates to a number that still fits.
  const TCase Cases[] = {
      {2.5, 2, 2},          {3.5, 3, 4},          {-2.5, -2, -2},       {-2.7, -2, -3},
      {0.49999997, 0, 0},   {-0.5, 0, 0},         {1e9 + 0.5, 1000000000, 1000000000},
      {2147483647.0, 2147483647, 2147483647},     {2147483647.4, 2147483647, 2147483647},
      {2147483648.0, Min, Min},                   {-2147483648.0, Min, Min},
      {-2147483648.9, Min, Min},                  {-2147483649.0, Min, Min},
      {3e38, Min, Min},     {-3e38, Min, Min},    {Inf, Min, Min},      {-Inf, Min, Min},
      {NaN, Min, Min},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(TruncToInt32(C.V), C.Trunc) << C.V;
    EXPECT_EQ(RoundToInt32(C.V), C.Round) << C.V;
  }
  // 2147483647.5 rounds to the even 2147483648, which no longer fits.
  EXPECT_EQ(RoundToInt32(2147483647.5), Min);
  // Truncation drops the half first, so the same input that overflows when rounded fits here.
  EXPECT_EQ(TruncToInt32(2147483647.5), 2147483647);
}
