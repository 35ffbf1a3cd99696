// Text images of slide objects read from packed shows: the vector-text stream named by the
// escaped vector-text key, the glyph-cache stream of its font, and the bitmap store that
// renders them. No vectorizer is installed in these tests, so every outline drawn comes from
// the show.
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/FileStream.h"
#include "foundation/MemoryStream.h"
#include "foundation/Stream.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"
#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/Imaging.h"
#include "imaging/PixelFormat.h"
#include "show/FileAccessor.h"
#include "show/MappedFileSource.h"
#include "show/VykUnpack.h"
#include "support/LinesLog.h"
#include "support/TempDir.h"
#include "support/ToolScript.h"
#include "text/CachedVectorText.h"
#include "text/SynthTextShow.h"
#include "text/GlyphCache.h"
#include "text/RectList.h"
#include "text/Text.h"
#include "text/TextBitmapStore.h"
#include "text/TextKeys.h"
#include "text/TextProducer.h"
#include "text/Vectorizer.h"
#include "text/VectorTextStore.h"

namespace textimages_test {

using namespace synth_text;

// The text key of one line, "Abc" unless given (its capital makes the escapes show in the
// stream name).
std::u16string SynthTextKey(double Scale, uint8_t Style, bool Split, const std::u16string& Line = u"Abc") {
  TRef<TStringList> Lines = MakeRef<TStringList>();
  Lines->Add(Line);
  TTextParams P = DefaultTextParams;
  P.FontName = u"Synth";
  P.Scale = Scale;
  P.Style = Style;
  P.Alignment = 0;
  return BuildTextKey(*EscapeKeyLines(*Lines), P, Split);
}

class TextImages : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFileStreams();
    InitializeImaging();
    InitializeText();
    GlyphFontCache->SetOwner(u"");
    GlyphFontCache->Clear();
    Dir.Write("text.bin", SynthVectorTextBytes());
  }
  void TearDown() override { GlyphFontCache->Clear(); }

  // A show holding the vector-text stream of Key and, with Cache, the glyph cache of "Synth:".
  TRef<TFileAccessor> SynthShow(const std::u16string& Key, bool Cache, const std::string& Name = "synth.show") {
    std::vector<std::pair<std::u16string, std::string>> Entries{
        {VectorTextStreamName(TextKeyToVectKey(Key)), Dir.File("text.bin")}};
    if (Cache) Entries.push_back({u"VectTextCache: " + std::u16string(SynthKey), GlyphCacheFile("good")});
    return ShowAccessor(Dir, Name, Entries);
  }

  TTempDir Dir;
};

TEST_F(TextImages, LoadsTheShowsStreamsWithoutAnInstalledFont) {
  ASSERT_FALSE(GetVectorizer());
  const std::u16string Key = SynthTextKey(2, 0, true);
  // The stream name is the escaped key in one line: the capital's escape and the line's quotes
  // stand in it as they do in the key.
  const std::u16string Name = VectorTextStreamName(TextKeyToVectKey(Key));
  EXPECT_EQ(Name, u"VectTxt2: Synth::\"<A>bc\"");
  TRef<TFileAccessor> Show = SynthShow(Key, true);

  TRef<TVectorText> Text;
  TTextParams Params;
  bool Split = false;
  const TPoint Size = LoadVectorText(Key, Show.Get(), Text, Params, Split);
  ASSERT_TRUE(Text);
  EXPECT_EQ(Params.FontName, u"Synth");
  EXPECT_EQ(Params.Scale, 2);
  EXPECT_TRUE(Split);
  ASSERT_EQ(Text->LineCount, 1);
  ASSERT_EQ(Text->GetGlyphCount(0), 3);

  // The glyphs are the stream's squares and triangle, with their metrics.
  TPath Square;
  Text->GetGlyphOutline(Square, 0, 1);
  ASSERT_EQ(Square.Count, 6);
  EXPECT_EQ(Square.Items[0].X, 2);
  EXPECT_EQ(Square.Items[0].Y, -8);
  EXPECT_EQ(Square.Items[2].X, 12);
  EXPECT_EQ(Square.Items[2].Y, 2);
  TVectorGlyphInfo Info;
  Text->GetGlyphInfo(Info, 0, 2);
  EXPECT_EQ(Info.X, 40);
  EXPECT_EQ(Info.BlackWidth, 6);
  EXPECT_EQ(Info.Advance, 8);
  int32_t Pos = -1;
  EXPECT_TRUE(GlyphFontCache->Find(SynthKey, Pos));
  EXPECT_EQ(GlyphFontCache->Fonts.size(), 1u);

  const TFloatPoint Measured = MeasureVectorText(Text.Get(), 2, 0);
  EXPECT_EQ(Size.X, static_cast<int32_t>(std::ceil(Measured.X)));
  EXPECT_EQ(Size.Y, static_cast<int32_t>(std::ceil(Measured.Y)));
  EXPECT_GT(Size.X, 2 * 48);

  // Another show empties the cache: the text draws nothing until the reader loads its font
  // again, which it does once, however many glyphs name it.
  GlyphFontCache->SetOwner(u"another show");
  Text->GetGlyphOutline(Square, 0, 1);
  EXPECT_EQ(Square.Count, 0);
  TRef<TFileAccessorCacheReader> Reader = MakeRef<TFileAccessorCacheReader>(Show.Get());
  for (int32_t I = 0; I < 3; ++I) Reader->LoadFont(SynthKey);
  EXPECT_EQ(GlyphFontCache->Fonts.size(), 1u);
  Text->GetGlyphOutline(Square, 0, 1);
  EXPECT_EQ(Square.Count, 6);

  // Without the glyph cache the pointers find nothing: the glyphs draw nothing and the line
  // measures as an empty line of the font's height.
  GlyphFontCache->Clear();
  TRef<TFileAccessor> NoCache = SynthShow(Key, false, "nocache.show");
  LoadVectorText(Key, NoCache.Get(), Text, Params, Split);
  ASSERT_TRUE(Text);
  ASSERT_EQ(Text->GetGlyphCount(0), 3);
  Text->GetGlyphOutline(Square, 0, 1);
  EXPECT_EQ(Square.Count, 0);
  TLineMetrics M;
  Text->GetLineMetrics(0, M);
  EXPECT_EQ(M.InkWidth, 0);
  EXPECT_EQ(M.Height, 10);
  EXPECT_TRUE(GlyphFontCache->Fonts.empty());

  // A key the show lacks needs the vectorizer, which is not there: no text, no size.
  const TPoint None = LoadVectorText(SynthTextKey(2, 0, true, u"Abcd"), Show.Get(), Text, Params, Split);
  EXPECT_FALSE(Text);
  EXPECT_EQ(None.X, 0);
  EXPECT_EQ(None.Y, 0);
}

TEST_F(TextImages, ADamagedStreamOfTheShowRaises) {
  const std::u16string Key = SynthTextKey(1, 0, false);
  const std::string Good = SynthVectorTextBytes();
  Dir.Write("cut.bin", Good.substr(0, Good.size() - 3));
  TRef<TFileAccessor> CutText =
      ShowAccessor(Dir, "cut.show", {{VectorTextStreamName(TextKeyToVectKey(Key)), Dir.File("cut.bin")}});
  TRef<TFileAccessor> BadCache =
      ShowAccessor(Dir, "badcache.show",
                   {{VectorTextStreamName(TextKeyToVectKey(Key)), Dir.File("text.bin")},
                    {u"VectTextCache: " + std::u16string(SynthKey), GlyphCacheFile("huge_point_count")}});
  for (TFileAccessor* Show : {CutText.Get(), BadCache.Get()}) {
    // Each show its own glyph fonts, as the player's shows have.
    GlyphFontCache->SetOwner(Show == CutText.Get() ? u"cut.show" : u"badcache.show");
    TVectorTextStore Store;
    EXPECT_THROW(VectorTextStoreLoad(Store, Key, Show), EStreamReadError);
    EXPECT_FALSE(VectorTextStoreMatches(Store, Key));
  }

  // A damaged key whose scale makes the text larger than any bitmap is refused as such.
  const std::u16string Huge = SynthTextKey(1e12, 0, false);
  TRef<TFileAccessor> Whole =
      ShowAccessor(Dir, "good.show",
                   {{VectorTextStreamName(TextKeyToVectKey(Huge)), Dir.File("text.bin")},
                    {u"VectTextCache: " + std::u16string(SynthKey), GlyphCacheFile("good")}});
  TVectorTextStore Store;
  EXPECT_THROW(VectorTextStoreLoad(Store, Huge, Whole.Get()), EBitmapAllocError);
}

// Each "VectTextCache: " stream is opened once however many glyphs name its font: a stream
// that stores another key is kept under the name asked for, and a missing or refused one is
// not asked for again.
TEST_F(TextImages, EachGlyphCacheStreamIsReadOnce) {
  TRef<TFileAccessor> Show =
      ShowAccessor(Dir, "names.show",
                   {{u"VectTextCache: Other:", GlyphCacheFile("good")}, {u"VectTextCache: Bad:", GlyphCacheFile("huge_point_count")}});
  std::map<std::u16string, int> Opened;
  Show->Filter = [&](const std::u16string& Name, TRef<TStream>&) { ++Opened[Name]; };
  Show->Fallback = [&](const std::u16string& Name) {
    ++Opened[Name];
    return TRef<TStream>();
  };
  TRef<TFileAccessorCacheReader> Reader = MakeRef<TFileAccessorCacheReader>(Show.Get());
  for (int I = 0; I < 5; ++I) Reader->LoadFont(u"Other:");
  EXPECT_EQ(Opened[u"VectTextCache: Other:"], 1);
  ASSERT_EQ(GlyphFontCache->Fonts.size(), 1u);
  int32_t Pos = -1;
  TGlyphCache* Other = GlyphFontCache->Find(u"Other:", Pos);
  ASSERT_TRUE(Other);
  ASSERT_FALSE(Other->Glyphs.empty());
  EXPECT_EQ(Other->Glyphs[0]->Info.GlyphID.Key, u"Other:");
  for (int I = 0; I < 5; ++I) Reader->LoadFont(u"Missing:");
  EXPECT_EQ(Opened[u"VectTextCache: Missing:"], 1);
  EXPECT_THROW(Reader->LoadFont(u"Bad:"), EStreamReadError);
  for (int I = 0; I < 5; ++I) Reader->LoadFont(u"Bad:");
  EXPECT_EQ(Opened[u"VectTextCache: Bad:"], 1);
  EXPECT_EQ(GlyphFontCache->Fonts.size(), 1u);
  // Another show tries every name again.
  GlyphFontCache->SetOwner(u"next show");
  Reader->LoadFont(u"Missing:");
  EXPECT_EQ(Opened[u"VectTextCache: Missing:"], 2);
}

TEST_F(TextImages, TheStoreHoldsOneTextForOneKey) {
  const std::u16string Key = SynthTextKey(2, 0, false);
  TRef<TFileAccessor> Show = SynthShow(Key, true);
  TVectorTextStore Store;
  EXPECT_FALSE(VectorTextStoreMatches(Store, Key));
  VectorTextStoreLoad(Store, Key, Show.Get());
  ASSERT_TRUE(Store.VectorText);
  TRef<TVectorText> First = Store.VectorText;
  EXPECT_TRUE(VectorTextStoreMatches(Store, Key));
  EXPECT_FALSE(VectorTextStoreMatches(Store, Key + u" "));
  EXPECT_EQ(Store.Text, Key);

  // Loading again replaces the text.
  VectorTextStoreLoad(Store, Key, Show.Get());
  EXPECT_NE(Store.VectorText.Get(), First.Get());
  EXPECT_TRUE(VectorTextStoreMatches(Store, Key));

  const TFloatPoint Measured = VectorTextStoreMeasure(Store);
  EXPECT_EQ(Store.PixelSize.X, static_cast<int32_t>(std::ceil(Measured.X)));
  EXPECT_EQ(Store.PixelSize.Y, static_cast<int32_t>(std::ceil(Measured.Y)));
  EXPECT_DOUBLE_EQ(VectorTextStoreLineHeight(Store), 20);

  // Scale 0 takes the stored scale (2); any other value is used as given.
  struct TBoundsCase {
    double Scale;
    double Expected;
  };
  for (const TBoundsCase& C : {TBoundsCase{0, 2}, TBoundsCase{2, 2}, TBoundsCase{1, 1}, TBoundsCase{3.5, 3.5}}) {
    SCOPED_TRACE(C.Scale);
    TFloatRect R{}, Direct{};
    VectorTextStoreBounds(Store, R, C.Scale);
    VectorTextBounds(*Store.VectorText, Direct, C.Expected, 0);
    EXPECT_EQ(R.Left, Direct.Left);
    EXPECT_EQ(R.Top, Direct.Top);
    EXPECT_EQ(R.Right, Direct.Right);
    EXPECT_EQ(R.Bottom, Direct.Bottom);
  }

  VectorTextStoreClear(Store);
  EXPECT_FALSE(VectorTextStoreMatches(Store, Key));
  EXPECT_EQ(VectorTextStoreLineHeight(Store), 0);
}

// The number of line-rectangle tags the store carries.
int32_t RectTagCount(TBitmapStore* Store) {
  TList* Tags = Store->LockTags(false);
  int32_t Count = 0;
  for (int32_t I = 0; Tags && I < Tags->Count(); ++I) Count += dynamic_cast<TRectListWrapper*>(Tags->Get(I)) ? 1 : 0;
  Store->UnlockTags();
  return Count;
}

TRef<TTextBitmapStore> MakeTextStore(const std::u16string& Key, TFileAccessor* Show) {
  TVectorTextStore Loaded;
  VectorTextStoreLoad(Loaded, Key, Show);
  return MakeRef<TTextBitmapStore>(u"text", Loaded.PixelSize, PixelFormatA8R8G8B8, TProgressEvent(),
                                   Loaded.VectorText, Loaded.Params, Loaded.SplitGlyphs);
}

TEST_F(TextImages, RendersTheWholeTextOrEveryGlyph) {
  constexpr uint8_t Underline = 4;
  const std::u16string WholeKey = SynthTextKey(1, 0, false);
  const std::u16string UnderlinedKey = SynthTextKey(1, Underline, false);
  const std::u16string SplitKey = SynthTextKey(1, Underline, true);
  TRef<TFileAccessor> Show =
      ShowAccessor(Dir, "all.show",
                   {{VectorTextStreamName(TextKeyToVectKey(WholeKey)), Dir.File("text.bin")},
                    {VectorTextStreamName(TextKeyToVectKey(SplitKey)), Dir.File("text.bin")},
                    {u"VectTextCache: " + std::u16string(SynthKey), GlyphCacheFile("good")}});

  // The whole text: the two squares and the triangle in opaque white, nothing else.
  TRef<TTextBitmapStore> Whole = MakeTextStore(WholeKey, Show.Get());
  TBitmap* Plain = Whole->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  ASSERT_TRUE(Plain);
  EXPECT_EQ(Plain->Width(), Whole->Store.PixelSize.X);
  EXPECT_EQ(Plain->Height(), Whole->Store.PixelSize.Y);
  const double PlainInk = InkOf(Plain);
  EXPECT_NEAR(PlainInk, 2 * SquareInk + TriangleInk, 1.0);
  std::vector<TFColorA> Row(static_cast<size_t>(Plain->Width()));
  for (int32_t Y = 0; Y < Plain->Height(); ++Y) {
    Plain->GetPixels32(Row, 0, 0, Y, Plain->Width());
    for (const TFColorA& C : Row) {
      if (C.A) {
        EXPECT_TRUE(C.R == 255 && C.G == 255 && C.B == 255);
      }
    }
  }
  EXPECT_EQ(RectTagCount(Whole.Get()), 1);
  EXPECT_TRUE(Whole->Glyphs.Count == 0 && Whole->GlyphImages.empty());

  // Underlined, the line adds ink across the gaps between the glyphs (one pixel high).
  TRef<TTextBitmapStore> Underlined = MakeTextStore(UnderlinedKey, Show.Get());
  const double UnderlinedInk = InkOf(Underlined->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr));
  EXPECT_GT(UnderlinedInk, PlainInk + 10);

  // Split: three items, three images over their bitmaps, an 8 x 8 level bitmap, and the
  // underline left out (the glyph images hold exactly the glyphs' ink).
  TRef<TTextBitmapStore> Split = MakeTextStore(SplitKey, Show.Get());
  TBitmap* Level = Split->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  ASSERT_TRUE(Level);
  EXPECT_EQ(Level->Width(), 8);
  EXPECT_EQ(Level->Height(), 8);
  ASSERT_EQ(TxtBmpListCount(Split->Glyphs), 3);
  ASSERT_EQ(Split->GlyphImages.size(), 3u);
  double SplitInk = 0;
  for (int32_t I = 0; I < 3; ++I) {
    TTxtBmpItem* Item = TxtBmpListItem(Split->Glyphs, I);
    TImage* Image = Split->GlyphImages[static_cast<size_t>(I)].Get();
    ASSERT_TRUE(Item && Image);
    EXPECT_NE(Image, Item->Image.Get());
    EXPECT_EQ(Image->Store(), Item->Image->Store());
    SplitInk += InkOf(Image->GetBitmap());
  }
  EXPECT_NEAR(SplitInk, PlainInk, 1.0);
  EXPECT_EQ(RectTagCount(Split.Get()), 1);

  // Every render adds a tag and replaces the glyphs; levels other than 0 give no bitmap.
  TMipLevel Again;
  Split->LoadLevel(Again, 0);
  EXPECT_TRUE(Again.Bitmap && Again.Owned && Again.Level == 0);
  EXPECT_EQ(RectTagCount(Split.Get()), 2);
  EXPECT_EQ(TxtBmpListCount(Split->Glyphs), 3);
  EXPECT_EQ(Split->GlyphImages.size(), 3u);
  for (int32_t Level : {1, 2}) {
    TMipLevel None;
    Split->LoadLevel(None, Level);
    EXPECT_FALSE(None.Bitmap);
    Whole->LoadLevel(None, Level);
    EXPECT_FALSE(None.Bitmap);
  }
  EXPECT_EQ(RectTagCount(Split.Get()), 2);

  // A store whose text could not be had renders a transparent image of its size.
  TRef<TTextBitmapStore> Empty = MakeRef<TTextBitmapStore>(u"none", TPoint{5, 3}, PixelFormatA8R8G8B8,
                                                           TProgressEvent(), nullptr, DefaultTextParams, false);
  TBitmap* Blank = Empty->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  ASSERT_TRUE(Blank);
  EXPECT_EQ(Blank->Width(), 5);
  EXPECT_EQ(Blank->Height(), 3);
  EXPECT_EQ(InkOf(Blank), 0);
  EXPECT_EQ(RectTagCount(Empty.Get()), 1);
}

// A canvas the text layer refuses renders as a transparent pixel without line rectangles, whole
// or split, and the refusal is logged once: the level is kept.
TEST_F(TextImages, ARefusedCanvasGivesATransparentPixel) {
  TLinesLog* Log = InstallLinesLog();
  for (bool Split : {false, true}) {
    SCOPED_TRACE(Split);
    const std::u16string Key = SynthTextKey(1, 0, Split);
    TRef<TFileAccessor> Show = SynthShow(Key, true, Split ? "split.show" : "whole.show");
    TVectorTextStore Loaded;
    VectorTextStoreLoad(Loaded, Key, Show.Get());
    ASSERT_TRUE(Loaded.VectorText);
    TTextParams P = Loaded.Params;
    P.Scale = 600;  // wider than the layer renders
    auto Store = MakeRef<TTextBitmapStore>(u"huge", TPoint{40, 10}, PixelFormatA8R8G8B8, TProgressEvent(),
                                           Loaded.VectorText, P, Split);
    const int32_t Before = Log->Count(u"Text canvas of");
    for (int Ask = 0; Ask < 2; ++Ask) {
      TBitmap* Level = Store->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
      ASSERT_TRUE(Level);
      EXPECT_EQ(Level->Width(), 1);
      EXPECT_EQ(Level->Height(), 1);
      EXPECT_EQ(InkOf(Level), 0);
    }
    EXPECT_EQ(Log->Count(u"Text canvas of"), Before + 1);
    EXPECT_EQ(TxtBmpListCount(Store->Glyphs), 0);
    EXPECT_TRUE(Store->GlyphImages.empty());
    TList* Tags = Store->LockTags(false);
    ASSERT_TRUE(Tags && Tags->Count() == 1);
    EXPECT_EQ(static_cast<TRectListWrapper*>(Tags->Get(0))->List.Count, 0);
    Store->UnlockTags();
  }
  SetLog(nullptr);
}

}  // namespace textimages_test
