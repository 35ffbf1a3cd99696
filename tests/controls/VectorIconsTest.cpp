/*
 * Renders vector icons from a styles store and checks their size, orientation, colour and alpha,
 * partly against worked numbers and partly against pictures made by rsvg-convert. IconStore
 * supplies the store, from the STYLES resource or from text a test passes in. For the picture
 * comparison, ReferenceAlphas writes an SVG, has it rasterized and keeps the alpha bytes, while
 * Alphas brings the rendered icon to the same row-by-row layout, so the two can be compared index
 * by index. That comparison needs rsvg-convert and convert to be found through env, and fails
 * without them.
 */
#include "controls/VectorIcons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls/StylesStore.h"
#include "foundation/MemoryStream.h"
#include "foundation/ResourceStream.h"
#include "FrameFixtures.h"
#include "imaging/PixelFormat.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vector_icons_test {

// A null Text loads the STYLES resource; otherwise the text's bytes are copied into a memory
// stream, which lets a test define its own icons.
TRef<TStylesStore> IconStore(const std::string* Text = nullptr) {
  framefix::StartControls();
  if (Text) {
    auto M = MakeRef<TMemoryStream>(std::vector<uint8_t>(Text->begin(), Text->end()));
    return MakeRef<TStylesStore>(M.Get(), u"lightcolors");
  }
  TRef<TResourceStream> S = LoadResourceStream(u"STYLES");
  return MakeRef<TStylesStore>(S.Get(), u"lightcolors");
}

// The alpha of every pixel, rows top down.
std::vector<uint8_t> Alphas(TImage* Image) {
  TRef<TBitmap> B = Image->GetBitmap()->CloneAs(PixelFormatA8R8G8B8, nullptr, {});
  std::vector<TFColorA> Row(static_cast<size_t>(B->Width()));
  std::vector<uint8_t> A;
  // Row is one bitmap width long and is refilled for each Y, so pixel (x, y) ends up at index y *
  // Width + x.
  for (int32_t Y = 0; Y < B->Height(); ++Y) {
    B->GetPixels32(std::span<TFColorA>(Row), 0, 0, Y, B->Width());
    for (const TFColorA& P : Row) A.push_back(P.A);
  }
  return A;
}

TEST(VectorIcons, SizesKeepTheProportionsAndAnglesNameQuadrants) {
  auto S = IconStore();
  TRef<TImage> A = S->RenderIcon(u"Arrow", 10, 10, 0xFF000000, 0);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->GetBitmap()->Width(), 6) << "5 x min(10/9, 10/5), to the nearest";
  EXPECT_EQ(A->GetBitmap()->Height(), 10);
  TRef<TImage> R = S->RenderIcon(u"Arrow", 10, 10, 0xFF000000, 90);
  EXPECT_EQ(R->GetBitmap()->Width(), 10) << "a quarter turn swaps the sides";
  EXPECT_EQ(R->GetBitmap()->Height(), 6);
  // The angle is wrapped into 0 to 359 and then cut down to a multiple of 90, not rounded: 359
  // stays in quadrant 3, and -450 wraps to 270, also 3.
  for (auto [Angle, Q] : std::vector<std::pair<int, int>>{
           {0, 0}, {90, 1}, {180, 2}, {270, 3}, {-90, 3}, {450, 1}, {359, 3}, {-360, 0}, {-450, 3}})
    EXPECT_EQ(TVectorIcon::Quadrant(Angle), Q) << Angle;
  EXPECT_FALSE(S->RenderIcon(u"NoSuchIcon", 10, 10, 0xFF000000, 0));

  // The layer colour "0.4" is a palette position of the store.
  TRef<TImage> Sep = S->RenderIcon(u"DropDownSep", 16, 21, 0xFFFF0000, 0);
  TRef<TBitmap> B = Sep->GetBitmap()->CloneAs(PixelFormatA8R8G8B8, nullptr, {});
  TFColorA P{};
  B->GetPixels32(std::span<TFColorA>(&P, 1), 0, 0, 10, 1);
  EXPECT_EQ(P.A, 255);
  // The shift binds tighter than the mask, so this takes bits 16 to 23, the red byte.
  EXPECT_EQ(P.R, S->PaletteColor(0.4f) >> 16 & 0xFF);
}

TEST(VectorIcons, NothingIsRenderedAtSizeZeroOrWithoutAReadableLayer) {
  auto S = IconStore();
  EXPECT_FALSE(S->RenderIcon(u"Arrow", 0, 10, 0xFF000000, 0)) << "no bitmap has a side of 0";
  EXPECT_FALSE(S->RenderIcon(u"Arrow", 10, 0, 0xFF000000, 90));
  // Bad has two unreadable paths, NoSize a zero width, Typed a readable path under the wrong type
  // plus an empty one, and Mixed one unreadable path followed by a good triangle.
  const std::string Text =
      "[icons]\n"
      "object Bad:vi\nsize=13,13\nobject l1:vl\npath=m 0,0 l 5,x\nend\nobject l2:vl\npath=q 1\nend\nend\n"
      "object NoSize:vi\nsize=0,13\nobject l1:vl\npath=m 0,0 l 5,5 l 0,5\nend\nend\n"
      "object Typed:vi\nsize=13,13\nobject l1:VL\npath=m 0,0 l 5,5 l 0,5\nend\nobject l2:vl\npath=\nend\nend\n"
      "object Mixed:vi\nsize=13,13\nobject l1:vl\npath=m 0,0 l 5,x\nend\nobject l2:vl\npath=m 0,0 l 13,0 l 0,13\nend\nend\n";
  auto T = IconStore(&Text);
  EXPECT_FALSE(T->RenderIcon(u"Bad", 13, 13, 0xFF000000, 0)) << "every path unreadable";
  EXPECT_FALSE(T->RenderIcon(u"NoSize", 13, 13, 0xFF000000, 0));
  EXPECT_FALSE(T->RenderIcon(u"Typed", 13, 13, 0xFF000000, 0)) << "only layers of type exactly vl";
  TRef<TImage> M = T->RenderIcon(u"Mixed", 13, 13, 0xFF000000, 0);
  ASSERT_TRUE(M);
  EXPECT_EQ(T->IconRenderer->LayerCount, 1) << "the unreadable layer's slot was released";
}

// rsvg-convert's rendering of the same path under the same transform.
struct TIconCase {
  const char16_t* Name;
  const char* AbsolutePath;  // the icon's path data in absolute commands
  // The unscaled extent. The reference scale and bitmap size both come from it, so it has to agree
  // with the size the store gives the icon.
  float SizeX, SizeY;
};

// Arrow is the only icon with unequal sides, so it is the one that shows a wrong swap of width and
// height; CheckOpt is the only one with curves.
const TIconCase IconCases[] = {
    {u"Arrow", "M0,0 L5,4.5 L0,9 L0,0 Z", 5, 9},
    {u"Check", "M3,5 L5.5,8 L10,3 L10,5.5 L5.5,10 L3,7.5 Z", 13, 13},
    {u"CheckOpt",
     "M10,6.5 C10,8.432 8.068,10 6.5,10 C4.568,10 3,8.432 3,6.5 C3,4.568 4.568,3 6.5,3 C8.432,3 10,4.569 10,6.501 Z",
     13, 13},
};

std::string SvgNumber(double V) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.6f", V);
  return Buf;
}

// The alpha rsvg-convert gives the icon fitted into W x H and turned by Angle.
std::vector<uint8_t> ReferenceAlphas(const TIconCase& C, int W, int H, int Angle, int& OutW, int& OutH) {
  // The smaller ratio wins, and the fit is made before the turn. Arrow in 13 x 13 gives min(13/9,
  // 13/5) = 1.444, hence a bitmap of 7 x 13.
  const double E = std::min(static_cast<float>(H) / C.SizeY, static_cast<float>(W) / C.SizeX);
  const int Q = TVectorIcon::Quadrant(Angle);
  const int BW = static_cast<int>(std::nearbyint(C.SizeX * E)), BH = static_cast<int>(std::nearbyint(C.SizeY * E));
  // Rounding moves a side by at most 0.5, so half the difference is at most 0.25 and truncates to
  // zero: the icon is not centred by a fraction of a pixel.
  const double HalfX = std::trunc((BW - C.SizeX * E) * 0.5), HalfY = std::trunc((BH - C.SizeY * E) * 0.5);
  // A mirrored axis has a negative scale and must start from the far side to stay in the bitmap.
  // In quadrant 1 only y is mirrored, and after the swap (x, y) lands at (BH - yE, xE), a
  // clockwise quarter turn.
  const double GX = (Q == 0 || Q == 1) ? HalfX : BW - HalfX;
  const double GY = (Q == 0 || Q == 3) ? HalfY : BH - HalfY;
  const double SX = (Q == 0 || Q == 1) ? E : -E, SY = (Q == 0 || Q == 3) ? E : -E;
  const bool Swap = Q & 1;
  OutW = Swap ? BH : BW;
  OutH = Swap ? BW : BH;
  // (x, y) -> (x SX + GX, y SY + GY), the two results exchanged for quarter turns.
  const std::string M = Swap ? "matrix(0," + SvgNumber(SX) + "," + SvgNumber(SY) + ",0," + SvgNumber(GY) + "," +
                                   SvgNumber(GX) + ")"
                             : "matrix(" + SvgNumber(SX) + ",0,0," + SvgNumber(SY) + "," + SvgNumber(GX) + "," +
                                   SvgNumber(GY) + ")";
  TTempDir Dir;
  // Opaque black on an untouched transparent background makes the alpha of each pixel its
  // coverage.
  const std::string Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(OutW) +
                          "\" height=\"" + std::to_string(OutH) + "\"><path fill=\"#000\" fill-rule=\"nonzero\" " +
                          "transform=\"" + M + "\" d=\"" + C.AbsolutePath + "\"/></svg>";
  const std::string In = Dir.Write("icon.svg", Svg);
  int Status = -1;
  RunProgram({"/usr/bin/env", "rsvg-convert", "-f", "png", "-o", Dir.File("icon.png"), In}, Status);
  EXPECT_EQ(Status, 0) << "rsvg-convert (librsvg2-bin) failed";
  const std::string Raw = RunProgram({"/usr/bin/env", "convert", Dir.File("icon.png"), "-depth", "8", "rgba:-"}, Status);
  EXPECT_EQ(Status, 0);
  std::vector<uint8_t> A;
  // Pixels are four bytes, red first, so alpha is at offset 3 and every fourth byte after it.
  for (size_t I = 3; I < Raw.size(); I += 4) A.push_back(static_cast<uint8_t>(Raw[I]));
  return A;
}

TEST(VectorIcons, IconsMatchRsvgConvertOfTheSamePath) {
  auto S = IconStore();
  for (const TIconCase& C : IconCases) {
    for (auto [W, H, Angle] : std::vector<std::tuple<int, int, int>>{{13, 13, 0}, {26, 26, 0}, {13, 13, 90}, {26, 26, 270}}) {
      SCOPED_TRACE(testing::Message() << std::string(C.Name, C.Name + std::char_traits<char16_t>::length(C.Name))
                                      << " " << W << "x" << H << " at " << Angle);
      TRef<TImage> Img = S->RenderIcon(C.Name, W, H, 0xFF000000, Angle);
      ASSERT_TRUE(Img);
      int RW = 0, RH = 0;
      const std::vector<uint8_t> Want = ReferenceAlphas(C, W, H, Angle, RW, RH);
      // Sides are compared before the vectors because 7 x 13 and 13 x 7 have equal lengths.
      ASSERT_EQ(Img->GetBitmap()->Width(), RW);
      ASSERT_EQ(Img->GetBitmap()->Height(), RH);
      const std::vector<uint8_t> Got = Alphas(Img.Get());
      ASSERT_EQ(Got.size(), Want.size());
      int Far = 0, Covered = 0;
      for (size_t I = 0; I < Got.size(); ++I) {
        const int D = std::abs(Got[I] - Want[I]);
        // Edge pixels differ by the two rasterizers' coverage estimates; inside and outside
        // must agree.
        if (D > 40) ++Far;
        // 215 is 255 - 40, the same tolerance as above. Partly covered pixels are held only by the
        // Far count.
        if (Want[I] == 255) {
          EXPECT_GE(Got[I], 215) << "inside at " << I % RW << "," << I / RW;
        } else if (Want[I] == 0) {
          EXPECT_LE(Got[I], 40) << "outside at " << I % RW << "," << I / RW;
        }
        // Guards against two blank pictures passing as equal.
        Covered += Got[I] > 127;
      }
      EXPECT_EQ(Far, 0);
      EXPECT_GT(Covered, 0);
    }
  }
}

}  // namespace vector_icons_test
