#include "imaging/ColorProfile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/ICCColorTransform.h"
#include "imaging/IccProfileData.h"
#include "imaging/LcmsBinding.h"

namespace {

TByteDynArray Save(cmsHPROFILE Profile) {
  cmsUInt32Number Size = 0;
  cmsSaveProfileToMem(Profile, nullptr, &Size);
  TByteDynArray Bytes(Size);
  cmsSaveProfileToMem(Profile, Bytes.data(), &Size);
  cmsCloseProfile(Profile);
  return Bytes;
}

// Profiles made here with Little CMS: its own sRGB, and RGB on the Adobe RGB (1998) primaries.
TByteDynArray LcmsSRGB() { return Save(cmsCreate_sRGBProfile()); }
TByteDynArray WideGamutRGB() {
  const cmsCIExyY White = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE Primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* Gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* Curves[3] = {Gamma, Gamma, Gamma};
  TByteDynArray Bytes = Save(cmsCreateRGBProfile(&White, &Primaries, Curves));
  cmsFreeToneCurve(Gamma);
  return Bytes;
}

// A transform that leaves the pixels as they are: with it the lookup is the identity grid.
class TKeepTransform : public TColorTransform {
 public:
  using TColorTransform::TColorTransform;
  void Transform(TSysBitmap&) override {}
};
TRef<TColorTransform> KeepFactory(TColorProfile* Source, TColorProfile* Destination) {
  return MakeRef<TKeepTransform>(Source, Destination);
}
TRef<TColorTransform> EmptyFactory(TColorProfile*, TColorProfile*) { return MakeRef<TEmptyColorTransform>(); }

int MaxDiff(TFColor A, TFColor B) {
  return std::max({std::abs(A.B - B.B), std::abs(A.G - B.G), std::abs(A.R - B.R)});
}

// Keeps the transform factory and the output profile of the process around each test.
class ColorManagement : public testing::Test {
 protected:
  void SetUp() override { FSavedHook = CreateColorTransformHook; }
  void TearDown() override {
    CreateColorTransformHook = FSavedHook;
    SetOutputColorProfile(nullptr, false);
  }

 private:
  TCreateColorTransformFunc FSavedHook = nullptr;
};

TRef<TSysBitmap> Pixels24(const std::vector<TFColor>& Colors) {
  TRef<TSysBitmap> B = CreateSysBitmap(static_cast<int32_t>(Colors.size()), 1, PixelFormatR8G8B8);
  for (std::size_t I = 0; I < Colors.size(); ++I) B->Line24(0)[I] = Colors[I];
  return B;
}

}  // namespace

TEST(ColorProfiles, SRGBIsRecognisedByTheTextInTheFirst512Bytes) {
  const std::string Text = "sRGB IEC61966-2.1";
  struct {
    std::size_t Offset;
    bool Shared;
  } const Cases[] = {{0, true}, {128, true}, {495, true}, {496, false}, {600, false}};
  for (const auto& C : Cases) {
    TByteDynArray Data(1024, 'x');
    std::memcpy(Data.data() + C.Offset, Text.data(), Text.size());
    TRef<TColorProfile> P = ColorProfileFromICC(Data, u"file");
    EXPECT_EQ(P.Get() == ColorProfileSRGB, C.Shared) << "text at " << C.Offset;
    if (!C.Shared) {
      EXPECT_EQ(P->Name(), u"file");
      EXPECT_EQ(P->Data(), Data);
    }
  }
  EXPECT_EQ(ColorProfileFromICC({}, u"empty"), nullptr);
  // The built-in data carries the text; the text is case-sensitive.
  EXPECT_EQ(ColorProfileFromICC(SRGBProfileData(), u"x").Get(), ColorProfileSRGB);
  TByteDynArray Lower(64, 0);
  std::memcpy(Lower.data(), "srgb IEC61966-2.1", 17);
  EXPECT_NE(ColorProfileFromICC(Lower, u"x").Get(), ColorProfileSRGB);
}

TEST(ColorProfiles, BuiltInProfiles) {
  ASSERT_NE(ColorProfileSRGB, nullptr);
  EXPECT_EQ(ColorProfileSRGB->Name(), u"sRGB");
  EXPECT_EQ(ColorProfileYUVsRGB->Name(), u"YUVsRGB");
  EXPECT_EQ(ColorProfileAdobeRGB->Name(), u"AdobeRGB");
  EXPECT_EQ(ColorProfileFunkyRGB->Name(), u"FunkyRGB");
  EXPECT_NE(ColorProfileYUVsRGB, ColorProfileSRGB);
  EXPECT_EQ(ColorProfileYUVsRGB->Data(), ColorProfileSRGB->Data());
  // ICC versions 2.1, 2.1 and 2.4 (byte 8 major, byte 9 minor and fix).
  EXPECT_EQ(ColorProfileSRGB->Data()[8], 2);
  EXPECT_EQ(ColorProfileSRGB->Data()[9], 0x10);
  EXPECT_EQ(ColorProfileAdobeRGB->Data()[9], 0x10);
  EXPECT_EQ(ColorProfileFunkyRGB->Data()[9], 0x40);

  // FunkyRGB: the primaries given and a 129-entry curve through the fixed points.
  cmsHPROFILE Funky = cmsOpenProfileFromMem(ColorProfileFunkyRGB->Data().data(),
                                            static_cast<cmsUInt32Number>(ColorProfileFunkyRGB->Data().size()));
  ASSERT_NE(Funky, nullptr);
  auto* Red = static_cast<cmsCIEXYZ*>(cmsReadTag(Funky, cmsSigRedColorantTag));
  auto* Blue = static_cast<cmsCIEXYZ*>(cmsReadTag(Funky, cmsSigBlueColorantTag));
  ASSERT_TRUE(Red && Blue);
  EXPECT_NEAR(Red->X, 0.38499, 1e-4);
  EXPECT_NEAR(Red->Y, 0.717, 1e-4);
  EXPECT_NEAR(Blue->Z, 0.01401, 1e-4);
  auto* Curve = static_cast<cmsToneCurve*>(cmsReadTag(Funky, cmsSigGreenTRCTag));
  ASSERT_NE(Curve, nullptr);
  EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(Curve), 129u);
  const double Points[][2] = {{0.125, 0.01291}, {0.25, 0.04788}, {0.5, 0.20731}, {0.75, 0.51154}, {1.0, 1.0}};
  for (const auto& P : Points)
    EXPECT_NEAR(cmsEvalToneCurveFloat(Curve, static_cast<cmsFloat32Number>(P[0])), P[1], 2e-5) << P[0];
  cmsCloseProfile(Funky);
}

TEST_F(ColorManagement, WhenTransformsAreMade) {
  TRef<TColorProfile> Wide = CreateProfileFromData(WideGamutRGB(), u"wide");
  // Compared by identity: no transform between a profile and itself, nor from sRGB to sRGB.
  EXPECT_EQ(CreateColorTransform(ColorProfileSRGB, nullptr), nullptr);
  EXPECT_EQ(CreateColorTransform(nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateColorTransform(Wide.Get(), Wide.Get()), nullptr);
  TRef<TColorTransform> ToSRGB = CreateColorTransform(Wide.Get(), nullptr);
  ASSERT_NE(dynamic_cast<TICCColorTransform*>(ToSRGB.Get()), nullptr);
  EXPECT_EQ(ToSRGB->Source(), Wide.Get());
  EXPECT_EQ(ToSRGB->Destination(), ColorProfileSRGB);
  TRef<TColorTransform> FromSRGB = CreateColorTransform(nullptr, Wide.Get());
  EXPECT_EQ(FromSRGB->Source(), ColorProfileSRGB);

  // A nil destination means the output profile.
  SetOutputColorProfile(ColorProfileFunkyRGB, false);
  EXPECT_EQ(GetOutputColorProfile(), ColorProfileFunkyRGB);
  EXPECT_EQ(CreateColorTransform(nullptr, nullptr)->Destination(), ColorProfileFunkyRGB);
  EXPECT_EQ(CreateColorTransform(ColorProfileFunkyRGB, nullptr), nullptr);

  // A factory answering the do-nothing transform, or none at all: no transform.
  CreateColorTransformHook = EmptyFactory;
  EXPECT_EQ(CreateColorTransform(Wide.Get(), nullptr), nullptr);
  CreateColorTransformHook = nullptr;
  EXPECT_EQ(CreateColorTransform(Wide.Get(), nullptr), nullptr);
  EXPECT_EQ(GetIdentityColorTransform(), GetIdentityColorTransform());
}

TEST_F(ColorManagement, OutputProfileReferences) {
  TRef<TColorProfile> P = CreateProfileFromData(WideGamutRGB(), u"display");
  SetOutputColorProfile(P.Get(), false);
  EXPECT_EQ(P->RefCount(), 2);
  EXPECT_EQ(GetOutputColorProfile(), P.Get());
  SetOutputColorProfile(nullptr, false);
  EXPECT_EQ(P->RefCount(), 1);
  EXPECT_EQ(GetOutputColorProfile(), ColorProfileSRGB);
  SetOutputColorProfile(ShareRef(P.Get()).Detach(), true);
  EXPECT_EQ(P->RefCount(), 2);
}

TEST_F(ColorManagement, ConvertColorThroughTheLookup) {
  // Without a factory the colour passes and the lookup counts as done.
  CreateColorTransformHook = nullptr;
  TRef<TColorProfile> Plain = CreateProfileFromData(WideGamutRGB(), u"plain");
  TFColor Out{};
  ConvertColor(Plain.Get(), Out, {1, 2, 3});
  EXPECT_EQ(Out, (TFColor{1, 2, 3}));
  EXPECT_TRUE(Plain->LookupDone());
  EXPECT_EQ(Plain->GetLookup(), nullptr);
  ConvertColor(nullptr, Out, {4, 5, 6});  // no output profile either
  EXPECT_EQ(Out, (TFColor{4, 5, 6}));

  // Through an identity lookup every colour comes back within one unit; black and white exactly.
  CreateColorTransformHook = KeepFactory;
  TRef<TColorProfile> Same = CreateProfileFromData(WideGamutRGB(), u"same");
  ConvertColor(Same.Get(), Out, {0, 0, 0});
  EXPECT_EQ(Out, (TFColor{0, 0, 0}));
  ConvertColor(Same.Get(), Out, {255, 255, 255});
  EXPECT_EQ(Out, (TFColor{255, 255, 255}));
  std::mt19937 Random(5);
  int Worst = 0;
  for (int I = 0; I < 20000; ++I) {
    const TFColor In = I < 256 ? TFColor{uint8_t(I), uint8_t(255 - I), uint8_t(I / 2)}
                               : TFColor{uint8_t(Random()), uint8_t(Random()), uint8_t(Random())};
    ConvertColor(Same.Get(), Out, In);
    Worst = std::max(Worst, MaxDiff(Out, In));
  }
  EXPECT_LE(Worst, 1);

  // Through the ICC engine into FunkyRGB, whose red primary is sRGB's green.
  CreateColorTransformHook = ICCColorTransformFactory;
  TRef<TColorProfile> Funky = CreateProfileFromData(FunkyRGBProfileData(), u"funky");
  ConvertColor(Funky.Get(), Out, {0, 255, 0});
  EXPECT_LE(MaxDiff(Out, {0, 0, 255}), 3) << int(Out.B) << "," << int(Out.G) << "," << int(Out.R);
  ConvertColor(Funky.Get(), Out, {255, 255, 255});
  EXPECT_LE(MaxDiff(Out, {255, 255, 255}), 2);
  // The output profile stands for a nil profile.
  SetOutputColorProfile(Funky.Get(), false);
  TFColor ViaOutput{};
  ConvertColor(nullptr, ViaOutput, {0, 255, 0});
  ConvertColor(Funky.Get(), Out, {0, 255, 0});
  EXPECT_EQ(ViaOutput, Out);
}

TEST_F(ColorManagement, IccTransformChangesSaturatedColoursAndKeepsBlackAndWhite) {
  TRef<TColorProfile> SRGB = CreateProfileFromData(LcmsSRGB(), u"srgb");
  TRef<TColorProfile> Wide = CreateProfileFromData(WideGamutRGB(), u"wide");
  TRef<TColorTransform> T = CreateColorTransform(SRGB.Get(), Wide.Get());
  ASSERT_TRUE(T);
  // Black, white, green, red, blue (bytes blue, green, red).
  const std::vector<TFColor> Colors = {{0, 0, 0}, {255, 255, 255}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
  TRef<TSysBitmap> B = Pixels24(Colors);
  T->Transform(*B);
  EXPECT_LE(MaxDiff(B->Line24(0)[0], Colors[0]), 1);
  EXPECT_LE(MaxDiff(B->Line24(0)[1], Colors[1]), 1);
  // Pure sRGB green and red sit well inside the wider gamut (the blue primaries nearly agree).
  EXPECT_GE(MaxDiff(B->Line24(0)[2], Colors[2]), 60);
  EXPECT_GE(MaxDiff(B->Line24(0)[3], Colors[3]), 20);
  EXPECT_GT(B->Line24(0)[2].R, 100);

  // 32-bit rows convert the colour and keep each pixel's alpha.
  TRef<TSysBitmap> A = CreateSysBitmap(2, 1, PixelFormatA8R8G8B8);
  A->Line32(0)[0] = {0, 255, 0, 77};
  A->Line32(0)[1] = {255, 255, 255, 0};
  T->Transform(*A);
  EXPECT_EQ(A->Line32(0)[0].A, 77);
  EXPECT_EQ(A->Line32(0)[1].A, 0);
  EXPECT_EQ(A->Line32(0)[0].G, B->Line24(0)[2].G);

  // A profile without data converts nothing.
  TRef<TColorProfile> NameOnly = CreateProfileFromData({}, u"name only");
  TRef<TSysBitmap> C = Pixels24(Colors);
  MakeRef<TICCColorTransform>(NameOnly.Get(), Wide.Get())->Transform(*C);
  for (int I = 0; I < 5; ++I) EXPECT_EQ(C->Line24(0)[I], Colors[I]);
}

TEST(IccTransforms, TransformBitmapRect) {
  const TByteDynArray SRGB = LcmsSRGB(), Wide = WideGamutRGB();
  TRef<TSysBitmap> Rgb = Pixels24({{0, 255, 0}, {0, 255, 0}});
  TRef<TSysBitmap> Bgr = CreateSysBitmap(2, 1, PixelFormatB8G8R8);
  TRef<TSysBitmap> Grey = CreateSysBitmap(2, 1, PixelFormatY8);
  TRef<TSysBitmap> Grey2 = CreateSysBitmap(2, 1, PixelFormatY8);
  Grey->FillRect({0, 0, 2, 1}, 0xFF808080u);
  // Formats that differ, or that the library is not given: false, nothing copied.
  EXPECT_FALSE(TransformBitmapRect(*Bgr, *Rgb, {0, 0, 2, 1}, {0, 0}, Wide, SRGB, 0));
  EXPECT_EQ(Bgr->ScanLine(0)[1], 0);
  EXPECT_FALSE(TransformBitmapRect(*Grey2, *Grey, {0, 0, 2, 1}, {0, 0}, Wide, SRGB, 0));
  EXPECT_EQ(Grey2->ScanLine(0)[0], 0);
  // Nothing left after clipping.
  TRef<TSysBitmap> Out = Pixels24({{1, 1, 1}, {1, 1, 1}});
  EXPECT_FALSE(TransformBitmapRect(*Out, *Rgb, {2, 0, 4, 1}, {0, 0}, Wide, SRGB, 0));
  // Profile data the library cannot read: the block is copied unchanged.
  const TByteDynArray Junk(200, 7);
  EXPECT_FALSE(TransformBitmapRect(*Out, *Rgb, {1, 0, 9, 9}, {0, 0}, Wide, Junk, 0));
  EXPECT_EQ(Out->Line24(0)[0], (TFColor{1, 1, 1}));
  EXPECT_EQ(Out->Line24(0)[1], (TFColor{0, 255, 0}));
  // Into another 32-bit bitmap the alpha comes along with the converted colour.
  TRef<TSysBitmap> From32 = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8), Into32 = CreateSysBitmap(1, 1, PixelFormatA8R8G8B8);
  From32->Line32(0)[0] = {0, 255, 0, 99};
  EXPECT_TRUE(TransformBitmapRect(*Into32, *From32, {0, 0, 1, 1}, {0, 0}, Wide, SRGB, 0));
  EXPECT_EQ(Into32->Line32(0)[0].A, 99);
  EXPECT_GT(Into32->Line32(0)[0].R, 100);
  // A rectangle whose width leaves the 32-bit range is clipped like any other: both pixels
  // from the source's column 0 on.
  TRef<TSysBitmap> Far = Pixels24({{1, 1, 1}, {1, 1, 1}});
  TRef<TSysBitmap> Near = Pixels24({{1, 1, 1}, {1, 1, 1}});
  EXPECT_TRUE(TransformBitmapRect(*Far, *Rgb, {-1, 0, INT32_MAX, 1}, {-1, 0}, Wide, SRGB, 0));
  EXPECT_TRUE(TransformBitmapRect(*Near, *Rgb, {0, 0, 2, 1}, {0, 0}, Wide, SRGB, 0));
  for (int I = 0; I < 2; ++I) {
    EXPECT_GT(Far->Line24(0)[I].R, 100) << I;
    EXPECT_EQ(Far->Line24(0)[I], Near->Line24(0)[I]) << I;
  }
  // Every precalculation mode converts.
  for (int32_t Mode = 0; Mode < LcmsPrecalcModes; ++Mode) {
    TRef<TSysBitmap> M = Pixels24({{0, 255, 0}});
    EXPECT_TRUE(TransformBitmapRect(*M, *M, {0, 0, 1, 1}, {0, 0}, Wide, SRGB, Mode)) << Mode;
    EXPECT_GT(M->Line24(0)[0].R, 100) << Mode;
  }
}

TEST(IccTransforms, ABlockMovedWithinOneBitmapReadsEachSourceRowBeforeWritingIt) {
  const TByteDynArray SRGB = LcmsSRGB(), Wide = WideGamutRGB();
  // Rows of distinct colours; the block of rows 0..3 is converted one row down (and one
  // column right) in the same bitmap, and must equal a conversion into a separate bitmap.
  TRef<TSysBitmap> Same = CreateSysBitmap(4, 5, PixelFormatR8G8B8);
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 4; ++X) Same->Line24(Y)[X] = {uint8_t(40 * Y), uint8_t(200 - 30 * X), uint8_t(60 * X)};
  TRef<TSysBitmap> Apart = RefCast<TSysBitmap>(Same->Clone());
  TRef<TSysBitmap> Original = RefCast<TSysBitmap>(Same->Clone());
  for (const bool Convert : {true, false}) {
    const TByteDynArray& From = Convert ? SRGB : TByteDynArray{};
    Apart->AssignFrom(*Original);
    Same->AssignFrom(*Original);
    EXPECT_EQ(TransformBitmapRect(*Apart, *Original, {1, 1, 4, 5}, {0, 0}, Wide, From, 0), Convert);
    EXPECT_EQ(TransformBitmapRect(*Same, *Same, {1, 1, 4, 5}, {0, 0}, Wide, From, 0), Convert);
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 4; ++X)
        EXPECT_EQ(Same->Line24(Y)[X], Apart->Line24(Y)[X]) << (Convert ? "converted " : "copied ") << X << "," << Y;
  }
}
