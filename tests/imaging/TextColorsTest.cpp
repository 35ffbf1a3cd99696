// The colour arithmetic, colour texts and font-parameter comparisons text code relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/Colors.h"
#include "imaging/FontParams.h"

namespace textcolors_test {

// Each colour channel becomes channel * alpha / 255 with the fraction dropped, and alpha itself is
// kept. With alpha 10, a red of 100 gives 3, a green of 200 gives 2000 / 255 = 7, not 8, and a
// blue of 3 gives 0.
TEST(TextColors, PremultiplyARGB) {
  EXPECT_EQ(PremultiplyARGB(0xFF123456u), 0xFF123456u);
  EXPECT_EQ(PremultiplyARGB(0x00FFFFFFu), 0u);
  EXPECT_EQ(PremultiplyARGB(0x00123456u), 0u);
  EXPECT_EQ(PremultiplyARGB(MakeARGB(255, 0, 0, 128)), MakeARGB(128, 0, 0, 128));
  EXPECT_EQ(PremultiplyARGB(MakeARGB(100, 200, 3, 10)), MakeARGB(100 * 10 / 255, 200 * 10 / 255, 0, 10));
}

TEST(TextColors, AveragesAndLerp) {
  // The weight counts in 256ths of the second colour. Weight 1 must leave white untouched:
  // weighing both colours and dividing gives 255 * 255 / 256 = 254, while adding the difference
  // -255 * 1 / 256, cut toward zero, keeps 255.
  EXPECT_EQ(FColorLerp(MakeFColor(255, 255, 255), MakeFColor(0, 0, 0), 1), MakeFColor(255, 255, 255));
  EXPECT_EQ(FColorLerp(MakeFColor(0, 10, 200), MakeFColor(255, 0, 100), 128), MakeFColor(127, 5, 150));
  EXPECT_EQ(FColorLerp(MakeFColor(0, 10, 200), MakeFColor(255, 0, 100), 256), MakeFColor(255, 0, 100));
  EXPECT_EQ(FColorAverage(MakeFColor(255, 0, 3), MakeFColor(254, 1, 4)), MakeFColor(254, 0, 3));
  // Each byte is averaged apart and rounded down: alpha (0xFF + 0x01) / 2 is 0x80, so the ninth
  // bit of the sum must survive without spilling into a neighbour.
  EXPECT_EQ(ARGBAverage(0xFF00FF03u, 0x01FF0004u), 0x807F7F03u);
}

TEST(TextColors, GDIColourValuesHoldRedInTheLowByte) {
  const TFColor C = MakeFColor(0x12, 0x34, 0x56);
  EXPECT_EQ(FColorToTColor(C), 0x563412u);
  EXPECT_EQ(TColorToFColor(0x563412u), C);
  EXPECT_EQ(TColorToFColor(FColorToTColor(C)), C);
  EXPECT_EQ(TColorToFColor(255).R, 255);
  EXPECT_EQ(ARGBClearAlpha(0x80123456u), 0x123456u);
  EXPECT_TRUE(FColorEqual(C, MakeFColor(0x12, 0x34, 0x56)));
  EXPECT_FALSE(FColorEqual(C, MakeFColor(0x12, 0x34, 0x57)));
}

TEST(TextColors, ARGBEqual) {
  EXPECT_TRUE(ARGBEqual(0x11223344u, 0x11223344u, false));
  EXPECT_FALSE(ARGBEqual(0x00223344u, 0x00000000u, false));
  // With the last argument true, two colours of alpha 0 are equal whatever their other bytes hold;
  // an alpha of 1 makes them count again.
  EXPECT_TRUE(ARGBEqual(0x00223344u, 0x00000000u, true));
  EXPECT_FALSE(ARGBEqual(0x01223344u, 0x00000000u, true));
}

TEST(TextColors, StrToARGB) {
  EXPECT_EQ(StrToARGB(u""), 0u);
  // Malformed texts are included, so both parsers have to agree on odd input as well.
  for (const char16_t* T : {u"#FF0000", u"#FF0000,128", u"255,0,0,0", u"16711680", u"1,2,3,4,5", u"#\u00e9"})
    EXPECT_EQ(StrToARGB(T), ByteStrToARGB(TByteString::FromUnicode(T)));
  EXPECT_EQ(StrToARGB(u"#FF0000,128"), 0x80FF0000u);
}

// Style and colours are fixed, so two fonts made here differ in name and size only.
TFontParams Font(std::u16string Name, float Size) {
  return MakeFontParams(Name, Size, TFontParams::Bold, MakeFColor(1, 2, 3), MakeFColor(4, 5, 6), false);
}

TEST(TextColors, FontParamsAssign) {
  TFontParams D = Font(u"Arial", 10);
  const TFontParams S = MakeFontParams(u"arial", 12, TFontParams::Italic, MakeFColor(9, 9, 9), MakeFColor(8, 8, 8), true);
  EXPECT_FALSE(FontParamsAssign(D, S, 0));
  EXPECT_EQ(D.Name, u"Arial");
  EXPECT_TRUE(FontParamsAssign(D, S, fpaName));
  EXPECT_EQ(D.Name, u"arial");
  EXPECT_EQ(D.Size, 10);
  // The result tells whether a flagged field differed, so repeating the same assignment reports
  // false.
  EXPECT_FALSE(FontParamsAssign(D, S, fpaName));

  TFontParams N = Font(u"Arial", NAN);
  const TFontParams NS = Font(u"Arial", NAN);
  // NaN is unequal even to itself, so a NaN size counts as a change on every call.
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(FontParamsAssign(N, NS, fpaSize));
  EXPECT_TRUE(std::isnan(N.Size));

  EXPECT_TRUE(FontParamsAssign(D, S, fpaColors));
  EXPECT_EQ(D.Color, S.Color);
  EXPECT_EQ(D.BkColor, S.BkColor);
  EXPECT_TRUE(D.Transparent);
  EXPECT_EQ(D.Style, TFontParams::Bold);
  EXPECT_TRUE(FontParamsAssign(D, S, fpaSize | fpaStyle));
  EXPECT_TRUE(FontParamsSameFont(D, S));
}

TEST(TextColors, FontIdentityAndColours) {
  EXPECT_TRUE(FontParamsSameFont(Font(u"Arial", 10), Font(u"Arial", 10)));
  EXPECT_FALSE(FontParamsSameFont(Font(u"Arial", NAN), Font(u"Arial", NAN)));
  EXPECT_FALSE(FontParamsSameFont(Font(u"Arial", 10), Font(u"ARIAL", 10)));
  TFontParams A = Font(u"Arial", 10), B = A;
  B.BkColor = MakeFColor(200, 200, 200);
  EXPECT_FALSE(FontColorsEqual(A, B));
  // Once both are transparent, the differing background no longer matters, but the text colour
  // still does.
  A.Transparent = B.Transparent = true;
  EXPECT_TRUE(FontColorsEqual(A, B));
  EXPECT_TRUE(FontParamsSameColors(A, B));
  B.Color = MakeFColor(0, 0, 1);
  EXPECT_FALSE(FontColorsEqual(A, B));
}

}  // namespace textcolors_test
