// Size fitting and the view records of the drawer.
#include <gtest/gtest.h>

#include <vector>

#include "scene/DrawerViews.h"

namespace drawerviews_test {

TEST(DrawerSizeFitting, FitsAlongTheTighterAxisWithHalvesToEven) {
  struct TCase {
    bool NoEnlarge;
    TPoint A, B, Want;
  };
  const std::vector<TCase> Cases = {
      {false, {1920, 1080}, {1000, 1000}, {1000, 562}},  // 562.5 rounds to even
      {false, {2, 4}, {5, 5}, {2, 5}},                   // 2.5 rounds to even
      {false, {100, 50}, {1000, 1000}, {1000, 500}},     // larger than the source
      {true, {100, 50}, {1000, 1000}, {100, 50}},
      {true, {1920, 1080}, {1000, 1000}, {1000, 562}},
      {true, {50, 100}, {1000, 30}, {15, 30}},
      // A source without area, or a bound without one, gives no size rather than garbage.
      {false, {0, 0}, {100, 100}, {0, 0}},
      {true, {0, 10}, {100, 100}, {0, 0}},
      {false, {100, 50}, {0, 0}, {0, 0}},
  };
  for (const TCase& C : Cases) {
    const TPoint Got = C.NoEnlarge ? FitSizeNoEnlarge(C.A, C.B) : ScaleSizeToFit(C.A, C.B);
    EXPECT_EQ(Got.X, C.Want.X) << C.NoEnlarge << " " << C.A.X << "x" << C.A.Y << " in " << C.B.X << "x" << C.B.Y;
    EXPECT_EQ(Got.Y, C.Want.Y) << C.NoEnlarge << " " << C.A.X << "x" << C.A.Y << " in " << C.B.X << "x" << C.B.Y;
  }
}

void ExpectViewport(const T3DViewInfo& V, TRect R, const char* What) {
  EXPECT_EQ(V.Viewport.Left, R.Left) << What;
  EXPECT_EQ(V.Viewport.Top, R.Top) << What;
  EXPECT_EQ(V.Viewport.Right, R.Right) << What;
  EXPECT_EQ(V.Viewport.Bottom, R.Bottom) << What;
}

TEST(DrawerViews, LocalAreaAndOneToOneViews) {
  T3DViewInfo Src{};
  Src.Viewport = {100, 50, 500, 350};
  Src.Area = {10, 20, 210, 170};
  Src.Size = {1000, 750};
  Src.Origin = {130, 60};
  Src.ShiftX = 3;
  Src.ShiftY = 4;

  const T3DViewInfo L = LocalViewInfo(Src);
  ExpectViewport(L, {0, 0, 400, 300}, "local");
  EXPECT_FLOAT_EQ(L.Origin.X, 30);
  EXPECT_FLOAT_EQ(L.Origin.Y, 10);
  EXPECT_FLOAT_EQ(L.Area.Left, 10);
  EXPECT_FLOAT_EQ(L.Size.X, 1000);
  EXPECT_EQ(L.ShiftX, 3);

  // A target holding a part of the view that reaches past its left edge and is wider.
  const T3DViewInfo A = AreaViewInfo(Src, {-50, 20, 550, 320});
  ExpectViewport(A, {0, 0, 600, 300}, "area");
  EXPECT_FLOAT_EQ(A.Area.Left, 60);
  EXPECT_FLOAT_EQ(A.Area.Top, 0);
  EXPECT_FLOAT_EQ(A.Area.Right, 260);
  EXPECT_FLOAT_EQ(A.Area.Bottom, 150);
  EXPECT_FLOAT_EQ(A.Origin.X, 130);  // 170 left of the viewport's centre, as in Src
  EXPECT_FLOAT_EQ(A.Origin.Y, 10);
  EXPECT_FLOAT_EQ(A.Size.X, 1000);

  // The viewport drawn one to one over a part of it, seen from that part's centre.
  const T3DViewInfo P = RectView(Src, {40, 30, 240, 180});
  ExpectViewport(P, {100, 50, 500, 350}, "rect");
  EXPECT_FLOAT_EQ(P.Area.Left, 40);
  EXPECT_FLOAT_EQ(P.Area.Bottom, 180);
  EXPECT_FLOAT_EQ(P.Size.X, 200);
  EXPECT_FLOAT_EQ(P.Size.Y, 150);
  EXPECT_FLOAT_EQ(P.Origin.X, 160);  // the viewport's centre less the part's
  EXPECT_FLOAT_EQ(P.Origin.Y, 95);

  const T3DViewInfo V = View2D({0, 0, 640, 480}, {12.5f, 3.5f});
  ExpectViewport(V, {12, 4, 652, 484}, "2D");  // halves to even
  EXPECT_FLOAT_EQ(V.Area.Right, 640);
  EXPECT_FLOAT_EQ(V.Size.Y, 480);
  EXPECT_FLOAT_EQ(V.Origin.X, 12.5f);
  EXPECT_EQ(V.ShiftX, 0);

  const T3DViewInfo R = ViewFromRect({10.5f, 20, 110.5f, 70}, {5, 6});
  ExpectViewport(R, {16, 26, 116, 76}, "from rect");
  EXPECT_FLOAT_EQ(R.Area.Right, 100);
  EXPECT_FLOAT_EQ(R.Size.Y, 50);
  EXPECT_FLOAT_EQ(R.Origin.Y, 6);

  EXPECT_DOUBLE_EQ(ViewScale(Src), 0.2);
  T3DViewInfo NoSize = Src;
  NoSize.Size = {0, 750};
  EXPECT_DOUBLE_EQ(ViewScale(NoSize), 1.0);
}

}  // namespace drawerviews_test
