/*
 * Draws a two-colour frame and clipped fills into 7 x 6 bitmaps, then compares the pixels, turned
 * into rows of letters, with an expected picture.
 */
#include "imaging/FrameStyleBox.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Ref.h"
#include "imaging/PixelFormat.h"

namespace {

// The bitmap as rows of letters: '.' for 0, 'L' for 0xFF111111, 'D' for 0xFF222222.
std::string Picture(TDirectBitmap& B) {
  std::string S;
  for (int32_t Y = 0; Y < B.Height(); ++Y) {
    for (int32_t X = 0; X < B.Width(); ++X) {
      const uint32_t P = std::bit_cast<uint32_t>(B.Rows32()[Y][X]);
      S += P == 0 ? '.' : P == 0xFF111111 ? 'L' : P == 0xFF222222 ? 'D' : '?';
    }
    S += '\n';
  }
  return S;
}

}  // namespace

TEST(FrameStyleBox, FramesAndClippedFills) {
  auto B = MakeRef<TDirectBitmap>(7, 6, PixelFormatA8R8G8B8);
  // Right and bottom are exclusive: the box covers columns 1 to 5 and rows 1 to 4, with both
  // shared corners in the second colour.
  DrawFrameStyleBox(*B, {1, 1, 6, 5}, 0xFF111111, 0xFF222222, {0, 0, 100, 100});
  EXPECT_EQ(Picture(*B),
            ".......\n"
            ".LLLLD.\n"
            ".L...D.\n"
            ".L...D.\n"
            ".DDDDD.\n"
            "......."
            "\n");

  auto C = MakeRef<TDirectBitmap>(7, 6, PixelFormatA8R8G8B8);
  // Clipped to columns 0 to 3, only the top edge at row 1 is left of this box.
  DrawFrameStyleBox(*C, {-1, 1, 6, 9}, 0xFF111111, 0xFF222222, {0, 0, 4, 6});
  FillRectClipped(*C, 5, 0, 9, 9, 0xFF111111, {6, 2, 7, 3});
  FillRectClipped(*C, 0, 0, 7, 6, 0xFF222222, {3, 3, 3, 6});  // empty clip: nothing
  EXPECT_EQ(Picture(*C),
            ".......\n"
            "LLLL...\n"
            "......L\n"
            ".......\n"
            ".......\n"
            ".......\n");
}
