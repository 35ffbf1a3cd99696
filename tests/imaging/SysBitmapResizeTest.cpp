/*
 * Checks the area resize and the alpha repair on tiny 32-bit bitmaps whose results can be worked
 * out by hand. Row32 turns a list of ARGB words into a bitmap, the routine under test writes to a
 * destination or in place, and Pixels reads a row back as words for comparison. Rectangles are
 * left, top, right, bottom with the right and bottom edges exclusive; the resize takes the
 * destination first. The last test covers pixel formats that the routines refuse.
 */
#include "imaging/SysBitmapResize.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/SysBitmapAlphaUtils.h"
#include "support/AssertText.h"

namespace {

// The list's length becomes the width, and Height repeats the same row. The words are copied as
// raw memory, so 0xAARRGGBB lands as bytes B, G, R, A on a little-endian machine.
TRef<TSysBitmap> Row32(const std::vector<uint32_t>& Pixels, int32_t Height = 1) {
  TRef<TSysBitmap> B = CreateSysBitmap(static_cast<int32_t>(Pixels.size()), Height, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < Height; ++Y) std::memcpy(B->ScanLine(Y), Pixels.data(), Pixels.size() * 4);
  return B;
}

// Copies four bytes per column, so B must have 4-byte pixels; with a narrower format this would
// read past the pixels of the row.
std::vector<uint32_t> Pixels(const TSysBitmap& B, int32_t Y = 0) {
  std::vector<uint32_t> V(static_cast<std::size_t>(B.Width()));
  std::memcpy(V.data(), B.ScanLine(Y), V.size() * 4);
  return V;
}

TEST(AreaResizeBitmap, InterpolatesWithSixteenBitWeights) {
  TRef<TSysBitmap> Src = Row32({0xFF000000, 0xFFFFFFFF});
  TRef<TSysBitmap> Dst = Row32({0, 0, 0});
  // Three columns over two put the middle one halfway: 0 + 255 * 32768 / 65536 = 127.5, cut to 127
  // (0x7F). The outer columns hit source pixels exactly. The results are opaque, so the back
  // colour must not show.
  AreaResizeBitmap(*Dst, *Src, {0, 0, 3, 1}, {0, 0, 2, 1}, 0x12345678);
  EXPECT_EQ(Pixels(*Dst), (std::vector<uint32_t>{0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}));

  // Vertically the same: a 1 x 2 column to 1 x 3, falling values rounded toward zero.
  TRef<TSysBitmap> Col = CreateSysBitmap(1, 2, PixelFormatA8R8G8B8);
  const uint32_t Top = 0xFFC8C8C8, Bottom = 0xFF010101;
  std::memcpy(Col->ScanLine(0), &Top, 4);
  std::memcpy(Col->ScanLine(1), &Bottom, 4);
  TRef<TSysBitmap> Tall = CreateSysBitmap(1, 3, PixelFormatA8R8G8B8);
  AreaResizeBitmap(*Tall, *Col, {0, 0, 1, 3}, {0, 0, 1, 2}, 0);
  EXPECT_EQ(Pixels(*Tall, 1), std::vector<uint32_t>{0xFF656565});  // 200 + (1 - 200) * 32768 / 65536 = 100.5 -> 101
}

TEST(AreaResizeBitmap, TransparentResultsTakeTheBackColour) {
  // The colours differ behind their zero alpha, so a hidden colour leaking into the result would
  // show.
  TRef<TSysBitmap> Src = Row32({0x00FFFFFF, 0x00000000, 0x00808080}, 3);
  TRef<TSysBitmap> Dst = Row32({1, 2, 3, 4, 5}, 4);
  AreaResizeBitmap(*Dst, *Src, {0, 0, 5, 4}, {0, 0, 3, 3}, 0x00C0FFEE);
  for (int32_t Y = 0; Y < 4; ++Y) EXPECT_EQ(Pixels(*Dst, Y), std::vector<uint32_t>(5, 0x00C0FFEE)) << Y;
}

TEST(AreaResizeBitmap, WritesOnlyInsideTheDestination) {
  TRef<TSysBitmap> Src = Row32({0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040, 0xFF000050});
  TRef<TSysBitmap> Dst = Row32({9, 9, 9, 9});
  // Target columns -2 .. 2 of a 5-wide target: columns 0 .. 2 of Dst take map entries 2 .. 4.
  AreaResizeBitmap(*Dst, *Src, {-2, 0, 3, 1}, {0, 0, 5, 1}, 0);
  EXPECT_EQ(Pixels(*Dst), (std::vector<uint32_t>{0xFF000030, 0xFF000040, 0xFF000050, 9}));
  // Entirely outside, empty or from an empty source: nothing changes.
  const TRect Targets[] = {{4, 0, 9, 1}, {0, 1, 4, 3}, {2, 0, 2, 1}};
  // The targets start at the right edge, start below the only row, and have no width.
  for (const TRect& R : Targets) AreaResizeBitmap(*Dst, *Src, R, {0, 0, 5, 1}, 0);
  AreaResizeBitmap(*Dst, *Src, {0, 0, 4, 1}, {5, 0, 9, 1}, 0);  // source columns from 5 on: clamped to the last
  EXPECT_EQ(Pixels(*Dst), std::vector<uint32_t>(4, 0xFF000050));
  AreaResizeBitmap(*Dst, *Src, {0, 0, 4, 1}, {0, 0, 0, 1}, 0);  // no usable source column
  EXPECT_EQ(Pixels(*Dst), std::vector<uint32_t>(4, 0xFF000050));
}

TEST(FixAlpha, UnpremultipliesAndSaturates) {
  struct TCase {
    uint32_t Pixel, Expected;
  };
  const TCase Cases[] = {
      {0x80102040, 0x801F3F7F},  // (64, 32, 16, 128) -> (127, 63, 31, 128)
      {0x00ABCDEF, 0xCAFEBABE},  // alpha 0 -> the colour
      {0xFF123456, 0xFF123456},  // opaque: unchanged
      {0x640A00C8, 0x641900FF},  // blue 200 over alpha 100 would wrap to 253: 255; red 10 -> 25
      {0x01010101, 0x01FFFFFF},
  };
  std::vector<uint32_t> In;
  for (const TCase& C : Cases) In.push_back(C.Pixel);
  // Two identical rows show that the work goes on past the first one.
  TRef<TSysBitmap> B = Row32(In, 2);
  FixAlpha(*B, 0xCAFEBABE);
  for (int32_t Y = 0; Y < 2; ++Y) {
    const std::vector<uint32_t> Out = Pixels(*B, Y);
    for (std::size_t I = 0; I < std::size(Cases); ++I) EXPECT_EQ(Out[I], Cases[I].Expected) << std::hex << Cases[I].Pixel;
  }
}

TEST(ResizeAndFixAlpha, RefuseOtherFormats) {
  TRef<TSysBitmap> Rgb = CreateSysBitmap(2, 2, PixelFormatR8G8B8);
  TRef<TSysBitmap> Argb = CreateSysBitmap(2, 2, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Pre = CreateSysBitmap(2, 2, PixelFormatA8r8g8b8);
  // Destination and source are checked separately: first a 3-byte destination, then a
  // premultiplied source.
  EXPECT_EQ(AssertTextOf([&] { AreaResizeBitmap(*Rgb, *Argb, {0, 0, 2, 2}, {0, 0, 2, 2}, 0); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { AreaResizeBitmap(*Argb, *Pre, {0, 0, 2, 2}, {0, 0, 2, 2}, 0); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { FixAlpha(*Rgb, 0); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { FixAlpha(*Pre, 0); }), u"Assertion failed");
}

}  // namespace
