// Button themes: reading the theme text, painting a state, and the nine-part margins.
#include "objects/ButtonTheme.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

#include "ButtonFixtures.h"
#include "foundation/ByteString.h"
#include "support/LinesLog.h"

using buttonfix::PixelsOf;
using buttonfix::TPixels;

namespace {
namespace button_theme_test {

uint32_t ARGBOf(TFColorA C) { return std::bit_cast<uint32_t>(C); }

// A theme whose "None" state has these border and fill members.
std::u16string NoneTheme(const std::string& Border, const std::string& Fill) {
  return U16("{\"None\":{\"Border\":{" + Border + "},\"FillColor\":{" + Fill + "}}}");
}

TPixels RenderNone(const std::u16string& Theme) {
  auto G = MakeRef<TButtonGenerator>();
  G->LoadTheme(Theme);
  TRef<TImage> Image = G->Render(0);
  return PixelsOf(Image.Get());
}

bool Near(uint32_t A, uint32_t B, int Tolerance) {
  for (int S = 0; S < 32; S += 8)
    if (std::abs(static_cast<int>((A >> S) & 0xFF) - static_cast<int>((B >> S) & 0xFF)) > Tolerance) return false;
  return true;
}

}  // namespace button_theme_test
}  // namespace

using namespace button_theme_test;

TEST(ButtonTheme, ColourTextsReadAlphaBlueGreenRed) {
  const struct {
    const char* Text;
    uint32_t ARGB;
  } Cases[] = {
      {"FF0000FF", 0xFFFF0000},  // opaque red
      {"FFFF0000", 0xFF0000FF},  // opaque blue
      {"GG0000FF", 0x00FF0000},  // an invalid alpha pair gives 0, the rest stands
      {"80112233", 0x80332211},
      {"ff00ff00", 0xFF00FF00},
      {"FF00ZZ00", 0xFF000000},  // invalid green
      {"FF", 0xFF000000},        // missing pairs give 0
      {"", 0},
      {"FF0000FF99", 0xFFFF0000},  // digits past the eighth are not read
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ARGBOf(ParseThemeColor(TByteString::FromUnicode(U16(C.Text)))), C.ARGB) << C.Text;
}

TEST(ButtonTheme, MissingStatesTakeTheThemeDefaultsAndBadTextChangesNothing) {
  auto G = MakeRef<TButtonGenerator>();
  // The constructor's defaults.
  for (int32_t S = 0; S < 3; ++S) {
    const TButtonThemeState& St = G->StateOf(S);
    EXPECT_EQ(St.Radius, 0.1);
    EXPECT_EQ(St.BorderWidth, 0.05);
    EXPECT_EQ(ARGBOf(St.BorderColor), 0xFF808080u);
    EXPECT_EQ(ARGBOf(St.Color1), 0xFF808080u);
    EXPECT_EQ(St.FillType, 0);
  }
  G->LoadTheme(u"{\"Name\":\"Blue\",\"None\":{\"Border\":{\"Radius\":0.5,\"Width\":0.1,\"Color\":\"FF0000FF\"},"
               u"\"FillColor\":{\"FillType\":2,\"Color1\":\"FFFF0000\",\"Color2\":\"FF00FF00\",\"Color3\":\"FF000000\"}}}");
  EXPECT_EQ(G->Name, u"Blue");
  EXPECT_EQ(G->None.Radius, 0.5);
  EXPECT_EQ(G->None.BorderWidth, 0.1);
  EXPECT_EQ(ARGBOf(G->None.BorderColor), 0xFFFF0000u);
  EXPECT_EQ(G->None.FillType, 2);
  EXPECT_EQ(ARGBOf(G->None.Color1), 0xFF0000FFu);
  EXPECT_EQ(ARGBOf(G->None.Color2), 0xFF00FF00u);
  EXPECT_EQ(ARGBOf(G->None.Color3), 0xFF000000u);
  for (const TButtonThemeState* St : {&G->Hot, &G->Pressed}) {
    EXPECT_EQ(St->Radius, 0);
    EXPECT_EQ(St->BorderWidth, 0);
    EXPECT_EQ(ARGBOf(St->BorderColor), 0u);
    EXPECT_EQ(St->FillType, 0);
    EXPECT_EQ(ARGBOf(St->Color1), 0xFF808080u);
    EXPECT_EQ(ARGBOf(St->Color3), 0xFF808080u);
  }
  // Hot renders as a solid grey rectangle with no border: the corners are filled too.
  const TPixels Hot = PixelsOf(G->Render(1).Get());
  ASSERT_EQ(Hot.W, 1202);
  ASSERT_EQ(Hot.H, 402);
  for (auto [X, Y] : {std::pair{0, 0}, {1199, 0}, {0, 399}, {1199, 399}, {600, 200}})
    EXPECT_EQ(Hot.ARGB(X, Y), 0xFF808080u) << X << "," << Y;
  // Text that is not JSON leaves everything as it was.
  for (const char16_t* Bad : {u"{", u"", u"{\"None\":}", u"not json"}) {
    G->LoadTheme(Bad);
    EXPECT_EQ(G->Name, u"Blue") << std::string(TByteString::FromUnicode(Bad).View());
    EXPECT_EQ(G->None.Radius, 0.5);
    EXPECT_EQ(G->None.FillType, 2);
  }
  // A member of the wrong kind, or a number that does not fit a double, reads as absent.
  G->LoadTheme(u"{\"None\":7,\"Hot\":{\"Border\":{\"Radius\":1e999,\"Width\":\"x\"}}}");
  EXPECT_EQ(G->None.Radius, 0);
  EXPECT_EQ(G->Hot.Radius, 0);
  EXPECT_EQ(G->Hot.BorderWidth, 0);
}

TEST(ButtonTheme, PlainFillLeavesTheExtraColumnsAndRowsTransparent) {
  const TPixels P = RenderNone(NoneTheme("\"Radius\":0,\"Width\":0,\"Color\":\"FF0000FF\"", "\"Color1\":\"FF336699\""));
  ASSERT_EQ(P.W, 1202);
  ASSERT_EQ(P.H, 402);
  int32_t Wrong = 0;
  for (int32_t Y = 0; Y < P.H; ++Y)
    for (int32_t X = 0; X < P.W; ++X) {
      const bool Inside = X < 1200 && Y < 400;
      // "FF336699": alpha FF, blue 33, green 66, red 99; outside, the border's red at alpha 0.
      if (P.ARGB(X, Y) != (Inside ? 0xFF996633u : 0x00FF0000u)) ++Wrong;
    }
  EXPECT_EQ(Wrong, 0);
}

// Radius 1 on the 400-pixel design: corners of 200 pixels, a pill. Against the point-in-shape
// model: pixels well inside are the fill, pixels well outside transparent, and the edge
// pixels carry the fill's colour at some coverage.
TEST(ButtonTheme, PillCornersMatchThePointInShapeModel) {
  const TPixels P = RenderNone(NoneTheme("\"Radius\":1,\"Width\":0,\"Color\":\"FF0000FF\"", "\"Color1\":\"FF00FF00\""));
  const std::string Classes = buttonfix::ReadFileBytes(buttonfix::ModelFolder() + "/pill.cls");
  ASSERT_EQ(Classes.size(), 1202u * 402u);
  ASSERT_EQ(P.W, 1202);
  int32_t Wrong[3] = {0, 0, 0}, Counted[3] = {0, 0, 0};
  for (int32_t Y = 0; Y < P.H; ++Y)
    for (int32_t X = 0; X < P.W; ++X) {
      const int C = Classes[static_cast<size_t>(Y) * P.W + X];
      const TFColorA Px = P.At(X, Y);
      ++Counted[C];
      bool Ok = true;
      if (C == 0) Ok = Px.A == 0;
      else if (C == 1) Ok = P.ARGB(X, Y) == 0xFF00FF00u;
      else Ok = Px.A == 0 || (Px.R == 0 && Px.G == 255 && Px.B == 0);
      if (!Ok) ++Wrong[C];
    }
  EXPECT_EQ(Wrong[0], 0);
  EXPECT_EQ(Wrong[1], 0);
  EXPECT_EQ(Wrong[2], 0);
  EXPECT_GT(Counted[2], 1000);  // the model has a real edge
  // The ends are half-round: the middle of the left end touches x = 0, its corners stay clear.
  EXPECT_GT(P.At(0, 200).A, 0);
  EXPECT_EQ(P.At(5, 5).A, 0);
  EXPECT_EQ(P.At(600, 1).A, 255);
}

TEST(ButtonTheme, BordersAndFillsPaintWhereTheShapeSaysSo) {
  const uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00;
  const struct {
    const char* Border;
    int32_t X, Y;
    uint32_t Want;
  } Cases[] = {
      // Square corners, border 10 pixels: a frame, the fill inside it.
      {"\"Radius\":0,\"Width\":0.1", 5, 200, Red},
      {"\"Radius\":0,\"Width\":0.1", 600, 5, Red},
      {"\"Radius\":0,\"Width\":0.1", 1195, 395, Red},
      {"\"Radius\":0,\"Width\":0.1", 0, 0, Red},
      {"\"Radius\":0,\"Width\":0.1", 15, 200, Green},
      {"\"Radius\":0,\"Width\":0.1", 600, 200, Green},
      // Rounded (radius 100), border 10 stroked on the contour at 5 pixels in.
      {"\"Radius\":0.5,\"Width\":0.1", 600, 5, Red},
      {"\"Radius\":0.5,\"Width\":0.1", 600, 395, Red},
      {"\"Radius\":0.5,\"Width\":0.1", 5, 200, Red},
      {"\"Radius\":0.5,\"Width\":0.1", 600, 200, Green},
      {"\"Radius\":0.5,\"Width\":0.1", 20, 20, 0},  // outside the rounded corner: transparent
      {"\"Radius\":0.5,\"Width\":0.1", 1201, 401, 0},
  };
  for (const auto& C : Cases) {
    const TPixels P =
        RenderNone(NoneTheme(std::string(C.Border) + ",\"Color\":\"FF0000FF\"", "\"Color1\":\"FF00FF00\""));
    const uint32_t Got = P.ARGB(C.X, C.Y);
    if (C.Want == 0) EXPECT_EQ(Got >> 24, 0u) << C.Border << " at " << C.X << "," << C.Y;
    else EXPECT_EQ(Got, C.Want) << C.Border << " at " << C.X << "," << C.Y;
  }
}

TEST(ButtonTheme, GradientsRunAlongTheirAxis) {
  // Color1 red, Color2 blue, Color3 green.
  const std::string Colours = ",\"Color1\":\"FF0000FF\",\"Color2\":\"FFFF0000\",\"Color3\":\"FF00FF00\"";
  const uint32_t Red = 0xFFFF0000, Blue = 0xFF0000FF, Green = 0xFF00FF00;
  const struct {
    int FillType;
    int32_t X, Y;
    uint32_t Want;
    int Tolerance;
  } Cases[] = {
      {1, 600, 0, Red, 2},      {1, 600, 399, Blue, 2},    {1, 600, 200, 0xFF7F0080, 2},
      {2, 600, 0, Red, 2},      {2, 600, 200, Green, 2},   {2, 600, 399, Blue, 2},
      {2, 600, 198, Green, 4},  {2, 600, 202, Green, 4},  // the middle stop at row 200 (+-2)
      {3, 0, 200, Red, 2},      {3, 1199, 200, Blue, 2},   {3, 600, 0, 0xFF7F0080, 2},
      {4, 600, 200, Green, 2},  {4, 0, 399, Red, 2},       {4, 1199, 0, Blue, 2},
      {0, 1199, 399, Red, 0},   // solid Color1
      {9, 600, 200, Red, 0},    // a kind no theme defines fills with Color1
      {255, 0, 0, Red, 0},
      {257, 600, 0, Red, 0},    // past a byte: not read as its low byte (1, a gradient)
      {-255, 600, 399, Red, 0},
  };
  for (const auto& C : Cases) {
    const TPixels P = RenderNone(
        NoneTheme("\"Radius\":0,\"Width\":0", "\"FillType\":" + std::to_string(C.FillType) + Colours));
    EXPECT_TRUE(Near(P.ARGB(C.X, C.Y), C.Want, C.Tolerance))
        << "type " << C.FillType << " at " << C.X << "," << C.Y << ": " << std::hex << P.ARGB(C.X, C.Y);
  }
}

TEST(ButtonTheme, StateMarginsRoundHalvesToEven) {
  const struct {
    double Radius, Border;
    int32_t M;
  } Cases[] = {
      {0.5, 0.1, 110}, {0.1, 0.05, 25}, {0, 0, 0},    {1, 0, 200},
      {0, 0.025, 2},   {0, 0.045, 4},   {0.0125, 0, 2}, {0.0225, 0, 4}, {0, 0.015, 2},
      {1e12, 0, INT32_MAX},  // far beyond any image: kept in range, no overflow
  };
  for (const auto& C : Cases) {
    auto G = MakeRef<TButtonGenerator>();
    G->Pressed.Radius = C.Radius;
    G->Pressed.BorderWidth = C.Border;
    const TRect R = G->GetStateMargins(2);
    EXPECT_EQ(R.Left, C.M) << C.Radius << " " << C.Border;
    EXPECT_EQ(R.Top, C.M);
    EXPECT_EQ(R.Right, static_cast<int32_t>(std::max<int64_t>(1200 - int64_t{C.M}, INT32_MIN)));
    EXPECT_EQ(R.Bottom, static_cast<int32_t>(400 - int64_t{C.M}));
  }
  // The state picked: 0 None, 1 Hot, 2 Pressed, anything else None.
  auto G = MakeRef<TButtonGenerator>();
  G->None.Radius = 0.5;
  G->Hot.Radius = 0.25;
  G->Pressed.Radius = 0;
  const int32_t Want[] = {100, 50, 0, 100, 100};
  const int32_t States[] = {0, 1, 2, 3, -1};
  for (int I = 0; I < 5; ++I) {
    G->None.BorderWidth = G->Hot.BorderWidth = G->Pressed.BorderWidth = 0;
    EXPECT_EQ(G->GetStateMargins(States[I]).Left, Want[I]) << States[I];
  }
  // A state outside 0 to 2 renders None.
  G->LoadTheme(NoneTheme("\"Radius\":0,\"Width\":0", "\"Color1\":\"FF0000FF\""));
  EXPECT_EQ(PixelsOf(G->Render(7).Get()).ARGB(600, 200), 0xFFFF0000u);
  EXPECT_EQ(PixelsOf(G->Render(-3).Get()).ARGB(600, 200), 0xFFFF0000u);
  EXPECT_EQ(PixelsOf(G->Render(1).Get()).ARGB(600, 200), 0xFF808080u);
}

// Curves are flattened in steps of about two pixels: a corner radius a theme text makes huge
// (100000 is 20 million pixels) would cost minutes and gigabytes. It is cut to four design
// heights (Radius 8), with a log line, which paints the same image as that radius.
TEST(ButtonTheme, CornerRadiusFarBeyondTheImageIsCut) {
  TLinesLog* Log = InstallLinesLog();
  for (const char* Sign : {"", "-"}) {
    const std::string Fill = "\"Color1\":\"FF00FF00\"";
    const TPixels Cut = RenderNone(NoneTheme(std::string("\"Radius\":") + Sign + "8,\"Width\":0.1,\"Color\":\"FF0000FF\"", Fill));
    const TPixels Huge =
        RenderNone(NoneTheme(std::string("\"Radius\":") + Sign + "100000,\"Width\":0.1,\"Color\":\"FF0000FF\"", Fill));
    ASSERT_EQ(Huge.W, 1202);
    ASSERT_EQ(Huge.H, 402);
    EXPECT_TRUE(Huge.P == Cut.P) << "radius " << Sign << "100000";
  }
  EXPECT_TRUE(Log->Has(u"Button theme: corner radius 20000000 cut to 1600 pixels"));
  EXPECT_TRUE(Log->Has(u"Button theme: corner radius -20000000 cut to 1600 pixels"));
  SetLog(nullptr);
}
