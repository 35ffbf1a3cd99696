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

TEST(DrawerViews, LocalCentredAndOneToOneViews) {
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

  const T3DViewInfo C = CenterView(Src);
  ExpectViewport(C, {100, 50, 500, 350}, "centred");
  EXPECT_FLOAT_EQ(C.Origin.X, 100);
  EXPECT_FLOAT_EQ(C.Origin.Y, 50);
  EXPECT_FLOAT_EQ(C.Area.Left, 100);  // (400 - 200) / 2
  EXPECT_FLOAT_EQ(C.Area.Top, 75);    // (300 - 150) / 2
  EXPECT_FLOAT_EQ(C.Area.Right, 300);
  EXPECT_FLOAT_EQ(C.Area.Bottom, 225);
  EXPECT_FLOAT_EQ(C.Size.X, 200);
  EXPECT_FLOAT_EQ(C.Size.Y, 150);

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
