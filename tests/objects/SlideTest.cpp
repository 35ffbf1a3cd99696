// Slides loaded from project documents written here: their times on the show timeline, key
// frames stretched to the slide's length, the background keys of the slide or of the show,
// background pictures (output size, reduction, the two-entry cache, sizes refused), and the
// drawing of backgrounds and children on the headless GL device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/TextConv.h"
#include "imaging/ColorProfile.h"
#include "imaging/FrameworkServices.h"
#include "objects/ImageFixtures.h"
#include "objects/VykSlide.h"
#include "scene/DrawItem.h"
#include "scene/Drawer3D.h"
#include "scene/transitions/TransitionFactory.h"
#include "show/VykEffect.h"
#include "show/VykFilter.h"
#include "show/VykObjectProps.h"
#include "support/LinesLog.h"
#include "support/scene/DrawerGLFixture.h"

namespace slide_test {

using namespace image_fixtures;

// "[Times]" of a five-slide show whose slides begin at 0, 4000, 7000, 10000 and 15000 and
// whose end lies at 21000.
const std::string FiveSlideTimes =
    "[Times]\nopt_slidescount=5\nopt_synchpos1=4000\nopt_synchpos2=7000\nopt_synchpos3=10000\n"
    "opt_synchpos4=15000\nopt_synchpos5=21000\n";

// Slide tests on a fixture Base; the slide is loaded through TVykSlide::Load.
template <class Base>
class TSlideLoadTest : public TImageTest<Base> {
 protected:
  // Loads section "Slide<N>" of Text (with "Main" and "Times") into a new W x H slide.
  TVykSlide* LoadSlide(const std::string& Text, int32_t N, double Own = 0, double Next = 0, float W = 1920,
                       float H = 1080) {
    auto& T = this->Tree;
    T.Slide = nullptr;
    T.Ini = ShowTreeOf(Text);
    T.Slide = TVykSlide::Create(T.Host.Get(), 0, nullptr);
    T.Slide->SetSize({W, H});
    T.Slide->Load(T.Ini->FindSection(u"Main"), T.Ini->FindSection(U16("Slide" + std::to_string(N))),
                  T.Ini->FindSection(u"Times"), false, N, Own, Next, false);
    return T.Slide.Get();
  }
  // "[Slide<N>]" with Keys and a root container holding Body.
  static std::string SlideSection(int32_t N, const std::string& Keys, const std::string& Body = "") {
    return "[Slide" + std::to_string(N) + "]\n" + Keys + "object Container:Root\nGUID={root}\n" + Body + "end\n";
  }
};

using TSlide = TSlideLoadTest<testing::Test>;

TEST_F(TSlide, TimesOnTheShowTimeline) {
  const struct {
    int32_t Number;
    double Start, End;
  } Cases[] = {
      {3, 10000, 15000},
      {4, 15000, 21000},
      // At or above the slide count a slide ends where it starts; above it it starts at 0.
      {5, 21000, 21000},
      {6, 0, 0},
      {0, 0, 4000},
      {-1, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Number);
    TVykSlide* S = LoadSlide(FiveSlideTimes + SlideSection(C.Number, ""), C.Number, 500, 800);
    EXPECT_EQ(S->SlideNumber, C.Number);
    EXPECT_EQ(S->GetSlideTime(stStart), C.Start);
    EXPECT_EQ(S->GetSlideTime(stStartAfterTransition), C.Start + 500);
    EXPECT_EQ(S->GetSlideTime(stEnd), C.End);
    EXPECT_EQ(S->GetSlideTime(stEndWithTransition), C.End + 800);
    // The timing of the key frames: the length with the next transition.
    EXPECT_EQ(S->OwnProps->Timing.SlideLength, static_cast<int32_t>(C.End - C.Start) + 800);
    EXPECT_EQ(S->OwnProps->Timing.PrevEffect, 500);
    EXPECT_EQ(S->OwnProps->Timing.NextEffect, 800);
  }
  // The slide's key is its section's name; NoTimes keeps the times it had.
  TVykSlide* S = this->Tree.Slide.Get();
  EXPECT_EQ(S->ObjectKey.ToUnicode(), u"Slide-1");
  S->Start = 123;
  S->End = 456;
  S->Load(nullptr, this->Tree.Ini->FindSection(u"Slide-1"), this->Tree.Ini->FindSection(u"Times"), false, 3, 0, 0, true);
  EXPECT_EQ(S->Start, 123);
  EXPECT_EQ(S->End, 456);
}

TEST_F(TSlide, KeptCopiesOutliveTheDocument) {
  TRef<TIniFile> Doc = ShowTreeOf("[Main]\nopt_bstyle=1\nopt_bcolor=255\n" + FiveSlideTimes +
                                  SlideSection(2, "", Obj("A", Key(0) + Key(500))));
  TRef<TVykSlide> S = TVykSlide::Create(this->Tree.Host.Get(), 0, nullptr);
  S->SetSize({1920, 1080});
  TIniSection* Section = Doc->FindSection(u"Slide2");
  S->Load(Doc->FindSection(u"Main"), Section, Doc->FindSection(u"Times"), true, 2, 0, 0, false);
  ASSERT_NE(S->KeptSlide, nullptr);
  EXPECT_NE(S->KeptSlide.Get(), static_cast<TIniList*>(Section));
  EXPECT_TRUE(S->KeptSlide->IsAncestorOf(S->OwnProps->Node));
  EXPECT_EQ(S->Start, 7000);
  EXPECT_EQ(S->Background.Color1, (TFColor{255, 0, 0}));
  // Loaded again from its own copies, and timed with the document gone.
  S->Load(S->KeptMain.Get(), S->KeptSlide.Get(), S->KeptTimes.Get(), true, 2, 0, 0, false);
  Section = nullptr;
  Doc = nullptr;
  S->SetTime(7250, true);
  ASSERT_EQ(S->ChildCount(), 1);
  EXPECT_EQ(S->GetChild(0)->Props->KeyFrames.Count, 2);
  EXPECT_EQ(S->End, 10000);
  S->Dispose();
}

TEST_F(TSlide, ScaleModeStretchesKeyFrames) {
  // Slide 0 lasts 10000 ms (12000 with a next transition of 2000).
  const std::string Times = "[Times]\nopt_slidescount=2\nopt_synchpos1=10000\nopt_synchpos2=20000\n";
  const std::string Body = Obj("A", Key(1000) + Key(3000));
  const struct {
    std::string Keys;
    double Next;
    double Factor;
  } Cases[] = {
      {"", 0, 1},
      {"ScaleMode=2\nScaleTimes=5000,1000,1000\n", 0, 2},
      // Mode 1 divides the actual length with the next transition by the designed one.
      {"ScaleMode=1\nScaleTimes=5000,1000,1000\n", 2000, 2},
      // Mode 2 leaves the next transition out of the actual length.
      {"ScaleMode=2\nScaleTimes=2500,0,1000\n", 2000, 4},
      // A zero divisor scales nothing.
      {"ScaleMode=2\nScaleTimes=0,1000,1000\n", 0, 1},
      {"ScaleMode=1\nScaleTimes=1000,0,-1000\n", 0, 1},
      {"ScaleMode=3\nScaleTimes=5000,1000,1000\n", 0, 1},
  };
  TLinesLog* Log = InstallLinesLog();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Keys);
    TVykSlide* S = LoadSlide(Times + SlideSection(0, C.Keys, Body), 0, 0, C.Next);
    ASSERT_EQ(S->ChildCount(), 1);
    const TVykKeyFrameList& K = S->GetChild(0)->Props->KeyFrames;
    ASSERT_EQ(K.Count, 2);
    EXPECT_EQ(K.GetItem(0)->Time, 1000 * C.Factor);
    EXPECT_EQ(K.GetItem(1)->Time, 3000 * C.Factor);
    EXPECT_EQ(S->OwnProps->Timing.SlideLength, 10000 + C.Next);
  }
  // The two zero divisors are logged.
  EXPECT_EQ(Log->Count(u"gives no designed length; key frames not scaled"), 2);
}

TEST_F(TSlide, BackgroundKeysOfTheSlideOrOfTheShow) {
  const TFColor Black{0, 0, 0}, Red{0, 0, 255}, Blue{255, 0, 0}, Green{0, 255, 0};
  const struct {
    std::string Main, Slide;
    uint8_t Style;
    TFColor Color1, Color2;
    std::u16string File;
    float Size;
  } Cases[] = {
      {"", "bstyle=3\nbcolorstyle=1\nbcolor1=16711680\nbcolor2=255\n", 2, Red, Blue, u"", 100},
      {"", "bstyle=3\nbcolorstyle=2\nbcolor1=255\nbcolor2=65280\n", 1, Blue, Green, u"", 100},
      // Any other colour style reads no colours.
      {"", "bstyle=3\nbcolorstyle=0\nbcolor1=16711680\nbcolor2=255\n", 0, Black, Black, u"", 100},
      {"", "bstyle=1\nbcolor=16711680\n", 0, Red, Black, u"", 100},
      {"", "bstyle=2\nbfn=pics\\sky.png\nbsize=40\n", 3, Black, Black, u"pics\\sky.png", 40},
      // A picture style without a name is no picture.
      {"", "bstyle=2\nbsize=40\n", 0, Black, Black, u"", 40},
      {"", "bstyle=7\nbcolor=255\n", 0, Black, Black, u"", 100},
      // Without a style of its own the slide takes the show's keys, with "opt_".
      {"[Main]\nopt_bstyle=1\nopt_bcolor=16711680\nbstyle=1\nbcolor=255\n", "bstyle=0\nbcolor=255\n", 0, Red, Black,
       u"", 100},
      {"[Main]\nopt_bstyle=3\nopt_bcolorstyle=1\nopt_bcolor1=65280\nopt_bcolor2=255\n", "", 2, Green, Blue, u"", 100},
      // A style of the slide's own wins over the show's.
      {"[Main]\nopt_bstyle=1\nopt_bcolor=255\n", "bstyle=1\nbcolor=65280\n", 0, Green, Black, u"", 100},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Main + "|" + C.Slide);
    const TSlideBackground& B = LoadSlide(C.Main + SlideSection(0, C.Slide), 0)->Background;
    EXPECT_EQ(B.Style, C.Style);
    EXPECT_EQ(B.Color1, C.Color1);
    EXPECT_EQ(B.Color2, C.Color2);
    EXPECT_EQ(B.FileName, C.File);
    EXPECT_EQ(B.Size, C.Size);
  }
}

TEST_F(TSlide, BackgroundPictureSizeAndReduction) {
  const struct {
    TPoint Picture;
    float Percent;
    TFloatPoint Output;
    TPoint Reduced;
  } Cases[] = {
      // Wider than the picture: the picture covers the slide's width.
      {{1024, 768}, 100, {1920, 1440}, {1024, 768}},
      {{1024, 768}, 10, {192, 144}, {256, 192}},
      // Odd sizes round up when halved.
      {{1001, 751}, 10, {192, 144.04795f}, {251, 188}},
      // Narrower than the picture: it covers the height.
      {{4000, 1000}, 50, {2160, 540}, {4000, 1000}},
      // An output of nothing halves down to one pixel and stops.
      {{1024, 768}, 0, {0, 0}, {1, 1}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Percent);
    const TFloatPoint O = TVykSlide::BackgroundOutputSize(C.Picture, {1920, 1080}, C.Percent);
    EXPECT_NEAR(O.X, C.Output.X, 1e-3);
    EXPECT_NEAR(O.Y, C.Output.Y, 1e-3);
    const TPoint R = TVykSlide::ReducedBackgroundSize(C.Picture, O);
    EXPECT_EQ(R.X, C.Reduced.X);
    EXPECT_EQ(R.Y, C.Reduced.Y);
  }
}

TEST_F(TSlide, BackgroundTilesReachAcrossTheSlideWithinBounds) {
  const struct {
    float Slide, Output;
    int32_t Reach;
  } Cases[] = {
      {1920, 1920, 1}, {1920, 3840, 1}, {1920, 960, 1}, {1920, 900, 2}, {1920, 100, 10},
      // A picture below about 0.4 % of the slide: 128 tiles from the centre, no more.
      {1920, 7.5f, 128}, {1920, 7.4f, 128}, {1920, 0.0001f, 128}, {1920, 0, 128},
  };
  for (const auto& C : Cases) EXPECT_EQ(TVykSlide::BackgroundTileReach(C.Slide, C.Output), C.Reach) << C.Output;
}

TEST_F(TSlide, BackgroundPicturesAreCachedTwoSizesDeep) {
  const std::string Sky = Solid("sky.png", 1024, 768, "skyblue");
  TLinesLog* Log = InstallLinesLog();
  TVykSlide* S = LoadSlide(SlideSection(0, "bstyle=2\nbfn=" + Sky + "\nbsize=10\n"), 0);
  TFloatPoint Out;
  TImage* P = S->GetBackgroundPicture(S->Background, Out);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Params().Size.X, 256);
  EXPECT_EQ(P->Params().Size.Y, 192);
  EXPECT_EQ(Out.X, 192);
  // Asked again, the cached picture answers.
  EXPECT_EQ(S->GetBackgroundPicture(S->Background, Out), P);
  ASSERT_EQ(S->BgCache.size(), 1u);
  EXPECT_EQ(S->BgCache[0].Name, U16("SlideBg: 10:" + Sky));

  TSlideBackground Other = S->Background;
  Other.Size = 100;
  TImage* Full = S->GetBackgroundPicture(Other, Out);
  ASSERT_NE(Full, nullptr);
  EXPECT_EQ(Full->Params().Size.X, 1024);
  EXPECT_EQ(Out.X, 1920);
  EXPECT_EQ(Out.Y, 1440);
  ASSERT_EQ(S->BgCache.size(), 2u);
  // A picture kept at its own size is found again by its cache name too.
  EXPECT_EQ(S->GetBackgroundPicture(Other, Out), Full);
  ASSERT_EQ(S->BgCache.size(), 2u);
  EXPECT_EQ(S->BgCache[0].Name, U16("SlideBg: 10:" + Sky));
  // A third size evicts the oldest.
  Other.Size = 50;
  ASSERT_NE(S->GetBackgroundPicture(Other, Out), nullptr);
  ASSERT_EQ(S->BgCache.size(), 2u);
  EXPECT_EQ(S->BgCache[0].Name, U16("SlideBg: 100:" + Sky));
  EXPECT_EQ(S->BgCache[1].Name, U16("SlideBg: 50:" + Sky));

  // Sizes that are not finite or not above 0 give no picture; those read from the show (where
  // a size beyond the float range reads as infinite) are logged.
  for (float Size : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Other.Size = Size;
    EXPECT_EQ(S->GetBackgroundPicture(Other, Out), nullptr);
  }
  for (const char* Size : {"0", "-5", "1e39"}) {
    SCOPED_TRACE(Size);
    TVykSlide* Z = LoadSlide(SlideSection(0, "bstyle=2\nbfn=" + Sky + "\nbsize=" + Size + "\n"), 0);
    EXPECT_EQ(Z->GetBackgroundPicture(Z->Background, Out), nullptr);
    EXPECT_TRUE(Z->BgCache.empty());
  }
  EXPECT_EQ(Log->Count(u"is not a finite size above 0; no picture drawn"), 3);
}

TEST_F(TSlide, BackgroundSettersMarkOnlyRealChanges) {
  TVykSlide* S = LoadSlide(SlideSection(0, "bstyle=2\nbfn=Pics\\Sky.png\nbsize=40\n"), 0);
  const TFColor Red{0, 0, 255};
  const struct {
    const char* What;
    std::function<void()> Set;
    bool Changes;
  } Cases[] = {
      {"same name in other letters", [&] { S->SetBackgroundPicture(u"pics\\SKY.png"); }, false},
      {"other name", [&] { S->SetBackgroundPicture(u"pics/other.png"); }, true},
      {"same size", [&] { S->SetBackgroundSize(40); }, false},
      {"other size", [&] { S->SetBackgroundSize(41); }, true},
      {"same colour 1", [&] { S->SetBackgroundColor1({0, 0, 0}); }, false},
      {"other colour 1", [&] { S->SetBackgroundColor1(Red); }, true},
      {"other colour 2", [&] { S->SetBackgroundColor2(Red); }, true},
      {"same style", [&] { S->SetBackgroundStyle(3); }, false},
      {"other style", [&] { S->SetBackgroundStyle(1); }, true},
      {"second background", [&] { S->SetSecondBackground(0.5f, 0, Red, Red, u"", 100); }, true},
      {"same second background", [&] { S->SetSecondBackground(0.5f, 0, Red, Red, u"", 100); }, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    S->Changed = false;
    C.Set();
    EXPECT_EQ(S->Changed, C.Changes);
  }
  const TSlideBackground& B = S->Background;
  EXPECT_EQ(B.FileName, u"pics/other.png");
  EXPECT_EQ(B.Size, 41);
  EXPECT_EQ(B.Style, 1);
  EXPECT_EQ(B.Color1, Red);
  // The drawn colours follow (the output profile of the tests keeps them).
  EXPECT_EQ(B.Color1Out, Red);
  EXPECT_EQ(B.Color2Out, Red);
  EXPECT_EQ(S->SecondProgress, 0.5f);
  EXPECT_EQ(S->SecondBackground.Color1Out, Red);
  EXPECT_EQ(S->GetSlideOpacity(), 100);
}

TEST_F(TSlide, BackgroundObjectsAreTheChildrenOfOtherSlides) {
  TVykSlide* S = LoadSlide(SlideSection(0, ""), 0);
  TRef<TIniFile> OtherIni = ShowTreeOf(SlideSection(1, "", Obj("A", "") + Obj("B", "")));
  TRef<TVykSlide> Other = TVykSlide::Create(this->Tree.Host.Get(), 0, nullptr);
  Other->SetSize({640, 480});
  Other->Load(nullptr, OtherIni->FindSection(u"Slide1"), nullptr, false, 1, 0, 0, false);
  S->SetBackgroundObjects(Other.Get(), nullptr);
  ASSERT_EQ(S->BgObjects1.size(), 2u);
  EXPECT_TRUE(S->BgObjects2.empty());
  EXPECT_EQ(S->BgObjects1[1].Object.Get(), Other->GetChild(1));
  EXPECT_EQ(S->BgObjects1[1].SlideSize.X, 640);
  // A nil slide leaves its list as it is.
  S->SetBackgroundObjects(nullptr, Other.Get());
  EXPECT_EQ(S->BgObjects1.size(), 2u);
  EXPECT_EQ(S->BgObjects2.size(), 2u);
  S->Dispose();
  EXPECT_TRUE(S->BgObjects1.empty());
  Other->Dispose();
}

// Counts its calls and stops the loading after Limit of them.
struct TSampleStopper {
  bool Check(void*) { return ++Calls < Limit; }
  int32_t Calls = 0;
  int32_t Limit = 0;
};

TEST_F(TSlide, FirstLayoutSamplesEveryKeyFrameTime) {
  const std::string Fixed = "Width=100\nHeight=100\nFitMode=None\n";
  const std::string Body =
      Obj("A", Fixed + Key(0) + Key(1000, "ScaleX=300\nScaleY=300\n") + Key(2000)) + Obj("B", Fixed + Key(1000) + Key(3000));
  const std::string Text = FiveSlideTimes + SlideSection(1, "", Body);
  // Sampled at 0, 1000, 2000 and 3000 (slide time), A's largest is at 1000; stopped after the
  // first sample the estimate never sees it.
  const struct {
    int32_t Limit;
    float Widest;
  } Cases[] = {{1000, 300}, {1, 100}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Limit);
    TVykSlide* S = LoadSlide(Text, 1);
    TSampleStopper Stopper{0, C.Limit};
    SetLoadCallBack(MakeMethod<&TSampleStopper::Check>(&Stopper));
    S->SetTime(4500, true);
    SetLoadCallBack({});
    EXPECT_EQ(S->KeyFrameTimes, (std::vector<double>{0, 1000, 2000, 3000}));
    EXPECT_EQ(Stopper.Calls, C.Limit == 1 ? 1 : 4);
    EXPECT_NEAR(S->GetChild(0)->ScreenSize.X, C.Widest, 1);
    // The slide is back at the time it was given, and a second layout samples no more.
    EXPECT_NEAR(S->SlideTime, 500, 1e-9);
    EXPECT_EQ(S->ReferenceSize.X, 1920);
    S->UpdateLayout(true);
    EXPECT_EQ(Stopper.Calls, C.Limit == 1 ? 1 : 4);
  }
}

// One object of 4,096 key frames beside 3,000 plain ones: the estimate lays out at most about
// a million objects, the sampled times spread evenly from the first to the last.
TEST_F(TSlide, FirstLayoutBoundsTimesTimesObjects) {
  TLinesLog* Log = InstallLinesLog();
  std::string Keys;
  for (int I = 0; I < 4096; ++I) Keys += Key(I, I == 4095 ? "ScaleX=300\nScaleY=300\n" : "");
  std::string Body = Obj("Many", "Width=100\nHeight=100\nFitMode=None\n" + Keys);
  for (int I = 0; I < 3000; ++I) Body += Obj("P" + std::to_string(I), "Width=10\nHeight=10\n" + Key(0));
  // Slide 3 lasts 5000 ms, from 10000.
  TVykSlide* S = LoadSlide(FiveSlideTimes + SlideSection(3, "", Body), 3);
  TSampleStopper Counter{0, 1 << 30};
  SetLoadCallBack(MakeMethod<&TSampleStopper::Check>(&Counter));
  S->SetTime(10500, true);
  SetLoadCallBack({});
  const int32_t Objects = 3001;
  EXPECT_EQ(Counter.Calls, (1 << 20) / Objects);
  EXPECT_LE(static_cast<int64_t>(Counter.Calls) * Objects, 1 << 20) << "layouts";
  ASSERT_EQ(S->KeyFrameTimes.size(), static_cast<size_t>(Counter.Calls));
  EXPECT_EQ(S->KeyFrameTimes.front(), 0);
  EXPECT_EQ(S->KeyFrameTimes.back(), 4095);
  for (size_t I = 1; I < S->KeyFrameTimes.size(); ++I) {
    const double Step = S->KeyFrameTimes[I] - S->KeyFrameTimes[I - 1];
    EXPECT_TRUE(Step >= 11 && Step <= 12) << I;
  }
  // The last time is sampled: the object's largest scale counts.
  EXPECT_NEAR(S->GetChild(0)->ScreenSize.X, 300, 1);
  EXPECT_EQ(Log->Count(u"4096 key-frame times of 3001 objects; the size estimate samples 349 of them evenly"), 1);
  SetLog(nullptr);
}

// ---- Drawing

class TSlideDraw : public TSlideLoadTest<scenegl_support::TDrawerGLFixture> {
 protected:
  void SetUp() override {
    TSlideLoadTest<scenegl_support::TDrawerGLFixture>::SetUp();
    OpenDrawer(96, 96);
  }
  // LoadSlide with the five-slide timeline: slide 0 lasts from 0 to 4000.
  TVykSlide* LoadTimed(const std::string& Section) { return LoadSlide(FiveSlideTimes + Section, 0, 0, 0, 96, 96); }
  void Draw(TVykSlide* S) {
    Screen->Clear(0xFF000000u, true);
    S->SetTime(100, true);
    ASSERT_TRUE(Drawer->DrawItem(S, Full));
    Pixels = ImageOf(*Frame());
  }
  struct TRgb {
    int R, G, B;
  };
  void ExpectRgb(int32_t X, int32_t Y, TRgb Want, int Tolerance = 4) {
    const uint32_t P = Pixels.At(X, Y);
    EXPECT_NEAR(static_cast<int>((P >> 16) & 255), Want.R, Tolerance) << "red at " << X << "," << Y;
    EXPECT_NEAR(static_cast<int>((P >> 8) & 255), Want.G, Tolerance) << "green at " << X << "," << Y;
    EXPECT_NEAR(static_cast<int>(P & 255), Want.B, Tolerance) << "blue at " << X << "," << Y;
  }
  scenegl_support::TImage Pixels;
};

TEST_F(TSlideDraw, BackgroundStyles) {
  // Two colour gradients, red to blue: fill mode 5 runs from top to bottom, 6 from left to right.
  TVykSlide* S = LoadTimed(SlideSection(0, "bstyle=3\nbcolorstyle=1\nbcolor1=16711680\nbcolor2=255\n"));
  Draw(S);
  ExpectRgb(48, 1, {253, 0, 3}, 8);
  ExpectRgb(48, 94, {3, 0, 253}, 8);
  ExpectRgb(1, 48, {128, 0, 128}, 8);
  ExpectRgb(94, 48, {128, 0, 128}, 8);
  S = LoadTimed(SlideSection(0, "bstyle=3\nbcolorstyle=2\nbcolor1=16711680\nbcolor2=255\n"));
  Draw(S);
  ExpectRgb(1, 48, {253, 0, 3}, 8);
  ExpectRgb(94, 48, {3, 0, 253}, 8);

  // A picture, red on its left half and blue on its right, at half the slide's width: tiled
  // from the centre, 50 pixels a tile over the quad grown to 100.
  const std::string Halves = Dir.File("halves.png");
  Convert({"-size", "16x32", "xc:red", "xc:blue", "+append", "png24:" + Halves});
  S = LoadTimed(SlideSection(0, "bstyle=2\nbfn=" + Halves + "\nbsize=50\n"));
  Draw(S);
  ExpectRgb(30, 48, {255, 0, 0});
  ExpectRgb(60, 48, {0, 0, 255});
  ExpectRgb(10, 48, {0, 0, 255});
  ExpectRgb(82, 48, {255, 0, 0});
  ExpectRgb(30, 10, {255, 0, 0});

  // A size of 0 draws nothing: the cleared black stays.
  S = LoadTimed(SlideSection(0, "bstyle=2\nbfn=" + Halves + "\nbsize=0\n"));
  Draw(S);
  ExpectRgb(48, 48, {0, 0, 0});
}

TEST_F(TSlideDraw, PictureWithAProfileIsGradedIntoTheOutput) {
  // One colour, in a file without a profile and in one tagged Adobe RGB: the tagged one is
  // graded through the lookup of its profile, kept in the slide's first grading slot.
  const std::string Icc = Dir.File("adobe.icc");
  std::ofstream(Icc, std::ios::binary)
      .write(reinterpret_cast<const char*>(ColorProfileAdobeRGB->Data().data()),
             static_cast<std::streamsize>(ColorProfileAdobeRGB->Data().size()));
  Convert({"-size", "8x8", "xc:rgb(60,140,200)", "png24:" + Dir.File("plain.png")});
  Convert({"-size", "8x8", "xc:rgb(60,140,200)", "-profile", Icc, "png24:" + Dir.File("adobe.png")});
  TRgb Drawn[2];
  for (int I = 0; I < 2; ++I) {
    const bool Tagged = I == 1;
    TVykSlide* S = LoadTimed(SlideSection(0, "bstyle=2\nbfn=" + Dir.File(Tagged ? "adobe.png" : "plain.png") + "\n"));
    Draw(S);
    EXPECT_EQ(S->BgProfileLookup != nullptr, Tagged);
    EXPECT_EQ(S->ColorGrades->Get(0) != nullptr, Tagged);
    const uint32_t P = Pixels.At(48, 48);
    Drawn[I] = {static_cast<int>((P >> 16) & 255), static_cast<int>((P >> 8) & 255), static_cast<int>(P & 255)};
  }
  ExpectRgb(48, 48, Drawn[1]);
  EXPECT_NEAR(Drawn[0].R, 60, 3);
  EXPECT_NEAR(Drawn[0].B, 200, 3);
  // Adobe RGB's wider gamut moves the colour when seen in the output profile.
  EXPECT_GT(std::abs(Drawn[1].R - Drawn[0].R) + std::abs(Drawn[1].G - Drawn[0].G) + std::abs(Drawn[1].B - Drawn[0].B), 12);
}

TEST_F(TSlideDraw, SecondBackgroundOverTheFirst) {
  // The first background red, the second blue at a quarter: alpha 255 - trunc(0.75 x 255) = 64.
  // With objects behind it the second is composited as a group at the same alpha.
  for (bool WithObjects : {false, true}) {
    SCOPED_TRACE(WithObjects);
    TVykSlide* S = LoadTimed(SlideSection(0, "bstyle=1\nbcolor=16711680\n"));
    S->SetSecondBackground(0.25f, 0, {255, 0, 0}, {0, 0, 0}, u"", 100);
    TRef<TVykSlide> Other;
    TRef<TIniFile> OtherIni;
    if (WithObjects) {
      OtherIni = ShowTreeOf(FiveSlideTimes + SlideSection(0, "", Obj("Behind", "Width=10\nHeight=10\n")));
      Other = TVykSlide::Create(this->Tree.Host.Get(), 0, nullptr);
      Other->SetSize({96, 96});
      Other->Load(nullptr, OtherIni->FindSection(u"Slide0"), OtherIni->FindSection(u"Times"), false, 0, 0, 0, false);
      Other->SetTime(100, true);
      S->SetBackgroundObjects(nullptr, Other.Get());
      ASSERT_EQ(S->BgObjects2.size(), 1u);
    }
    DrawLog().clear();
    Draw(S);
    ExpectRgb(48, 48, {191, 0, 64}, 3);
    ExpectRgb(2, 93, {191, 0, 64}, 3);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>(WithObjects ? 1 : 0, "Behind")));
    S->BgObjects2.clear();
    if (Other) Other->Dispose();
  }
}

TEST_F(TSlideDraw, BackgroundObjectsOfADisposedSlideAreLeftOut) {
  // The objects' properties live in their own slide's tree: once that slide is disposed and let
  // go, the lists keep the objects but draw none of them (nor read what was freed).
  for (bool Second : {false, true}) {
    SCOPED_TRACE(Second);
    TVykSlide* S = LoadTimed(SlideSection(0, "bstyle=1\nbcolor=16711680\n"));
    TRef<TIniFile> OtherIni =
        ShowTreeOf(FiveSlideTimes + SlideSection(0, "", Obj("Behind", "Width=10\nHeight=10\n")));
    TRef<TVykSlide> Other = TVykSlide::Create(this->Tree.Host.Get(), 0, nullptr);
    Other->SetSize({96, 96});
    Other->Load(nullptr, OtherIni->FindSection(u"Slide0"), OtherIni->FindSection(u"Times"), false, 0, 0, 0, false);
    Other->SetTime(100, true);
    S->SetSecondBackground(Second ? 0.25f : 0.0f, 0, {0, 0, 0}, {0, 0, 0}, u"", 100);
    S->SetBackgroundObjects(Second ? nullptr : Other.Get(), Second ? Other.Get() : nullptr);
    DrawLog().clear();
    Draw(S);
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"Behind"});
    Other->Dispose();
    Other = nullptr;
    OtherIni = nullptr;
    DrawLog().clear();
    Draw(S);
    EXPECT_TRUE(DrawLog().empty());
    // The slide's own background is still drawn.
    ExpectRgb(48, 48, Second ? TRgb{191, 0, 0} : TRgb{255, 0, 0}, 3);
  }
}

TEST_F(TSlideDraw, CaptureLeavesOutTheObjectsUpToTheSplitter) {
  const std::string Body = Obj("A", "Width=10\nHeight=10\n") + Obj("Split", "Width=10\nHeight=10\n") +
                           Obj("B", "Width=10\nHeight=10\n");
  const struct {
    bool Splitter, SlideCapture, EffectCapture;
    std::vector<std::string> Drawn;
  } Cases[] = {
      {true, true, true, {"B"}},
      {false, true, true, {"A", "Split", "B"}},
      {true, true, false, {"A", "Split", "B"}},
      {true, false, true, {"A", "Split", "B"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Splitter << C.SlideCapture << C.EffectCapture);
    TVykSlide* S = LoadTimed(SlideSection(0, "bstyle=1\nbcolor=16711680\n", Body));
    S->GetChild(1)->Splitter = C.Splitter;
    S->EffectCapture = C.EffectCapture;
    Drawer->SlideCapture = C.SlideCapture;
    DrawLog().clear();
    Draw(S);
    Drawer->SlideCapture = false;
    EXPECT_EQ(DrawLog(), C.Drawn);
    // The background is left out while the slide is captured without it.
    ExpectRgb(48, 48, C.EffectCapture ? TRgb{0, 0, 0} : TRgb{255, 0, 0});
  }
}

// An effect-slide filter that records what the slide asks of it.
class TRecordingEffFilter : public TSlideEffFilter {
 public:
  void BindSlideBuffers(TCustom3DEffecter*) override {}
  void UnbindSlideBuffers() override {}
  void Preload() override { ++Preloads; }
  void SetProgress(float P) override { Progress = P; }
  void SetSlides(TDrawItem*, TDrawItem*) override {}
  void Draw(TEffController*) override {}

  int32_t Preloads = 0;
  float Progress = -1;
};

// The slide the factory was last asked for, and the filters it made.
TDrawItem* MadeForSlide = nullptr;
int32_t FiltersMade = 0;
TRef<TDrawFilter> MakeRecordingFilter(TDrawItem* Slide, TIniSection*, double) {
  MadeForSlide = Slide;
  ++FiltersMade;
  return MakeRef<TRecordingEffFilter>();
}

TEST_F(TSlideDraw, PreloadOncePerDrawerWithTheSlidesTransitionFilter) {
  const TSlideEffectFilterHook Saved = SlideEffectFilterHook;
  SlideEffectFilterHook = &MakeRecordingFilter;
  FiltersMade = 0;
  const struct {
    int32_t Kind;
    bool EffectFilter;
  } Cases[] = {{vtkCustom, true}, {vtkDissolve, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Kind);
    TVykSlide* S = LoadTimed(SlideSection(0, "bstyle=1\nbcolor=255\n", Obj("A", "Width=10\nHeight=10\n")));
    S->Transition = MakeRef<TVykFilter>();
    S->Transition->Effect = TVykEffect::Create(C.Kind);
    S->Transition->Duration = 2;
    S->Transition->Smoothness = 0.25f;
    const int32_t Before = FiltersMade;
    // The frame's view as the drawer was told it, not the view of whatever it draws now.
    Drawer->SetFrameViewRect({0, 0, 80, 96});
    S->Preload(Drawer.Get());
    EXPECT_EQ(S->PreloadedDrawer, Drawer.Get());
    // The first layout ran: the reference size is the slide's.
    EXPECT_EQ(S->ReferenceSize.X, 96);
    auto* F = dynamic_cast<TRecordingEffFilter*>(S->Transition->Filter.Get());
    EXPECT_EQ(F != nullptr, C.EffectFilter);
    if (C.EffectFilter) {
      EXPECT_EQ(FiltersMade, Before + 1);
      EXPECT_EQ(MadeForSlide, S);
      EXPECT_EQ(F->Preloads, 1);
      EXPECT_FLOAT_EQ(F->Progress, 0.5f);
      EXPECT_EQ(F->OutRect.Right, 80);
    } else {
      // Other kinds get their filter when the transition is first drawn.
      EXPECT_EQ(S->Transition->Filter, nullptr);
    }
    // Preloaded for this drawer, the slide does nothing again.
    S->Preload(Drawer.Get());
    if (F) {
      EXPECT_EQ(F->Preloads, 1);
    }
    EXPECT_EQ(FiltersMade, Before + (C.EffectFilter ? 1 : 0));
    S->Transition = nullptr;
  }
  SlideEffectFilterHook = Saved;
}

}  // namespace slide_test
