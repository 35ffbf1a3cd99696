/*
 * Does integer arithmetic on colours one byte channel at a time, and parses colour texts into ARGB
 * values. The blends and averages work on bytes widened to int and narrow the result again, so the
 * rounding of each formula decides the last bit. StrToARGB and ByteStrToARGB both end in
 * ByteStrToARGBDef, which splits the text at commas and picks the format by the number of fields.
 */
#include "imaging/Colors.h"

#include "foundation/CommaList.h"

namespace {

uint8_t Channel(uint32_t V, int Shift) { return static_cast<uint8_t>(V >> Shift); }

// A colour field: "#" and hexadecimal digits, else decimal; Default when it does not parse.
int32_t ColorField(const TCommaList& List, int32_t Index, int32_t Default) {
  int32_t Start, Len;
  if (!List.GetRange(Index, Start, Len)) return Default;
  const TByteString& Text = List.Text();
  if (Text.ByteAt(Start) == '#') return Text.HexToIntDef(Default, Start + 1, Len - 1);
  return Text.ToIntDef(Default, Start, Len);
}

}  // namespace

void BlendARGBOnto(TFColorA& Pixel, uint32_t Color) {
  const int32_t Sa = Channel(Color, 24);
  if (Sa == 0) return;
  const int32_t Da = Pixel.A;
  const int32_t S[3] = {Channel(Color, 0), Channel(Color, 8), Channel(Color, 16)};
  uint8_t* D[3] = {&Pixel.B, &Pixel.G, &Pixel.R};
  if (Sa == 255 || Da == 0) {
    Pixel = {static_cast<uint8_t>(S[0]), static_cast<uint8_t>(S[1]), static_cast<uint8_t>(S[2]),
             static_cast<uint8_t>(Sa)};
    return;
  }
  // An opaque pixel keeps alpha 255. With Sa 128, 100 toward 200 gives 100 + (12800 >> 8) = 150.
  if (Da == 255) {
    // Flooring shift of a possibly negative difference.
    for (int I = 0; I < 3; ++I) *D[I] = static_cast<uint8_t>(*D[I] + ((Sa * (S[I] - *D[I])) >> 8));
    return;
  }
  // Both alphas are at least 1 here, so Ra is never 0 as a divisor. With both 128, Ra is 256 - 64
  // = 192 and K is 341; 100 under 200 gives (32000 * 341) >> 16 = 166.
  const int32_t Ra = Da + Sa - ((Sa * Da) >> 8);
  const int64_t K = 65536 / Ra;
  for (int I = 0; I < 3; ++I) {
    const int32_t Dd = *D[I] * Da;
    *D[I] = static_cast<uint8_t>(((Dd + Sa * (S[I] - (Dd >> 8))) * K) >> 16);
  }
  // Two alphas of 254 give 508 - 252 = 256, which would wrap to 0 without the cap.
  Pixel.A = static_cast<uint8_t>(Ra >= 256 ? 255 : Ra);
}

uint32_t ARGBLerp(uint32_t A, uint32_t B, int32_t W) {
  uint32_t R = 0;
  for (int Shift = 0; Shift < 32; Shift += 8) {
    const int32_t Ca = Channel(A, Shift);
    const int32_t Cb = Channel(B, Shift);
    R |= static_cast<uint32_t>(static_cast<uint8_t>(Ca + W * (Cb - Ca) / 256)) << Shift;
  }
  return R;
}

uint32_t ByteStrToARGBDef(const TByteString& Text, uint32_t Default) {
  TCommaList List;
  List.Init(Text, ',');
  const int32_t N = List.Count();
  if (N == 0 || N > 4) return Default;
  // Components here are decimal and wrap modulo 256 in MakeARGB; the cap on alpha below covers
  // just the shorter forms.
  if (N >= 3)
    return MakeARGB(List.GetInt(0, 0), List.GetInt(1, 0), List.GetInt(2, 0), N == 4 ? List.GetInt(3, 255) : 255);
  const bool Hex = Text.Length() > 0 && Text.ByteAt(0) == '#';
  // A colour field that does not parse counts as 0, giving black and not Default. "#FF8000,128"
  // gives 0x80FF8000; decimal 255 gives opaque red, 0xFFFF0000.
  const uint32_t C = static_cast<uint32_t>(ColorField(List, 0, 0));
  int32_t Alpha = N == 2 ? ColorField(List, 1, 255) : 255;
  if (Alpha > 255) Alpha = 255;
  // Hexadecimal is 0xRRGGBB; decimal is the GDI value 0x00BBGGRR.
  return Hex ? MakeARGB(Channel(C, 16), Channel(C, 8), Channel(C, 0), Alpha)
             : MakeARGB(Channel(C, 0), Channel(C, 8), Channel(C, 16), Alpha);
}

uint32_t ByteStrToARGB(const TByteString& Text) { return ByteStrToARGBDef(Text, 0); }

uint32_t StrToARGB(std::u16string_view Text) { return ByteStrToARGB(TByteString::FromUnicode(Text)); }

uint32_t PremultiplyARGB(uint32_t Color) {
  const uint32_t A = Color >> 24;
  if (A == 255) return Color;
  if (A == 0) return 0;
  // Rounds down: 100 at alpha 128 gives 12800 / 255 = 50.
  return MakeARGB(Channel(Color, 16) * A / 255, Channel(Color, 8) * A / 255, Channel(Color, 0) * A / 255, A);
}

TFColor FColorAverage(TFColor A, TFColor B) {
  return TFColor{static_cast<uint8_t>((A.B + B.B) >> 1), static_cast<uint8_t>((A.G + B.G) >> 1),
                 static_cast<uint8_t>((A.R + B.R) >> 1)};
}

uint32_t ARGBAverage(uint32_t A, uint32_t B) {
  uint32_t R = 0;
  for (int Shift = 0; Shift < 32; Shift += 8)
    R |= static_cast<uint32_t>((Channel(A, Shift) + Channel(B, Shift)) >> 1) << Shift;
  return R;
}

TFColor FColorLerp(TFColor A, TFColor B, int32_t W) {
  auto L = [W](int32_t Ca, int32_t Cb) { return static_cast<uint8_t>(Ca + W * (Cb - Ca) / 256); };
  return TFColor{L(A.B, B.B), L(A.G, B.G), L(A.R, B.R)};
}
