/*
 * Checks the geometry of the frame around an image and the comparison of its settings. Each table
 * row fills a copy of the default border parameters, lets the code under test compute a rectangle
 * or border width, and compares that with values worked out by hand. Outputs of the frame
 * calculation are mostly preset to -1, so a result that was never written shows up.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/FrameRect.h"

namespace framerect_test {

TEST(FrameRect, FrameRectangles) {
  struct TCase {
    const char* Name;
    TPoint Size;
    // Width of a pixel over its height. At 2 a square frame 100 pixels high is only 50 wide; the
    // tiny 0.0005 counts as 1.
    float PixelAspect;
    bool EnableAspect;
    // Width over height of the frame; 0 takes the proportions of the area.
    float Aspect;
    // Percent of the largest box that fits; the rows with 0 and 150 expect the same as 100.
    float AspectSize;
    // Percent of the way from the centre to the edge of the area, limited to 100 either way.
    TFloatPoint Offset;
    bool EnableCrop;
    // Percent cut from each side of the box, so Right and Bottom count inwards, unlike the edges
    // in Expected.
    TFloatRect Crop;
    TFloatRect Expected;
  };
  // In "aspect box" the largest square in 200 x 100 is 100 x 100; half of it, centred, spans 75 to
  // 125 across. An offset of 100 adds all 75 free pixels on the right: 150 to 200. Crops of 80 and
  // 80 exceed the width and are dropped, while 50 and 50 leave exactly nothing and give one pixel,
  // moved inwards if it would pass the edge.
  const TCase Cases[] = {
      {"plain", {200, 100}, 1, false, 0, 100, {0, 0}, false, {}, {0, 0, 200, 100}},
      {"aspect box", {200, 100}, 1, true, 1, 50, {0, 0}, false, {}, {75, 25, 125, 75}},
      {"offset right", {200, 100}, 1, true, 1, 50, {100, 0}, false, {}, {150, 25, 200, 75}},
      {"offset left", {200, 100}, 1, true, 1, 50, {-100, 0}, false, {}, {0, 25, 50, 75}},
      {"offset clamped", {200, 100}, 1, true, 1, 50, {300, -250}, false, {}, {150, 0, 200, 50}},
      {"size 0 is 100", {200, 100}, 1, true, 1, 0, {0, 0}, false, {}, {50, 0, 150, 100}},
      {"size 150 is 100", {200, 100}, 1, true, 1, 150, {0, 0}, false, {}, {50, 0, 150, 100}},
      {"aspect 0: the area's", {200, 100}, 1, true, 0, 50, {0, 0}, false, {}, {50, 25, 150, 75}},
      {"tall box", {100, 200}, 1, true, 1, 100, {0, 0}, false, {}, {0, 50, 100, 150}},
      {"pixel aspect 2", {100, 100}, 2, true, 1, 100, {0, 0}, false, {}, {25, 0, 75, 100}},
      {"pixel aspect 0.0005", {100, 100}, 0.0005f, true, 1, 100, {0, 0}, false, {}, {0, 0, 100, 100}},
      {"pixel aspect 0.0005 wide", {200, 100}, 0.0005f, true, 1, 100, {0, 0}, false, {}, {50, 0, 150, 100}},
      {"crop", {100, 100}, 1, false, 0, 100, {0, 0}, true, {10, 20, 30, 40}, {10, 20, 70, 60}},
      {"crop inside the box", {200, 100}, 1, true, 1, 100, {0, 0}, true, {10, 0, 10, 0}, {60, 0, 140, 100}},
      {"crop past the width", {100, 100}, 1, false, 0, 100, {0, 0}, true, {80, 0, 80, 0}, {0, 0, 100, 100}},
      {"crop to nothing", {100, 100}, 1, false, 0, 100, {0, 0}, true, {50, 0, 50, 0}, {50, 0, 51, 100}},
      {"crop to nothing at the edge", {100, 100}, 1, false, 0, 100, {0, 0}, true, {100, 0, 0, 0}, {99, 0, 100, 100}},
      {"crop to nothing down", {100, 100}, 1, false, 0, 100, {0, 0}, true, {0, 50, 0, 50}, {0, 50, 100, 51}},
      {"empty area", {0, 100}, 1, true, 1, 50, {0, 0}, false, {}, {0, 0, 0, 100}},
  };
  for (const TCase& C : Cases) {
    TBorderParams P = DefaultBorderParams;
    P.EnableAspect = C.EnableAspect;
    P.Aspect = C.Aspect;
    P.AspectSize = C.AspectSize;
    P.AspectOffset = C.Offset;
    P.EnableCrop = C.EnableCrop;
    P.CropRect = C.Crop;
    TFloatRect R{-1, -1, -1, -1};
    float Border = -1;
    CalcImageFrameRect(R, P, C.Size, C.PixelAspect, Border);
    EXPECT_NEAR(R.Left, C.Expected.Left, 1e-3) << C.Name;
    EXPECT_NEAR(R.Top, C.Expected.Top, 1e-3) << C.Name;
    EXPECT_NEAR(R.Right, C.Expected.Right, 1e-3) << C.Name;
    EXPECT_NEAR(R.Bottom, C.Expected.Bottom, 1e-3) << C.Name;
    EXPECT_EQ(Border, 0) << C.Name;
  }
}

// The percentage is of the frame, not the area: the default width 1.5 gives 1.5 at a frame height
// of 100, and 0.75 once AspectSize 50 halves the frame.
TEST(FrameRect, BorderWidthInPercentOfTheFrameHeight) {
  const struct {
    bool Enable;
    TPoint Size;
    float AspectSize;
    float Expected;
  } Cases[] = {{true, {200, 100}, 100, 1.5f}, {false, {200, 100}, 100, 0}, {true, {200, 100}, 50, 0.75f}};
  for (const auto& C : Cases) {
    TBorderParams P = DefaultBorderParams;
    P.EnableBorder = C.Enable;
    P.EnableAspect = true;
    P.Aspect = 2;
    P.AspectSize = C.AspectSize;
    TFloatRect R;
    float Border = -1;
    CalcImageFrameRect(R, P, C.Size, 1, Border);
    EXPECT_NEAR(Border, C.Expected, 1e-6) << C.Enable << " " << C.AspectSize;
  }
}

// Clips a rectangle to the bounds and refuses one that is inverted or lies outside. A side that is
// nearly zero grows to 1, to the right if there is room: 99.5 would reach 100.5, so it grows left
// to 98.5.
TEST(FrameRect, FitFrameRect) {
  const struct {
    TFloatRect R;
    bool Fits;
    TFloatRect Expected;
  } Cases[] = {
      {{10, 10, 20, 20}, true, {10, 10, 20, 20}},
      {{-10, -10, 200, 200}, true, {0, 0, 100, 100}},
      {{30, 10, 20, 20}, false, {30, 10, 20, 20}},
      {{150, 10, 160, 20}, false, {}},
      {{40, 40, 40.0005f, 60}, true, {40, 40, 41, 60}},
      {{99.5f, 40, 99.5f, 60}, true, {98.5f, 40, 99.5f, 60}},
  };
  for (const auto& C : Cases) {
    TFloatRect R = C.R;
    EXPECT_EQ(FitFrameRect(R, {0, 0, 100, 100}), C.Fits) << C.R.Left;
    // After a refusal only the return value is checked, so Expected has no meaning in those rows.
    if (!C.Fits) continue;
    EXPECT_NEAR(R.Left, C.Expected.Left, 1e-4);
    EXPECT_NEAR(R.Top, C.Expected.Top, 1e-4);
    EXPECT_NEAR(R.Right, C.Expected.Right, 1e-4);
    EXPECT_NEAR(R.Bottom, C.Expected.Bottom, 1e-4);
  }
}

TEST(FrameRect, BorderParamsEquality) {
  TBorderParams A = DefaultBorderParams;
  EXPECT_EQ(A.BorderWidth, 1.5f);
  EXPECT_EQ(A.BorderColor, 0xFFFFFFFFu);
  EXPECT_EQ(A.AspectSize, 100);
  TBorderParams B = A;
  B.Text = u"something else";
  EXPECT_TRUE(BorderParamsEqual(A, B));  // the string is not compared
  A.BorderColor = 0x00112233;
  B.BorderColor = 0x00445566;
  EXPECT_FALSE(BorderParamsEqual(A, B));  // both clear, yet different
  B.BorderColor = A.BorderColor;
  EXPECT_TRUE(BorderParamsEqual(A, B));
  // The unary plus turns each lambda into a plain function pointer; without it every element would
  // have its own type and the list could not be deduced. Each value must differ from the default,
  // and a new field that takes part in the comparison needs an entry here.
  const auto Changes = {
      +[](TBorderParams& P) { P.EnableBorder = true; },   +[](TBorderParams& P) { P.EnableCrop = true; },
      +[](TBorderParams& P) { P.EnableAspect = true; },   +[](TBorderParams& P) { P.BorderWidth = 2; },
      +[](TBorderParams& P) { P.CropRect.Left = 1; },     +[](TBorderParams& P) { P.CropRect.Top = 1; },
      +[](TBorderParams& P) { P.CropRect.Right = 1; },    +[](TBorderParams& P) { P.CropRect.Bottom = 1; },
      +[](TBorderParams& P) { P.Aspect = 1; },            +[](TBorderParams& P) { P.AspectSize = 50; },
      +[](TBorderParams& P) { P.AspectOffset.X = 1; },    +[](TBorderParams& P) { P.AspectOffset.Y = 1; },
  };
  int I = 0;
  for (auto Change : Changes) {
    // A fresh copy each time, so that one changed field alone has to make the difference.
    TBorderParams C = A;
    Change(C);
    EXPECT_FALSE(BorderParamsEqual(A, C)) << I++;
  }
}

}  // namespace framerect_test
