#pragma once
// Colour records and the colour helpers shared by bitmaps, drawing and text: the 3- and
// 4-byte pixel records, the 32-bit ARGB value (alpha in the top byte, blue in the bottom one,
// the same bytes as a TFColorA read little-endian), compositing, interpolation and the parser
// of colour texts. Free functions without state.
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/ByteString.h"

static_assert(std::endian::native == std::endian::little, "pixel records assume little-endian memory");

// One pixel of a 24-bit row ("R8G8B8"): blue, green, red in memory order.
struct TFColor {
  uint8_t B;
  uint8_t G;
  uint8_t R;
  friend bool operator==(const TFColor&, const TFColor&) = default;
};
static_assert(sizeof(TFColor) == 3);

// One pixel of a 32-bit row ("A8R8G8B8"): blue, green, red, alpha in memory order.
struct TFColorA {
  uint8_t B;
  uint8_t G;
  uint8_t R;
  uint8_t A;
  friend bool operator==(const TFColorA&, const TFColorA&) = default;
};
static_assert(sizeof(TFColorA) == 4);

using TFColorLine = std::vector<TFColor>;
using TFColorALine = std::vector<TFColorA>;

// (A shl 24) or (R shl 16) or (G shl 8) or B, each component taken modulo 256.
inline uint32_t MakeARGB(int32_t R, int32_t G, int32_t B, int32_t A) {
  return static_cast<uint32_t>(static_cast<uint8_t>(A)) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(R)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(G)) << 8 | static_cast<uint8_t>(B);
}
// The colour's red, green and blue with the given alpha.
inline uint32_t FColorToARGB(TFColor Color, uint8_t Alpha) { return MakeARGB(Color.R, Color.G, Color.B, Alpha); }

inline TFColor MakeFColor(uint8_t R, uint8_t G, uint8_t B) { return TFColor{B, G, R}; }
// The same colour with alpha 0.
inline uint32_t ARGBClearAlpha(uint32_t Color) { return Color & 0xFFFFFF; }
// The colour as the number 0x00BBGGRR (red in the low byte) and back.
inline uint32_t FColorToTColor(TFColor Color) {
  return static_cast<uint32_t>(Color.B) << 16 | static_cast<uint32_t>(Color.G) << 8 | Color.R;
}
inline TFColor TColorToFColor(uint32_t Color) {
  return TFColor{static_cast<uint8_t>(Color >> 16), static_cast<uint8_t>(Color >> 8), static_cast<uint8_t>(Color)};
}

// Default text colours and the transparent colour.
inline constexpr TFColor BlackTextColor{0, 0, 0};
inline constexpr TFColor WhiteTextColor{255, 255, 255};
inline constexpr uint32_t TransparentARGB = 0;

// R, G and B times alpha / 255 (integer division); alpha 255 unchanged, alpha 0 gives 0.
uint32_t PremultiplyARGB(uint32_t Color);
// Per channel (a + b) shr 1; the ARGB form includes alpha.
TFColor FColorAverage(TFColor A, TFColor B);
uint32_t ARGBAverage(uint32_t A, uint32_t B);
// Per channel a + (W * (b - a)) / 256, truncating toward zero; W runs from 0 to 256.
TFColor FColorLerp(TFColor A, TFColor B, int32_t W);
inline bool FColorEqual(TFColor A, TFColor B) { return A == B; }
// Equal values, or (with BothClearEqual) two colours whose alphas are both 0.
inline bool ARGBEqual(uint32_t A, uint32_t B, bool BothClearEqual) {
  return A == B || (BothClearEqual && (A >> 24) == 0 && (B >> 24) == 0);
}

// Composites Color (not premultiplied) over Pixel (not premultiplied).
void BlendARGBOnto(TFColorA& Pixel, uint32_t Color);
// Each channel, alpha included, a + (W * (b - a)) / 256 with the division truncating toward
// zero; W runs from 0 (A) to 256 (B).
uint32_t ARGBLerp(uint32_t A, uint32_t B, int32_t W);
// The same with W in 1/65536 (0 to 65536): each channel a + ((b - a) * W) / 65536. Inline: the
// scalers call it several times per pixel.
inline uint32_t ARGBLerp65536(uint32_t A, uint32_t B, int32_t W) {
  uint32_t R = 0;
  for (int Shift = 0; Shift < 32; Shift += 8) {
    const auto Ca = static_cast<int32_t>((A >> Shift) & 0xFF), Cb = static_cast<int32_t>((B >> Shift) & 0xFF);
    R |= static_cast<uint32_t>(static_cast<uint8_t>(Ca + (Cb - Ca) * W / 65536)) << Shift;
  }
  return R;
}
// The colour a text names: "#RRGGBB" or a decimal GDI colour value 0x00BBGGRR, optionally
// followed by ",alpha"; or "red,green,blue[,alpha]" in decimal. An empty text or one of five
// or more fields gives Default.
uint32_t ByteStrToARGBDef(const TByteString& Text, uint32_t Default);
// The same with transparent black (0) for a text that names no colour.
uint32_t ByteStrToARGB(const TByteString& Text);
// The colour a UTF-16 text names (converted to UTF-8, then ByteStrToARGB).
uint32_t StrToARGB(std::u16string_view Text);
