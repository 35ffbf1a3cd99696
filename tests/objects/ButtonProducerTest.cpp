// Nine-part buttons: reading a button set, composing its states at any width, the part cache,
// the theme producer, and the producers of one show.
#include "objects/ButtonProducer.h"
#include "objects/SlideProducer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "ButtonFixtures.h"
#include "foundation/StringStream.h"
#include "imaging/BmpWriter.h"
#include "imaging/CustomNavBar.h"
#include "imaging/DirectBitmap.h"
#include "objects/ButtonBitmaps.h"
#include "objects/ButtonTheme.h"
#include "objects/Objects.h"
#include "support/ChildProcess.h"
#include "support/LinesLog.h"
#include "text/freetype/FontFixture.h"

using buttonfix::PixelsOf;
using buttonfix::TButtonSetDir;
using buttonfix::TPixels;

namespace {
namespace button_producer_test {

constexpr int32_t SetW = 120, SetH = 40;

// The model's state image, written as a 32-bit BMP.
void WriteModelImage(const TButtonSetDir& S, const std::string& Name) {
  const std::string Raw = buttonfix::ReadFileBytes(buttonfix::ModelFolder() + "/set.bgra");
  ASSERT_EQ(Raw.size(), size_t{SetW} * SetH * 4);
  auto B = MakeRef<TDirectBitmap>(SetW, SetH, PixelFormatA8R8G8B8);
  for (int32_t Y = 0; Y < SetH; ++Y) std::memcpy(B->Rows32()[Y].data(), Raw.data() + static_cast<size_t>(Y) * SetW * 4, SetW * 4);
  ASSERT_TRUE(SaveBitmapToBMP(B.Get(), U16(S.Dir.File(Name))));
}

// A PNG with alpha from ImageMagick.
void WritePng(const TButtonSetDir& S, const std::string& Name, int W, int H) {
  int Status = -1;
  RunProgram({"/usr/bin/convert", "-size", std::to_string(W) + "x" + std::to_string(H), "xc:rgba(10,20,30,0.5)",
              "PNG32:" + S.Dir.File(Name)},
             Status);
  ASSERT_EQ(Status, 0);
}

// One state section with the model's parts cut from Image.
std::string StateSection(const std::string& Section, const std::string& Image) {
  std::ifstream In(buttonfix::ModelFolder() + "/parts.txt");
  std::string Text = "[" + Section + "]\n";
  for (std::string Line; std::getline(In, Line);) {
    const size_t Eq = Line.find('=');
    Text += Line.substr(0, Eq + 1) + Image + "," + Line.substr(Eq + 1) + "\n";
  }
  return Text;
}

// The set "set1": normal and pressed from the model's image, hover from HoverImage.
std::string ModelSetText(const std::string& HoverImage = "normal.bmp", const std::string& TextParams = "") {
  return StateSection("NormalState", "normal.bmp") + StateSection("HoverState", HoverImage) +
         StateSection("ClickState", "normal.bmp") + "[TextParams]\n" + TextParams;
}

TRef<TButtonProducer> LoadSet(TButtonSetDir& S, const std::string& Text, const std::u16string& Name = u"set1") {
  auto P = MakeRef<TButtonProducer>();
  P->LoadImage = S.Loader();
  auto Stream = MakeRef<TStringStream>(Text);
  P->LoadFromIni(Stream.Get(), Name);
  return P;
}

std::string BytesOf(const TPixels& P) {
  return std::string(reinterpret_cast<const char*>(P.P.data()), P.P.size() * 4);
}

// Cancels once Limit rows were reported.
struct TRowLimit {
  int32_t Rows = 0;
  int32_t Limit = 0;
  void Step(TRefObject*, bool& Cancel) {
    ++Rows;
    if (Rows >= Limit) Cancel = true;
  }
};

// Renders "CustomBtn:" + state + ":" + theme names for the accessor, as the slide host does.
struct TThemeResolver {
  std::atomic<int> Calls{0};
  TRef<TImage> Resolve(TFileSource*, const std::u16string& Name) {
    if (!Name.starts_with(u"CustomBtn:")) return nullptr;
    ++Calls;
    const size_t Colon = Name.find(u':', 10);
    const int32_t State = std::stoi(std::string(TByteString::FromUnicode(Name.substr(10, Colon - 10)).View()));
    auto G = MakeRef<TButtonGenerator>();
    G->LoadTheme(Name.substr(Colon + 1));
    return G->Render(State);
  }
};

}  // namespace button_producer_test
}  // namespace

using namespace button_producer_test;

TEST(ButtonSet, ReadsPartsAndTextParams) {
  TButtonSetDir S;
  const struct {
    const char* Filtering;
    uint8_t Want;
  } Filters[] = {{"Nearest", BtnFilterNearest}, {"bilinear", BtnFilterBilinear}, {"BILINEAR", BtnFilterBilinear},
                 {"nearest", BtnFilterNearest}, {"Default", BtnFilterDefault},   {"linear", BtnFilterDefault},
                 {nullptr, BtnFilterDefault}};
  for (const auto& F : Filters) {
    const std::string Params = std::string("Color=#102030\nBtnOffset=12.5\n") +
                               (F.Filtering ? std::string("Filtering=") + F.Filtering + "\n" : "");
    TRef<TButtonProducer> P = LoadSet(S, ModelSetText("normal.bmp", Params));
    EXPECT_EQ(P->Ini.Filtering, F.Want) << (F.Filtering ? F.Filtering : "(missing)");
    EXPECT_TRUE(P->Loaded);
    EXPECT_EQ(P->Name, u"set1");
    EXPECT_EQ(P->Ini.TextColor, MakeFColor(0x10, 0x20, 0x30));
    EXPECT_EQ(P->Ini.BtnOffset, 12.5f);
    EXPECT_EQ(P->Ini.BtnMinWidth, 0.0f);
  }
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText());
  EXPECT_EQ(P->Ini.NormalWidth, 120);  // where the normal Right part ends
  EXPECT_EQ(P->Ini.NormalHeight, 40);  // where the normal Bottom part ends
  // The parts in part order, each image with its rectangle.
  const int32_t Want[BtnPartCount][4] = {{0, 0, 32, 14},  {40, 0, 80, 12},  {95, 0, 120, 12},
                                         {95, 12, 120, 30}, {95, 30, 120, 40}, {50, 30, 70, 40},
                                         {0, 30, 30, 40},  {0, 12, 30, 30},  {60, 12, 90, 30}};
  for (int32_t K = 0; K < BtnPartCount; ++K) {
    const TBtnIniString& Part = P->Ini.States[2][K];
    EXPECT_EQ(Part.Name, u"normal.bmp");
    EXPECT_EQ((std::array{Part.Left, Part.Top, Part.Right, Part.Bottom}),
              (std::array{Want[K][0], Want[K][1], Want[K][2], Want[K][3]}))
        << K;
  }
  // Missing keys and numbers: empty names and zeros; the text colour in decimal components.
  P = LoadSet(S, "[NormalState]\nLeft=a.png,1,x\nRight=b.png\nCenter=,5,6,7,8\n[TextParams]\nColor=1,2,3\n");
  EXPECT_EQ(P->Ini.States[0][bpLeft].Name, u"a.png");
  EXPECT_EQ((std::array{P->Ini.States[0][bpLeft].Left, P->Ini.States[0][bpLeft].Top}), (std::array{1, 0}));
  EXPECT_EQ(P->Ini.States[0][bpRight].Right, 0);
  EXPECT_EQ(P->Ini.States[0][bpCenter].Name, u"");
  EXPECT_EQ(P->Ini.States[0][bpCenter].Bottom, 8);
  EXPECT_EQ(P->Ini.States[0][bpTop].Name, u"");
  EXPECT_EQ(P->Ini.States[1][bpCenter].Name, u"");
  EXPECT_EQ(P->Ini.TextColor, MakeFColor(1, 2, 3));
  EXPECT_EQ((std::pair{P->Ini.NormalWidth, P->Ini.NormalHeight}), (std::pair{0, 0}));
  // The number and list keys of "TextParams" are made in the document when missing.
  auto Doc = MakeRef<TIniFile>();
  P->ReadIni(*Doc);
  const TIniSection* Text = Doc->FindSection(u"TextParams");
  ASSERT_NE(Text, nullptr);
  for (const char16_t* Key : {u"BtnOffset", u"BtnMinWidth", u"Filtering"})
    EXPECT_NE(TIniList::FindItem(Text, Key), nullptr) << std::string(TByteString::FromUnicode(Key).View());
  EXPECT_EQ(TIniList::FindItem(Text, u"Color"), nullptr);
}

TEST(ButtonSet, EveryStateImageMustHaveTheNormalSize) {
  TButtonSetDir S;
  WriteModelImage(S, "normal.bmp");
  WritePng(S, "hover.png", 121, 40);
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText("hover.png"));
  const std::u16string Names[3] = {u"Button: 0:200:0:0:0:set1", u"Incorrect Image: hover.png",
                                   u"Button: 2:200:0:0:0:set1"};
  for (int32_t State = 0; State < 3; ++State) {
    TRef<TImage> Image = P->Produce(State, false, 200, 0, 0, 0);
    ASSERT_TRUE(Image) << State;
    EXPECT_EQ(Image->Params().FileName, Names[State]) << State;
    if (State != 1) {
      EXPECT_EQ((std::pair{Image->Params().Size.X, Image->Params().Size.Y}), (std::pair{200, 40}));
    }
  }
  // A missing key (no Center: an empty image name) and a missing file (the accessor's
  // "Image not found" card, which has another size) give the card too.
  P = LoadSet(S, StateSection("NormalState", "normal.bmp") + "[HoverState]\n" +
                     StateSection("ClickState", "absent.bmp"));
  EXPECT_EQ(P->Produce(1, false, 200, 0, 0, 0)->Params().FileName, u"Incorrect Image: ");
  EXPECT_EQ(P->Produce(2, false, 200, 0, 0, 0)->Params().FileName, u"Incorrect Image: absent.bmp");
  EXPECT_EQ(S.Loads[u"absent.bmp"], 1);
  EXPECT_EQ(P->Produce(0, false, 200, 0, 0, 0)->Params().FileName, u"Button: 0:200:0:0:0:set1");
}

TEST(ButtonSet, CompositionFollowsTheCopyRules) {
  TButtonSetDir S;
  WriteModelImage(S, "normal.bmp");
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText());
  // 1 and 10 are narrower than the corners (30 + 25): what lands outside is dropped.
  for (int32_t W : {1, 10, 120, 300, 1000}) {
    TRef<TImage> Image = P->Produce(0, false, W, 0, 0, 0);
    ASSERT_TRUE(Image);
    const TPixels Got = PixelsOf(Image.Get());
    ASSERT_EQ((std::pair{Got.W, Got.H}), (std::pair{W, SetH}));
    const std::string Want = buttonfix::ReadFileBytes(buttonfix::ModelFolder() + "/compose_" + std::to_string(W) + ".bgra");
    EXPECT_TRUE(BytesOf(Got) == Want) << "width " << W;
  }
  // A state number outside 0 to 2 composes the normal state under the name it was asked by.
  for (int32_t State : {3, -1}) {
    TRef<TImage> Image = P->Produce(State, false, 300, 0, 0, 0);
    EXPECT_EQ(Image->Params().FileName, u"Button: " + U16(std::to_string(State)) + u":300:0:0:0:set1");
    EXPECT_TRUE(BytesOf(PixelsOf(Image.Get())) ==
                buttonfix::ReadFileBytes(buttonfix::ModelFolder() + "/compose_300.bgra"));
  }
  // The part image was loaded once for all of these.
  EXPECT_EQ(S.Loads[u"normal.bmp"], 1);
}

TEST(ButtonSet, ProgressIsAskedPerRowAndStopsTheRest) {
  TButtonSetDir S;
  WriteModelImage(S, "normal.bmp");
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText());
  for (int32_t Limit : {1, 7, 30}) {
    TRowLimit Counter{0, Limit};
    P->Progress = MakeMethod<&TRowLimit::Step>(&Counter);
    TRef<TImage> Image = P->Produce(0, false, 300, 0, 0, 0);
    ASSERT_TRUE(Image);
    EXPECT_EQ(Counter.Rows, Limit);
    EXPECT_TRUE(BytesOf(PixelsOf(Image.Get())) ==
                buttonfix::ReadFileBytes(buttonfix::ModelFolder() + "/cancel_" + std::to_string(Limit) + ".bgra"))
        << Limit;
  }
  // Never cancelled: one call per copied row (the nine parts' rows).
  TRowLimit All{0, INT32_MAX};
  P->Progress = MakeMethod<&TRowLimit::Step>(&All);
  P->Produce(0, false, 300, 0, 0, 0);
  EXPECT_EQ(All.Rows, 18 + 12 + 10 + 18 + 18 + 14 + 12 + 10 + 10);
}

TEST(ButtonSet, ColourShiftsApplyToTheWholeResult) {
  TButtonSetDir S;
  WriteModelImage(S, "normal.bmp");
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText());
  const int32_t Shifts[][3] = {{180, 0, 0}, {-90, 30, -20}, {45, -100, 50}};
  for (const auto& Shift : Shifts) {
    TRef<TImage> Plain = P->Produce(0, false, 300, 0, 0, 0);
    auto* B = static_cast<TSysBitmap*>(Plain->Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, &TSysBitmap::ClassInfo));
    AdjustBitmapHSL(*B, {0, 0, 300, SetH}, nullptr, Shift[0], Shift[1], Shift[2]);
    TRef<TImage> Shifted = P->Produce(0, false, 300, Shift[0], Shift[1], Shift[2]);
    EXPECT_EQ(Shifted->Params().FileName, u"Button: 0:300:" + U16(std::to_string(Shift[0])) + u":" +
                                              U16(std::to_string(Shift[1])) + u":" + U16(std::to_string(Shift[2])) +
                                              u":set1");
    EXPECT_TRUE(BytesOf(PixelsOf(Shifted.Get())) == BytesOf(PixelsOf(Plain.Get()))) << Shift[0];
    EXPECT_FALSE(BytesOf(PixelsOf(Shifted.Get())) ==
                 buttonfix::ReadFileBytes(buttonfix::ModelFolder() + "/compose_300.bgra"));
  }
}

TEST(ButtonSet, SizesNoBitmapMayHaveAreRefused) {
  TButtonSetDir S;
  WriteModelImage(S, "normal.bmp");
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText());
  TLinesLog* Log = InstallLinesLog();
  for (int32_t W : {0, -5}) {
    EXPECT_FALSE(P->Produce(0, false, W, 0, 0, 0)) << W;
    EXPECT_TRUE(Log->Has(u"refused a width of " + U16(std::to_string(W)))) << W;
  }
  // A width beyond the largest slide is made at that bound.
  for (int32_t W : {100000000, INT32_MAX}) {
    TRef<TImage> Cut = P->Produce(0, false, W, 0, 0, 0);
    ASSERT_TRUE(Cut) << W;
    EXPECT_EQ(Cut->Params().Size.X, MaxSlidePixels);
    EXPECT_TRUE(Log->Has(u"a width of " + U16(std::to_string(W)) + u" pixels cut to 16384")) << W;
  }
  // Part rectangles far outside the image are clipped, not followed.
  P = LoadSet(S, "[NormalState]\nRight=normal.bmp,-2000000000,0,120,40\nBottom=normal.bmp,0,-2147483648,5,40\n"
                 "Center=normal.bmp,2147483647,0,0,0\nTop=normal.bmp,0,-100,10,2147483647\n"
                 "Left=normal.bmp,-7,-7,2147483647,2147483647\n");
  ASSERT_EQ((std::pair{P->Ini.NormalWidth, P->Ini.NormalHeight}), (std::pair{120, 40}));
  // As a set and as a theme (nine-patch margins from the same rectangles).
  for (bool IsTheme : {false, true})
    for (int32_t W : {1, 64, 5000}) {
      TRef<TImage> Image = P->Produce(0, IsTheme, W, 0, 0, 0);
      ASSERT_TRUE(Image);
      EXPECT_EQ(Image->Params().Size.X, W);
    }
  SetLog(nullptr);
}

TEST(ButtonSet, APartThatFailedIsNotAskedForAgain) {
  struct TFailing {
    int Calls = 0;
    TRef<TImage> Load(const std::u16string&) {
      ++Calls;
      return nullptr;
    }
  } Failing;
  TButtonSetDir S;
  auto Make = [&](const std::u16string& Name) {
    TRef<TButtonProducer> P = LoadSet(S, ModelSetText(), Name);
    P->LoadImage = MakeMethod<&TFailing::Load>(&Failing);
    return P;
  };
  TRef<TButtonProducer> A = Make(u"failset"), B = Make(u"failset");
  for (int32_t W : {100, 200})
    for (TButtonProducer* P : {A.Get(), B.Get()})
      EXPECT_EQ(P->Produce(0, false, W, 0, 0, 0)->Params().FileName, u"Incorrect Image: normal.bmp");
  EXPECT_EQ(Failing.Calls, 1);  // one key, "failset\normal.bmp", for the whole process
  TRef<TButtonProducer> C = Make(u"otherset");
  C->Produce(1, false, 100, 0, 0, 0);
  EXPECT_EQ(Failing.Calls, 2);
  std::lock_guard Guard(ButtonBitmapsLock());
  EXPECT_TRUE(ButtonBitmaps()->Exists(u"failset\\normal.bmp"));
  EXPECT_TRUE(ButtonBitmaps()->Exists(u"otherset\\normal.bmp"));
}

TEST(ButtonSet, WithoutTheCacheEveryRequestGivesFileOpenError) {
  TButtonSetDir S;
  WriteModelImage(S, "normal.bmp");
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText());
  ASSERT_EQ(P->Produce(0, false, 200, 0, 0, 0)->Params().FileName, u"Button: 0:200:0:0:0:set1");
  FinalizeObjects();
  EXPECT_EQ(ButtonBitmaps(), nullptr);
  for (int32_t State : {0, 1, 2}) EXPECT_EQ(P->Produce(State, false, 200, 0, 0, 0)->Params().FileName, u"FileOpenError");
  InitializeObjects();
  // A new cache: the part is loaded again.
  EXPECT_EQ(P->Produce(0, false, 200, 0, 0, 0)->Params().FileName, u"Button: 0:200:0:0:0:set1");
  EXPECT_EQ(S.Loads[u"normal.bmp"], 2);
}

TEST(ButtonSet, PlaceholderCardIsYellowTextOnBlue) {
  fontfix::StartFonts();
  TButtonSetDir S;
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText());
  TRef<TImage> CardImage = P->Produce(0, false, 200, 0, 0, 0);
  const TPixels Card = PixelsOf(CardImage.Get());
  ASSERT_GT(Card.W, 200);  // the whole text at 72 points
  EXPECT_EQ(Card.ARGB(0, 0), 0xFF0000FFu);
  int32_t Yellow = 0, Other = 0;
  for (const TFColorA& Px : Card.P) {
    if (Px.A != 255) ++Other;
    else if (Px.R == 255 && Px.G == 255 && Px.B == 0) ++Yellow;
    else if (Px.R != Px.G || std::abs(Px.R + Px.B - 255) > 2) ++Other;  // blue blended towards yellow
  }
  EXPECT_GT(Yellow, 1000);
  EXPECT_EQ(Other, 0);
}

TEST(ButtonTheme, ProducerCutsTheThemeImagesAndScalesThem) {
  TButtonSetDir S;
  TThemeResolver Resolver;
  TRef<TCallbackHandle> Handle =
      S.Accessor->Source()->AddImageCallback(MakeMethod<&TThemeResolver::Resolve>(&Resolver));
  const std::u16string Theme =
      u"{\"None\":{\"Border\":{\"Radius\":0.5,\"Width\":0.1,\"Color\":\"FF0000FF\"},\"FillColor\":{\"Color1\":"
      u"\"FF00FF00\"}},\"Hot\":{\"Border\":{\"Radius\":0.1}}}";
  auto P = MakeRef<TButtonProducer>();
  P->LoadImage = S.Loader();
  P->LoadTheme(Theme, S.Accessor.Get());
  EXPECT_EQ(Resolver.Calls.load(), 3);
  EXPECT_EQ(P->Name, u"CustomBtn:" + Theme);
  EXPECT_EQ((std::pair{P->Ini.NormalWidth, P->Ini.NormalHeight}), (std::pair{1202, 402}));
  EXPECT_EQ(P->Ini.BtnOffset, 50.0f);
  EXPECT_EQ(P->Ini.BtnMinWidth, 100.0f);
  EXPECT_EQ(P->Ini.Filtering, BtnFilterDefault);
  EXPECT_EQ(P->Ini.TextColor, MakeFColor(0, 0, 0));
  const char16_t* Images[3] = {u"preset_normal", u"preset_hover", u"preset_click"};
  const int32_t Margin[3] = {110, 20, 0};  // 400 x (0.25 x border + 0.5 x radius)
  for (int32_t St = 0; St < 3; ++St) {
    const int32_t L = Margin[St], T = Margin[St], R = 1200 - Margin[St], B = 400 - Margin[St];
    const int32_t Want[BtnPartCount][4] = {{0, 0, L, T},     {L, 0, R, T},     {R, 0, 1202, T},
                                           {R, T, 1202, B},  {R, B, 1202, 402}, {L, B, R, 402},
                                           {0, B, L, 402},   {0, T, L, B},     {L, T, R, B}};
    for (int32_t K = 0; K < BtnPartCount; ++K) {
      const TBtnIniString& Part = P->Ini.States[St][K];
      EXPECT_EQ(Part.Name, Images[St]);
      EXPECT_EQ((std::array{Part.Left, Part.Top, Part.Right, Part.Bottom}),
                (std::array{Want[K][0], Want[K][1], Want[K][2], Want[K][3]}))
          << "state " << St << " part " << K;
    }
    ASSERT_TRUE(P->StateImages[St]);
  }
  // Results are 402 rows high at every width, named after the request.
  for (int32_t W : {40, 300, 1202, 3000}) {
    TRef<TImage> Image = P->Produce(1, true, W, 10, 0, 0);
    ASSERT_TRUE(Image);
    EXPECT_EQ((std::pair{Image->Params().Size.X, Image->Params().Size.Y}), (std::pair{W, 402}));
    EXPECT_EQ(Image->Params().FileName, u"Button: 1:" + U16(std::to_string(W)) + u":10:0:0:CustomBtn:" + Theme);
  }
  // At the image's own width the result is the state image; wider, the corners keep their
  // pixels and the middle stretches.
  const TPixels Source = PixelsOf(P->StateImages[0].Get());
  const TPixels Unscaled = PixelsOf(P->Produce(0, true, 1202, 0, 0, 0).Get());
  int32_t Differ = 0;
  for (size_t I = 0; I < Unscaled.P.size(); ++I)
    if (Source.P[I].A != 0 ? !(Unscaled.P[I] == Source.P[I]) : Unscaled.P[I].A != 0) ++Differ;
  EXPECT_EQ(Differ, 0);
  const TPixels Wide = PixelsOf(P->Produce(0, true, 3000, 0, 0, 0).Get());
  // Transparent pixels compare by their alpha alone.
  auto Same = [](TFColorA A, TFColorA B) { return A.A == 0 ? B.A == 0 : A == B; };
  for (auto [X, Y] : {std::pair{20, 20}, {30, 30}, {5, 200}, {100, 5}, {60, 350}})
    EXPECT_TRUE(Same(Wide.At(X, Y), Source.At(X, Y))) << X << "," << Y;
  for (auto [X, Y] : {std::pair{1180, 20}, {1170, 30}, {1196, 200}, {1100, 5}, {1180, 380}})
    EXPECT_TRUE(Same(Wide.At(3000 - 1202 + X, Y), Source.At(X, Y))) << X << "," << Y;
  EXPECT_EQ(Wide.ARGB(1500, 200), 0xFF00FF00u);
  EXPECT_EQ(Wide.ARGB(1500, 5), 0xFFFF0000u);
  // The parts never went through the part loader.
  EXPECT_TRUE(S.Loads.empty());
}

TEST(ButtonProducerHost, FindsTheLastProducerOfAName) {
  struct TCalls {
    int Loads = 0;
    TRef<TImage> Load(const std::u16string&) {
      ++Loads;
      return nullptr;
    }
    void Step(TRefObject*, bool&) {}
  } Calls;
  auto Host = MakeRef<TButtonProducerHost>();
  Host->LoadImage = MakeMethod<&TCalls::Load>(&Calls);
  Host->Progress = MakeMethod<&TCalls::Step>(&Calls);
  TRef<TButtonProducer> A = Host->FindOrCreate(u"setA");
  EXPECT_EQ(A->Name, u"");  // named by loading only
  EXPECT_FALSE(A->Loaded);
  EXPECT_TRUE(A->LoadImage == Host->LoadImage);
  EXPECT_TRUE(A->Progress == Host->Progress);
  TRef<TButtonProducer> A2 = Host->FindOrCreate(u"setA");
  EXPECT_NE(A.Get(), A2.Get());  // the first was not loaded yet
  EXPECT_EQ(Host->Producers->Count(), 2);
  TButtonSetDir S;
  const std::string Text = ModelSetText();
  for (TButtonProducer* P : {A.Get(), A2.Get()}) {
    auto Stream = MakeRef<TStringStream>(Text);
    P->LoadFromIni(Stream.Get(), u"setA");
  }
  EXPECT_EQ(Host->FindOrCreate(u"setA").Get(), A2.Get());
  EXPECT_EQ(Host->FindOrCreate(u"SETA")->Name, u"");  // names compare exactly
  EXPECT_EQ(Host->Producers->Count(), 3);
}

TEST(ButtonSet, ProducersOnSeveralThreadsShareTheCache) {
  TButtonSetDir S;
  WriteModelImage(S, "normal.bmp");
  TRef<TButtonProducer> P1 = LoadSet(S, ModelSetText(), u"t1"), P2 = LoadSet(S, ModelSetText(), u"t2");
  const std::string Want = buttonfix::ReadFileBytes(buttonfix::ModelFolder() + "/compose_300.bgra");
  std::atomic<int> Wrong{0};
  auto Run = [&](TButtonProducer* P) {
    for (int I = 0; I < 20; ++I)
      if (BytesOf(PixelsOf(P->Produce(0, false, 300, 0, 0, 0).Get())) != Want) ++Wrong;
  };
  std::thread T1(Run, P1.Get()), T2(Run, P2.Get()), T3(Run, P1.Get());
  T1.join();
  T2.join();
  T3.join();
  EXPECT_EQ(Wrong.load(), 0);
}

TEST(ButtonSet, APartLoadThatAsksForAButtonAgainEnds) {
  // A show's set whose part names a button of the same set: the inner request finds the part
  // still loading (an empty entry) and gets the card; nothing waits or recurses for ever.
  struct TLoop {
    TButtonProducer* P = nullptr;
    int Calls = 0;
    TRef<TImage> Load(const std::u16string&) {
      ++Calls;
      return P->Produce(0, false, 50, 0, 0, 0);
    }
  } Loop;
  TButtonSetDir S;
  TRef<TButtonProducer> P = LoadSet(S, ModelSetText(), u"loopset");
  P->LoadImage = MakeMethod<&TLoop::Load>(&Loop);
  Loop.P = P.Get();
  EXPECT_EQ(P->Produce(0, false, 50, 0, 0, 0)->Params().FileName, u"Incorrect Image: normal.bmp");
  EXPECT_EQ(Loop.Calls, 1);
}

TEST(ButtonSet, NarrowerThanItsCornersStaysInsideTheBitmap) {
  // 50-pixel corners on a 150 x 100 image, asked for 10 pixels: the left parts are cut at the
  // right edge, the right parts start 40 pixels left of the bitmap; later parts win.
  TButtonSetDir S;
  int Status = -1;
  // Every column and row different, alpha alternating.
  RunProgram({"/usr/bin/convert", "-size", "150x100", "xc:black", "-alpha", "set", "-channel", "R", "-fx", "i/149",
              "-channel", "G", "-fx", "j/99", "-channel", "B", "-fx", "(i*7%13)/12", "-channel", "A", "-fx",
              "0.5+0.5*((i+j)%2)", "+channel", "PNG32:" + S.Dir.File("big.png")},
             Status);
  ASSERT_EQ(Status, 0);
  TRef<TButtonProducer> P =
      LoadSet(S, "[NormalState]\nLeftTop=big.png,0,0,50,50\nTop=big.png,50,0,100,50\nRightTop=big.png,100,0,150,50\n"
                 "Right=big.png,100,50,150,50\nRightBottom=big.png,100,50,150,100\nBottom=big.png,50,50,100,100\n"
                 "LeftBottom=big.png,0,50,50,100\nLeft=big.png,0,50,50,50\nCenter=big.png,50,50,100,50\n");
  const TPixels Source = PixelsOf(S.LoadPart(u"big.png").Get());
  ASSERT_EQ((std::pair{Source.W, Source.H}), (std::pair{150, 100}));
  for (int32_t W : {10, 60, 99}) {
    TRef<TImage> Image = P->Produce(0, false, W, 0, 0, 0);
    ASSERT_TRUE(Image);
    const TPixels Got = PixelsOf(Image.Get());
    ASSERT_EQ((std::pair{Got.W, Got.H}), (std::pair{W, 100}));
    for (int32_t Y : {0, 49, 50, 99})
      for (int32_t X : {0, W / 2, W - 1}) {
        // RightTop after LeftTop, LeftBottom after RightBottom.
        const bool RightWins = Y < 50 ? X >= W - 50 : X >= 50;
        const TFColorA Want = RightWins ? Source.At(100 + X - (W - 50), Y) : Source.At(X, Y);
        EXPECT_EQ(Got.At(X, Y), Want) << "width " << W << " at " << X << "," << Y;
      }
  }
}
