// The audio-file icons: shared stores per extension, the composed picture with the extension
// written by a text producer, and the loader's place in the registry.
#include "imaging/loaders/SysMusIcoLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ImageFixtures.h"
#include "foundation/ResourceStream.h"
#include "foundation/StringList.h"
#include "imaging/ImageLoaders.h"
#include "imaging/VectorText.h"
#include "support/HexBytes.h"

namespace {

// The default bytes are no picture, so a store can only come from a loader that goes by the name.
// With false as the third argument the temporary stream keeps its own reference, and it lives
// until the call has returned.
TRef<TBitmapStore> Load(const std::u16string& Name, const std::string& Bytes = "not read") {
  return LoadBitmapStore(StreamOf(Bytes).Get(), Name, false, nullptr);
}

// Gives null both for a null store and for a store of another class, so the tests use it to ask
// which loader served a name. The pointer is borrowed and lasts only as long as the caller's
// reference.
TMusIcoStore* AsIcon(const TRef<TBitmapStore>& Store) { return dynamic_cast<TMusIcoStore*>(Store.Get()); }

TEST(MusIcoLoader, FilesOfOneExtensionShareAStoreWhileItIsHeld) {
  TRef<TBitmapStore> A = Load(u"a.mp3");
  TRef<TBitmapStore> B = Load(u"dir/b.MP3");
  ASSERT_TRUE(AsIcon(A));
  EXPECT_EQ(A, B);
  // Only A and B are counted: the cache must find the store without holding a reference, or it
  // could never go away.
  EXPECT_EQ(A->RefCount(), 2);
  EXPECT_EQ(Dims(A->Params().Size), Dims(256, 256));
  EXPECT_EQ(A->Params().PixelFormat, PixelFormatA8R8G8B8);
  EXPECT_EQ(AsIcon(A)->ExtensionText(), u"MP3");
  const int32_t Slot = AsIcon(A)->Slot();

  TRef<TBitmapStore> Wav = Load(u"d.wav");
  EXPECT_NE(AsIcon(Wav)->Slot(), Slot);

  A = nullptr;
  B = nullptr;
  TRef<TBitmapStore> C = Load(u"c.mp3");
  // The extension keeps its slot after its last store is gone, but the store is a new one: its
  // count is 1 and it carries the name of the request that made it.
  EXPECT_EQ(AsIcon(C)->Slot(), Slot);
  EXPECT_EQ(C->RefCount(), 1);
  EXPECT_EQ(C->Params().FileName, u"c.mp3");

  // Forgetting the cache leaves held stores working; the next request starts over.
  MusIconClearCache();
  // Slot -1 marks a store the cache no longer knows. C is still held here, so without the clearing
  // the next .mp3 request would return C itself.
  EXPECT_EQ(AsIcon(C)->Slot(), -1);
  EXPECT_NE(Load(u"e.mp3"), C);
  EXPECT_TRUE(C->GetLevelBitmap(0, nullptr, nullptr));
}

TEST(MusIcoLoader, TheAudioFileIsNeverRead) {
  TRef<TStream> Stream = StreamOf("whatever");
  Stream->SetPosition(3);
  RefAddRef(Stream.Get());  // the reference the loader is handed
  TRef<TBitmapStore> Store = LoadBitmapStore(Stream.Get(), u"song.ogg", true, nullptr);
  ASSERT_TRUE(AsIcon(Store));
  // The count was 2 before the call, one for Stream and one handed over with the true argument, so
  // the loader must release exactly one. The unmoved position shows that it neither read nor
  // sought.
  EXPECT_EQ(Stream->RefCount(), 1);
  EXPECT_EQ(Stream->GetPosition(), 3);
}

TEST(MusIcoLoader, NamesWithoutAnExtensionAreLeftToTheImageLoaders) {
  const std::string Gif = HexBytes(
      "47 49 46 38 39 61 01 00 01 00 80 00 00 00 00 00 FF FF FF 21 F9 04 01 00 00 00 00 2C 00 00 00 00 01 00 01 00 00 02 02 44 01 00 3B");
  // A real GIF under an empty name must still be recognised by its content, so the icon loader has
  // to decline and let the others try.
  TRef<TBitmapStore> Store = Load(u"", Gif);
  ASSERT_TRUE(Store);
  EXPECT_FALSE(AsIcon(Store));
  EXPECT_EQ(Dims(Store->Params().Size), Dims(1, 1));
  EXPECT_FALSE(Load(u"noextension", "no image at all"));
  // The dot belongs to the folder, so the extension must be looked for after the last separator
  // only. The direct call makes sure the null comes from this loader.
  EXPECT_FALSE(MusIconLoader(StreamOf("x").Get(), u"folder.d/name", false, nullptr));
}

TEST(MusIcoLoader, ServesTheAudioExtensionsBetweenPngAndGif) {
  const std::vector<TImageLoader>& Loaders = ImageLoaders();
  // Stops the test before the fixed indexes 3 to 5 below could reach past the end.
  ASSERT_GE(Loaders.size(), 6u);
  EXPECT_EQ(Loaders[4].Callback, &MusIconLoader);
  EXPECT_EQ(Loaders[4].Extensions, (std::vector<std::u16string>{u".mp3", u".wma", u".ogg", u".wav", u".m4a", u".flac"}));
  EXPECT_TRUE(LoaderHandlesExt(Loaders[3], u".png"));
  EXPECT_TRUE(LoaderHandlesExt(Loaders[5], u".gif"));
  for (const char16_t* Name : {u"a.WMA", u"a.m4a", u"a.Flac"}) EXPECT_TRUE(AsIcon(Load(Name)));
}

// A text producer that draws an opaque block of the text colour, 3 wide for each unit of
// height per character, and records what it was asked.
struct TTextLog {
  TFontParams Font;
  std::u16string Text;
  float MeasureScale = 0;
  float Scale = 0;
  uint32_t TextColor = 0, BackColor = 0;
  bool Owned = false;
};
// The producer is created inside the store through a hook, out of the test's reach, so it reports
// through this global. SetUp resets it before each test.
TTextLog TextLog;

// Carries just the string. The glyph methods answer with nothing, because TBlockProducer sizes its
// block from the number of characters and draws no outlines.
class TBlockText : public TVectorText {
 public:
  void GetLineMetrics(int32_t, TLineMetrics& M) override { M = {}; }
  int32_t GetGlyphCount(int32_t) override { return 0; }
  void GetGlyphOutline(TPath& Path, int32_t, int32_t) override { Path.Count = 0; }
  void GetGlyphInfo(TVectorGlyphInfo&, int32_t, int32_t) override {}
  std::u16string Text;
};

class TBlockProducer : public TTextProducer {
 public:
  void SetVectorText(TVectorText* VectorText, bool Owned) override {
    FText = TRef<TVectorText>(VectorText);
    TextLog.Owned = Owned;
  }
  TRef<TImage> CreateBitmapEx(uint32_t, uint32_t, double, bool, bool, const TFloatPoint&,
                              const std::u16string&) override {
    return nullptr;
  }
  void CreateGlyphBitmaps(uint32_t, uint32_t, double, bool, bool, const TFloatPoint&, TTxtBmpList&) override {}
  bool FillBackground(TDirectBitmap&, uint32_t, uint32_t) override { return false; }
  TRef<TImage> CreateBitmap(uint32_t TextColor, uint32_t BackColor, double Scale) override {
    TextLog.Scale = Scale;
    TextLog.TextColor = TextColor;
    TextLog.BackColor = BackColor;
    // Uses the same formula as the MeasureVectorText hook, so the bitmap has the size the layout
    // was worked out with. The background colour is recorded but not drawn.
    const TFloatPoint Size = MeasureBlock(FText.Get(), Scale, 0);
    TRef<TSysBitmap> B = CreateSysBitmap(static_cast<int32_t>(std::lround(Size.X)), static_cast<int32_t>(std::lround(Size.Y)),
                                         PixelFormatA8R8G8B8);
    B->FillRect({0, 0, B->Width(), B->Height()}, TextColor);
    return ImageFromBitmapHook(B.Detach(), true, u"");
  }
  static TFloatPoint MeasureBlock(TVectorText* VectorText, float Scale, float) {
    // The cast holds because the CreateVectorText hook installed by the fixture makes nothing but
    // TBlockText.
    const auto Chars = static_cast<float>(static_cast<TBlockText*>(VectorText)->Text.size());
    return {30 * Chars * Scale, 40 * Scale};
  }

 private:
  TRef<TVectorText> FText;
};

// Installs the three text hooks for one test and clears them afterwards. They are globals, and
// WithoutTextRenderingTheIconIsThePicture needs CreateTextProducer to be null.
class MusIcoText : public testing::Test {
 protected:
  void SetUp() override {
    TextLog = {};
    CreateVectorText = [](const TFontParams& Font, TStringList& Lines) {
      TextLog.Font = Font;
      TRef<TBlockText> Text = MakeRef<TBlockText>();
      // Anything but exactly one line becomes "?", which then fails the comparison of the logged
      // text.
      Text->Text = Lines.GetCount() == 1 ? Lines.Get(0) : u"?";
      TextLog.Text = Text->Text;
      return TRef<TVectorText>(Text);
    };
    MeasureVectorText = [](TVectorText* Text, double Scale, float LineSpacing) {
      TextLog.MeasureScale = Scale;
      return TBlockProducer::MeasureBlock(Text, Scale, LineSpacing);
    };
    CreateTextProducer = [] { return TRef<TTextProducer>(new TBlockProducer); };
  }
  void TearDown() override {
    CreateVectorText = nullptr;
    MeasureVectorText = nullptr;
    CreateTextProducer = nullptr;
  }
};

std::vector<TFColorA> NotePixels() {
  TRef<TResourceStream> Png = LoadResourceStream(u"MUSICNOTE");
  EXPECT_TRUE(Png);
  TRef<TImage> Note = LoadImage(Png.Get(), u".png");
  EXPECT_EQ(Dims(Note->Params().Size), Dims(256, 256));
  return PixelsARGB(*Note->GetBitmap());
}

TEST_F(MusIcoText, TheExtensionIsCentredAndItsBottom21PixelsAboveTheIconsBottom) {
  TRef<TBitmapStore> Store = Load(u"song.flac");
  const std::vector<TFColorA> Icon = PixelsARGB(*Store->GetLevelBitmap(0, nullptr, nullptr));
  EXPECT_EQ(TextLog.Text, u"FLAC");
  EXPECT_EQ(TextLog.Font.Name, u"Arial");
  EXPECT_EQ(TextLog.Font.Size, 72);
  EXPECT_EQ(TextLog.Font.Style, TFontParams::Bold);
  EXPECT_TRUE(TextLog.Owned);
  EXPECT_EQ(TextLog.MeasureScale, 1);
  // The text is measured at scale 1, giving a height of 40, and then scaled to 50 pixels: 50 / 40
  // = 1.25.
  EXPECT_FLOAT_EQ(TextLog.Scale, 50.0f / 40.0f);
  EXPECT_EQ(TextLog.TextColor, 0xFF626262u);
  EXPECT_EQ(TextLog.BackColor, 0x00626262u);

  // The text is 4 x 30 x 1.25 = 150 wide and 50 high: columns 53..202, rows 185..234.
  const std::vector<TFColorA> Note = NotePixels();
  // The block is opaque, so inside the text the note must be covered completely. The left edge is
  // (256 - 150) / 2 = 53, and the last row is 234 because the text ends at 256 - 21 = 235.
  const TFColorA Grey{98, 98, 98, 255};
  for (int32_t Y = 0; Y < 256; ++Y)
    for (int32_t X = 0; X < 256; ++X) {
      const bool InText = X >= 53 && X <= 202 && Y >= 185 && Y <= 234;
      const size_t I = static_cast<size_t>(Y * 256 + X);
      ASSERT_EQ(Icon[I], InText ? Grey : Note[I]) << X << ", " << Y;
    }
}

TEST_F(MusIcoText, TextWiderThanTheIconStartsAtItsLeftEdge) {
  // "FLACFLAC" would be 300 wide at 50 pixels high.
  TRef<TBitmapStore> Store = Load(u"x.flacflac");
  ASSERT_FALSE(Store);  // not an audio extension: no loader serves it
  // Called directly, the loader takes any extension; the list of audio extensions is applied by
  // the registry.
  Store = MusIconLoader(StreamOf("").Get(), u"x.flacflac", false, nullptr);
  const std::vector<TFColorA> Icon = PixelsARGB(*Store->GetLevelBitmap(0, nullptr, nullptr));
  const TFColorA Grey{98, 98, 98, 255};
  // Centring would start at (256 - 300) / 2 = -22; the start is held at 0 and the excess is cut
  // off on the right, so columns 0 and 255 are both grey. Row 235 is the first below the text.
  EXPECT_EQ(Icon[185 * 256 + 0], Grey);
  EXPECT_EQ(Icon[234 * 256 + 255], Grey);
  EXPECT_NE(Icon[235 * 256 + 0], Grey);
}

TEST(MusIcoLoader, WithoutTextRenderingTheIconIsThePicture) {
  ASSERT_FALSE(CreateTextProducer);
  TRef<TBitmapStore> Store = Load(u"song.wav");
  EXPECT_EQ(PixelsARGB(*Store->GetLevelBitmap(0, nullptr, nullptr)), NotePixels());
  // Smaller levels are halved from it.
  EXPECT_EQ(Store->GetLevelBitmap(2, nullptr, nullptr)->Width(), 64);
}

TEST(MusIcoLoader, StoresGoingAwayWhileOthersAskForThemAreNeverHandedOut) {
  std::atomic<bool> Failed{false};
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([&Failed] {
      for (int I = 0; I < 400; ++I) {
        // Each pass drops its reference at the end, so the shared count keeps falling to zero
        // while other threads look up the same slot. A lookup that meets a dying store must make a
        // new one instead of reviving it.
        TRef<TBitmapStore> Store = Load(u"shared.ogg");
        if (!AsIcon(Store) || Store->RefCount() < 1) Failed = true;
        if (I % 50 == 0 && !Store->GetLevelBitmap(0, nullptr, nullptr)) Failed = true;
      }
    });
  for (std::thread& T : Threads) T.join();
  EXPECT_FALSE(Failed);
  TRef<TBitmapStore> Last = Load(u"shared.ogg");
  EXPECT_GE(AsIcon(Last)->Slot(), 0);
}

}  // namespace
