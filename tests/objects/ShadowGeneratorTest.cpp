// Shadow images: keys and names both ways, the downsampling factor, the alpha ramps against a
// numpy model, the working bitmap a stopped producer leaves (procedural rectangles, sources
// cast through a file accessor, margins and halving), normalised box shadows, shadows shared
// through the accessor's images, text-line shadows, and what the generator refuses or cuts.
#include <gtest/gtest.h>


#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/TextConv.h"
#include "imaging/FrameworkServices.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "objects/Shadow.h"
#include "objects/ShadowGenerator.h"
#include "objects/ShadowParams.h"
#include "show/FileAccessor.h"
#include "support/AssertText.h"
#include "support/ChildProcess.h"
#include "support/LinesLog.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"

namespace shadowgen_test {

TShadowParams Params(TFloatRect Rect, float MarginX, float MarginY, std::u16string Source = u"N\\A") {
  TShadowParams P;
  P.Rect = Rect;
  P.MarginX = MarginX;
  P.MarginY = MarginY;
  P.SourceName = std::move(Source);
  P.Size = 4;
  return P;
}

TSysBitmap& Pixels(TImage& Image) {
  auto* B = dynamic_cast<TSysBitmap*>(Image.Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, &TSysBitmap::ClassInfo));
  EXPECT_TRUE(B);
  return *B;
}

uint8_t AlphaAt(TImage& Image, int32_t X, int32_t Y) { return Pixels(Image).Line32(Y)[X].A; }

void StopAlways(void*, TRefObject*, bool& Stop) { Stop = true; }

// A generator whose producer stops at once: its shadows are the working bitmaps themselves.
TRef<TShadowGenerator> StoppedGenerator() { return MakeRef<TShadowGenerator>(TResampleProgress(StopAlways, nullptr)); }

// A file accessor over the disk whose source makes "Shadow: " images with a generator of
// its own, counting them.
struct TShadowShow {
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  int32_t Made = 0;
  TRef<TCallbackHandle> Handle;
  TShadowShow() {
    Handle = Accessor->Source()->AddImageCallback(TImageCallbackMethod(Resolve, this));
  }
  static TRef<TImage> Resolve(void* Self, TFileSource*, const std::u16string& Name) {
    auto* S = static_cast<TShadowShow*>(Self);
    if (!Name.starts_with(ShadowNamePrefix)) return nullptr;
    ++S->Made;
    return MakeRef<TShadowGenerator>(TResampleProgress())->MakeShadow(ParseShadowName(Name), S->Accessor.Get());
  }
};

// A PNG of W x H in a folder: opaque white left of column Split, transparent from there.
std::string HalfOpaquePng(const TTempDir& Dir, const std::string& Name, int W, int H, int Split) {
  int Status = -1;
  const std::string Path = Dir.File(Name);
  RunProgram({"/usr/bin/env", "convert", "-size", std::to_string(W) + "x" + std::to_string(H), "xc:none", "-fill",
              "white", "-draw", "rectangle 0,0," + std::to_string(Split - 1) + "," + std::to_string(H - 1),
              "png32:" + Path},
             Status);
  EXPECT_EQ(Status, 0);
  return Path;
}

TEST(ShadowNames, KeysNamesAndSetters) {
  TShadowParams P = Params({1.5f, -2, 300.126f, 40}, 12.345f, 0);
  P.FillAlpha = 7;
  P.Size = 16.5f;
  P.CurvePreset = -1;
  P.GradType = 3;
  P.GradAlpha1 = 255;
  P.GradAlpha2 = 9;
  P.MipLevel = 2;
  P.TextSource = true;
  P.SourceName = u"Pics\\a:b.png";
  const std::u16string Key = u"Shadow: 1.5:-2:300.13:40:12.35:0:7:16.5:-1:3:255:9:2:1";
  EXPECT_EQ(ShadowKey(P), Key);
  EXPECT_EQ(ShadowImageName(P), Key + u":Pics\\a:b.png");

  const struct {
    std::u16string Name;
    TShadowParams Expected;
  } Reads[] = {
      {ShadowImageName(P), [&] {
         TShadowParams E = P;
         E.Rect = {1.5f, -2, 300.13f, 40};
         E.MarginX = 12.35f;
         return E;
       }()},
      // Non-numeric fields: FillAlpha 255, GradType 8, all else 0; "true" is no text flag.
      {u"Shadow: a:b:c:d:e:f:g:h:i:j:k:l:m:true:", [] {
         TShadowParams E;
         E.FillAlpha = 255;
         E.GradType = 8;
         return E;
       }()},
      // Numbers the field cannot hold count as no number; a short name leaves the rest.
      {u"Shadow: 1:2:3:4:5:6:256:inf:9:-1:300:2:1e3", [] {
         TShadowParams E;
         E.Rect = {1, 2, 3, 4};
         E.MarginX = 5;
         E.MarginY = 6;
         E.FillAlpha = 255;
         E.CurvePreset = 9;
         E.GradType = 8;
         E.GradAlpha2 = 2;
         return E;
       }()},
  };
  for (const auto& R : Reads) {
    TShadowParams Got = ParseShadowName(R.Name);
    TShadowParams Want = R.Expected;
    EXPECT_EQ(ShadowImageName(Got), ShadowImageName(Want)) << ToUtf8(R.Name);
  }

  // Setters clear the cached keys only when a value changes.
  TShadowParams S = P;
  ShadowKey(S);
  S.NormalizedKey = u"n";
  S.SetSize(16.5f);
  S.SetMargins(12.345f, 0);
  S.SetRect(P.Rect);
  S.SetFillAlpha(7);
  EXPECT_EQ(S.Key, Key);
  EXPECT_EQ(S.NormalizedKey, u"n");
  const std::function<void(TShadowParams&)> Changes[] = {
      [](TShadowParams& Q) { Q.SetMipLevel(3); },       [](TShadowParams& Q) { Q.SetSize(1); },
      [](TShadowParams& Q) { Q.SetCurvePreset(4); },    [](TShadowParams& Q) { Q.SetTextSource(false); },
      [](TShadowParams& Q) { Q.SetFillAlpha(8); },      [](TShadowParams& Q) { Q.SetGradAlpha1(1); },
      [](TShadowParams& Q) { Q.SetGradAlpha2(1); },     [](TShadowParams& Q) { Q.SetMargins(12.345f, 1); },
      [](TShadowParams& Q) { Q.SetRect({0, 0, 1, 1}); }, [](TShadowParams& Q) { Q.SetGradType(1); },
  };
  for (const auto& Change : Changes) {
    TShadowParams Q = P;
    ShadowKey(Q);
    Q.NormalizedKey = u"n";
    Change(Q);
    EXPECT_TRUE(Q.Key.empty() && Q.NormalizedKey.empty());
    EXPECT_NE(ShadowKey(Q), Key);
  }
}

TEST(ShadowGenerator, DownsamplingFactor) {
  const float Inf = std::numeric_limits<float>::infinity();
  const struct {
    float W, H;
    double F;
  } Cases[] = {{2000, 1000, 2}, {4000, 1000, 4}, {40000, 10, 4}, {836, 836, 1},
               {837, 837, 2},   {10, 10, 1},     {10001, 1, 2},  {Inf, 1, std::ldexp(1.0, 300)}};
  for (const auto& C : Cases) EXPECT_EQ(ShadowDownsampleFactor(C.W, C.H), C.F) << C.W << "x" << C.H;
}

// The load callback answers "stop" from the Allowed-th call on.
struct TLoadStopper {
  int32_t Allowed;
  int32_t Calls = 0;
  bool Check(void*) { return ++Calls < Allowed; }
};

TEST(ShadowGenerator, RampsFollowTheModel) {
  const std::string Folder = ToolScriptOutput("shadow_ramps.py", {"7", "5", "30", "220"});
  for (uint8_t Kind = 0; Kind <= 8; ++Kind) {
    TRef<TSysBitmap> B = CreateSysBitmap(7, 5, PixelFormatA8R8G8B8);
    ShadowFillRamp(*B, Kind, 30, 220, nullptr);
    std::ifstream In(Folder + "/ramp" + std::to_string(Kind) + ".bin", std::ios::binary);
    const std::vector<uint8_t> Model{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> Got;
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 7; ++X) {
        const TFColorA C = B->Line32(Y)[X];
        EXPECT_TRUE(C.B == 0 && C.G == 0 && C.R == 0);
        Got.push_back(C.A);
      }
    EXPECT_EQ(Got, Model) << int(Kind);
  }
  // A type beyond 8 is a flat A; rows fill from the bottom up until the load callback stops.
  TRef<TSysBitmap> B = CreateSysBitmap(7, 5, PixelFormatA8R8G8B8);
  ShadowFillRamp(*B, 200, 30, 220, nullptr);
  EXPECT_EQ(B->Line32(0)[0].A, 30);
  TRef<TSysBitmap> Part = CreateSysBitmap(7, 5, PixelFormatA8R8G8B8);
  TLoadStopper Stopper{2};
  SetLoadCallBack(MakeMethod<&TLoadStopper::Check>(&Stopper));
  ShadowFillRamp(*Part, 8, 30, 220, nullptr);
  SetLoadCallBack({});
  EXPECT_EQ(Stopper.Calls, 2);
  for (int32_t Y = 0; Y < 5; ++Y) EXPECT_EQ(Part->Line32(Y)[3].A, Y >= 3 ? 30 : 0) << Y;
}

TEST(ShadowGenerator, WorkingBitmapOfProceduralShadows) {
  TRef<TShadowGenerator> G = StoppedGenerator();
  // Both ramp alphas 255: opaque black inside the rectangle, the margins keep FillAlpha.
  TShadowParams P = Params({0, 0, 40, 30}, 5, 4);
  P.FillAlpha = 60;
  P.GradAlpha1 = P.GradAlpha2 = 255;
  TRef<TImage> Box = G->MakeShadow(P, nullptr);
  ASSERT_TRUE(Box);
  EXPECT_EQ(Box->Params().FileName, ShadowImageName(P));
  ASSERT_EQ(Box->Params().Size.X, 50);
  ASSERT_EQ(Box->Params().Size.Y, 38);
  for (auto [X, Y, A] : {std::tuple{0, 0, 60}, {4, 20, 60}, {5, 4, 255}, {44, 33, 255}, {45, 20, 60}, {20, 34, 60}})
    EXPECT_EQ(AlphaAt(*Box, X, Y), A) << X << "," << Y;
  // GradAlpha1 255 with another GradAlpha2: the ramp from 255 over the whole bitmap.
  P.GradAlpha2 = 0;
  P.GradType = 6;
  TRef<TImage> Ramp = G->MakeShadow(P, nullptr);
  EXPECT_EQ(AlphaAt(*Ramp, 0, 0), 255);
  EXPECT_EQ(AlphaAt(*Ramp, 49, 37), 255 - 49 * 255 / 50);
}

TEST(ShadowGenerator, BlurredShadowIsWhiteAndPadded) {
  TRef<TShadowGenerator> G = MakeRef<TShadowGenerator>(TResampleProgress());
  TShadowParams P = Params({0, 0, 60, 40}, 0, 0);
  P.GradAlpha1 = P.GradAlpha2 = 255;
  P.Size = 6;
  TRef<TImage> S = G->MakeShadow(P, nullptr);
  ASSERT_TRUE(S);
  const int32_t Pad = static_cast<int32_t>(std::ceil((6 + 1) * 2.5));
  EXPECT_EQ(S->Params().Size.X, 60 + 2 * Pad);
  EXPECT_EQ(S->Params().Size.Y, 40 + 2 * Pad);
  EXPECT_EQ(S->Params().FileName, ShadowImageName(P));
  const TFColorA Centre = Pixels(*S).Line32(20 + Pad)[30 + Pad];
  EXPECT_TRUE(Centre.R == 255 && Centre.G == 255 && Centre.B == 255 && Centre.A > 240);
  EXPECT_EQ(AlphaAt(*S, 0, 0), 0);
}

// One generator serves the loader thread and the GUI thread: shadows of different blurs made
// on both at once each come out as made alone (the producer's settings are not mixed).
TEST(ShadowGenerator, OneGeneratorOnTwoThreadsKeepsEachShadowsBlur) {
  TRef<TShadowGenerator> G = MakeRef<TShadowGenerator>(TResampleProgress());
  auto Make = [&G](float Blur) {
    TShadowParams P = Params({0, 0, 60, 40}, 0, 0);
    P.GradAlpha1 = P.GradAlpha2 = 255;
    P.Size = Blur;
    return G->MakeShadow(P, nullptr);
  };
  auto BytesOf = [](TImage& I) {
    TSysBitmap& B = Pixels(I);
    std::string R;
    for (int32_t Y = 0; Y < B.Height(); ++Y)
      R.append(reinterpret_cast<const char*>(B.Line32(Y)), static_cast<size_t>(B.Width()) * 4);
    return R;
  };
  const float Blurs[2] = {2, 12};
  std::string Alone[2];
  for (int I = 0; I < 2; ++I) Alone[I] = BytesOf(*Make(Blurs[I]));
  ASSERT_NE(Alone[0].size(), Alone[1].size());
  std::atomic<int> Wrong{0};
  auto Run = [&](int I) {
    for (int K = 0; K < 15; ++K)
      if (BytesOf(*Make(Blurs[I])) != Alone[I]) ++Wrong;
  };
  std::thread A(Run, 0), B(Run, 1);
  A.join();
  B.join();
  EXPECT_EQ(Wrong.load(), 0);
}

TEST(ShadowGenerator, SourcesCastTheirAlpha) {
  TTempDir Dir;
  const std::u16string Small = U16(HalfOpaquePng(Dir, "small.png", 40, 20, 20));
  const std::u16string Large = U16(HalfOpaquePng(Dir, "large.png", 2000, 800, 1000));
  TShadowShow Show;
  TRef<TShadowGenerator> G = StoppedGenerator();

  // Margins 0: the view is the working bitmap.
  TRef<TImage> Plain = G->MakeShadow(Params({0, 0, 40, 20}, 0, 0, Small), Show.Accessor.Get());
  EXPECT_EQ(AlphaAt(*Plain, 19, 10), 255);
  EXPECT_EQ(AlphaAt(*Plain, 20, 10), 0);
  // Margins: placed inside the margins over FillAlpha; a view of part of the source.
  TShadowParams M = Params({10, 0, 30, 20}, 10, 5, Small);
  M.FillAlpha = 90;
  TRef<TImage> Placed = G->MakeShadow(M, Show.Accessor.Get());
  ASSERT_EQ(Placed->Params().Size.X, 40);
  ASSERT_EQ(Placed->Params().Size.Y, 30);
  for (auto [X, Y, A] : {std::tuple{9, 10, 90}, {10, 5, 255}, {19, 24, 255}, {20, 10, 0}, {29, 10, 0},
                         {30, 10, 90}, {15, 4, 90}, {15, 25, 90}})
    EXPECT_EQ(AlphaAt(*Placed, X, Y), A) << X << "," << Y;
  // 2000 x 800 is halved once into 1000 x 400.
  TRef<TImage> Halved = G->MakeShadow(Params({0, 0, 2000, 800}, 0, 0, Large), Show.Accessor.Get());
  ASSERT_EQ(Halved->Params().Size.X, 1000);
  EXPECT_EQ(AlphaAt(*Halved, 100, 200), 255);
  EXPECT_EQ(AlphaAt(*Halved, 900, 200), 0);
  EXPECT_GT(AlphaAt(*Halved, 499, 200), AlphaAt(*Halved, 500, 200));
  // A missing source leaves the fill (not the shape of an "Image not found" card).
  TShadowParams Missing = Params({0, 0, 40, 20}, 0, 0, U16(Dir.File("none.png")));
  Missing.FillAlpha = 33;
  TRef<TImage> Filled = G->MakeShadow(Missing, Show.Accessor.Get());
  EXPECT_EQ(AlphaAt(*Filled, 5, 5), 33);
  EXPECT_EQ(AlphaAt(*Filled, 35, 15), 33);
}

TEST(ShadowGenerator, RefusesAndCutsWhatShowsCanAskFor) {
  TTempDir Dir;
  const std::u16string Small = U16(HalfOpaquePng(Dir, "small.png", 40, 20, 20));
  TShadowShow Show;
  TLinesLog* Log = new TLinesLog;
  SetLog(Log);
  const float Inf = std::numeric_limits<float>::infinity();

  // A blur far beyond any object is cut, so the padded image stays small.
  TShadowParams Wide = Params({0, 0, 30, 30}, 0, 0);
  Wide.Size = 1e9f;
  TRef<TImage> Cut = MakeRef<TShadowGenerator>(TResampleProgress())->MakeShadow(Wide, nullptr);
  ASSERT_TRUE(Cut);
  const int32_t Pad = static_cast<int32_t>(std::ceil((ShadowMaxBlur + 1) * 2.5));
  EXPECT_EQ(Cut->Params().Size.X, 30 + 2 * Pad);
  EXPECT_TRUE(Log->Has(u"Shadow: blur 1000000000 cut to 256"));

  TRef<TShadowGenerator> G = StoppedGenerator();
  // A size that is no finite number gives nothing to make.
  EXPECT_FALSE(G->MakeShadow(Params({0, 0, Inf, 30}, 0, 0), nullptr));
  EXPECT_FALSE(G->MakeShadow(Params({0, 0, 30, 30}, std::numeric_limits<float>::quiet_NaN(), 0), nullptr));
  EXPECT_EQ(Log->Count(u"is no finite number; refused"), 2);
  // Huge but finite: reduced to the working limits.
  TRef<TImage> Huge = G->MakeShadow(Params({0, 0, 3e38f, 1e30f}, 0, 0), nullptr);
  ASSERT_TRUE(Huge);
  EXPECT_LE(Huge->Params().Size.X, 10000);
  // A mip level no image has, and a negative one, leave the fill.
  for (int32_t Level : {1000, -1}) {
    TShadowParams P = Params({0, 0, 40, 20}, 0, 0, Small);
    P.MipLevel = Level;
    P.FillAlpha = 20;
    EXPECT_EQ(AlphaAt(*G->MakeShadow(P, Show.Accessor.Get()), 5, 5), 20);
    EXPECT_TRUE(Log->Has(u"Shadow: mip level " + IntToStr(Level) + u" of \"" + Small + u"\" refused"));
  }
  // A negative margin that makes the source's own area far larger than the shadow.
  TShadowParams Tall = Params({0, 0, 40, 2000001}, 2, -1000000, Small);
  Tall.FillAlpha = 20;
  TRef<TImage> Thin = G->MakeShadow(Tall, Show.Accessor.Get());
  ASSERT_TRUE(Thin);
  EXPECT_EQ(AlphaAt(*Thin, 5, 0), 20);
  EXPECT_TRUE(Log->Has(u"Shadow: source area of 40 x 2000001 pixels refused"));
  SetLog(nullptr);
}

TEST(ShadowGenerator, NormalisedBoxesShareOneImage) {
  for (auto [W, H, M] : {std::tuple{100.0f, 50.0f, 0.0f}, {400, 200, 0}, {1000, 10, 0}, {37, 913, 0}, {300, 300, 20}}) {
    const TShadowParams N = ShadowNormalized(Params({0, 0, W, H}, M, M));
    const float Area = (N.Rect.Right + 2 * N.MarginX) * (N.Rect.Bottom + 2 * N.MarginY);
    EXPECT_NEAR(Area, 40000, 2 * (N.Rect.Right + N.Rect.Bottom) + 8) << W << "x" << H;
    EXPECT_EQ(N.SourceName, u"N\\A");
  }
  EXPECT_EQ(AssertTextOf([] { ShadowNormalized(Params({1, 0, 10, 10}, 0, 0)); }),
            u"Shadow normalisation: the rectangle must start at x 0");
  EXPECT_EQ(AssertTextOf([] { ShadowNormalized(Params({0, -1, 10, 10}, 0, 0)); }),
            u"Shadow normalisation: the rectangle must start at y 0");

  TShadowShow Show;
  TShadowParams Small = Params({0, 0, 100, 50}, 0, 0);
  Small.GradAlpha1 = Small.GradAlpha2 = 255;
  Small.Size = 16;
  TShadowParams Large = Small;
  Large.Rect = {0, 0, 400, 200};
  TRef<TShadow> A = TShadow::CreateNormalized(Small, Show.Accessor.Get());
  TRef<TShadow> B = TShadow::CreateNormalized(Large, Show.Accessor.Get());
  EXPECT_TRUE(A->Normalized);
  EXPECT_EQ(A->Image->Store(), B->Image->Store());
  EXPECT_EQ(Show.Made, 1);
  // The image was asked for with Size scaled to the normalised area: sqrt(283 x 141) x 16 / 400.
  EXPECT_EQ(A->Image->Params().FileName, u"Shadow: 0:0:283:141:0:0:0:7.99:0:0:255:255:0:0:N\\A");
  // Matching normalises the other parameters first.
  EXPECT_TRUE(A->Matches(Large));
  EXPECT_FALSE(Large.NormalizedKey.empty());
  TShadowParams Other = Small;
  Other.Rect = {0, 0, 100, 60};
  EXPECT_FALSE(A->Matches(Other));
  Other = Small;
  Other.NoSource = true;
  EXPECT_FALSE(A->Matches(Other));
}

TEST(ShadowGenerator, ObjectsWithEqualParametersShareTheImage) {
  TTempDir Dir;
  const std::u16string Source = U16(HalfOpaquePng(Dir, "pic.png", 40, 20, 20));
  TShadowShow Show;
  TRef<TSysBitmap> Argb = CreateSysBitmap(40, 20, PixelFormatA8R8G8B8);
  TRef<TSysBitmap> Rgb = CreateSysBitmap(40, 20, PixelFormatR8G8B8);
  TShadowParams P = Params({0, 0, 40, 20}, 3, 3);
  P.Size = 5;
  // Colour, opacity and angle are drawing values: two objects differing only there share one
  // image, made once; the stored Size stays unscaled.
  TRef<TShadow> A = TShadow::CreateForImage(Argb.Get(), Source, P, 2, Show.Accessor.Get());
  TRef<TShadow> B = TShadow::CreateForImage(Argb.Get(), Source, P, 2, Show.Accessor.Get());
  EXPECT_EQ(A->Image->Store(), B->Image->Store());
  EXPECT_EQ(Show.Made, 1);
  EXPECT_EQ(A->Params.Size, 5);
  EXPECT_EQ(A->Params.SourceName, Source);
  EXPECT_TRUE(A->Matches(P));
  TShadowParams Q = P;
  Q.SetMargins(4, 3);
  EXPECT_FALSE(A->Matches(Q));
  // Without an ARGB bitmap, a name, or with NoSource: the rectangle casts the shadow.
  TShadowParams NoSource = P;
  NoSource.NoSource = true;
  EXPECT_EQ(TShadow::CreateForImage(Rgb.Get(), Source, P, 1, Show.Accessor.Get())->Params.SourceName, u"N\\A");
  EXPECT_EQ(TShadow::CreateForImage(Argb.Get(), u"", P, 1, Show.Accessor.Get())->Params.SourceName, u"N\\A");
  EXPECT_EQ(TShadow::CreateForImage(Argb.Get(), Source, NoSource, 1, Show.Accessor.Get())->Params.SourceName,
            u"N\\A");
}

TEST(ShadowGenerator, TextLinesCastShadowsOfTheirOwn) {
  TRef<TList> Lines = MakeRef<TList>();
  for (auto [W, H] : {std::pair{30, 10}, {50, 12}}) {
    TRef<TSysBitmap> B = CreateSysBitmap(W, H, PixelFormatA8R8G8B8);
    B->FillRect({0, 0, W, H}, 0xFFFFFFFFu);
    Lines->Add(ImageFromBitmapHook(B.Detach(), true, u"line").Detach());
  }
  TShadowParams P = Params({0, 0, 50, 24}, 0, 0, u"Text: x");
  P.TextSource = true;
  P.Size = 2;
  TRef<TImage> Result = MakeRef<TShadowGenerator>(TResampleProgress())->MakeTextShadow(P, Lines.Get());
  Lines->FreeItems();
  ASSERT_TRUE(Result);
  EXPECT_EQ(Result->Params().Size.X, 16);
  EXPECT_EQ(Result->Params().Size.Y, 16);
  EXPECT_EQ(AlphaAt(*Result, 8, 8), 0);
  TShadowList* List = Result->Store()->FindTag<TShadowList>();
  ASSERT_TRUE(List);
  ASSERT_EQ(List->Count(), 2);
  const int32_t Pad = static_cast<int32_t>(std::ceil((2 + 1) * 2.5));
  auto* Second = dynamic_cast<TShadow*>(List->Get(1));
  ASSERT_TRUE(Second && Second->Image);
  EXPECT_EQ(Second->Image->Params().Size.X, 50 + 2 * Pad);
  EXPECT_EQ(Second->Image->Params().Size.Y, 12 + 2 * Pad);
  EXPECT_GT(AlphaAt(*Second->Image, 25 + Pad, 6 + Pad), 200);

  // Served under a name, the lines become the object's shadow lines.
  TShadowShow Show;
  TRef<TCallbackHandle> Text = Show.Accessor->Source()->AddImageCallback(TImageCallbackMethod(
      [](void* R, TFileSource*, const std::u16string& Name) -> TRef<TImage> {
        return Name.starts_with(ShadowNamePrefix) ? ShareRef(static_cast<TImage*>(R)) : nullptr;
      },
      Result.Get()));
  Show.Handle = nullptr;
  TRef<TSysBitmap> Argb = CreateSysBitmap(4, 4, PixelFormatA8R8G8B8);
  TRef<TShadow> S = TShadow::CreateForImage(Argb.Get(), u"Text: x", P, 1, Show.Accessor.Get());
  ASSERT_EQ(S->Lines.size(), 2u);
  EXPECT_EQ(S->Lines[1].Get(), Second);
}

}  // namespace shadowgen_test

namespace shadowgen_test {

// The shadows of one text's line images cover at most ShadowMaxTextPixels together: each pads
// its line by its blur all round, so many small glyphs with a large blur would cost many times
// the text itself.
TEST(ShadowGenerator, LineShadowsOfATextStayWithinTheirBound) {
  TLinesLog* Log = new TLinesLog;
  SetLog(Log);
  const struct {
    TPoint Line;
    int32_t Count;
    float Size;
    bool Stopped;
    int32_t Made;  // shadows made
    int32_t Side;  // -1: the shadow is the unblurred line
    const char16_t* Logged;
  } Cases[] = {
      // Within the bound: the blur as asked.
      {{8, 8}, 1, 1e9f, false, 1, 8 + 2 * 643, nullptr},
      // Ten glyphs with the largest blur would cover 16.7 million pixels: every blur halves
      // (256 → 128, padded by 323) and each glyph keeps its shadow.
      {{8, 8}, 10, 1e9f, false, 10, 8 + 2 * 323, u"10 line shadows of"},
      // Lines whose own pixels pass the bound without blur: the last ones cast none.
      {{1000, 700}, 24, 0, true, 22, -1, u"lines 23 to 24 of"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Count);
    TRef<TSysBitmap> B = CreateSysBitmap(C.Line.X, C.Line.Y, PixelFormatA8R8G8B8);
    B->FillRect({0, 0, C.Line.X, C.Line.Y}, 0xFFFFFFFFu);
    TRef<TImage> Line = ImageFromBitmapHook(B.Detach(), true, u"line");
    TRef<TList> Lines = MakeRef<TList>();
    for (int32_t I = 0; I < C.Count; ++I) Lines->Add(ShareRef(Line.Get()).Detach());
    TShadowParams P = Params({0, 0, 50, 24}, 0, 0, u"Text: x");
    P.TextSource = true;
    P.Size = C.Size;
    TRef<TShadowGenerator> G = C.Stopped ? StoppedGenerator() : MakeRef<TShadowGenerator>(TResampleProgress());
    TRef<TImage> Result = G->MakeTextShadow(P, Lines.Get());
    Lines->FreeItems();
    ASSERT_TRUE(Result);
    TShadowList* List = Result->Store()->FindTag<TShadowList>();
    ASSERT_TRUE(List);
    ASSERT_EQ(List->Count(), C.Made);
    double Covered = 0;
    for (int32_t I = 0; I < List->Count(); ++I) {
      auto* S = dynamic_cast<TShadow*>(List->Get(I));
      ASSERT_TRUE(S && S->Image);
      const TPoint Size = S->Image->Params().Size;
      EXPECT_EQ(Size.X, C.Side < 0 ? C.Line.X : C.Side);
      EXPECT_EQ(S->Params.Size, C.Size);
      Covered += static_cast<double>(Size.X) * Size.Y;
    }
    EXPECT_LE(Covered, ShadowMaxTextPixels);
    if (C.Logged) {
      EXPECT_TRUE(Log->Has(C.Logged));
    }
  }
  EXPECT_TRUE(Log->Has(u"blur reduced to 50 %"));
  EXPECT_TRUE(Log->Has(u"blur reduced to 0 %"));
  SetLog(nullptr);
}

}  // namespace shadowgen_test
