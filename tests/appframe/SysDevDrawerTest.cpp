// The software drawer: back-buffer life, the three alpha cases of fills in both byte orders,
// image copies and blends with their truncating weights, mirrored and scaled transforms with
// the scaled copy cached on the transform (known by the image's serial, not its address).
#include "appframe/SysDevDrawer.h"

#include <gtest/gtest.h>

#include "DrawFixtures.h"
#include "support/AssertText.h"

namespace sysdevdrawertest {

using drawfix::Bytes3At;
using drawfix::MakeDrawImage;
using drawfix::TMemDevDrawer;

// A drawer of Width x Height whose buffer is filled with Color, dirty all over.
TRef<TMemDevDrawer> DrawerFilled(int32_t Width, int32_t Height, uint32_t Color, TPixelFormat* Format = nullptr) {
  // The steps depend on their order: SetTarget makes the back buffer that the next line fills. The
  // Invalidate is needed because DrawImage paints only inside the dirty rectangle, and neither
  // SetTarget nor filling the bitmap directly marks anything dirty.
  auto D = MakeRef<TMemDevDrawer>(Format);
  D->SetTarget(0, {0, 0, Width, Height});
  D->BackBuffer()->FillRect({0, 0, Width, Height}, Color);
  D->Invalidate({0, 0, Width, Height});
  return D;
}

// Opacity is written after DrawTransformInit so that the init cannot overwrite it. A scaled or
// mirrored draw hangs its cached copy on the transform, so each caller ends with
// DrawTransformDone.
TDrawTransform TransformAt(float X, float Y, TFloatPoint AxisX = {1, 0}, TFloatPoint AxisY = {0, 1},
                           float Opacity = 1.0f) {
  TDrawTransform T;
  DrawTransformInit(T);
  DrawTransformOffset(T, X, Y);
  DrawTransformSetAxes(T, AxisX, AxisY);
  T.Opacity = Opacity;
  return T;
}

class SysDevDrawer : public testing::Test {
 protected:
  // Runs before each test body, so imaging is set up before the first image, bitmap or drawer is
  // made.
  void SetUp() override { InitializeImaging(); }
};

TEST_F(SysDevDrawer, BackBufferFollowsTheTargetAndNeedsA24BitFormat) {
  auto D = MakeRef<TMemDevDrawer>();
  D->SetTarget(7, {0, 0, 0, 0});
  EXPECT_EQ(D->BackBuffer(), nullptr);
  EXPECT_EQ(D->Created, 0);
  D->SetTarget(7, {2, 3, 12, 8});
  ASSERT_NE(D->BackBuffer(), nullptr);
  // The buffer has the size of the area, not of its right and bottom edges: 12 - 2 = 10 wide and 8
  // - 3 = 5 high.
  EXPECT_EQ(D->BackBuffer()->Width(), 10);
  EXPECT_EQ(D->BackBuffer()->Height(), 5);
  EXPECT_TRUE(DrawSameRect(D->GetBounds(), {2, 3, 12, 8}));
  TSysBitmap* First = D->BackBuffer();
  D->SetTarget(9, {2, 3, 12, 8});  // same area: only the target changes
  EXPECT_EQ(D->BackBuffer(), First);
  EXPECT_EQ(D->Target(), 9u);
  D->SetTarget(9, {0, 3, 10, 8});  // a new origin makes a new buffer
  // The count is 2 for {2, 3, 12, 8} and {0, 3, 10, 8}. Both are 10 x 5, so equal size is not
  // enough to keep a buffer; the empty area and the change of target alone added none.
  EXPECT_EQ(D->Created, 2);
  // A width of zero is enough to drop the buffer, even with a height of 5.
  D->SetTarget(9, {0, 0, 0, 5});
  EXPECT_EQ(D->BackBuffer(), nullptr);

  auto Bgr = MakeRef<TMemDevDrawer>(PixelFormatB8G8R8);
  Bgr->SetTarget(0, {0, 0, 2, 2});
  EXPECT_NE(Bgr->BackBuffer(), nullptr);
  // The 32-bit format is accepted when the drawer is made; the assertion comes only from SetTarget
  // with an area that needs a buffer. Its text is compared letter for letter.
  auto Argb = MakeRef<TMemDevDrawer>(PixelFormatA8R8G8B8);
  EXPECT_EQ(AssertTextOf([&] { Argb->SetTarget(0, {0, 0, 2, 2}); }), u"Usupported Pixel Format");
}

TEST_F(SysDevDrawer, DirtyRectangleUnionsAndResets) {
  auto D = MakeRef<TMemDevDrawer>();
  D->Invalidate({});
  EXPECT_TRUE(DrawSameRect(D->DirtyRect(), DrawEmptySentinel));
  D->Invalidate({1, 1, 3, 3});
  D->Invalidate({});
  D->Invalidate({5, 0, 6, 2});
  // Left and top take the minimum, right and bottom the maximum: {1, 1, 3, 3} with {5, 0, 6, 2}
  // gives {1, 0, 6, 3}. If the empty rectangle between them had counted as a point at the origin,
  // left would be 0.
  EXPECT_TRUE(DrawSameRect(D->DirtyRect(), {1, 0, 6, 3}));
  TRect R;
  // EndPaint hands the gathered rectangle out through R and clears the drawer's own, so the next
  // paint starts with nothing dirty.
  D->EndPaint(R);
  EXPECT_TRUE(DrawSameRect(R, {1, 0, 6, 3}));
  EXPECT_TRUE(DrawSameRect(D->DirtyRect(), {0, 0, 0, 0}));
}

// Each byte moves by Alpha * (Color - Back) / 256, truncated toward zero, so a half step rounds
// differently by direction: white toward black gives 255 - 127 = 128, black toward 255 gives 127.
// In the last row blue and green fall from 100 to 100 + 64 * (0 - 100) / 256 = 75.
TEST_F(SysDevDrawer, FillsByAlpha) {
  struct TCase {
    TPixelFormat* Format;
    uint32_t Back, Color;
    drawfix::TBytes3 Want;
  } Cases[] = {
      {PixelFormatR8G8B8, 0xFFFFFFFF, 0x80000000, {128, 128, 128}},  // 255 - 128 * 255 / 256, truncated
      {PixelFormatR8G8B8, 0xFFFFFFFF, 0xFF102030, {0x30, 0x20, 0x10}},
      {PixelFormatR8G8B8, 0xFFFFFFFF, 0x00000000, {255, 255, 255}},
      {PixelFormatR8G8B8, 0xFF000000, 0x80FF0000, {0, 0, 127}},      // bytes blue, green, red
      {PixelFormatB8G8R8, 0xFF000000, 0x80FF0000, {127, 0, 0}},      // bytes red, green, blue
      {PixelFormatB8G8R8, 0xFF000000, 0x800000FF, {0, 0, 127}},
      {PixelFormatR8G8B8, 0xFF646464, 0x40C80000, {75, 75, 125}},    // 100 + 64 * (200 - 100) / 256 = 125
  };
  for (const TCase& C : Cases) {
    auto D = DrawerFilled(4, 3, C.Back, C.Format);
    D->FillRect({1, 1, 9, 9}, C.Color);  // clipped to the buffer
    // (3, 2) is the last pixel of the 4 x 3 buffer and lies inside the fill; (0, 0) lies just
    // outside it.
    const auto In = Bytes3At(*D->BackBuffer(), 3, 2), Out = Bytes3At(*D->BackBuffer(), 0, 0);
    EXPECT_EQ(In.B0, C.Want.B0) << std::hex << C.Color;
    EXPECT_EQ(In.B1, C.Want.B1) << std::hex << C.Color;
    EXPECT_EQ(In.B2, C.Want.B2) << std::hex << C.Color;
    // The low byte of Back is blue, while B0 is red in the B8G8R8 cases. The comparison holds for
    // both orders because each Back is a grey; a coloured background would need its byte picked by
    // format.
    EXPECT_EQ(Out.B0, C.Back & 0xFF);
  }
}

TEST_F(SysDevDrawer, ImagesWithoutAlphaAreCopiedOrBlendedByOpacity) {
  // Red depends on the column and green on the row, so a shifted or transposed copy shows. Pixel
  // (1, 2) has red 11, green 102 and blue 200, and the offset of (2, 2) puts it at (3, 4).
  auto Image = MakeDrawImage(4, 4, PixelFormatR8G8B8, [](int32_t X, int32_t Y) {
    return 0xFF000000u | (uint32_t(10 + X) << 16) | (uint32_t(100 + Y) << 8) | 200u;
  });
  struct TCase {
    float Opacity;
    int Blue, Green, Red;  // of pixel (1, 2) of the image, drawn at (3, 4) over white
  } Cases[] = {
      {1.0f, 200, 102, 11},
      {0.5f, 255 + 128 * (200 - 255) / 256, 255 + 128 * (102 - 255) / 256, 255 + 128 * (11 - 255) / 256},
      {0.0f, 255, 255, 255},
  };
  // Opacity 0.5 is a weight of 128 in 256: blue becomes 255 - 27 = 228, green 255 - 76 = 179 and
  // red 255 - 122 = 133.
  for (const TCase& C : Cases) {
    auto D = DrawerFilled(10, 10, 0xFFFFFFFF);
    TDrawTransform T = TransformAt(2, 2, {1, 0}, {0, 1}, C.Opacity);
    D->DrawImage(Image.Get(), {0, 0, 10, 10}, T);
    const auto P = Bytes3At(*D->BackBuffer(), 3, 4);
    EXPECT_EQ(P.B0, C.Blue) << C.Opacity;
    EXPECT_EQ(P.B1, C.Green) << C.Opacity;
    EXPECT_EQ(P.B2, C.Red) << C.Opacity;
    EXPECT_EQ(Bytes3At(*D->BackBuffer(), 6, 6).B0, 255);  // beyond the image
    DrawTransformDone(T);
  }
}

// Two truncations follow each other: alpha times the opacity weight over 256, then the colour step
// over 256. Alpha 255 at full opacity is still a blend and not a copy, which is why it ends at 199
// and not 200.
TEST_F(SysDevDrawer, AlphaPixelsBlendByAlphaTimesOpacity) {
  struct TCase {
    uint32_t Alpha;
    float Opacity;
    int Want;  // blue over black toward 200
  } Cases[] = {
      {128, 1.0f, 100},  // halfway
      {128, 0.5f, 50},   // 128 * 128 / 256 = 64: 64 * 200 / 256
      {1, 0.5f, 0},      // 1 * 128 / 256 = 0: not at all
      {1, 1.0f, 0},      // 1 * 200 / 256 = 0
      {255, 1.0f, 199},  // 255 * 200 / 256
      {0, 1.0f, 0},
  };
  for (const TCase& C : Cases) {
    auto Image = MakeDrawImage(2, 2, PixelFormatA8R8G8B8, [&](int32_t, int32_t) { return (C.Alpha << 24) | 200u; });
    auto D = DrawerFilled(4, 4, 0xFF000000);
    TDrawTransform T = TransformAt(1, 1, {1, 0}, {0, 1}, C.Opacity);
    D->DrawImage(Image.Get(), {0, 0, 4, 4}, T);
    EXPECT_EQ(Bytes3At(*D->BackBuffer(), 2, 2).B0, C.Want) << C.Alpha << " at " << C.Opacity;
    DrawTransformDone(T);
  }
}

TEST_F(SysDevDrawer, DrawsOnlyInsideClipAndDirtyRectangle) {
  auto Image = MakeDrawImage(8, 8, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF000000u; });
  // Set up by hand because DrawerFilled would make the whole buffer dirty. The dirty columns 0 to
  // 3 and the clip's rows 2 to 7 overlap in the only part that may turn black.
  auto D = MakeRef<TMemDevDrawer>();
  D->SetTarget(0, {0, 0, 8, 8});
  D->BackBuffer()->FillRect({0, 0, 8, 8}, 0xFFFFFFFF);
  D->Invalidate({0, 0, 4, 8});
  TDrawTransform T = TransformAt(0, 0);
  D->DrawImage(Image.Get(), {0, 2, 8, 8}, T);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 3, 2).B0, 0);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 3, 1).B0, 255);  // outside the clip
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 4, 2).B0, 255);  // outside the dirty rectangle
  DrawTransformDone(T);
}

TEST_F(SysDevDrawer, MirroredTransformDrawsUnmirroredOneWidthToTheLeft) {
  auto Image = MakeDrawImage(10, 2, PixelFormatR8G8B8, [](int32_t X, int32_t) { return 0xFF000000u | (20u * X); });
  auto D = DrawerFilled(30, 2, 0xFFFFFFFF);
  // With an X axis of -1 the image spans 20 - 10 = 10 up to 20. Its columns keep their order
  // there: pixel 10 has blue 0 and pixel 19 has blue 180, where a true mirror image would have
  // them swapped.
  TDrawTransform T = TransformAt(20, 0, {-1, 0}, {0, 1});
  // A mirrored axis counts as a scale even though the size stays the same.
  ASSERT_EQ(T.Kind, dtkScale);
  D->DrawImage(Image.Get(), {0, 0, 30, 2}, T);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 9, 0).B0, 255);
  for (int32_t X = 0; X < 10; ++X) EXPECT_EQ(Bytes3At(*D->BackBuffer(), 10 + X, 0).B0, 20 * X) << X;
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 20, 0).B0, 255);
  DrawTransformDone(T);
}

TEST_F(SysDevDrawer, ScaledCopyIsKeptPerImageOnTheTransform) {
  auto Red = MakeDrawImage(4, 4, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFFFF0000u; });
  auto Blue = MakeDrawImage(4, 4, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF0000FFu; });
  auto D = DrawerFilled(16, 16, 0xFFFFFFFF);
  TDrawTransform T = TransformAt(0, 0, {2, 0}, {0, 2});
  D->DrawImage(Red.Get(), {0, 0, 16, 16}, T);
  auto* Tag = dynamic_cast<TSysImageTag*>(T.Attached);
  ASSERT_NE(Tag, nullptr);
  // Tag and Scaled are borrowed pointers; the transform keeps the objects alive. Tag is read again
  // after the blue draw, so this relies on the same tag being refilled for another image, not
  // replaced.
  TSysBitmap* Scaled = Tag->Bitmap.Get();
  ASSERT_NE(Scaled, nullptr);
  EXPECT_EQ(Scaled->Width(), 8);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 7, 7).B2, 255);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 8, 8).B0, 255);  // white beyond 8 x 8
  D->DrawImage(Red.Get(), {0, 0, 16, 16}, T);
  EXPECT_EQ(dynamic_cast<TSysImageTag*>(T.Attached), Tag);
  EXPECT_EQ(Tag->Bitmap.Get(), Scaled);  // reused
  D->DrawImage(Blue.Get(), {0, 0, 16, 16}, T);
  EXPECT_EQ(Tag->ImageSerial, Blue->Serial());
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 1, 1).B0, 255);  // blue now
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 1, 1).B2, 0);

  // An image made after another is freed (possibly at its address) gets its own copy.
  Blue = nullptr;
  auto Green = MakeDrawImage(4, 4, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF00FF00u; });
  D->DrawImage(Green.Get(), {0, 0, 16, 16}, T);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 1, 1).B1, 255);
  EXPECT_EQ(Bytes3At(*D->BackBuffer(), 1, 1).B0, 0);
  EXPECT_NE(Green->Serial(), Red->Serial());

  // Another attached object is replaced by a tag.
  DrawTransformAttach(T, new TRefObject);
  // The plain object just attached is no image tag, so the draw finds no copy to reuse and has to
  // make one.
  D->DrawImage(Red.Get(), {0, 0, 16, 16}, T);
  EXPECT_NE(dynamic_cast<TSysImageTag*>(T.Attached), nullptr);
  DrawTransformDone(T);
}

TEST_F(SysDevDrawer, ZeroScaleAndHugeScaleDrawNothing) {
  auto Image = MakeDrawImage(4, 4, PixelFormatR8G8B8, [](int32_t, int32_t) { return 0xFF000000u; });
  auto D = DrawerFilled(8, 8, 0xFFFFFFFF);
  // On a 4-pixel side the scales give 0.4 of a pixel and 400000 pixels. Both draws must leave the
  // buffer white and return without an assertion.
  for (TFloatPoint Axis : {TFloatPoint{0.1f, 0}, TFloatPoint{100000, 0}}) {
    TDrawTransform T = TransformAt(0, 0, Axis, {0, Axis.X});
    D->DrawImage(Image.Get(), {0, 0, 8, 8}, T);
    EXPECT_EQ(Bytes3At(*D->BackBuffer(), 0, 0).B0, 255) << Axis.X;
    DrawTransformDone(T);
  }
}

TEST_F(SysDevDrawer, BlendsCheckTheirRectangles) {
  auto D = DrawerFilled(4, 4, 0xFFFFFFFF);
  TRef<TSysBitmap> Src = CreateSysBitmap(2, 2, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Src24 = CreateSysBitmap(2, 2, PixelFormatR8G8B8);
  // Each refused call breaks one bound: a 3-wide area from a 2-wide source, an area reaching 5 in
  // a 4 x 4 destination, and a source column offset of 1 that needs a third column. The last call
  // touches the destination's far edge exactly and passes.
  EXPECT_NE(AssertTextOf([&] { BlendAlpha(*D->BackBuffer(), *Src, {0, 0, 3, 2}, 0, 0, 256); }), u"<no assertion>");
  EXPECT_NE(AssertTextOf([&] { BlendAlpha(*D->BackBuffer(), *Src, {3, 3, 5, 5}, 0, 0, 256); }), u"<no assertion>");
  EXPECT_NE(AssertTextOf([&] { BlendOpacity(*D->BackBuffer(), *Src24, {0, 0, 2, 2}, 1, 0, 128); }),
            u"<no assertion>");
  EXPECT_EQ(AssertTextOf([&] { BlendOpacity(*D->BackBuffer(), *Src24, {2, 2, 4, 4}, 0, 0, 128); }), u"<no assertion>");
}

}  // namespace sysdevdrawertest
