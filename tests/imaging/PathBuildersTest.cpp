// The path builders: rectangles, frames and rounded rectangles, their point orders and kinds,
// and how a zero-width frame fills.
#include <gtest/gtest.h>

#include <functional>

#include "imaging/Imaging.h"
#include "imaging/Path.h"
#include "imaging/RasterHelper.h"

namespace pathbuilders_test {

// In the expected lists kind 0 opens a contour, 1 ends a straight side, and the 2s come in pairs:
// the corner, then the point where the curve ends.
struct TPt {
  float X, Y;
  int32_t Kind;
  friend bool operator==(const TPt&, const TPt&) = default;
};

std::vector<TPt> PointsOf(const TPath& P) {
  std::vector<TPt> Out;
  // Goes by Count, not by the size of Items.
  for (int32_t I = 0; I < P.Count; ++I)
    Out.push_back({P.Items[static_cast<size_t>(I)].X, P.Items[static_cast<size_t>(I)].Y, P.Items[static_cast<size_t>(I)].Kind});
  return Out;
}

// The frame of width 2 puts one contour 2 outside the rectangle (8 to 32 across) and one 2 inside
// it (12 to 28). They run in opposite directions, which is what leaves the middle empty when
// filled.
TEST(PathBuilders, PointOrdersAndKinds) {
  struct TCase {
    const char* Name;
    std::function<void(TPath&)> Build;
    std::vector<TPt> Want;
  } Cases[] = {
      {"rect", [](TPath& P) { PathAddRect(P, 1, 2, 10, 5); },
       {{1, 2, 0}, {11, 2, 1}, {11, 7, 1}, {1, 7, 1}, {1, 2, 1}}},
      {"rect of width 0 keeps five points", [](TPath& P) { PathAddRect(P, 3, 4, 0, 6); },
       {{3, 4, 0}, {3, 4, 1}, {3, 10, 1}, {3, 10, 1}, {3, 4, 1}}},
      {"frame", [](TPath& P) { PathAddRectFrame(P, 10, 10, 20, 10, 2); },
       {{8, 8, 0}, {32, 8, 1}, {32, 22, 1}, {8, 22, 1}, {8, 8, 1},
        {12, 12, 0}, {12, 18, 1}, {28, 18, 1}, {28, 12, 1}, {12, 12, 1}}},
      {"round rect", [](TPath& P) { PathAddRoundRect(P, 0, 0, 20, 10, 3); },
       {{3, 0, 0}, {17, 0, 1}, {20, 0, 2}, {20, 3, 2}, {20, 7, 1}, {20, 10, 2}, {17, 10, 2},
        {3, 10, 1}, {0, 10, 2}, {0, 7, 2}, {0, 3, 1}, {0, 0, 2}, {3, 0, 2}}},
      {"point", [](TPath& P) { EXPECT_EQ(PathAddPoint(P, 5, 6, 3), 0); EXPECT_EQ(PathAddPoint(P, 7, 8, 1), 1); },
       {{5, 6, 3}, {7, 8, 1}}},
  };
  for (const TCase& C : Cases) {
    TPath P;
    C.Build(P);
    EXPECT_EQ(PointsOf(P), C.Want) << C.Name;
  }
}

// Fills a path on 40 x 30 pixels and counts the pixels with any coverage.
int32_t InkedPixels(const TPath& P) {
  auto Helper = MakeRef<TRasterHelper>();
  // The canvas starts fully transparent and the colour is opaque, so a pixel with non-zero alpha
  // was touched by the path, even if only partly covered.
  Helper->BeginPaintColor(40, 30, 0);
  Helper->Color = 0xFF000000u;
  EXPECT_TRUE(Helper->DrawPath(P, false));
  TRef<TDirectBitmap> B = Helper->EndPaint();
  int32_t N = 0;
  for (int32_t Y = 0; Y < 30; ++Y)
    for (int32_t X = 0; X < 40; ++X) N += B->Rows32()[static_cast<size_t>(Y)][X].A != 0;
  return N;
}

TEST(PathBuilders, FramesFillTheirRingOnly) {
  InitializeImaging();
  TPath Empty;
  PathAddRectFrame(Empty, 10, 10, 20, 10, 0);  // coincident contours in opposite directions
  EXPECT_EQ(InkedPixels(Empty), 0);
  TPath Ring;
  PathAddRectFrame(Ring, 10, 10, 20, 10, 2);
  EXPECT_EQ(InkedPixels(Ring), 24 * 14 - 16 * 6);  // outer 24 x 14 less the inner 16 x 6
  TPath Rounded;
  PathAddRoundRect(Rounded, 5, 5, 20, 10, 4);
  // The full rectangle is 20 x 10 = 200 pixels. Each corner can lose pixels only within its own 4
  // x 4 square, so more than 200 - 64 = 136 must remain.
  const int32_t N = InkedPixels(Rounded);
  EXPECT_LT(N, 200);  // the corners are cut
  EXPECT_GT(N, 200 - 4 * 16);
}

}  // namespace pathbuilders_test
