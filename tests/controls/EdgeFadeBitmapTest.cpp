// The pop-up shadow's edge-fade picture against a numpy model of its ramps.
#include "controls/EdgeFadeBitmap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FrameFixtures.h"
#include "imaging/PixelFormat.h"
#include "support/ToolScript.h"

namespace edge_fade_test {

// Runs the script for one size and reads back one alpha byte per pixel, row by row. A file that
// cannot be opened gives an empty vector, which the caller's size check catches.
std::vector<uint8_t> ModelAlpha(int32_t W, int32_t H, int32_t N) {
  const std::string Folder = ToolScriptOutput("edge_fade.py", {std::to_string(W), std::to_string(H), std::to_string(N)});
  std::ifstream In(Folder + "/fade_" + std::to_string(W) + "x" + std::to_string(H) + "_" + std::to_string(N) + ".a",
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

TEST(EdgeFadeBitmap, EqualsTheModelOfItsRamps) {
  framefix::StartControls();
  struct TCase {
    int32_t W, H, N;
  };
  // The size; a fade wider than half the picture; an odd size; N 0 (opaque).
  const TCase Cases[] = {{40, 30, 8}, {10, 6, 8}, {17, 9, 3}, {12, 5, 0}, {1, 1, 4}};
  // Three different channel values, so swapped channels would show.
  const TFColor Colour{0x30, 0x20, 0x10};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.W << "x" << C.H << " N " << C.N);
    TRef<TDirectBitmap> B = EdgeFadeBitmap(C.W, C.H, C.N, Colour);
    ASSERT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
    ASSERT_EQ(B->Width(), C.W);
    ASSERT_EQ(B->Height(), C.H);
    const std::vector<uint8_t> Model = ModelAlpha(C.W, C.H, C.N);
    ASSERT_EQ(Model.size(), static_cast<size_t>(C.W) * C.H);
    int32_t Mismatches = 0;
    for (int32_t Y = 0; Y < C.H; ++Y)
      for (int32_t X = 0; X < C.W; ++X) {
        const TFColorA P = B->Rows32()[Y][X];
        const uint8_t Want = Model[static_cast<size_t>(Y) * C.W + X];
        // Every mismatch is counted but just the first five are reported. Alpha and colour share
        // the counter, so a wrong picture does not flood the log.
        if (P.A != Want && ++Mismatches <= 5) ADD_FAILURE() << "alpha at " << X << "," << Y << ": " << int(P.A) << " want " << int(Want);
        // The colour of a fully transparent pixel is not checked.
        if (P.A != 0 && !(P.B == Colour.B && P.G == Colour.G && P.R == Colour.R))
          if (++Mismatches <= 5) ADD_FAILURE() << "colour at " << X << "," << Y;
      }
    EXPECT_EQ(Mismatches, 0);
  }
}

TEST(EdgeFadeBitmap, HasATransparentCentreAndRampsWithHalvesToEven) {
  framefix::StartControls();
  TRef<TDirectBitmap> B = EdgeFadeBitmap(40, 30, 8, TFColor{0, 0, 0});
  EXPECT_EQ(B->Rows32()[15][20].A, 0);
  EXPECT_EQ(B->Rows32()[8][8].A, 0) << "the inner rows keep only their outer pixels";
  // On a middle row the alpha climbs from 0 at the edge to 247 in the last of the eight fade
  // columns, then drops to 0 from column 8 on.
  EXPECT_EQ(B->Rows32()[15][7].A, 247);
  EXPECT_EQ(B->Rows32()[15][0].A, 0);
  // The values up to 128 fit X * X / 128: 16 gives 2, 8 gives 0.5 and 24 gives 4.5. Rounding
  // halves up would give 1 and 5 for the last two.
  EXPECT_EQ(EdgeFadeRamp(16), 2);
  EXPECT_EQ(EdgeFadeRamp(8), 0);     // 0.5 rounds to 0 (even)
  EXPECT_EQ(EdgeFadeRamp(24), 4);    // 4.5 rounds to 4 (even)
  EXPECT_EQ(EdgeFadeRamp(128), 128);
  EXPECT_EQ(EdgeFadeRamp(255), 255);
}

}  // namespace edge_fade_test
