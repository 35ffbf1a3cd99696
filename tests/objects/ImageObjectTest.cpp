// Image objects without drawing: the names they ask the file accessor for, their filtering,
// the frames of a sheet animation over time (with the counts kept within the sheet), and the
// colour lookup from an embedded profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/ColorProfile.h"
#include "imaging/PixelFormat.h"
#include "objects/ImageFixtures.h"
#include "objects/SheetAnimation.h"
#include "objects/VykImage.h"
#include "foundation/TextConv.h"
#include "show/ShowTreeText.h"
#include "support/LinesLog.h"

namespace imageobject_test {

using namespace image_fixtures;

using TImageObject = TImageTest<>;

TEST_F(TImageObject, NamesAskedForAndFiltering) {
  const struct {
    const char* Lines;
    bool EffectSlide;
    std::u16string Name;
    TFilteringMode Filtering;
  } Cases[] = {
      {"ImageName=photo.gif\nAnimEnable=1\nAnimColumns=2\nFiltering=nearest\n", false, u"photo.gif|framesatlas",
       fm_Nearest},
      {"ImageName=photo.GIF\nAnimEnable=1\nAnimColumns=2\nFiltering=BILINEAR\n", false, u"photo.GIF", fm_Bilinear},
      {"ImageName=photo.gif\nFiltering=smooth\n", false, u"photo.gif", fm_Default},
      {"ImageName=Pics\\a.png\nRestoreAlpha=1\n", false, u"Mask: Pics\\a.png", fm_Default},
      {"ImageName=a.png\nRestoreAlpha=2\n", false, u"a.png", fm_Default},
      {"ImageName=a.png\nReplaceWithEffectBuffer=2\n", true, u"SlideEffectBuffer:2, 1920, 1080", fm_Default},
      {"ImageName=a.png\nReplaceWithEffectBuffer=2\n", false, u"EffectResource:2, 1280, 720, 1920, 1080", fm_Default},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    Tree.Slide = nullptr;
    Tree.Build(Pic("P", C.Lines));
    Tree.Slide->EffectSlide = C.EffectSlide;
    TVykImage* P = Image();
    ASSERT_NE(P, nullptr);
    P->LoadImage();
    EXPECT_EQ(P->RequestName(), C.Name);
    EXPECT_EQ(P->Filtering, C.Filtering);
    // Whatever nothing makes is the accessor's "Image not found" card, never no image.
    EXPECT_NE(P->Image, nullptr);
  }
  // A buffer names the design size and is as large as the slide.
  EXPECT_EQ(Image()->ImageName, u"1920, 1080");
  EXPECT_EQ(Image()->GetImageSize().X, 1920);
  EXPECT_EQ(Image()->GetImageSize().Y, 1080);
}

TEST_F(TImageObject, ChangingTheNameOrMaskLoadsAgain) {
  const std::string A = Solid("a.png", 8, 4, "red"), B = Solid("b.png", 6, 6, "lime");
  Tree.Build(Pic("P", "ImageName=" + A + "\nFitMode=None\n"));
  TVykImage* P = Image();
  Tree.Slide->SetTime(100, true);
  ASSERT_NE(P->Image, nullptr);
  EXPECT_EQ(P->Size.X, 8);
  EXPECT_EQ(P->Size.Y, 4);
  P->CommitState(true);

  // The loaded image waits in the previous slot until the next load.
  TRef<TImage> First = P->Image;
  P->SetImageName(P->ImageName);
  EXPECT_FALSE(P->Changed);
  P->SetImageName(U16(B));
  EXPECT_TRUE(P->Changed);
  EXPECT_EQ(P->Image, nullptr);
  EXPECT_EQ(P->PreviousImage, First);
  Tree.Slide->SetTime(100, true);
  EXPECT_EQ(P->PreviousImage, nullptr);
  EXPECT_EQ(P->Size.X, 6);
  EXPECT_EQ(P->Size.Y, 6);

  P->SetRestoreAlpha(1);
  EXPECT_EQ(P->Image, nullptr);
  P->LoadImage();
  EXPECT_EQ(P->RequestName(), u"Mask: " + U16(B));
}

// The animation as a walk over every frame from the start: the reference the cycle model
// must equal.
int32_t WalkedFrame(const TImageAnimationParams& P, double LocalTime) {
  const int32_t Cells = std::min(P.Count, P.Columns * P.Rows);
  int64_t Sum = 0;
  for (int32_t J = 0; J < Cells; ++J) Sum += P.Durations[J];
  if (!P.Enabled || P.Columns * P.Rows == 1 || P.Durations.empty() || Sum <= 0) return 0;
  const double T = std::max(LocalTime - P.Offset, 0.0);
  int32_t J = 0, R = 1;
  double E = P.Durations[0];
  while (T > E) {
    if (J == Cells - 1) {
      if (P.RepCount > 0 && R >= P.RepCount) return Cells - 1;
      J = 0;
      ++R;
    } else {
      ++J;
    }
    E += P.Durations[J];
  }
  return J;
}

TEST(SheetAnimation, FramesOverTime) {
  const std::string Sheet = "AnimEnable=1\nAnimColumns=4\nAnimRows=2\nAnimCount=8\nAnimInterval=100\n";
  const struct {
    std::string Keys;
    double Time;
    int32_t Frame;
  } Cases[] = {
      // Frames 0 to 7 twice, then 7 for good.
      {Sheet + "AnimRepCount=2\n", 0, 0},
      {Sheet + "AnimRepCount=2\n", 100, 0},
      {Sheet + "AnimRepCount=2\n", 100.5, 1},
      {Sheet + "AnimRepCount=2\n", 799, 7},
      {Sheet + "AnimRepCount=2\n", 801, 0},
      {Sheet + "AnimRepCount=2\n", 1450, 6},
      {Sheet + "AnimRepCount=2\n", 1601, 7},
      {Sheet + "AnimRepCount=2\n", 36e6, 7},
      {Sheet + "AnimRepCount=2\n", -50, 0},
      // AnimOffset keeps frame 0 until its first duration has run after it.
      {Sheet + "AnimOffset=500\n", 599, 0},
      {Sheet + "AnimOffset=500\n", 600, 0},
      {Sheet + "AnimOffset=500\n", 601, 1},
      // Endless: ten hours in is a whole number of cycles plus 250 ms.
      {Sheet, 36e6 + 250, 2},
      // Off, one cell, no time in a cycle: frame 0.
      {"AnimColumns=4\nAnimRows=2\nAnimCount=8\n", 450, 0},
      {"AnimEnable=1\nAnimCount=8\n", 450, 0},
      {"AnimEnable=1\nAnimColumns=4\nAnimCount=4\nAnimInterval=0\n", 450, 0},
      // A column count of 0 counts as 1 (no division by zero): a column of 3 rows.
      {"AnimEnable=1\nAnimColumns=0\nAnimRows=3\nAnimCount=3\nAnimInterval=100\n", 250, 2},
      // The count is limited by the cells: 2 x 2 shows 4 frames, however many are asked for.
      {"AnimEnable=1\nAnimColumns=2\nAnimRows=2\nAnimCount=2147483647\nAnimInterval=100\n", 450, 0},
      {"AnimEnable=1\nAnimColumns=2\nAnimRows=2\nAnimCount=-3\nAnimInterval=100\n", 150, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Keys + " at " + std::to_string(C.Time));
    TRef<TIniFile> Ini = ShowTreeOf("[S]\nobject P:Image\n" + C.Keys + "end\n");
    auto Props = MakeRef<TVykObjectProps>();
    Props->Load(TIniList::FindObject(Ini->FindSection(u"S"), u"P"), TSlideTiming{6000, 0, 0});
    const TImageAnimationParams P = LoadSheetAnimation(Props.Get());
    EXPECT_GE(P.Columns, 1);
    EXPECT_LE(P.Count, std::min(P.Columns * P.Rows, SheetMaxFrames));
    EXPECT_EQ(P.Durations.size(), static_cast<std::size_t>(P.Count));
    EXPECT_EQ(SheetFrameAt(P, C.Time), C.Frame);
    EXPECT_EQ(SheetFrameAt(P, C.Time), WalkedFrame(P, C.Time));
  }
}

TEST(SheetAnimation, CycleModelEqualsTheWalk) {
  // Uneven durations, some zero or negative (a cycle of 560 ms), endless and repeated.
  TImageAnimationParams P;
  P.Enabled = true;
  P.Columns = 3;
  P.Rows = 3;
  P.Count = 9;
  P.Durations = {100, 0, 250, -40, 90, 33, 0, 7, 120};
  P.Offset = 12.5;
  for (int32_t Rep : {0, 1, 3})
    for (double T = 0; T < 2500; T += 0.5) {
      P.RepCount = Rep;
      ASSERT_EQ(SheetFrameAt(P, T), WalkedFrame(P, T)) << "repetitions " << Rep << " at " << T;
    }
  // Ten hours in (64286 whole cycles), an endless animation shows what it shows as many ms
  // into its first cycle (a cycle's end belongs to the cycle before); a repeated one has long
  // stopped on its last frame.
  const double TenHours = 560.0 * 64286;
  for (double T = 13; T < 600; T += 0.5) {
    P.RepCount = 0;
    ASSERT_EQ(SheetFrameAt(P, TenHours + T), WalkedFrame(P, T)) << T;
    P.RepCount = 3;
    ASSERT_EQ(SheetFrameAt(P, TenHours + T), 8) << T;
  }
  // Frames ending together: the first of them is shown at the shared end.
  P.Durations = {100, 0, 0, 100, 100, 100, 100, 100, 100};
  P.RepCount = 0;
  P.Offset = 0;
  EXPECT_EQ(SheetFrameAt(P, 100), 0);
  EXPECT_EQ(SheetFrameAt(P, 100.5), 3);
}

TEST(SheetAnimation, CellSourceInTheSpriteGrid) {
  // A 256 x 64 sheet of 4 x 2 cells of 64 x 32; the grid gives each cell a pixel all round.
  const struct {
    int32_t Frame;
    TFloatRect Rect;
  } Cases[] = {
      {0, {1, 1, 65, 33}},
      {3, {192 + 7, 1, 256 + 7, 33}},
      {5, {64 + 3, 32 + 3, 128 + 3, 64 + 3}},
      {7, {192 + 7, 32 + 3, 256 + 7, 64 + 3}},
  };
  for (const auto& C : Cases) {
    const TFloatRect R = SheetFrameSource(256, 64, 4, 2, C.Frame);
    EXPECT_EQ(R.Left, C.Rect.Left) << C.Frame;
    EXPECT_EQ(R.Top, C.Rect.Top) << C.Frame;
    EXPECT_EQ(R.Right, C.Rect.Right) << C.Frame;
    EXPECT_EQ(R.Bottom, C.Rect.Bottom) << C.Frame;
  }
}

TEST_F(TImageObject, SheetSizeAndFrameFollowTheSlideTime) {
  const std::string Sheet = Solid("sheet.png", 256, 64, "red");
  Tree.Build(Pic("S", "ImageName=" + Sheet +
                          "\nAnimEnable=1\nAnimColumns=4\nAnimRows=2\nAnimCount=8\nAnimInterval=100\n"
                          "AnimRepCount=2\nShadowEnable=1\n"));
  TVykImage* S = Image();
  Tree.Slide->SetTime(0, true);
  EXPECT_EQ(S->Size.X, 64);
  EXPECT_EQ(S->Size.Y, 32);
  EXPECT_EQ(S->CurrentFrame(), 0);
  S->CommitState(true);
  EXPECT_FALSE(S->IsChanged());
  // The frame alone makes the object changed: a new frame must be drawn.
  Tree.Slide->SetTime(350, true);
  EXPECT_EQ(S->CurrentFrame(), 3);
  EXPECT_TRUE(S->IsChanged());
  S->CommitState(true);
  EXPECT_EQ(S->CommittedFrame, 3);
  // A sheet casts its shadow from its cell's rectangle, not from the picture.
  ASSERT_NE(S->Shadow, nullptr);
  EXPECT_TRUE(S->Shadow->Params.NoSource);
  EXPECT_EQ(S->ShadowParams.Rect.Right, 64);
  EXPECT_EQ(S->ShadowParams.Rect.Bottom, 32);
  EXPECT_EQ(S->ShadowParams.FillAlpha, 255);
}

TEST_F(TImageObject, GridFinerThanThePictureIsNotDrawn) {
  const std::string Small = Solid("small.png", 4, 4, "red");
  TLinesLog* Log = InstallLinesLog();
  Tree.Build(Pic("S", "ImageName=" + Small + "\nAnimEnable=1\nAnimColumns=100000\nAnimRows=2\nAnimCount=8\n"));
  Image()->LoadImage();
  EXPECT_FALSE(Image()->SheetFits());
  EXPECT_TRUE(Log->Has(u"does not fit"));
  EXPECT_EQ(Image()->Animation.Count, 8);
}

// An 8 x 8 PNG of a colour ramp carrying the ICC profile Profile (none when nil).
std::string ProfiledPng(const TTempDir& Dir, const std::string& Name, const TColorProfile* Profile) {
  std::vector<std::string> Args{"-size", "8x8", "gradient:red-blue"};
  if (Profile) {
    const std::string Icc = Dir.File(Name + ".icc");
    std::ofstream(Icc, std::ios::binary)
        .write(reinterpret_cast<const char*>(Profile->Data().data()), static_cast<std::streamsize>(Profile->Data().size()));
    Args.insert(Args.end(), {"-profile", Icc});
  }
  Args.push_back("png24:" + Dir.File(Name));
  Convert(Args);
  return Dir.File(Name);
}

TEST_F(TImageObject, ProfileLookupFromTheEmbeddedProfile) {
  const std::string Adobe = ProfiledPng(Dir, "adobe.png", ColorProfileAdobeRGB);
  const std::string SRGB = ProfiledPng(Dir, "srgb.png", ColorProfileSRGB);
  const std::string Plain = ProfiledPng(Dir, "plain.png", nullptr);

  // The reference: the identity table transformed from Source into Output (nil: the output
  // profile).
  const auto Reference = [](TColorProfile* Source, TColorProfile* Output) {
    TRef<TColorTransform> Transform = CreateColorTransform(Source, Output);
    EXPECT_NE(Transform, nullptr);
    TRef<TSysBitmap> Table = CreateSysBitmap(ColorLookupWidth, ColorLookupHeight, PixelFormatR8G8B8);
    FillIdentityColorLookup(*Table);
    if (Transform) Transform->Transform(*Table);
    return Table;
  };

  const bool WasOff = ColorManagementOff();
  const struct {
    const std::string& File;
    bool Off;
    TColorProfile* HostProfile;
    TColorProfile* From;  // nil: no lookup
  } Cases[] = {
      {Adobe, false, nullptr, ColorProfileAdobeRGB},
      {Adobe, true, nullptr, nullptr},
      {SRGB, false, nullptr, nullptr},
      {Plain, false, nullptr, nullptr},
      // Into the host's profile: an sRGB picture needs a lookup there.
      {SRGB, false, ColorProfileFunkyRGB, ColorProfileSRGB},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File + (C.Off ? " off" : "") + (C.HostProfile ? " into FunkyRGB" : ""));
    SetColorManagementOff(C.Off);
    Tree.Slide = nullptr;
    Tree.Host.Get()->OutputProfile = C.HostProfile;
    Tree.Build(Pic("P", "ImageName=" + C.File + "\n"));
    TVykImage* P = Image();
    P->LoadImage();
    ASSERT_NE(P->Image, nullptr);
    TSysBitmap* L = P->GetProfileLookup();
    ASSERT_EQ(L != nullptr, C.From != nullptr);
    if (!L) continue;
    ASSERT_EQ(L->Width(), ColorLookupWidth);
    ASSERT_EQ(L->Height(), ColorLookupHeight);
    ASSERT_EQ(L->PixelFormat(), PixelFormatR8G8B8);
    TRef<TSysBitmap> Expected = Reference(C.From, C.HostProfile);
    int Differing = 0;
    for (int32_t Y = 0; Y < ColorLookupHeight; ++Y)
      Differing += std::memcmp(L->ScanLine(Y), Expected->ScanLine(Y), ColorLookupWidth * 3) != 0;
    EXPECT_EQ(Differing, 0);
  }
  Tree.Host.Get()->OutputProfile = nullptr;
  SetColorManagementOff(WasOff);
}

}  // namespace imageobject_test

namespace imageobject_test {

TEST_F(TImageObject, DrawParamsOfPictureAndSheet) {
  const std::string Red = Solid("red.png", 64, 32, "red");
  const struct {
    std::string Lines;
    bool Antialias;
    int32_t Columns, Rows;
    TFilteringMode Filtering;
    float Bias;
  } Cases[] = {
      {"", true, 1, 1, fm_Default, 0},
      {"Antialiased=0\nFiltering=Nearest\nMipLodBias=-1.5\n", false, 1, 1, fm_Nearest, -1.5f},
      // A sheet is never antialiased at its edges (its cells touch), whatever the key says.
      {"AnimEnable=1\nAnimColumns=4\nAnimRows=2\nAnimCount=8\n", false, 4, 2, fm_Default, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines);
    Tree.Slide = nullptr;
    Tree.Build(Pic("P", "ImageName=" + Red + "\n" + C.Lines));
    Tree.Slide->SetTime(100, true);
    TDrawImageParams P = DefaultImageParams;
    Image()->GetDrawParams(P, nullptr);
    EXPECT_EQ(P.Antialias, C.Antialias);
    EXPECT_EQ(P.SpriteGrid, C.Columns > 1);
    EXPECT_EQ(P.Columns, C.Columns);
    EXPECT_EQ(P.Rows, C.Rows);
    EXPECT_EQ(P.Filtering, C.Filtering);
    EXPECT_EQ(P.LODBias, C.Bias);
    EXPECT_EQ(P.Opacity, 100);
    EXPECT_FALSE(P.UseColor);
  }
  EXPECT_EQ(Image()->ImageIndex, ImageIndexNone);
  // The defaults before any key is read (a missing "MipLodBias" key reads as 0).
  auto Props = MakeRef<TVykObjectProps>();
  TRef<TVykImage> Fresh = TVykObject::Create<TVykImage>(nullptr, Props.Get());
  EXPECT_EQ(Fresh->MipLodBias, -0.5f);
  EXPECT_EQ(Fresh->Filtering, fm_Default);
  EXPECT_TRUE(Fresh->Antialiased);
  EXPECT_EQ(Fresh->MinMipLevel, -1);
}

}  // namespace imageobject_test
