/*
 * Turns comma-separated document values into points, float tuples, colours and style bits, and
 * tints bitmap pixels. Readers that expect a fixed number of fields check the count first and then
 * let each field fall back on its own default. Colours pass through ParseColorValue, whose ARGB
 * result ParseColorBytes splits into bytes. AdjustBitmapHSL takes each pixel through RGBToHSL,
 * adds the shifts and returns it through HSLToRGB, so those two must keep the same 0 to 255
 * scales.
 */
#include "imaging/CustomNavBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "foundation/CommaList.h"
#include "foundation/NumberText.h"
#include "foundation/StringList.h"
#include "foundation/StringUtils.h"
#include "imaging/FontParams.h"
#include "imaging/FrameworkServices.h"
#include "imaging/PixelFormat.h"

namespace {

// The style word of each bit, as written in style values.
struct TStyleName {
  std::u16string_view Name;
  uint8_t Bit;
};
constexpr TStyleName StyleNames[] = {{u"Bold", TFontParams::Bold},
                                     {u"Italic", TFontParams::Italic},
                                     {u"Underline", TFontParams::Underline},
                                     {u"StrikeOut", TFontParams::StrikeOut}};

// A wrong field count rejects the whole value, while a bad field in a list of the right length
// loses just its own place: for N = 3, "1,,3" with Default {7, 8, 9} gives {1, 8, 3}.
template <std::size_t N>
std::array<float, N> ParseFloats(const TIniItem* Item, const std::array<float, N>& Default) {
  TCommaList List;
  TIniItem::GetList(Item, List);
  if (List.Count() != static_cast<int32_t>(N)) return Default;
  std::array<float, N> Result;
  for (std::size_t I = 0; I < N; ++I)
    Result[I] = static_cast<float>(List.GetFloat(static_cast<int32_t>(I), Default[I]));
  return Result;
}

int32_t RoundToInt(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

// The clamp works on the double, because HSLToRGB can produce channels outside a byte when the hue
// lies off the circle.
int32_t ToByte(double V) { return static_cast<int32_t>(std::clamp(std::nearbyint(V), 0.0, 255.0)); }

// X is a position on the hue circle, and M1 and M2 are the lowest and highest channel as fractions
// of 1. One wrap is enough for a hue from 0 to 255 moved by 85 either way, which stays within -85
// to 340.
double HueToChannel(double M1, double M2, double X) {
  if (X > 255) X -= 255;
  if (X < 0) X += 255;
  double V;
  if (X < 42.5) V = M1 + (M2 - M1) * X * 6 / 255;
  else if (X < 127.5) V = M2;
  else if (X < 170) V = M1 + (M2 - M1) * (170 - X) * 6 / 255;
  else V = M1;
  return V * 255;
}

}  // namespace

TCreateNavBarFunc CreateNavBar = nullptr;

TCustomNavBar::TCustomNavBar() : Actions(new TStringList) {}

void TCustomNavBar::Dispose() {
  Actions = nullptr;
  Image = nullptr;
  ExitImage = nullptr;
  TRefObject::Dispose();
}

void TCustomNavBar::SetItems(std::span<const int32_t> Values, int32_t Count) {
  VYK_ASSERT(Count >= 0 && static_cast<std::size_t>(Count) <= Values.size(), "");
  Items.assign(Values.begin(), Values.begin() + Count);
}

bool StrIsOne(std::u16string_view S) { return S == u"1"; }

std::u16string FloatToStr6(double X) { return FloatToStrTrim(X, 6); }

TPoint ParseIntPair(const TIniItem* Item, TPoint Default) {
  TCommaList List;
  TIniItem::GetList(Item, List);
  if (List.Count() != 2) return Default;
  return {List.GetInt(0, Default.X), List.GetInt(1, Default.Y)};
}

TFloat3 ParseFloat3(const TIniItem* Item, const TFloat3& Default) { return ParseFloats(Item, Default); }

TFloat4 ParseFloat4(const TIniItem* Item, const TFloat4& Default) { return ParseFloats(Item, Default); }

uint32_t ParseColorValue(const TIniItem* Item, uint32_t Default) {
  return ByteStrToARGBDef(TIniItem::GetBytes(Item), Default);
}

TFColor ParseColorBytes(const TIniItem* Item, TFColor Default) {
  const uint32_t V = ParseColorValue(Item, FColorToARGB(Default, 255));
  return {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V >> 16)};
}

uint8_t ParseFontStyleBits(const TIniItem* Item) {
  TCommaList List;
  TIniItem::GetList(Item, List);
  uint8_t Bits = 0;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const std::u16string Field = List.GetUnicode(I);
    for (const TStyleName& S : StyleNames)
      if (Field == S.Name) Bits |= S.Bit;
  }
  return Bits;
}

TFColor ColorIntToRGBBytes(int32_t Value) {
  const auto V = static_cast<uint32_t>(Value);
  // Red sits in the low byte here, the reverse of ARGB, so 0x00112233 gives blue 0x11, green 0x22
  // and red 0x33.
  return {static_cast<uint8_t>(V >> 16), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V)};
}

void ParseSizedText(std::u16string_view Text, int32_t& W, int32_t& H, std::u16string& Rest) {
  constexpr std::size_t PrefixLength = 13;  // "TextWithSize:"
  if (Text.size() < PrefixLength) return;
  const std::u16string_view Given = Text.substr(PrefixLength);
  // The text ends with an implied ":", so the last number field ends there too.
  std::size_t Pos = 0;
  for (int Field = 1; Field <= 3; ++Field) {
    while (Pos < Given.size() && Given[Pos] == u' ') ++Pos;
    if (Pos >= Given.size()) return;  // this field and the ones after it are absent
    if (Field == 3) {
      Rest = std::u16string(Given.substr(Pos));
      return;
    }
    // Without a further colon the field runs to the end and Pos lands past it, so the next round
    // returns: "TextWithSize:120" sets W to 120 and leaves H and Rest alone.
    const std::size_t End = std::min(Given.find(u':', Pos), Given.size());
    const int32_t V = StringToIntDef(Given.substr(Pos, End - Pos), 0);
    (Field == 1 ? W : H) = V;
    Pos = End + 1;
  }
}

// Greys leave with hue and saturation 0. For R 255, G 128, B 0 the lightness 127.5 rounds to 128,
// the saturation is 255, and the hue is 128 / 255 of a 42.5 sextant, about 21.
void RGBToHSL(int32_t R, int32_t G, int32_t B, int32_t& H, int32_t& S, int32_t& L) {
  const int32_t Mx = std::max({R, G, B}), Mn = std::min({R, G, B});
  const float Light = static_cast<float>(Mx + Mn) / 2.0f;
  L = RoundToInt(Light);
  if (Mx == Mn) {
    H = S = 0;
    return;
  }
  const double D = Mx - Mn;
  // Neither divisor can be 0: Mx and Mn differ here, so their sum is at least 1 and at most 509.
  const double Sat = Light < 128 ? D * 255 / (Mx + Mn) : D * 255 / (511 - Mx - Mn);
  double Hue;
  if (Mx == R) Hue = (G - B) / D;
  else if (Mx == G) Hue = (B - R) / D + 2;
  else Hue = (R - G) / D + 4;
  Hue *= 42.5;
  if (Hue < 0) Hue += 255;
  if (Hue > 255) Hue -= 255;
  H = RoundToInt(Hue);
  S = RoundToInt(Sat);
}

void HSLToRGB(int32_t H, int32_t S, int32_t L, int32_t& R, int32_t& G, int32_t& B) {
  if (S == 0) {
    R = G = B = L;
    return;
  }
  // For S 255 and L 64, M2 is 510 * 64 / 65025, about 0.502, and M1 is 0; with H 0 that yields red
  // 128 and no green or blue.
  const double M2 = L < 128 ? (255.0 + S) * L / 65025 : (L + S - L * static_cast<double>(S) / 255) / 255;
  const double M1 = L * 2.0 / 255 - M2;
  R = ToByte(HueToChannel(M1, M2, H + 85));
  G = ToByte(HueToChannel(M1, M2, H));
  B = ToByte(HueToChannel(M1, M2, H - 85));
}

void AdjustBitmapHSL(TSysBitmap& Bitmap, const TRect& Rect, void* ThrottleArg, int32_t Hue, int32_t Saturation,
                     int32_t Lightness) {
  if ((Hue == 0 && Saturation == 0 && Lightness == 0) || Bitmap.PixelFormat() != PixelFormatA8R8G8B8) return;
  // The 64-bit shifts hold any int32_t input. Division truncates towards zero, so 90 degrees
  // become 64 steps, 50 percent becomes 128, and a hue shift of 1 degree becomes 0.
  const int64_t DH = static_cast<int64_t>(Hue) * 256 / 360;
  const int64_t DS = static_cast<int64_t>(Saturation) * 256 / 100;
  const int64_t DL = static_cast<int64_t>(Lightness) * 256 / 100;
  // The rectangle is kept inside the bitmap.
  const int32_t X0 = std::max(Rect.Left, 0), X1 = std::min(Rect.Right, Bitmap.Width());
  const int32_t Y0 = std::max(Rect.Top, 0), Y1 = std::min(Rect.Bottom, Bitmap.Height());
  for (int32_t Y = Y0; Y < Y1; ++Y) {
    uint8_t* P = Bitmap.ScanLine(Y) + static_cast<std::size_t>(X0) * 4;
    for (int32_t X = X0; X < X1; ++X, P += 4) {
      int32_t H0, S0, L0;
      RGBToHSL(P[2], P[1], P[0], H0, S0, L0);
      int64_t H = H0 + DH;
      if (H < 0) H += 256;
      else if (H > 255) H -= 256;
      // A shift of more than a full turn leaves the circle (the result is only kept in
      // range); this bound just keeps absurd shifts within integer range.
      H = std::clamp<int64_t>(H, -255, 510);
      const auto S = static_cast<int32_t>(std::clamp<int64_t>(S0 + DS, 0, 255));
      const auto L = static_cast<int32_t>(std::clamp<int64_t>(L0 + DL, 0, 255));
      int32_t R, G, B;
      HSLToRGB(static_cast<int32_t>(H), S, L, R, G, B);
      P[0] = static_cast<uint8_t>(B);
      P[1] = static_cast<uint8_t>(G);
      P[2] = static_cast<uint8_t>(R);
    }
    // A stop leaves the rows above already shifted and the rest as they were.
    if (!LoadCallBack(ThrottleArg)) return;
  }
}
