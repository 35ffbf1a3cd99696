// The file accessor: streams through the source with its filter and fallback, disk paths,
// the throttled chunks of opened streams, the shared-image cache and the placeholder picture.
#include "show/FileAccessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <span>
#include <thread>

#include "appframe/LoadThrottle.h"
#include "foundation/MemoryStream.h"
#include "foundation/StringList.h"
#include "foundation/TextConv.h"
#include "imaging/ImageLoaders.h"
#include "imaging/SysBitmap.h"
#include "imaging/VectorText.h"
#include "show/PlaceholderImage.h"
#include "support/AssertText.h"
#include "support/LinesLog.h"
#include "ShowFixtures.h"
#include "support/TempDir.h"

namespace {
namespace fileaccessor_test {

// A loader for ".fake" files that start with "FAKE": a 2 x 2 picture. It counts its calls.
std::atomic<int> FakeLoads{0};

// Recognises its files by their first four bytes. On refusal it returns null, puts the position
// back and leaves the stream to the caller even if OwnsStream is set; only a successful load
// releases an owned stream.
TRef<TBitmapStore> FakeLoader(TStream* Stream, const std::u16string&, bool OwnsStream, const TLevelHookFactory&) {
  // Counted before the check, so a refused file counts as a call too.
  ++FakeLoads;
  char Head[4] = {};
  const int64_t Saved = Stream->GetPosition();
  const bool Ours = Stream->ReadBuf(Head, 3, 4) == 4 && std::string(Head, 4) == "FAKE";
  Stream->SetPosition(Saved);
  if (!Ours) return nullptr;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // others pile up meanwhile
  TRef<TSysBitmap> Bitmap = CreateSysBitmap(2, 2, PixelFormatA8R8G8B8);
  Bitmap->FillRect({0, 0, 2, 2}, 0xFF102030);
  TRef<TImage> Image = ImageFromBitmapHook(Bitmap.Detach(), true, u"fake");
  if (OwnsStream) RefRelease(Stream);
  // Image goes away on return, so the store needs a reference of its own to outlive it.
  return ShareRef(Image->Store());
}

// A loader for ".boom" files that fails with a reason.
TRef<TBitmapStore> BoomLoader(TStream*, const std::u16string&, bool, const TLevelHookFactory&) {
  // The message reaches the log as "runtime_error: the header is broken", which a test below
  // compares word for word.
  throw std::runtime_error("the header is broken");
}

// Each test that needs the loaders calls this, in whatever order the tests run; the once flag
// keeps them from being registered again.
void RegisterFakeLoader() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisterImageLoader(FakeLoader, {u".fake"});
    RegisterImageLoader(BoomLoader, {u".boom"});
  });
}

// A disk source that counts its opens.
class TCountingSource : public TRealFileSource {
 public:
  std::atomic<int> Opens{0};
  TRef<TStream> OpenStream(const std::u16string& Name) override {
    // Counted before the attempt, so opening a missing file counts as well; the placeholder test
    // depends on that.
    ++Opens;
    return TRealFileSource::OpenStream(Name);
  }
};

// What the recording text producer was asked.
struct TTextLog {
  // Lines are appended, so the log has to be reset before each picture, or the lines of the
  // previous one would still be in front.
  std::vector<std::u16string> Lines;
  TFontParams Font;
  uint32_t TextColor = 0, BackColor = 0;
  float Scale = 0;
  bool Owned = false;
} TextLog;

// A text without glyphs: the recording producer only counts what it was given.
class TRecordedText : public TVectorText {
 public:
  void GetLineMetrics(int32_t, TLineMetrics& M) override { M = {}; }
  int32_t GetGlyphCount(int32_t) override { return 0; }
  void GetGlyphOutline(TPath& Path, int32_t, int32_t) override { Path.Count = 0; }
  void GetGlyphInfo(TVectorGlyphInfo&, int32_t, int32_t) override {}
};

class TRecordingProducer : public TTextProducer {
 public:
  // Keeps the text alive as long as the producer and only notes the Owned flag for the test.
  void SetVectorText(TVectorText* Text, bool Owned) override {
    FText = TRef<TVectorText>(Text);
    TextLog.Owned = Owned;
  }
  TRef<TImage> CreateBitmapEx(uint32_t, uint32_t, double, bool, bool, const TFloatPoint&,
                              const std::u16string&) override {
    return nullptr;
  }
  void CreateGlyphBitmaps(uint32_t, uint32_t, double, bool, bool, const TFloatPoint&, TTxtBmpList&) override {}
  bool FillBackground(TDirectBitmap&, uint32_t, uint32_t) override { return false; }
  // The one method here that yields a picture. Its size is always 8 x 4, whatever the text, so a
  // width of 8 tells a test that the placeholder came from this producer.
  TRef<TImage> CreateBitmap(uint32_t TextColor, uint32_t BackColor, double Scale) override {
    TextLog.TextColor = TextColor;
    TextLog.BackColor = BackColor;
    TextLog.Scale = Scale;
    TRef<TSysBitmap> B = CreateSysBitmap(8, 4, PixelFormatA8R8G8B8);
    B->FillRect({0, 0, 8, 4}, BackColor);
    return ImageFromBitmapHook(B.Detach(), true, u"");
  }

 private:
  TRef<TVectorText> FText;
};

// Puts the recording functions into the three global text hooks while it lives. The destructor
// sets them to null rather than to their former values, so from then on placeholders are made
// without text.
class TTextHooks {
 public:
  TTextHooks() {
    TextLog = {};
    CreateVectorText = [](const TFontParams& Font, TStringList& Lines) {
      TextLog.Font = Font;
      // The strings are copied, as the list belongs to the caller and may be gone when the test
      // looks at them.
      for (int32_t I = 0; I < Lines.GetCount(); ++I) TextLog.Lines.push_back(Lines.Get(I));
      return TRef<TVectorText>(MakeRef<TRecordedText>());
    };
    MeasureVectorText = [](TVectorText*, double, float) { return TFloatPoint{8, 4}; };
    CreateTextProducer = [] { return TRef<TTextProducer>(new TRecordingProducer); };
  }
  ~TTextHooks() {
    CreateVectorText = nullptr;
    MeasureVectorText = nullptr;
    CreateTextProducer = nullptr;
  }
};

// Reads one pixel of level 0 and packs it as 0xAARRGGBB: alpha 0xFF with 0x64 in each colour gives
// 0xFF646464. The channels are widened to unsigned first, as alpha shifted by 24 would not fit a
// signed int.
uint32_t PixelAt(TImage& Image, int32_t X, int32_t Y) {
  TBitmap* B = Image.Store()->GetLevelBitmap(0, PixelFormatA8R8G8B8, nullptr);
  TFColorA C{};
  B->GetPixels32(std::span<TFColorA>(&C, 1), 0, X, Y, 1);
  return uint32_t{C.A} << 24 | uint32_t{C.R} << 16 | uint32_t{C.G} << 8 | C.B;
}

}  // namespace fileaccessor_test
using namespace fileaccessor_test;

TEST(FileAccessor, OneNameInAnyCaseSharesOneHandlePerSource) {
  RegisterFakeLoader();
  TTempDir Dir;
  Dir.Write("pic.fake", "FAKE picture");
  // Handles held elsewhere may already be counted, so the checks use the difference.
  const int Before = LiveImageHandleCount();
  FakeLoads = 0;
  TRef<TFileAccessor> A = CreateDefaultFileAccessor();
  TRef<TFileAccessor> B = CreateDefaultFileAccessor();
  // Each default accessor has a source with its own id, which is why the same file is decoded
  // again for B below.
  EXPECT_NE(A->Source()->Id(), B->Source()->Id());
  {
    TRef<show::TVykImage> One = GetImage(A.Get(), U(Dir.File("pic.fake")));
    TRef<show::TVykImage> Two = GetImage(A.Get(), U(Dir.Path()) + u"/PIC.Fake");
    ASSERT_TRUE(One && Two);
    EXPECT_EQ(One->Handle(), Two->Handle());
    EXPECT_EQ(One->Store(), Two->Store());
    // The second request, in another case, was served by the handle of the first without another
    // decode.
    EXPECT_EQ(FakeLoads.load(), 1);
    TRef<show::TVykImage> Other = GetImage(B.Get(), U(Dir.File("pic.fake")));
    EXPECT_NE(Other->Handle(), One->Handle());
    EXPECT_EQ(FakeLoads.load(), 2);
    EXPECT_EQ(LiveImageHandleCount(), Before + 2);
    TRef<TImage> Copy = One->Clone();
    One = nullptr;
    Two = nullptr;
    EXPECT_EQ(LiveImageHandleCount(), Before + 2);  // the clone keeps the handle
  }
  EXPECT_EQ(LiveImageHandleCount(), Before);
  // Without an accessor the request fails with an assertion that names the picture.
  EXPECT_EQ(AssertTextOf([] { GetImage(nullptr, u"x\\a.png"); }), u"TFileAccessor not Assigned for fn: \"x\\a.png\"");
}

TEST(FileAccessor, AnImageCallbackWinsOverTheFile) {
  RegisterFakeLoader();
  TTempDir Dir;
  Dir.Write("cb.fake", "FAKE picture");
  FakeLoads = 0;
  TRef<TFileAccessor> Accessor = CreateDefaultFileAccessor();
  // Static because the lambda must be free of captures to be passed as a plain function with a
  // context pointer.
  static TRef<TImage> Supplied;
  TRef<TSysBitmap> Bitmap = CreateSysBitmap(3, 1, PixelFormatA8R8G8B8);
  Supplied = ImageFromBitmapHook(Bitmap.Detach(), true, u"supplied");
  auto Answer = [](void*, TFileSource*, const std::u16string& Name) -> TRef<TImage> {
    // The name arrives with its full path, hence the comparison of the ending. For any other name
    // the answer is null.
    return Name.ends_with(u"cb.fake") ? Supplied : nullptr;
  };
  TRef<TCallbackHandle> Handle = Accessor->Source()->AddImageCallback(TImageCallbackMethod(Answer, nullptr));
  {
    // The inner scope drops this image before the callback is removed; were it still held, the
    // later request could be answered with it instead of the file.
    TRef<show::TVykImage> Image = GetImage(Accessor.Get(), U(Dir.File("cb.fake")));
    EXPECT_EQ(Image->Store(), Supplied->Store());
    EXPECT_EQ(FakeLoads.load(), 0);
  }
  Handle = nullptr;  // unregistered: the file is read again
  EXPECT_FALSE(Accessor->Source()->FindCallbackImage(U(Dir.File("cb.fake"))));
  TRef<show::TVykImage> FromFile = GetImage(Accessor.Get(), U(Dir.File("cb.fake")));
  EXPECT_EQ(FakeLoads.load(), 1);
  // The static outlives the test, so the picture is let go here.
  Supplied = nullptr;
}

TEST(FileAccessor, StreamsFiltersFallbacksAndDiskPaths) {
  TTempDir Dir;
  Dir.Write("a.png", "png bytes");
  Dir.Write("music.mp3", "mp3 bytes");
  TRef<TFileAccessor> Accessor = CreateDefaultFileAccessor();
  // The part from the bar on is not part of the file name: the 9 bytes of a.png are opened.
  TRef<TStream> S = Accessor->OpenStream(U(Dir.File("a.png")) + u"|frame2");
  ASSERT_TRUE(S);
  EXPECT_EQ(S->GetSize(), 9);
  EXPECT_FALSE(Accessor->OpenStream(U(Dir.File("missing.png"))));

  // The sizes tell the streams apart: 9 is the file, 3 the fallback and 5 the filter's
  // replacement.
  Accessor->Fallback = [](const std::u16string&) -> TRef<TStream> { return MakeRef<TMemoryStream>(std::vector<uint8_t>(3)); };
  Accessor->Filter = [](const std::u16string&, TRef<TStream>& Stream) { Stream = MakeRef<TMemoryStream>(std::vector<uint8_t>(5)); };
  // A size of 3 also shows that the filter was not applied to the fallback's stream.
  EXPECT_EQ(Accessor->OpenStream(U(Dir.File("missing.png")))->GetSize(), 3);
  EXPECT_EQ(Accessor->OpenStream(U(Dir.File("a.png")))->GetSize(), 5);

  // A path from another machine. It cannot be resolved until BaseFolder is set; then its last part
  // is looked for there, and Name is rewritten to the path found.
  std::u16string Name = u"C:\\Users\\x\\music.mp3";
  EXPECT_FALSE(Accessor->ResolveDiskPath(Name));
  EXPECT_FALSE(Accessor->OpenDiskFile(Name));
  Accessor->BaseFolder = U(Dir.Path());
  EXPECT_TRUE(Accessor->ResolveDiskPath(Name));
  EXPECT_EQ(Name, U(Dir.File("music.mp3")));
  // The file on disk is "music.mp3", so the lookup in the base folder ignores case.
  EXPECT_TRUE(Accessor->OpenDiskFile(u"C:\\Users\\x\\MUSIC.MP3"));

  // The clone shares the source and takes the base folder, but not the two hooks; whoever needs
  // them must set them again.
  TRef<TFileAccessor> Copy = Accessor->Clone();
  EXPECT_EQ(Copy->Source(), Accessor->Source());
  EXPECT_EQ(Copy->BaseFolder, Accessor->BaseFolder);
  EXPECT_FALSE(Copy->Filter);
  EXPECT_FALSE(Copy->Fallback);

  ASSERT_TRUE(DefaultFileAccessor());
  // Holds the old default while another takes its place, so that it can be put back. The default
  // is global, and later tests would otherwise look into this test's folder.
  TRef<TFileAccessor> OldDefault = ShareRef(DefaultFileAccessor());
  SetDefaultFileAccessor(Copy);
  // New default accessors take their base folder from the current default.
  EXPECT_EQ(CreateDefaultFileAccessor()->BaseFolder, U(Dir.Path()));
  SetDefaultFileAccessor(OldDefault);
}

TEST(FileAccessor, OpenedStreamsAskTheLoadThrottleEveryChunk) {
  TTempDir Dir;
  Dir.Write("big.bin", std::string(100 * 1024, 'b'));
  TRef<TFileAccessor> Accessor = CreateDefaultFileAccessor();
  static std::atomic<int> Calls;
  Calls = 0;
  SetLoadCallBack(TLoadCallBack([](void*, void* Arg) {
    ++Calls;
    return Arg != nullptr;
  }, nullptr));
  TRef<TStream> S = Accessor->OpenStream(U(Dir.File("big.bin")));
  std::string Bytes(100 * 1024, '\0');
  EXPECT_EQ(S->Read(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, 0, static_cast<int32_t>(Bytes.size())),
            100 * 1024);
  // The stream reads in chunks of 32768 bytes and asks before each: 102400 bytes are three full
  // chunks and a rest of 4096, so four calls.
  EXPECT_EQ(Calls.load(), 4);
  SetLoadCallBack(TLoadCallBack());

  // In this mode the read ends after the first chunk: 32768 of the 102400 bytes arrive, and a
  // caller has to look at the returned count. The mode is global and is set back to 0 below.
  SetLoadThrottleMode(3);
  S = Accessor->OpenStream(U(Dir.File("big.bin")));
  EXPECT_EQ(S->Read(Bytes.data(), static_cast<int32_t>(Bytes.size()) - 1, 0, static_cast<int32_t>(Bytes.size())),
            32768);
  SetLoadThrottleMode(0);
}

TEST(FileAccessor, AMissingPictureGetsThePlaceholderOnce) {
  RegisterFakeLoader();
  TTempDir Dir;
  Dir.Write("bad.fake", "not a picture");
  TRef<TCountingSource> Source = MakeRef<TCountingSource>();
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  {
    TTextHooks Hooks;
    // Either separator ends the folder part, so the caption shows "b.png" for both names.
    for (const char16_t* Name : {u"x\\a\\b.png", u"x/a/b.png"}) {
      TextLog = {};
      TRef<show::TVykImage> Image = GetImage(Accessor.Get(), Name);
      ASSERT_TRUE(Image);
      EXPECT_EQ(TextLog.Lines, (std::vector<std::u16string>{u" Image not found ", u" b.png "}));
      EXPECT_EQ(TextLog.Font.Name, u"Arial");
      EXPECT_EQ(TextLog.Font.Size, 72);
      EXPECT_TRUE(TextLog.Owned);
      EXPECT_EQ(TextLog.TextColor, 0xFFE6E6E6u);
      EXPECT_EQ(TextLog.BackColor, 0xFF646464u);
      EXPECT_FLOAT_EQ(TextLog.Scale, 0.5f);
      EXPECT_EQ(Image->Params().Size.X, 8);
    }
    TextLog = {};
    // This file exists, but its loader refuses it, so the caption speaks of a load error instead
    // of a missing image.
    TRef<show::TVykImage> Bad = GetImage(Accessor.Get(), U(Dir.File("bad.fake")));
    EXPECT_EQ(TextLog.Lines, (std::vector<std::u16string>{u" Image load error: ", u" bad.fake "}));
    // The first argument chooses between not found and load error, the second selects the video
    // wording.
    EXPECT_EQ(PlaceholderCaption(false, true), u"Video not found");
    EXPECT_EQ(PlaceholderCaption(true, true), u"Video load error:");
  }
  // Without text rendering: the background colour alone, made once while it is held.
  Source->Opens = 0;
  TRef<show::TVykImage> First = GetImage(Accessor.Get(), u"gone\\c.png");
  ASSERT_TRUE(First);
  EXPECT_EQ(First->Params().Size.X, 1);
  EXPECT_EQ(First->Params().Size.Y, 1);
  EXPECT_EQ(PixelAt(*First, 0, 0), 0xFF646464u);
  TRef<show::TVykImage> Again = GetImage(Accessor.Get(), u"GONE/C.PNG" + std::u16string());
  // First is still held, so this request gets its store and opens nothing.
  TRef<show::TVykImage> Same = GetImage(Accessor.Get(), u"gone\\c.png");
  EXPECT_EQ(Same->Store(), First->Store());
  EXPECT_EQ(Source->Opens.load(), 2);  // "gone\c.png" once, "GONE/C.PNG" (another key) once
}

// A picture that no loader takes shows the error placeholder and leaves one line in the log,
// with its name and why; asked for again while shown, it is neither loaded nor logged again.
TEST(FileAccessor, APictureNoLoaderTakesIsLoggedOnceWithWhy) {
  RegisterFakeLoader();
  TTempDir Dir;
  TLinesLog* Log = InstallLinesLog();
  TRef<TFileAccessor> Accessor = CreateDefaultFileAccessor();
  const struct {
    const char* File;
    std::u16string Why;
  } Cases[] = {
      {"icon.ico", u"no loader for this format"},
      {"bad.fake", u"no loader could read it"},
      {"bad.boom", u"runtime_error: the header is broken"},
  };
  // Three ways to fail: no loader is registered for the extension, the loader refuses the content,
  // or the loader throws. Each leaves its own reason in the log.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    Dir.Write(C.File, "not a picture");
    const std::u16string Name = U(Dir.File(C.File));
    // Both images are kept, so the second request comes while the first placeholder is still
    // shown.
    TRef<show::TVykImage> Images[2];
    for (TRef<show::TVykImage>& Image : Images) {
      Image = GetImage(Accessor.Get(), Name);
      ASSERT_TRUE(Image);
      EXPECT_TRUE(IsPlaceholderImage(Image.Get()));
    }
    EXPECT_EQ(Log->Count(u"Image load error: " + Name + u": " + C.Why), 1);
    // Counts the bare name too, which would catch a second line about the same picture in other
    // words.
    EXPECT_EQ(Log->Count(Name), 1) << "logged once";
  }
  SetLog(nullptr);
}

TEST(FileAccessor, EightThreadsDecodeOnePictureOnceAndReleaseItAnywhere) {
  RegisterFakeLoader();
  TTempDir Dir;
  Dir.Write("shared.fake", "FAKE shared");
  TRef<TFileAccessor> Accessor = CreateDefaultFileAccessor();
  const int Before = LiveImageHandleCount();
  FakeLoads = 0;
  // Sized in advance: each thread writes only its own element, so the vector needs no lock. The
  // index is captured by value because the loop changes it.
  std::vector<TRef<show::TVykImage>> Images(8);
  std::vector<std::thread> Threads;
  for (size_t I = 0; I < Images.size(); ++I)
    Threads.emplace_back([&, I] { Images[I] = GetImage(Accessor.Get(), U(Dir.File("shared.fake"))); });
  for (std::thread& T : Threads) T.join();
  // The loader's delay lets the requests overlap, yet only one of them decodes; the others receive
  // the same store.
  EXPECT_EQ(FakeLoads.load(), 1);
  for (const auto& Image : Images) {
    ASSERT_TRUE(Image);
    EXPECT_EQ(Image->Store(), Images[0]->Store());
  }
  EXPECT_EQ(LiveImageHandleCount(), Before + 1);
  // The threads are joined by now; destroying one that is still joinable would end the program.
  Threads.clear();
  // Each reference is dropped on a new thread, so the last release happens on a thread that did
  // not load the picture.
  for (size_t I = 0; I < Images.size(); ++I) Threads.emplace_back([&, I] { Images[I] = nullptr; });
  for (std::thread& T : Threads) T.join();
  EXPECT_EQ(LiveImageHandleCount(), Before);
}

}  // namespace
