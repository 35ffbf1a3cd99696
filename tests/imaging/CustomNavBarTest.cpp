/*
 * Checks the parsers that read points, floats, colours, font styles and sized text, then the item
 * list of the bare navigation bar and the HSL adjustment of bitmaps. Most parser tests wrap a text
 * in an ini item and pass it on with a default, so the result shows which fields were read and
 * which fell back. The bitmap tests build the same random bitmap more than once, adjust one and
 * compare raw bytes, which relies on equal RandomBitmap arguments giving equal pixels. The load
 * callback is state outside the bitmaps, so the test that sets it also clears it.
 */
#include "imaging/CustomNavBar.h"

#include <gtest/gtest.h>

#include "RandomBitmap.h"
#include "foundation/TextConv.h"
#include "imaging/FrameworkServices.h"
#include "support/AssertText.h"

namespace {

// The returned reference is a temporary that lives to the end of the caller's full expression, so
// Value(...).Get() stays valid for the whole parser call but must not be stored.
TRef<TIniItem> Value(const char* Text) {
  return MakeRef<TIniItem>(TByteString::FromString("Key"), TByteString::FromString(Text));
}

TEST(ParameterParsers, IntPairs) {
  const TPoint Def{-1, -2};
  struct TCase {
    const char* Text;
    TPoint Expected;
  };
  // A wrong number of fields gives the whole default, while a field that does not parse falls back
  // alone: "10,x" keeps Y = -2. A blank before a number is accepted but one after it is not, so "5
  // ,6" gives X = -1 and Y = 6.
  const TCase Cases[] = {{"10,20", {10, 20}}, {"10", Def},        {"1,2,3", Def},       {"10,x", {10, -2}},
                         {",7", {-1, 7}},     {"", Def},          {" 5,-6", {5, -6}},   {"5 ,6", {-1, 6}}};
  for (const TCase& C : Cases) {
    const TPoint P = ParseIntPair(Value(C.Text).Get(), Def);
    EXPECT_EQ(P.X, C.Expected.X) << C.Text;
    EXPECT_EQ(P.Y, C.Expected.Y) << C.Text;
  }
  EXPECT_EQ(ParseIntPair(nullptr, Def).X, -1);
}

TEST(ParameterParsers, FloatTuples) {
  const TFloat4 Def4{9, 8, 7, 6};
  EXPECT_EQ(ParseFloat4(Value("1,2,3").Get(), Def4), Def4);
  EXPECT_EQ(ParseFloat4(Value("0.5,1,1,1").Get(), Def4), (TFloat4{0.5f, 1, 1, 1}));
  // With the right number of fields, the empty second and the unreadable third take 8 and 7 from
  // the same places in the default. Three fields, as in the first case, return the default
  // untouched.
  EXPECT_EQ(ParseFloat4(Value("0.5,,x,2").Get(), Def4), (TFloat4{0.5f, 8, 7, 2}));
  EXPECT_EQ(ParseFloat4(nullptr, Def4), Def4);
  const TFloat3 Def3{1, 2, 3};
  EXPECT_EQ(ParseFloat3(Value("4,5.25,-6").Get(), Def3), (TFloat3{4, 5.25f, -6}));
  EXPECT_EQ(ParseFloat3(Value("4,5,6,7").Get(), Def3), Def3);
}

TEST(ParameterParsers, Colours) {
  const uint32_t Def = 0x12345678;
  struct TCase {
    const char* Text;
    uint32_t Expected;
  };
  const TCase Cases[] = {{"#FF8000", 0xFFFF8000}, {"#FF8000,128", 0x80FF8000}, {"255,128,0", 0xFFFF8000},
                         {"255,128,0,16", 0x10FF8000}, {"1,2,3,4,5", Def}, {"", Def},
                         {"128", 0xFF800000}, {"32768", 0xFF008000}};  // GDI values: red in the low byte
  for (const TCase& C : Cases) EXPECT_EQ(ParseColorValue(Value(C.Text).Get(), Def), C.Expected) << C.Text;

  const TFColor DefBytes{1, 2, 3};
  // The record lists blue first, so #FF8000 reads back as 0, 0x80, 0xFF, and the alpha of 128 has
  // no place in it.
  EXPECT_EQ(ParseColorBytes(Value("#FF8000,128").Get(), DefBytes), (TFColor{0, 0x80, 0xFF}));
  EXPECT_EQ(ParseColorBytes(Value("").Get(), DefBytes), DefBytes);
  // Bits 16 to 23 go into the first byte. In a GDI value these hold blue, which is also the
  // record's first field.
  EXPECT_EQ(ColorIntToRGBBytes(0x00112233), (TFColor{0x11, 0x22, 0x33}));
}

TEST(ParameterParsers, FontStylesAndFlags) {
  struct TCase {
    const char* Text;
    uint8_t Expected;
  };
  // The bits add up: Bold is 1, so StrikeOut supplies the 8 in 9. Names must match exactly, case
  // and blanks included: "bold" gives 0, and in "Bold, Italic" the blank makes the second name
  // unknown, leaving 1.
  const TCase Cases[] = {{"Bold,StrikeOut", 9}, {"bold", 0}, {"Italic,Underline,Shadow", 6}, {"", 0}, {"Bold, Italic", 1}};
  for (const TCase& C : Cases) EXPECT_EQ(ParseFontStyleBits(Value(C.Text).Get()), C.Expected) << C.Text;
  EXPECT_EQ(ParseFontStyleBits(nullptr), 0);

  EXPECT_TRUE(StrIsOne(u"1"));
  for (std::u16string_view S : {u"", u"0", u"1 ", u"01", u"true"}) EXPECT_FALSE(StrIsOne(S));
  EXPECT_EQ(FloatToStr6(0.1234567), u"0.123457");
  EXPECT_EQ(FloatToStr6(2.5), u"2.5");
  EXPECT_EQ(FloatToStr6(3.0), u"3");
}

TEST(ParameterParsers, SizedText) {
  struct TCase {
    std::u16string_view Key;
    int32_t W, H;
    std::u16string Rest;
  };
  // Absent fields keep the starting values 7, 8 and "keep".
  const TCase Cases[] = {
      {u"TextWithSize:320:200:Hello: World", 320, 200, u"Hello: World"},
      {u"TextWithSize:abc:200:x", 0, 200, u"x"},
      {u"TextWithSize: 64 :  32:  spaced ", 0, 32, u"spaced "},
      {u"TextWithSize: 64:32", 64, 32, u"keep"},
      {u"TextWithSize:64", 64, 8, u"keep"},
      {u"TextWithSize:", 7, 8, u"keep"},
      {u"TextWithSize:1::", 1, 0, u"keep"},
      {u"Text", 7, 8, u"keep"},
  };
  // A field with a blank after the number becomes 0, as " 64 " does, though leading blanks are
  // fine. An empty field closed by a colon also becomes 0, as the height in "TextWithSize:1::"
  // does, but an empty last field leaves its variable alone. The remaining text loses its leading
  // blanks and keeps its own colons.
  for (const TCase& C : Cases) {
    int32_t W = 7, H = 8;
    std::u16string Rest = u"keep";
    ParseSizedText(C.Key, W, H, Rest);
    EXPECT_EQ(W, C.W) << ToUtf8(std::u16string(C.Key));
    EXPECT_EQ(H, C.H) << ToUtf8(std::u16string(C.Key));
    EXPECT_EQ(Rest, C.Rest) << ToUtf8(std::u16string(C.Key));
  }
}

// The base alone: every abstract operation does nothing.
class TPlainNavBar : public TCustomNavBar {
 public:
  void LoadSkin(TIniFile*, const std::u16string&) override {}
  void MouseEvent(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void Update(double) override {}
  void SetVolume(double) override {}
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void SetScale(double) override {}
};

TEST(CustomNavBar, SetItemsCopiesTheFirstValues) {
  auto Bar = MakeRef<TPlainNavBar>();
  const int32_t Values[] = {5, 6, 7, 8};
  Bar->SetItems(Values, 3);
  EXPECT_EQ(Bar->Items, (std::vector<int32_t>{5, 6, 7}));
  // A count of 0 is valid and empties the list, so a call replaces the items rather than adding to
  // them.
  Bar->SetItems(Values, 0);
  EXPECT_TRUE(Bar->Items.empty());
  // The count must lie between 0 and the number of values given: 5 is one more than the array
  // holds.
  EXPECT_EQ(AssertTextOf([&] { Bar->SetItems(Values, 5); }), u"Assertion failed");
  EXPECT_EQ(AssertTextOf([&] { Bar->SetItems(Values, -1); }), u"Assertion failed");
}

// Asks for the address of each row, so the rows need not adjoin in memory. It assumes 4 bytes per
// pixel, which is why the 24-bit bitmaps below are compared without it.
std::vector<uint8_t> Bytes(const TSysBitmap& B) {
  std::vector<uint8_t> V;
  for (int32_t Y = 0; Y < B.Height(); ++Y) V.insert(V.end(), B.ScanLine(Y), B.ScanLine(Y) + 4 * B.Width());
  return V;
}

TEST(HSL, KnownColours) {
  struct TCase {
    int32_t R, G, B, H, S, L;
  };
  // Hue, saturation and lightness run up to 255, so green at a third of the circle is 85. For 100,
  // 50, 25 the saturation is 75 / 125 of 255, or 153. Exact halves are expected on the even
  // number: a lightness of 127.5 gives 128, but 62.5 gives 62.
  const TCase Cases[] = {{255, 0, 0, 0, 255, 128},   {0, 255, 0, 85, 255, 128}, {0, 0, 255, 170, 255, 128},
                         {128, 128, 128, 0, 0, 128}, {255, 0, 255, 212, 255, 128}, {100, 50, 25, 14, 153, 62}};
  for (const TCase& C : Cases) {
    int32_t H, S, L;
    RGBToHSL(C.R, C.G, C.B, H, S, L);
    EXPECT_EQ((std::vector<int32_t>{H, S, L}), (std::vector<int32_t>{C.H, C.S, C.L})) << C.R << "," << C.G << "," << C.B;
  }
  int32_t R, G, B;
  HSLToRGB(0, 255, 128, R, G, B);
  // Pure red does not survive the round trip: its lightness was rounded up to 128, just over half,
  // which lifts green and blue to 1.
  EXPECT_EQ((std::vector<int32_t>{R, G, B}), (std::vector<int32_t>{255, 1, 1}));
  HSLToRGB(40, 0, 77, R, G, B);
  EXPECT_EQ((std::vector<int32_t>{R, G, B}), (std::vector<int32_t>{77, 77, 77}));
}

// A full turn either way shifts the hue by 256, which wraps to the same hue: the result is
// the round trip through the HSL form.
TEST(AdjustBitmapHSL, FullTurnsAreTheRoundTrip) {
  TRef<TSysBitmap> Src = RandomBitmap(32, 16, PixelFormatA8R8G8B8, 8);
  TRef<TSysBitmap> RoundTrip = RandomBitmap(32, 16, PixelFormatA8R8G8B8, 8);
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 32; ++X) {
      // Pixels are stored blue, green, red, alpha, so red is P[2]. Alpha is not written, as the
      // adjustment must leave it alone too.
      uint8_t* P = RoundTrip->ScanLine(Y) + 4 * X;
      int32_t H, S, L, R, G, B;
      RGBToHSL(P[2], P[1], P[0], H, S, L);
      HSLToRGB(H, S, L, R, G, B);
      P[0] = static_cast<uint8_t>(B), P[1] = static_cast<uint8_t>(G), P[2] = static_cast<uint8_t>(R);
    }
  for (int32_t Hue : {360, -360}) {
    TRef<TSysBitmap> B = RandomBitmap(32, 16, PixelFormatA8R8G8B8, 8);
    AdjustBitmapHSL(*B, {0, 0, 32, 16}, nullptr, Hue, 0, 0);
    EXPECT_EQ(Bytes(*B), Bytes(*RoundTrip)) << Hue;
  }
  // All three 0, or another format: nothing at all.
  TRef<TSysBitmap> Same = RandomBitmap(32, 16, PixelFormatA8R8G8B8, 8);
  AdjustBitmapHSL(*Same, {0, 0, 32, 16}, nullptr, 0, 0, 0);
  EXPECT_EQ(Bytes(*Same), Bytes(*Src));
  TRef<TSysBitmap> Rgb = RandomBitmap(8, 8, PixelFormatR8G8B8, 8), Copy = RandomBitmap(8, 8, PixelFormatR8G8B8, 8);
  AdjustBitmapHSL(*Rgb, {0, 0, 8, 8}, nullptr, 90, 0, 0);
  // A row of 8 pixels at 3 bytes is 24 bytes. Both bitmaps start equal, so equality afterwards
  // shows that the 24-bit format was skipped.
  for (int32_t Y = 0; Y < 8; ++Y) EXPECT_TRUE(std::equal(Rgb->ScanLine(Y), Rgb->ScanLine(Y) + 24, Copy->ScanLine(Y)));
}

TEST(AdjustBitmapHSL, NoSaturationIsGreyAndAlphaStays) {
  TRef<TSysBitmap> B = RandomBitmap(20, 10, PixelFormatA8R8G8B8, 4);
  TRef<TSysBitmap> Before = RandomBitmap(20, 10, PixelFormatA8R8G8B8, 4);
  AdjustBitmapHSL(*B, {0, 0, 20, 10}, nullptr, 0, -100, 0);
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 20; ++X) {
      const uint8_t* P = B->ScanLine(Y) + 4 * X;
      ASSERT_TRUE(P[0] == P[1] && P[1] == P[2]) << X << "," << Y;
      ASSERT_EQ(P[3], Before->ScanLine(Y)[4 * X + 3]);
    }
  // Lightness +100 makes everything white.
  AdjustBitmapHSL(*B, {0, 0, 20, 10}, nullptr, 0, 0, 100);
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 20; ++X) ASSERT_EQ(B->ScanLine(Y)[4 * X], 255);
}

TEST(AdjustBitmapHSL, RectangleIsClippedToTheBitmap) {
  TRef<TSysBitmap> Whole = RandomBitmap(12, 9, PixelFormatA8R8G8B8, 6);
  TRef<TSysBitmap> Clipped = RandomBitmap(12, 9, PixelFormatA8R8G8B8, 6);
  AdjustBitmapHSL(*Whole, {0, 0, 12, 9}, nullptr, 45, 10, -10);
  AdjustBitmapHSL(*Clipped, {-50, -3, 1000, 40}, nullptr, 45, 10, -10);
  EXPECT_EQ(Bytes(*Clipped), Bytes(*Whole));
  // Only the rectangle changes.
  TRef<TSysBitmap> Part = RandomBitmap(12, 9, PixelFormatA8R8G8B8, 6);
  TRef<TSysBitmap> Orig = RandomBitmap(12, 9, PixelFormatA8R8G8B8, 6);
  AdjustBitmapHSL(*Part, {2, 3, 5, 4}, nullptr, 45, 10, -10);
  for (int32_t Y = 0; Y < 9; ++Y)
    for (int32_t X = 0; X < 12; ++X) {
      // Right and bottom are exclusive: {2, 3, 5, 4} covers columns 2 to 4 of row 3. Inside, the
      // bytes must match the fully adjusted bitmap, so a pixel's result does not depend on the
      // rectangle it was adjusted in.
      const bool Inside = X >= 2 && X < 5 && Y == 3;
      const uint8_t* Expected = (Inside ? Whole : Orig)->ScanLine(Y) + 4 * X;
      ASSERT_TRUE(std::equal(Expected, Expected + 4, Part->ScanLine(Y) + 4 * X)) << X << "," << Y;
    }
}

TEST(AdjustBitmapHSL, LoadCallbackCanStopAfterEachRow) {
  struct TThrottle {
    int32_t Rows = 0, Allow = 0;
    void* Seen = nullptr;
    bool Call(void* Arg) {
      Seen = Arg;
      // With Allow at 3 the calls return true, true, false. The call follows the row's adjustment,
      // so rows 0 to 2 are changed by the time the third one stops the loop.
      return ++Rows < Allow;
    }
  } Throttle{0, 3};
  SetLoadCallBack(MakeMethod<&TThrottle::Call>(&Throttle));
  TRef<TSysBitmap> B = RandomBitmap(6, 8, PixelFormatA8R8G8B8, 2);
  TRef<TSysBitmap> Orig = RandomBitmap(6, 8, PixelFormatA8R8G8B8, 2);
  int32_t Arg = 0;
  AdjustBitmapHSL(*B, {0, 0, 6, 8}, &Arg, 0, -100, 0);
  // The callback points at the local Throttle, so it must be cleared before the test returns, or a
  // later adjustment would call into a dead object.
  SetLoadCallBack(TLoadCallBack());
  EXPECT_EQ(Throttle.Rows, 3);
  EXPECT_EQ(Throttle.Seen, &Arg);
  for (int32_t Y = 0; Y < 8; ++Y)
    EXPECT_EQ(std::equal(B->ScanLine(Y), B->ScanLine(Y) + 24, Orig->ScanLine(Y)), Y >= 3) << Y;
}

}  // namespace
