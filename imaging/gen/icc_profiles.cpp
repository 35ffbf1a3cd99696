// Build-time generator of the built-in colour profiles: makes the three ICC profiles with
// Little CMS and writes them as byte arrays into a C++ source that defines the functions of
// imaging/IccProfileData.h. Usage: icc_profiles OUTPUT.cpp
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<unsigned char>;

// Profiles that carry this text within their first 512 bytes are taken for sRGB.
const char* const SRGBDescription = "sRGB IEC61966-2.1";

bool SetText(cmsHPROFILE Profile, cmsTagSignature Tag, const char* Text) {
  cmsMLU* Mlu = cmsMLUalloc(nullptr, 1);
  const bool Ok = Mlu && cmsMLUsetASCII(Mlu, "en", "US", Text) && cmsWriteTag(Profile, Tag, Mlu);
  if (Mlu) cmsMLUfree(Mlu);
  return Ok;
}

bool SetTexts(cmsHPROFILE Profile, const char* Description) {
  return SetText(Profile, cmsSigProfileDescriptionTag, Description) &&
         SetText(Profile, cmsSigCopyrightTag, "No copyright, use freely");
}

// The profile's bytes, with a fixed creation date so that every build makes the same data.
bool Save(cmsHPROFILE Profile, TBytes& Bytes) {
  cmsUInt32Number Size = 0;
  if (!cmsSaveProfileToMem(Profile, nullptr, &Size) || Size < 128) return false;
  Bytes.resize(Size);
  if (!cmsSaveProfileToMem(Profile, Bytes.data(), &Size)) return false;
  static const unsigned char Date[12] = {0x07, 0xE8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};  // 2024-01-01 00:00:00
  std::memcpy(Bytes.data() + 24, Date, sizeof Date);
  return true;
}

double SRGBCurve(double X) { return X <= 0.04045 ? X / 12.92 : std::pow((X + 0.055) / 1.055, 2.4); }

// A curve of N 16-bit entries sampling F over [0, 1].
cmsToneCurve* TabulatedCurve(int N, double (*F)(double)) {
  std::vector<cmsUInt16Number> Table(static_cast<std::size_t>(N));
  for (int I = 0; I < N; ++I)
    Table[static_cast<std::size_t>(I)] = static_cast<cmsUInt16Number>(std::lround(F(I / double(N - 1)) * 65535.0));
  return cmsBuildTabulatedToneCurve16(nullptr, N, Table.data());
}

// A version 2.1 display profile with D65 white, the given primaries and one curve for all
// three channels (taken over and freed here).
bool MakeRGB(const cmsCIExyYTRIPLE& Primaries, cmsToneCurve* Curve, const char* Description, TBytes& Bytes) {
  if (!Curve) return false;
  const cmsCIExyY White = {0.3127, 0.3290, 1.0};
  cmsToneCurve* Curves[3] = {Curve, Curve, Curve};
  cmsHPROFILE Profile = cmsCreateRGBProfile(&White, &Primaries, Curves);
  cmsFreeToneCurve(Curve);
  if (!Profile) return false;
  cmsSetProfileVersion(Profile, 2.1);
  const bool Ok = SetTexts(Profile, Description) && Save(Profile, Bytes);
  cmsCloseProfile(Profile);
  return Ok;
}

// The sRGB primaries and curve (in 1024 entries) with the standard description.
bool MakeSRGB(TBytes& Bytes) {
  const cmsCIExyYTRIPLE Primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  return MakeRGB(Primaries, TabulatedCurve(1024, SRGBCurve), SRGBDescription, Bytes);
}

// The primaries of Adobe RGB (1998) and a pure gamma of 563/256.
bool MakeAdobeRGB(TBytes& Bytes) {
  const cmsCIExyYTRIPLE Primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  return MakeRGB(Primaries, cmsBuildGamma(nullptr, 563.0 / 256.0), "Adobe RGB (1998) compatible", Bytes);
}

// The tone curve of "FunkyRGB": the sRGB curve bent through fixed points. Between the points
// the ratio to the sRGB curve runs linearly (and stays constant below the first), which keeps
// the curve rising.
double FunkyCurve(double X) {
  static const double Knots[][2] = {{0.125, 0.01291}, {0.25, 0.04788}, {0.5, 0.20731}, {0.75, 0.51154}, {1.0, 1.0}};
  auto Ratio = [](int K) { return Knots[K][1] / SRGBCurve(Knots[K][0]); };
  if (X <= Knots[0][0]) return SRGBCurve(X) * Ratio(0);
  for (int K = 1; K < 5; ++K) {
    if (X <= Knots[K][0]) {
      const double T = (X - Knots[K - 1][0]) / (Knots[K][0] - Knots[K - 1][0]);
      return SRGBCurve(X) * (Ratio(K - 1) + T * (Ratio(K) - Ratio(K - 1)));
    }
  }
  return 1.0;
}

// A version 2.4 display profile whose primaries are those of sRGB (relative to D50) taken one
// channel round, with one 129-entry curve for all three channels.
bool MakeFunkyRGB(TBytes& Bytes) {
  cmsHPROFILE Profile = cmsCreateProfilePlaceholder(nullptr);
  if (!Profile) return false;
  cmsSetProfileVersion(Profile, 2.4);
  cmsSetDeviceClass(Profile, cmsSigDisplayClass);
  cmsSetColorSpace(Profile, cmsSigRgbData);
  cmsSetPCS(Profile, cmsSigXYZData);
  cmsSetHeaderRenderingIntent(Profile, INTENT_PERCEPTUAL);

  const cmsCIEXYZ White = {0.9642, 1.0, 0.82491};
  const cmsCIEXYZ Red = {0.38499, 0.717, 0.097};      // sRGB's green
  const cmsCIEXYZ Green = {0.14301, 0.061, 0.714};    // sRGB's blue
  const cmsCIEXYZ Blue = {0.436, 0.222, 0.01401};     // sRGB's red
  const cmsCIExyY D65xyY = {0.3127, 0.3290, 1.0};
  cmsCIEXYZ D65;
  cmsxyY2XYZ(&D65, &D65xyY);
  // The Bradford adaptation from D65 to D50, row by row: column j is unit vector j adapted.
  double Adaptation[9];
  bool Adapted = true;
  for (int J = 0; J < 3; ++J) {
    const cmsCIEXYZ Unit = {J == 0 ? 1.0 : 0.0, J == 1 ? 1.0 : 0.0, J == 2 ? 1.0 : 0.0};
    cmsCIEXYZ Column;
    Adapted = Adapted && cmsAdaptToIlluminant(&Column, &D65, cmsD50_XYZ(), &Unit);
    Adaptation[J] = Column.X;
    Adaptation[3 + J] = Column.Y;
    Adaptation[6 + J] = Column.Z;
  }
  cmsToneCurve* Curve = TabulatedCurve(129, FunkyCurve);

  bool Ok = Curve && SetTexts(Profile, "FunkyRGB") && cmsWriteTag(Profile, cmsSigMediaWhitePointTag, &White) &&
            cmsWriteTag(Profile, cmsSigRedColorantTag, &Red) && cmsWriteTag(Profile, cmsSigGreenColorantTag, &Green) &&
            cmsWriteTag(Profile, cmsSigBlueColorantTag, &Blue) &&
            Adapted && cmsWriteTag(Profile, cmsSigChromaticAdaptationTag, Adaptation) &&
            cmsWriteTag(Profile, cmsSigRedTRCTag, Curve) && cmsLinkTag(Profile, cmsSigGreenTRCTag, cmsSigRedTRCTag) &&
            cmsLinkTag(Profile, cmsSigBlueTRCTag, cmsSigRedTRCTag) && Save(Profile, Bytes);
  if (Curve) cmsFreeToneCurve(Curve);
  cmsCloseProfile(Profile);
  return Ok;
}

void WriteArray(std::ofstream& Out, const char* Name, const TBytes& Bytes) {
  Out << "const uint8_t " << Name << "[" << Bytes.size() << "] = {";
  for (std::size_t I = 0; I < Bytes.size(); ++I) {
    if (I % 16 == 0) Out << "\n   ";
    char Hex[8];
    std::snprintf(Hex, sizeof Hex, " 0x%02X,", Bytes[I]);
    Out << Hex;
  }
  Out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icc_profiles OUTPUT.cpp\n");
    return 2;
  }
  TBytes SRGB, AdobeRGB, FunkyRGB;
  if (!MakeSRGB(SRGB) || !MakeAdobeRGB(AdobeRGB) || !MakeFunkyRGB(FunkyRGB)) {
    std::fprintf(stderr, "icc_profiles: Little CMS could not make the profiles\n");
    return 1;
  }
  const std::string Head(SRGB.begin(), SRGB.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(SRGB.size(), 512)));
  if (Head.find(SRGBDescription) == std::string::npos) {
    std::fprintf(stderr, "icc_profiles: the sRGB profile lacks \"%s\" in its first 512 bytes\n", SRGBDescription);
    return 1;
  }
  std::ofstream Out(argv[1], std::ios::binary | std::ios::trunc);
  Out << "// Generated by imaging/gen/icc_profiles.cpp; do not edit.\n"
         "#include \"imaging/IccProfileData.h\"\n\nnamespace {\n\n";
  WriteArray(Out, "SRGB", SRGB);
  WriteArray(Out, "AdobeRGB", AdobeRGB);
  WriteArray(Out, "FunkyRGB", FunkyRGB);
  Out << "\n}  // namespace\n\n"
         "std::span<const uint8_t> SRGBProfileData() { return SRGB; }\n"
         "std::span<const uint8_t> AdobeRGBProfileData() { return AdobeRGB; }\n"
         "std::span<const uint8_t> FunkyRGBProfileData() { return FunkyRGB; }\n";
  Out.close();
  if (!Out) {
    std::fprintf(stderr, "icc_profiles: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
