// The slide host: the generated-image names its resolver answers (one table, then the pixels
// of masks and sized-text cards and what it refuses), button parts that never come back to
// the resolver, the theme generator shared by two threads, part files of a packed show, the
// show identifier handed to the glyph cache, extractors, and what creating it asserts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ButtonFixtures.h"
#include "foundation/CaseMapping.h"
#include "foundation/Log.h"
#include "foundation/MemoryStream.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"
#include "imaging/FrameworkServices.h"
#include "imaging/PixelFormat.h"
#include "imaging/SysBitmap.h"
#include "imaging/SysImage.h"
#include "objects/MaskParams.h"
#include "objects/Shadow.h"
#include "objects/ObjectFixtures.h"
#include "objects/ShadowParams.h"
#include "objects/SlideHostFixture.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "show/FileAccessor.h"
#include "show/MappedFileSource.h"
#include "show/PlaceholderImage.h"
#include "show/VykUnpack.h"
#include "support/AssertText.h"
#include "support/ChildProcess.h"
#include "support/LinesLog.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"
#include "text/GlyphCache.h"
#include "text/TextBitmapStore.h"
#include "text/TextKeys.h"
#include "text/TextParams.h"
#include "text/freetype/FontFixture.h"

namespace {
namespace slidehost_test {

using buttonfix::PixelsOf;
using buttonfix::TPixels;
using objects_fixtures::THostFixture;

// Runs ImageMagick's convert with Args; its standard output.
std::string Magick(const std::vector<std::string>& Args) {
  std::vector<std::string> Argv{"/usr/bin/env", "convert"};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  int Status = -1;
  std::string Out = RunProgram(Argv, Status);
  EXPECT_EQ(Status, 0) << "convert failed";
  return Out;
}

// An accessor over a packed show of (name, file) entries written by the show writer.
TRef<TFileAccessor> PackedShow(const TTempDir& Dir, const std::string& Name,
                               const std::vector<std::pair<std::u16string, std::string>>& Entries) {
  std::vector<std::string> Args{Dir.File(Name)};
  for (const auto& [Entry, File] : Entries) Args.insert(Args.end(), {"--entry", ToUtf8(Entry), "1", "@" + File});
  RunToolScript("showwriter.py", Args);
  TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(FromUtf8(Dir.File(Name)));
  return MakeRef<TFileAccessor>(MakeRef<TPackedFileSource>(Unpack.Get(), false).Get());
}

// The bytes of an "ExeGUID" stream: the length given, then the units of Id.
std::string ExeGuidBytes(int32_t Length, const std::u16string& Id) {
  std::string B(4, '\0');
  for (int I = 0; I < 4; ++I) B[I] = static_cast<char>((static_cast<uint32_t>(Length) >> (8 * I)) & 255);
  for (char16_t C : Id) B += {static_cast<char>(C & 255), static_cast<char>(C >> 8)};
  return B;
}

// The theme every button case uses: a green field in a blue border.
const std::u16string GreenTheme =
    u"{\"None\":{\"Border\":{\"Radius\":0.5,\"Width\":0.1,\"Color\":\"FF0000FF\"},\"FillColor\":{\"Color1\":"
    u"\"FF00FF00\"}}}";
const std::u16string RedTheme = u"{\"None\":{\"FillColor\":{\"Color1\":\"FF0000FF\"}}}";  // alpha, blue, green, red

// A text key of one line in the default font; with Split one image per glyph.
std::u16string TextKeyOf(const std::u16string& Line, bool Split = false) {
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(Line);
  return BuildTextKey(*EscapeKeyLines(*Lines), DefaultTextParams, Split);
}

// Records every name that reaches the source's callbacks after the host's resolver.
struct TNameProbe {
  std::vector<std::u16string> Names;
  std::mutex Lock;
  TRef<TImage> Note(TFileSource*, const std::u16string& Name) {
    std::lock_guard G(Lock);
    Names.push_back(Name);
    return nullptr;
  }
};

class SlideHost : public testing::Test {
 protected:
  void SetUp() override {
    fontfix::StartFonts();
    Log = InstallLinesLog();
    Magick({"-size", "8x4", "gradient:#FF2010-#1040C0", "-type", "TrueColor", Dir.File("opaque.png")});
    Magick({"-size", "8x4", "xc:rgba(200,100,50,0.5)", Dir.File("alpha.png")});
  }
  void TearDown() override { SetLog(nullptr); }

  std::u16string PathOf(const std::string& Name) const { return FromUtf8(Dir.File(Name)); }

  TTempDir Dir;
  TLinesLog* Log = nullptr;
  THostFixture Host;
};

// Every prefix through one table: what the name gives (size, format, name) or nil.
TEST_F(SlideHost, ResolverAnswersEachPrefixInItsOrder) {
  TVykSlideHost* H = Host.Make();
  Host.EffectResource = SysImageFromBitmap(CreateSysBitmap(64, 32, PixelFormatR8G8B8).Detach(), true, u"res");
  // The theme producer is loaded through the accessor, as a button object loads it.
  H->GetButtonProducer(u"CustomBtn:" + GreenTheme)->LoadTheme(GreenTheme, Host.Accessor.Get());

  TShadowParams Shadow;
  Shadow.SetRect({0, 0, 40, 20});
  Shadow.SetSize(4);
  Shadow.SetFillAlpha(255);
  Shadow.SourceName = std::u16string(ShadowNoSource);
  const std::u16string ShadowName = ShadowImageName(Shadow);
  TMaskParams Mask;
  Mask.Width = 32;
  Mask.Height = 16;
  const std::u16string MaskName = MaskImageName(Mask);
  const std::u16string TextName = TextKeyOf(u"Hello");
  const std::u16string OpaqueMask = u"Mask: " + PathOf("opaque.png");

  const struct {
    std::u16string Name;
    int32_t W, H;             // 0: nil; -1: any size
    TPixelFormat* Format;     // nil: not checked
    std::u16string FileName;  // empty: not checked
  } Cases[] = {
      {u"CustomBtn:1:" + GreenTheme, 1202, 402, PixelFormatA8R8G8B8, u""},
      {TVykSlideHost::BuildButtonImageName(u"CustomBtn:" + GreenTheme, 1, 300, 0, 0, 0), 300, 402,
       PixelFormatA8R8G8B8, u"Button: 1:300:0:0:0:CustomBtn:" + GreenTheme},
      {u"Button: 0:100:0:0:0:no such set", 0, 0, nullptr, u""},
      {ShadowName, -1, -1, nullptr, ShadowName},
      {u"Shadow:" + ShadowName.substr(8), 0, 0, nullptr, u""},
      {TextName, -1, -1, PixelFormatA8R8G8B8, TextName},
      {OpaqueMask, 8, 4, PixelFormatA8R8G8B8, OpaqueMask},
      {MaskName, 32, 16, PixelFormatR8G8B8, MaskName},
      {u"SlideEffectBuffer:", 1280, 720, PixelFormatR8G8B8, u"zaglushka for slide-effect buffer"},
      {u"SlideEffectBuffer:2, 1920, 1080", 1280, 720, PixelFormatR8G8B8, u"zaglushka for slide-effect buffer"},
      {u"EffectResource:12, 1280, 720, 1920, 1080", 1280, 720, PixelFormatR8G8B8, u"effect resource"},
      {u"EffectResource:x", 0, 0, nullptr, u""},
      {u"EffectResource:", 0, 0, nullptr, u""},
      {u"TextWithSize:400:100:Hello", 400, 100, PixelFormatR8G8B8, u"Sized Text Zaglushka"},
      {u"TextWithSize: 30: 20:a:b", 30, 20, PixelFormatR8G8B8, u"Sized Text Zaglushka"},
      {u"TextWithSize:0:100:x", 0, 0, nullptr, u""},
      {u"TextWithSize:100:-5:x", 0, 0, nullptr, u""},
      {u"textwithsize:40:10:x", 0, 0, nullptr, u""},
      {PathOf("opaque.png"), 0, 0, nullptr, u""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Name.substr(0, 80)));
    TRef<TImage> Image = H->ResolveImageName(C.Name);
    if (C.W == 0) {
      EXPECT_FALSE(Image);
      continue;
    }
    ASSERT_TRUE(Image);
    if (C.W > 0) { EXPECT_EQ((std::pair{Image->Params().Size.X, Image->Params().Size.Y}), (std::pair{C.W, C.H})); }
    if (C.Format) { EXPECT_EQ(Image->Params().PixelFormat, C.Format); }
    if (!C.FileName.empty()) { EXPECT_EQ(Image->Params().FileName, C.FileName); }
  }
  // Only the one digit after the prefix was read.
  EXPECT_EQ(Host.EffectIndexes, (std::vector<int32_t>{1}));
  // A text name renders on demand from its own store.
  TRef<TImage> Text = H->ResolveImageName(TextName);
  EXPECT_NE(dynamic_cast<TTextBitmapStore*>(Text->Store()), nullptr);
  EXPECT_GT(Text->Params().Size.X, Text->Params().Size.Y);

  // Without a resource callback an effect resource is nil.
  Host.Make(nullptr, u"", false);
  EXPECT_FALSE(Host.Host->ResolveImageName(u"EffectResource:1"));
}

// A shadow whose source is a text image split into glyphs casts one shadow per glyph image
// (carried by a small image); without the text-source flag, or of a picture, it is the
// shadow of the whole image.
TEST_F(SlideHost, TextSourceShadowsCastOneShadowPerGlyph) {
  TVykSlideHost* H = Host.Make();
  const struct {
    std::u16string Source;
    bool TextSource;
    int32_t Lines;  // -1: an image shadow
  } Cases[] = {
      {TextKeyOf(u"Hi", true), true, 2},
      {TextKeyOf(u"Hi", true), false, -1},
      {u"Mask: " + PathOf("opaque.png"), true, -1},
  };
  for (const auto& C : Cases) {
    TShadowParams P;
    P.SetRect({0, 0, 40, 20});
    P.SetSize(2);
    P.SetFillAlpha(255);
    P.SetTextSource(C.TextSource);
    P.SourceName = C.Source;
    TRef<TImage> Shadow = H->ResolveImageName(ShadowImageName(P));
    ASSERT_TRUE(Shadow);
    TShadowList* Lines = Shadow->Store()->FindTag<TShadowList>();
    EXPECT_EQ(Lines ? Lines->Count() : -1, C.Lines) << ToUtf8(C.Source.substr(0, 40)) << " " << C.TextSource;
  }
}

// A mask of a picture without alpha takes the brightest channel as alpha (ImageMagick's own
// max(r, g, b) is the reference); a picture with alpha keeps it.
TEST_F(SlideHost, MaskAlphaIsTheBrightestChannelOfAnOpaquePicture) {
  TVykSlideHost* H = Host.Make();
  const std::string Reference = Magick({Dir.File("opaque.png"), "-fx", "max(r,max(g,b))", "-depth", "8", "gray:-"});
  ASSERT_EQ(Reference.size(), 32u);
  const TPixels Opaque = PixelsOf(H->ResolveImageName(u"Mask: " + PathOf("opaque.png")).Get());
  ASSERT_EQ(Opaque.P.size(), 32u);
  for (size_t I = 0; I < 32; ++I)
    EXPECT_NEAR(Opaque.P[I].A, static_cast<uint8_t>(Reference[I]), 1) << "pixel " << I;
  const TPixels Alpha = PixelsOf(H->ResolveImageName(u"Mask: " + PathOf("alpha.png")).Get());
  ASSERT_EQ(Alpha.P.size(), 32u);
  for (const TFColorA& P : Alpha.P) EXPECT_NEAR(P.A, 128, 1);
}

// The sized-text card: a 2-pixel frame of grey 170 around a field of grey 100 and the word
// in grey 170 centred, as high as 20 % of the card (the word is short for its height). Through
// the accessor a card of no size is the accessor's "Image not found" picture.
TEST_F(SlideHost, SizedTextCardFramesItsCentredText) {
  TVykSlideHost* H = Host.Make();
  TRef<TImage> Card = H->ResolveImageName(u"TextWithSize:400:100:Hello");
  ASSERT_TRUE(Card);
  const TPixels P = PixelsOf(Card.Get());
  if (const char* Dump = std::getenv("SLIDEHOST_DUMP")) {
    std::string Ppm = "P6 400 100 255\n";
    for (const TFColorA& C : P.P) Ppm += {static_cast<char>(C.R), static_cast<char>(C.G), static_cast<char>(C.B)};
    std::ofstream(Dump, std::ios::binary) << Ppm;
  }
  auto Grey = [&](int X, int Y) { return P.At(X, Y).R == P.At(X, Y).G && P.At(X, Y).G == P.At(X, Y).B; };
  for (auto [X, Y] : {std::pair{0, 0}, {1, 1}, {399, 99}, {398, 50}, {200, 1}, {0, 50}}) {
    EXPECT_EQ(P.ARGB(X, Y), 0xFFAAAAAAu) << X << "," << Y;
  }
  for (auto [X, Y] : {std::pair{2, 2}, {397, 97}, {10, 50}, {390, 50}, {200, 10}, {200, 90}})
    EXPECT_EQ(P.ARGB(X, Y), 0xFF646464u) << X << "," << Y;
  int32_t L = 400, T = 100, R = -1, B = -1, Brightest = 0;
  for (int32_t Y = 2; Y < 98; ++Y)
    for (int32_t X = 2; X < 398; ++X) {
      EXPECT_TRUE(Grey(X, Y));
      if (P.At(X, Y).R <= 100) continue;
      L = std::min(L, X), T = std::min(T, Y), R = std::max(R, X), B = std::max(B, Y);
      Brightest = std::max<int32_t>(Brightest, P.At(X, Y).R);
    }
  ASSERT_GE(R, 0) << "no text drawn";
  EXPECT_NEAR(Brightest, 170, 1);  // the text's own grey where it covers whole pixels
  EXPECT_NEAR((L + R) / 2.0, 200, 3);
  EXPECT_NEAR((T + B) / 2.0, 50, 3);
  EXPECT_LE(B - T + 1, 20);
  EXPECT_GE(B - T + 1, 10);
  EXPECT_LT(R - L + 1, 360);

  // A text as long as a show's file may make it is cut before any glyph is made.
  TRef<TImage> Long = H->ResolveImageName(u"TextWithSize:40:20:" + std::u16string(200000, u'W'));
  ASSERT_TRUE(Long);
  EXPECT_EQ(Long->Params().Size.X, 40);
  EXPECT_EQ(Long->Params().Size.Y, 20);
  EXPECT_EQ(Log->Count(u"a text of 200000 units is cut to 256"), 1);
  EXPECT_EQ(Log->Count(u"is cut to"), 1);  // the 5-unit "Hello" above was not

  TRef<TImage> Missing = GetImage(Host.Accessor.Get(), u"TextWithSize:0:100:x");
  TRef<TImage> NotFound = MakePlaceholderImage(u"TextWithSize:0:100:x", false, false);
  ASSERT_TRUE(Missing && NotFound);
  EXPECT_EQ(PixelsOf(Missing.Get()).P, PixelsOf(NotFound.Get()).P);
}

// Sizes outside what a decoder may make are refused with one log line each: cards, and the
// view-sized buffers of a view no image can have.
TEST_F(SlideHost, SizesNoImageMayHaveAreRefused) {
  TVykSlideHost* H = Host.Make();
  Host.EffectResource = SysImageFromBitmap(CreateSysBitmap(4, 4, PixelFormatR8G8B8).Detach(), true, u"res");
  const struct {
    TPoint View;
    std::u16string Name;
    std::u16string Logged;
  } Cases[] = {
      {{1280, 720}, u"TextWithSize:20000:20000:x", u"a size of 20000 x 20000 pixels"},
      {{1280, 720}, u"TextWithSize:99999999999999999999:2:x", u"a size of 0 x 2 pixels"},
      {{1280, 720}, u"TextWithSize:0:100:x", u"a size of 0 x 100 pixels"},
      {{0, 720}, u"SlideEffectBuffer:", u"a size of 0 x 720 pixels"},
      {{70000, 70000}, u"EffectResource:3", u"a size of 70000 x 70000 pixels"},
  };
  for (const auto& C : Cases) {
    Host.ViewSize = C.View;
    EXPECT_FALSE(H->ResolveImageName(C.Name)) << ToUtf8(C.Name);
    EXPECT_EQ(Log->Count(C.Logged), 1) << ToUtf8(C.Logged);
  }
  // Names nested deeper than the resolver goes are refused, not followed down the stack.
  std::u16string Deep = PathOf("opaque.png");
  for (int I = 0; I < 40; ++I) Deep = u"Mask: " + Deep;
  EXPECT_TRUE(H->ResolveImageName(Deep));  // the masks above the refusal mask the "not found" card
  EXPECT_TRUE(Log->Has(u"nest more than 8 deep"));
}

// A preset mask is never made larger than the slide it is drawn on: the longer side of the
// slide bounds both sides, the shape kept; without a view the largest slide does.
TEST_F(SlideHost, PresetMasksAreCutToTheSlidesPixelSize) {
  TVykSlideHost* H = Host.Make();
  const struct {
    TPoint View;
    std::u16string Name;
    TPoint Size;
    bool Logged;
  } Cases[] = {
      {{1280, 720}, u"PresetedMask:16000:16000:1:10:0:0:0:0:0", {1280, 1280}, true},
      {{1280, 720}, u"PresetedMask:16000:4000:0:10:20:0:0:0:0", {1280, 320}, true},
      {{1280, 720}, u"PresetedMask:1000:500:1:10:0:0:0:0:0", {1000, 500}, false},
      {{0, 0}, u"PresetedMask:20000:100:1:10:0:0:0:0:0", {16384, 82}, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(ToUtf8(C.Name));
    Host.ViewSize = C.View;
    const int Before = Log->Count(u"Preset mask: size");
    TRef<TImage> Mask = H->ResolveImageName(C.Name);
    ASSERT_TRUE(Mask);
    EXPECT_EQ(Mask->Params().Size.X, C.Size.X);
    EXPECT_EQ(Mask->Params().Size.Y, C.Size.Y);
    EXPECT_EQ(Log->Count(u"Preset mask: size"), Before + (C.Logged ? 1 : 0));
  }
  EXPECT_TRUE(Log->Has(u"Preset mask: size 16000 x 16000 cut to 1280 x 1280, the slide's 1280 pixels"));
}

// A part of a nine-part button is never a generated name: the part loader refuses it before
// the accessor is asked, so a composition holding the button cache's lock never waits for a
// generated image's lock that another thread holds while it waits for the cache.
TEST_F(SlideHost, ButtonPartsNeverComeBackToTheResolver) {
  TVykSlideHost* H = Host.Make();
  TNameProbe Probe;
  TRef<TCallbackHandle> Handle =
      Host.Accessor->Source()->AddImageCallback(MakeMethod<&TNameProbe::Note>(&Probe));
  const char16_t* Prefixes[] = {u"CustomBtn:",        u"Button: ",        u"Shadow: ",
                                u"Text: ",            u"Mask: ",          u"PresetedMask:",
                                u"SlideEffectBuffer:", u"EffectResource:", u"TextWithSize:"};
  // In any letter case too: the shared image of "mask: x" is the one of "Mask: x".
  for (const char16_t* Prefix : Prefixes)
    for (const std::u16string& Part :
         {std::u16string(Prefix), StrUpper(Prefix), StrLower(Prefix)}) {
      EXPECT_FALSE(H->LoadButtonImage(Part + u"1:2:3")) << ToUtf8(Part);
      EXPECT_TRUE(Log->Has(u"Button part \"" + Part + u"1:2:3\" refused")) << ToUtf8(Part);
    }
  EXPECT_TRUE(Probe.Names.empty());

  // A set naming a generated image as its part composes the "Incorrect Image: " card; the
  // only name the accessor saw is the button's own.
  {
    std::lock_guard Guard(ButtonBitmapsLock());
    if (ButtonBitmaps()) ButtonBitmaps()->ClearImages();
  }
  TRef<TButtonProducer> Set = H->GetButtonProducer(u"loopset");
  TRef<TMemoryStream> Ini = MakeRef<TMemoryStream>();
  const std::string Text = "[NormalState]\nCenter=Button: 0:10:0:0:0:loopset,0,0,10,10\n"
                           "Right=Button: 0:10:0:0:0:loopset,0,0,10,10\nBottom=Button: 0:10:0:0:0:loopset,0,0,10,10\n";
  Ini->WriteBuf(Text.data(), static_cast<int32_t>(Text.size()) - 1, static_cast<int32_t>(Text.size()));
  Ini->SetPosition(0);
  Set->LoadFromIni(Ini.Get(), u"loopset");
  TRef<TImage> Button = GetImage(Host.Accessor.Get(), u"Button: 0:40:0:0:0:loopset");
  ASSERT_TRUE(Button);
  EXPECT_EQ(Button->Params().FileName, u"Incorrect Image: Button: 0:10:0:0:0:loopset");
  EXPECT_EQ(Probe.Names, std::vector<std::u16string>{});
  Handle = nullptr;
}

// Dialog slides render themes on the GUI thread while the loader thread does: each request
// gets the image of its own theme.
TEST_F(SlideHost, ThemesRenderedOnTwoThreadsKeepTheirColours) {
  TVykSlideHost* H = Host.Make();
  std::atomic<int> Wrong{0};
  auto Run = [&](const std::u16string& Theme, uint32_t Centre) {
    for (int I = 0; I < 6; ++I) {
      const TPixels P = PixelsOf(H->ResolveImageName(u"CustomBtn:0:" + Theme).Get());
      if (P.W != 1202 || P.ARGB(600, 200) != Centre) ++Wrong;
    }
  };
  std::thread A(Run, GreenTheme, 0xFF00FF00u);
  std::thread B(Run, RedTheme, 0xFFFF0000u);
  A.join();
  B.join();
  EXPECT_EQ(Wrong.load(), 0);
}

// A part file of a packed show is found by its exact name inside the show: the buttons
// folder in front and every delimiter in the form the folder is written in.
TEST_F(SlideHost, ButtonPartsLoadFromAPackedShow) {
  Magick({"-size", "6x3", "xc:#3060C0", Dir.File("part.png")});
  TRef<TFileAccessor> Show = PackedShow(Dir, "buttons.show", {{u"Buttons\\a\\b.png", Dir.File("part.png")}});
  TVykSlideHost* H = Host.Make(Show.Get(), u"Buttons\\");
  for (const char16_t* Name : {u"a/b.png", u"a\\b.png"}) {
    TRef<TImage> Part = H->LoadButtonImage(Name);
    ASSERT_TRUE(Part) << ToUtf8(Name);
    const TPixels P = PixelsOf(Part.Get());
    EXPECT_EQ((std::pair{P.W, P.H}), (std::pair{6, 3})) << ToUtf8(Name);
    EXPECT_EQ(P.ARGB(5, 2), 0xFF3060C0u) << ToUtf8(Name);
  }
  // A folder written with "/" continues with "/".
  TVykSlideHost* Slashed = Host.Make(Show.Get(), u"/Buttons/");
  TNameProbe Probe;
  TRef<TCallbackHandle> Handle = Show->Source()->AddImageCallback(MakeMethod<&TNameProbe::Note>(&Probe));
  Slashed->LoadButtonImage(u"c\\d.png");
  EXPECT_EQ(Probe.Names, std::vector<std::u16string>{u"/Buttons/c/d.png"});
}

// The show identifier of "ExeGUID" decides whether the glyph cache is kept: another
// identifier empties it, the same keeps it; a length the stream cannot hold gives none.
TEST_F(SlideHost, ShowIdentifierKeepsOrEmptiesTheGlyphCache) {
  auto AddFont = [] {
    TEnterGuard Guard(*GlyphCacheLock);
    TRef<TGlyphCache> Font = MakeRef<TGlyphCache>();
    Font->Key = u"Probe:";
    GlyphFontCache->Add(Font.Get());
  };
  auto HasFont = [] {
    int32_t Pos = -1;
    return GlyphFontCache->Find(u"Probe:", Pos) != nullptr;
  };
  // Four shows written in one run of the show writer.
  const struct {
    const char* Name;
    std::string Bytes;
  } Shows[] = {{"first", ExeGuidBytes(5, u"ABC-1")},
               {"same", ExeGuidBytes(5, u"ABC-1")},
               {"other", ExeGuidBytes(5, u"XYZ-2")},
               {"huge", ExeGuidBytes(INT32_MAX, u"XYZ-2")}};
  std::string Batch;
  for (const auto& S : Shows) {
    const std::string Guid = Dir.Write(std::string(S.Name) + ".guid", S.Bytes);
    Batch += "[\"" + Dir.File(std::string(S.Name) + ".show") + "\", \"--entry\", \"ExeGUID\", \"1\", \"@" + Guid + "\"]\n";
  }
  RunToolScript("showwriter.py", {"--batch", Dir.Write("shows.batch", Batch)});
  auto Open = [&](const char* Name) {
    TRef<TVykUnpack> Unpack = MakeRef<TVykUnpack>(FromUtf8(Dir.File(std::string(Name) + ".show")));
    return MakeRef<TFileAccessor>(MakeRef<TPackedFileSource>(Unpack.Get(), false).Get());
  };
  TRef<TFileAccessor> First = Open("first"), Same = Open("same"), Other = Open("other"), Huge = Open("huge");

  Host.Make(First.Get());
  EXPECT_EQ(GlyphFontCache->Owner, u"ABC-1");
  AddFont();
  Host.Make(Same.Get());
  EXPECT_TRUE(HasFont());
  Host.Make(Other.Get());
  EXPECT_EQ(GlyphFontCache->Owner, u"XYZ-2");
  EXPECT_FALSE(HasFont());
  AddFont();
  Host.Make(Huge.Get());
  EXPECT_EQ(GlyphFontCache->Owner, u"");
  EXPECT_FALSE(HasFont());
  EXPECT_EQ(Log->Count(u"ExeGUID: a length of 2147483647 units does not fit"), 1);
}

// What the identifier reader makes of a stream: the units of a length that fits, nothing
// (logged) for one that does not.
TEST(SlideHostExeGuid, ReadsOnlyALengthTheStreamHolds) {
  TLinesLog* Log = InstallLinesLog();
  const struct {
    std::string Bytes;
    std::u16string Id;
    const char16_t* Logged;
  } Cases[] = {
      {ExeGuidBytes(3, u"a\u00e9Z"), u"a\u00e9Z", nullptr},
      {ExeGuidBytes(2, u"abc"), u"ab", nullptr},
      {ExeGuidBytes(0, u""), u"", nullptr},
      {ExeGuidBytes(-1, u"ab"), u"", u"a length of -1 units"},
      {ExeGuidBytes(3, u"ab"), u"", u"a length of 3 units does not fit the 4 bytes"},
      {ExeGuidBytes(INT32_MAX, u""), u"", u"a length of 2147483647 units"},
      {std::string("\x01\x00", 2), u"", u"no length in a stream of 2 bytes"},
  };
  for (const auto& C : Cases) {
    TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
    if (!C.Bytes.empty()) S->WriteBuf(C.Bytes.data(), static_cast<int32_t>(C.Bytes.size()) - 1, static_cast<int32_t>(C.Bytes.size()));
    S->SetPosition(0);
    const size_t Before = Log->Lines().size();
    EXPECT_EQ(ReadExeGuid(S.Get()), C.Id);
    EXPECT_EQ(Log->Lines().size(), Before + (C.Logged ? 1 : 0));
    if (C.Logged) { EXPECT_TRUE(Log->Has(C.Logged)) << ToUtf8(C.Logged); }
  }
  SetLog(nullptr);
}

// Extractors are found by name with a reference for the finder; removing one leaves it to
// its other holders; the host releases the rest.
TEST(SlideHostExtractors, FoundByNameAndReleasedWithTheHost) {
  THostFixture Host;
  TVykSlideHost* H = Host.Make();
  TRef<TAbstractExtractorWrapper> A = MakeRef<TAbstractExtractorWrapper>();
  TRef<TAbstractExtractorWrapper> B = MakeRef<TAbstractExtractorWrapper>();
  A->Name = u"clip.mp4";
  B->Name = u"other.mp4";
  H->AddExtractor(A.Get());
  H->AddExtractor(B.Get());
  EXPECT_EQ(B->RefCount(), 2);
  {
    TRef<TAbstractExtractorWrapper> Found = H->FindExtractor(u"other.mp4");
    EXPECT_EQ(Found.Get(), B.Get());
    EXPECT_EQ(B->RefCount(), 3);
  }
  EXPECT_FALSE(H->FindExtractor(u"CLIP.MP4"));
  H->RemoveExtractor(A.Get());
  EXPECT_FALSE(H->FindExtractor(u"clip.mp4"));
  EXPECT_EQ(A->RefCount(), 1);
  Host.Host = nullptr;
  EXPECT_EQ(B->RefCount(), 1);
}

// An extractor that counts the ones not yet disposed.
class TCountedExtractorForHostTest : public TAbstractExtractorWrapper {
 public:
  static inline std::atomic<int32_t> Alive{0};
  TCountedExtractorForHostTest() { ++Alive; }
  void Dispose() override {
    --Alive;
    TAbstractExtractorWrapper::Dispose();
  }
};

// Users let go of an extractor: it stays listed while another user holds it and goes with the
// last one. Users on two threads finding, adding and letting go of the same names at once
// never get an extractor that is going and leave none behind (ASan/TSan watch the list).
TEST(SlideHostExtractors, TheLastUserTakesItOutOfTheListAlsoAcrossThreads) {
  THostFixture Host;
  TVykSlideHost* H = Host.Make();
  {
    TRef<TAbstractExtractorWrapper> A = MakeRef<TCountedExtractorForHostTest>();
    A->Name = u"0:clip";
    H->AddExtractor(A.Get());
    TRef<TAbstractExtractorWrapper> B = H->FindExtractor(u"0:clip");
    H->LetGoOfExtractor(std::move(A));
    EXPECT_EQ(A, nullptr);
    EXPECT_EQ(H->FindExtractor(u"0:clip"), B);
    H->LetGoOfExtractor(std::move(B));
    EXPECT_FALSE(H->FindExtractor(u"0:clip"));
    EXPECT_EQ(TCountedExtractorForHostTest::Alive.load(), 0);
    // One not in the list is only released.
    TRef<TAbstractExtractorWrapper> C = MakeRef<TCountedExtractorForHostTest>();
    H->LetGoOfExtractor(std::move(C));
    EXPECT_EQ(TCountedExtractorForHostTest::Alive.load(), 0);
  }
  auto User = [H](int32_t Seed) {
    for (int32_t I = 0; I < 4000; ++I) {
      const std::u16string Name = u"0:" + std::u16string(1, static_cast<char16_t>(u'a' + (I + Seed) % 3));
      TRef<TAbstractExtractorWrapper> E = H->FindExtractor(Name);
      if (!E) {
        E = MakeRef<TCountedExtractorForHostTest>();
        E->Name = Name;
        H->AddExtractor(E.Get());
      }
      EXPECT_EQ(E->Name, Name);
      H->LetGoOfExtractor(std::move(E));
    }
  };
  std::thread Loader(User, 0), Gui(User, 1);
  Loader.join();
  Gui.join();
  // Two users adding one name at once may both add it; each such entry went with its user.
  EXPECT_EQ(H->Extractors->Count(), 0);
  EXPECT_EQ(TCountedExtractorForHostTest::Alive.load(), 0);
}

// Creating asserts its two required callbacks; a slide asserts its host. The resolver is on
// the accessor while the host lives and gone after it; progress asks the load throttle.
TEST(SlideHostLife, CreateAssertsAndRegistersTheResolverUntilDisposed) {
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(MakeRef<TRealFileSource>().Get());
  THostFixture Callbacks;
  auto View = MakeMethod<&THostFixture::AnswerViewSize>(&Callbacks);
  auto Section = MakeMethod<&THostFixture::AnswerSection>(&Callbacks);
  EXPECT_NE(AssertTextOf([&] { MakeRef<TVykSlideHost>(Accessor.Get(), false, u"", TGetViewSizeMethod(), Section,
                                                      TGetEffectResourceMethod()); })
                .find(u"xqVykObjects4"),
            std::u16string::npos);
  EXPECT_NE(AssertTextOf([&] { MakeRef<TVykSlideHost>(Accessor.Get(), false, u"", View, TFindSectionMethod(),
                                                      TGetEffectResourceMethod()); })
                .find(u"xqVykObjects4"),
            std::u16string::npos);
  EXPECT_NE(AssertTextOf([] { TVykSlide::Create(nullptr, 0, nullptr); }).find(u"needs a slide host"),
            std::u16string::npos);

  TRef<TVykSlideHost> Host =
      MakeRef<TVykSlideHost>(Accessor.Get(), true, u"", View, Section, TGetEffectResourceMethod());
  EXPECT_EQ(Host->SizeFactor, static_cast<double>(1.3333f));
  EXPECT_EQ(Host->OutputProfile, nullptr);
  EXPECT_FALSE(Host->ViewportShared);
  EXPECT_FALSE(Host->ObjectCallback);
  EXPECT_EQ((std::pair{Host->GetViewSize().X, Host->GetViewSize().Y}), (std::pair{1280, 720}));
  EXPECT_EQ(Accessor->RefCount(), 2);  // owned: the host holds one
  {
    TRef<TImage> Buffer = GetImage(Accessor.Get(), u"SlideEffectBuffer:");
    EXPECT_EQ(Buffer->Params().PixelFormat, PixelFormatR8G8B8);
  }
  bool Cancel = false;
  Host->LoadProgress(Host.Get(), Cancel);
  EXPECT_FALSE(Cancel);
  SetLoadCallBack(TLoadCallBack([](void*, void*) { return false; }, nullptr));
  Host->LoadProgress(Host.Get(), Cancel);
  SetLoadCallBack(TLoadCallBack());
  EXPECT_TRUE(Cancel);

  Host = nullptr;
  EXPECT_EQ(Accessor->RefCount(), 1);
  // Unregistered: the name is no longer made, the accessor answers its "Image not found".
  TRef<TImage> After = GetImage(Accessor.Get(), u"SlideEffectBuffer:");
  ASSERT_TRUE(After);
  EXPECT_NE(After->Params().PixelFormat, PixelFormatR8G8B8);
}

}  // namespace slidehost_test
}  // namespace
