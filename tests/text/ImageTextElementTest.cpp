// The image text element over a stand-in font service that counts its renders: the colour
// cache, measurements through the service, and what happens without one.
#include <gtest/gtest.h>

#include "appframe/TextServices.h"
#include "imaging/Imaging.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"
#include "text/ImageTextElement.h"

namespace imagetext_test {

// Each character is 7 pixels wide; the first has a left overhang of -1, the last a right one
// of -2. Renders are counted and give a 1x1 image.
class TCountingFontUtils : public TTextFontUtils {
 public:
  // The counter belongs to the fixture, so it goes on counting when a test installs a new service.
  int32_t* Renders;
  explicit TCountingFontUtils(int32_t* Counter) : Renders(Counter) {}
  void GetFontMetrics(TFontMetrics& M, const TFontParams&) override { M = {11, 3, 14}; }
  void GetUnderlineMetrics(const TFontParams&, int32_t& P, int32_t& S) override {
    P = -2;
    S = 1;
  }
  int32_t MeasureText(const TFontParams&, std::u16string_view S, int32_t Start, int32_t Count, int32_t& L,
                      int32_t& R) override {
    L = R = 0;
    // Start counts from 1. With "abc" and Start 3, one character is left: 3 - 3 + 1.
    Count = std::min<int32_t>(Count, static_cast<int32_t>(S.size()) - Start + 1);
    // Both bearings were zeroed above, so an empty range has no overhang either.
    if (Start < 1 || Count <= 0) return 0;
    L = -1;
    R = -2;
    // Seven per character plus a fixed 3, so three characters give 24. The fixed part makes the
    // widths of single characters not add up to the width of the text.
    return Count * 7 + 3;
  }
  TRef<TImage> RenderText(const TFontParams& Font, std::u16string_view, int32_t, int32_t, TPoint& Origin) override {
    ++*Renders;
    Origin = {-1, 0};
    // The pixel format follows the font: a transparent one gets an alpha channel, an opaque one
    // does without.
    TRef<TSysBitmap> B = CreateSysBitmap(1, 1, Font.Transparent ? PixelFormatA8R8G8B8 : PixelFormatR8G8B8);
    // Detach gives up the local reference, so B does not release the bitmap on return while the
    // image uses it.
    return SysImageFromBitmap(B.Detach(), true, u"text");
  }
};

class ImageTextElement : public testing::Test {
 protected:
  void SetUp() override {
    InitializeImaging();
    SetFontUtils(new TCountingFontUtils(&Renders));
  }
  void TearDown() override { SetFontUtils(nullptr); }
  // The tests vary the red part of the text colour and the grey of the background. Font name and
  // size stay fixed, so that differences in colour are all the cache sees.
  static TFontParams Colored(uint8_t R, bool Transparent = false, uint8_t Bk = 255) {
    return MakeFontParams(u"Arial", 10, 0, MakeFColor(R, 0, 0), MakeFColor(Bk, Bk, Bk), Transparent);
  }
  // Starts at 0 for every test, because the framework builds a new fixture object for each.
  int32_t Renders = 0;
};

TEST_F(ImageTextElement, TheColourCacheKeepsThreeImagesMostRecentlyUsedFirst) {
  // Start 2 and count 5 cut the text out of the middle, since positions count from 1.
  auto E = CreateImageTextElement(u"xHellox", 2, 5, Colored(1), tdNone);
  ASSERT_TRUE(E);
  EXPECT_EQ(E->Text(), u"Hello");
  EXPECT_EQ(E->CharCount(), 5);
  TPoint O;
  // The colours must be set before the image is asked for. If Renders does not move, the image
  // came from the cache.
  const auto Draw = [&](uint8_t C) {
    E->SetFontColors(Colored(C));
    return E->GetImage(O);
  };
  TImage* A = Draw('A');
  EXPECT_EQ(O.X, -1);
  Draw('B');
  EXPECT_EQ(Draw('A'), A);
  EXPECT_EQ(Renders, 2);
  // Drawing A again has put it before B. The order becomes C, A, B, then D, C, A, and A is still
  // there when drawn next.
  Draw('C');
  EXPECT_EQ(Renders, 3);
  Draw('D');  // evicts B, the least recently used
  EXPECT_EQ(Renders, 4);
  EXPECT_EQ(Draw('A'), A);
  EXPECT_EQ(Renders, 4);
  // B has to be rendered once more, which proves that it was the one dropped.
  Draw('B');
  EXPECT_EQ(Renders, 5);
}

TEST_F(ImageTextElement, TransparentFontsDifferingOnlyInBackgroundShareAnImage) {
  auto E = CreateImageTextElement(u"Hi", 1, 2, Colored(9, true, 0), tdNone);
  TPoint O;
  TImage* First = E->GetImage(O);
  E->SetFontColors(Colored(9, true, 200));
  EXPECT_EQ(E->GetImage(O), First);
  EXPECT_EQ(Renders, 1);
  // Once the font is opaque the background shows in the image, so the cached transparent one no
  // longer fits.
  E->SetFontColors(Colored(9, false, 200));
  EXPECT_NE(E->GetImage(O), nullptr);
  EXPECT_EQ(Renders, 2);
}

TEST_F(ImageTextElement, EmptyElementsAndMeasurements) {
  // No characters, a start past the end and a negative count. All three give a real element
  // without text, not a null one.
  for (auto [Start, Count] : {std::pair{1, 0}, {5, 3}, {1, -2}}) {
    auto E = CreateImageTextElement(u"abc", Start, Count, Colored(1), tdNone);
    ASSERT_TRUE(E);
    EXPECT_FALSE(E->HasText());
    TPoint O{5, 5};
    EXPECT_EQ(E->GetImage(O), nullptr);
  }
  EXPECT_EQ(Renders, 0);
  // Start 0 and count 99 are both brought into range, leaving the whole text.
  auto E = CreateImageTextElement(u"abc", 0, 99, Colored(1), tdRTLEmbed);
  EXPECT_EQ(E->Text(), u"abc");
  EXPECT_EQ(E->Direction(), tdRTLEmbed);
  // Characters count from 1, so 0 and below have empty edges. Character 1 ends at 1 * 7 + 3 = 10,
  // and an index past the end is treated as the last character.
  EXPECT_EQ(E->GetCharEdges(0), (TCharEdges{0, 0}));
  EXPECT_EQ(E->GetCharEdges(-4), (TCharEdges{0, 0}));
  EXPECT_EQ(E->GetCharEdges(1), (TCharEdges{0, 10}));
  EXPECT_EQ(E->GetCharEdges(3).Right, E->GetWidth());
  EXPECT_EQ(E->GetCharEdges(9), E->GetCharEdges(3));
  TTextExtent X;
  E->GetExtent(X);
  EXPECT_EQ(X.Width, 24);
  EXPECT_EQ(X.LeftBearing, -1);
  EXPECT_EQ(X.RightBearing, -2);
  // The width of 24 plus the overhangs of 1 and 2, which are negative bearings and therefore widen
  // the ink.
  EXPECT_EQ(X.InkWidth, 27);
  EXPECT_EQ(E->GetUnderlinePosition(), -2);
  EXPECT_EQ(E->GetUnderlineSize(), 1);
  EXPECT_FALSE(E->SharesPreviousGlyph(2));
  TFontMetrics M;
  E->GetMetrics(M);
  EXPECT_EQ(M.Height, 14);
  // Two characters remain from position 2, so the count of 5 is cut to that.
  auto Sub = E->CreateSubElement(2, 5);
  ASSERT_TRUE(Sub);
  EXPECT_EQ(static_cast<TRenderedTextElement*>(Sub.Get())->Text(), u"bc");
}

TEST_F(ImageTextElement, WithoutAFontServiceThereAreNoElementsAndZeroMetrics) {
  SetFontUtils(nullptr);
  EXPECT_FALSE(CreateImageTextElement(u"abc", 1, 3, Colored(1), tdNone));
  // Filled with other values first, to show that missing metrics are really written as zero.
  TFontMetrics M{1, 2, 3};
  SurfaceFontMetrics(M, Colored(1));
  EXPECT_EQ(M.Ascent + M.Descent + M.Height, 0);
  SetFontUtils(new TCountingFontUtils(&Renders));
  SurfaceFontMetrics(M, Colored(1));
  EXPECT_EQ(M.Height, 14);
}

// The framework sees the service only through its own interface (appframe/TextServices.h):
// its elements are image text elements of one run, the rendered image at its origin.
TEST_F(ImageTextElement, TheFrameworkReachesTheServiceThroughItsInterface) {
  TFontUtils* Service = FontUtils();
  ASSERT_NE(Service, nullptr);
  // Both accessors must give the same object, seen through the framework's interface and through
  // the wider text interface.
  EXPECT_EQ(TextFontUtils(), Service);
  TSurfaceFontMetrics M;
  Service->SurfaceFontMetrics(Colored(1), M);
  EXPECT_EQ(M.Ascent, 11);
  EXPECT_EQ(M.Descent, 3);
  EXPECT_EQ(M.LineHeight, 14);
  // One character measures 1 * 7 + 3.
  EXPECT_EQ(M.AverageWidth, 10);  // the width of "x"
  TTextElementParams P;
  P.Text = u"Menu";
  P.Font = Colored(1);
  P.Direction = tdRTLEmbed;
  TRef<TImageTextElement> E = Service->CreateImageTextElement(P);
  ASSERT_TRUE(E);
  EXPECT_EQ(E->Direction(), tdRTLEmbed);
  ASSERT_EQ(E->GetRunCount(), 1);
  // Set to values the service never returns, so the origin read below must come from the
  // rendering.
  TPoint Offset{9, 9};
  TImage* Run = E->GetGlyphBitmap(0, Offset);
  ASSERT_NE(Run, nullptr);
  EXPECT_EQ(Offset.X, -1);
  EXPECT_EQ(Offset.Y, 0);
  EXPECT_EQ(E->GetGlyphBitmap(1, Offset), nullptr);
  EXPECT_EQ(Renders, 1);
  // Empty text gives an element with no runs. That differs from the null result without a service,
  // and nothing is rendered for it.
  P.Text.clear();
  TRef<TImageTextElement> Empty = Service->CreateImageTextElement(P);
  ASSERT_TRUE(Empty);
  EXPECT_EQ(Empty->GetRunCount(), 0);
  EXPECT_EQ(Empty->GetGlyphBitmap(0, Offset), nullptr);
  EXPECT_EQ(Renders, 1);
}

}  // namespace imagetext_test
