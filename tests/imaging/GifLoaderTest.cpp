#include "imaging/loaders/GifLoader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

#include "GifFixtures.h"
#include "foundation/StringStream.h"
#include "imaging/ImageLoaders.h"
#include "imaging/ImageTags.h"
#include "imaging/PixFmtHasAlpha.h"
#include "imaging/loaders/FPReaderGif.h"
#include "support/LinesLog.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace gif_loader_test {  // own scope: other files of the unity batch use the same helper names

using namespace std::string_literals;

namespace {

// The store the registry makes of a fixture under a name ending in Ext.
TRef<TBitmapStore> Load(const std::string& Fixture, const std::u16string& Ext) {
  TRef<TStream> S = GifStream(Fixture);
  return LoadBitmapStore(S.Get(), u"pictures/" + std::u16string(Fixture.begin(), Fixture.end()) + Ext, false,
                         nullptr);
}

TBitmap* Level0(TBitmapStore& Store) { return Store.GetLevelBitmap(0, nullptr, nullptr); }

std::pair<int32_t, int32_t> Dims(int32_t W, int32_t H) { return {W, H}; }

// The process's peak resident memory so far, in MiB (the case that reads it runs alone:
// ALONE in tests/CMakeLists.txt).
int64_t PeakMiB() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss / 1024;
}
template <class T>
std::pair<int32_t, int32_t> Dims(const T& B) {
  return {B->Width(), B->Height()};
}

}  // namespace

// A GIF that is not animated is the same still under every name, its first frame's own
// rectangle, and gets no atlas tag.
TEST(GifLoader, StillUnderEveryName) {
  for (const char16_t* Ext : {u".gif", u".GIF", u".gif_first_frame", u".gif|framesatlas"}) {
    TRef<TBitmapStore> Store = Load("single", Ext);
    ASSERT_TRUE(Store);
    TBitmap* B = Level0(*Store);
    EXPECT_EQ(Dims(B), Dims(3, 2));
    EXPECT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
    EXPECT_EQ(CompareToPicture(*B, 0, "123/456"), "");
    EXPECT_EQ(Store->FindTag<TTilesTag>(), nullptr);
  }
  // An animation under the still names is its first frame.
  TRef<TBitmapStore> First = Load("dispose2", u".gif");
  EXPECT_EQ(CompareToPicture(*Level0(*First), 0, "123456/234567/345678/456789/56789a/6789ab"), "");
  EXPECT_EQ(First->FindTag<TTilesTag>(), nullptr);
}

// Cell i of the atlas shows the screen after frame i, composed with the earlier frames by
// their disposal methods; every frame stays inside its own cell.
TEST(GifLoader, AtlasComposesFramesByDisposalMethod) {
  struct {
    std::string File;
    int32_t Width;
    std::vector<std::string> Cells;
  } const Cases[] = {
      // 1: frame 1 drawn over frame 0.
      {"dispose1", 4, {"1234/2345/3456/4567", "1234/2995/3996/4567"}},
      // 2: frame 1's rectangle cleared for frame 2, which keeps what it draws there.
      {"dispose2",
       6,
       {"123456/234567/345678/456789/56789a/6789ab", "123456/255557/355658/456759/55555a/6789ab",
        "773456/77...7/3....8/4....9/5....a/6789ab"}},
      // 3: back to the last frame that was kept.
      {"dispose3", 4, {"1234/2345/3456/4567", "8888/8888/8888/8888", "9234/2345/3456/4567"}},
      // A frame reaching past the screen's right edge does not spill into the next cell.
      {"spill", 4, {"..12/..56", "..../...9"}},
  };
  for (const auto& C : Cases) {
    TRef<TBitmapStore> Store = Load(C.File, u".gif|framesatlas");
    ASSERT_TRUE(Store) << C.File;
    TBitmap* Atlas = Level0(*Store);
    const int32_t N = static_cast<int32_t>(C.Cells.size());
    EXPECT_EQ(Atlas->Width(), N * C.Width) << C.File;
    for (int32_t I = 0; I < N; ++I) EXPECT_EQ(CompareToPicture(*Atlas, I * C.Width, C.Cells[I]), "") << C.File << I;
    TTilesTag* Tag = Store->FindTag<TTilesTag>();
    ASSERT_TRUE(Tag) << C.File;
    EXPECT_EQ(Tag->Count, N);
    EXPECT_EQ(Tag->Columns, N);
    EXPECT_EQ(Tag->Rows, 1);
    EXPECT_EQ(Tag->TileWidth, C.Width);
  }
}

TEST(GifLoader, AtlasTagTellsTheTiming) {
  TRef<TBitmapStore> Store = Load("delays", u".gif|framesatlas");
  ASSERT_TRUE(Store);
  TTilesTag* Tag = Store->FindTag<TTilesTag>();
  ASSERT_TRUE(Tag);
  EXPECT_EQ(std::string(Tag->FrameTimes.View()), "50,50,100");
  EXPECT_EQ(Tag->TotalTime, 200);
  EXPECT_EQ(Tag->FrameTime, 66);
  EXPECT_EQ(Tag->LoopCount, 0);
  EXPECT_EQ(Tag->TileWidth, 2);
  EXPECT_EQ(Tag->TileHeight, 2);
  EXPECT_EQ(CompareToPicture(*Level0(*Store), 4, "33/33"), "");

  TRef<TBitmapStore> Once = Load("loop_none", u".gif|framesatlas");
  ASSERT_TRUE(Once->FindTag<TTilesTag>());
  EXPECT_EQ(Once->FindTag<TTilesTag>()->LoopCount, 1);
}

// The atlas keeps N x W x H within 52,428,800 pixels: 52 frames of 1000 x 1000, 170 of
// 640 x 480; the frames after those are left out.
TEST(GifLoader, AtlasFrameCaps) {
  struct {
    std::string File;
    int32_t W, H, Frames;
  } const Cases[] = {{"cap1000", 1000, 1000, 52}, {"cap640", 640, 480, 170}};
  for (const auto& C : Cases) {
    TRef<TBitmapStore> Store = Load(C.File, u".gif|framesatlas");
    ASSERT_TRUE(Store) << C.File;
    TBitmap* Atlas = Level0(*Store);
    EXPECT_EQ(Dims(Atlas), Dims(C.Frames * C.W, C.H)) << C.File;
    TTilesTag* Tag = Store->FindTag<TTilesTag>();
    ASSERT_TRUE(Tag);
    EXPECT_EQ(Tag->Count, C.Frames);
    EXPECT_EQ(Tag->TotalTime, 20 * C.Frames);
    EXPECT_EQ(Tag->FrameTimes.Length(), 3 * C.Frames - 1);  // "20" each, joined by ","
    // Frame i draws the pixel (i, 0) and keeps the earlier ones.
    const int32_t Last = (C.Frames - 1) * C.W;
    for (int32_t X : {0, C.Frames - 1}) EXPECT_EQ(PixelAt(*Atlas, Last + X, 0), FixtureColor(1)) << C.File;
    EXPECT_EQ(PixelAt(*Atlas, Last + C.Frames, 0), 0u) << C.File;
    EXPECT_EQ(PixelAt(*Atlas, Last, C.H - 1), 0u) << C.File;
  }
}

// Files the loader declines, refuses or reads as far as they go; it never raises.
TEST(GifLoader, DeclinesAndDamagedFiles) {
  struct {
    std::string Fixture;  // empty: Bytes
    std::string Bytes;
    std::u16string Ext;
    int32_t Width, Height;  // 0: no store
    bool Tag;
  } const Cases[] = {
      {"", "GIF88a\x01\x00\x01\x00\x00\x00\x00,"s, u".gif", 0, 0, false},
      {"", "GIF89", u".gif", 0, 0, false},
      {"noimage", "", u".gif", 0, 0, false},
      {"hugeframe", "", u".gif", 0, 0, false},
      // A screen too large for one cell: the first frame as a still.
      {"hugescreen", "", u".gif|framesatlas", 1, 1, false},
      {"truncated", "", u".gif", 8, 8, false},
      {"codesize12", "", u".gif", 2, 2, false},
      {"codesize12", "", u".gif|framesatlas", 2, 2, false},
      {"zeroframe", "", u".gif|framesatlas", 4, 2, true},
      // Cut off inside the global colour table, inside the image descriptor (after the
      // header, the 768-byte table and the graphic control block), inside a local table.
      {"", GifFixture("single").substr(0, 13 + 100), u".gif", 0, 0, false},
      {"", GifFixture("single").substr(0, 13 + 768 + 8 + 5), u".gif", 0, 0, false},
      {"", GifFixture("local4").substr(0, 13 + 8 + 10 + 6), u".gif", 0, 0, false},
  };
  for (const auto& C : Cases) {
    const std::string Bytes = C.Fixture.empty() ? C.Bytes : GifFixture(C.Fixture);
    TRef<TStream> Plain(new TStringStream(Bytes));
    TRef<TBitmapStore> Store = LoadGifImage(Plain.Get(), u"x", false, nullptr, C.Ext == u".gif|framesatlas");
    const std::string Name = C.Fixture.empty() ? C.Bytes : C.Fixture;
    if (C.Width == 0) {
      EXPECT_FALSE(Store) << Name;
      EXPECT_EQ(Plain->GetPosition(), 0) << Name;
      continue;
    }
    ASSERT_TRUE(Store) << Name;
    EXPECT_EQ(Dims(Level0(*Store)), Dims(C.Width, C.Height)) << Name;
    EXPECT_EQ(Store->FindTag<TTilesTag>() != nullptr, C.Tag) << Name;
  }
}

TEST(GifLoader, RegisteredLoadersReleaseTheStreamTheyRead) {
  TRef<TStream> S = GifStream("anim");
  RefAddRef(S.Get());  // the reference handed over
  TRef<TBitmapStore> Store = LoadBitmapStore(S.Get(), u"a.gif_first_frame", true, nullptr);
  ASSERT_TRUE(Store);
  EXPECT_EQ(S->RefCount(), 1);
  EXPECT_TRUE(LoadImageFromBytes(TByteString::FromString(GifFixture("anim")), u"a.gif"));
  EXPECT_FALSE(LoadImageFromBytes(TByteString::FromString(GifFixture("noimage")), u"a.gif"));
}

TEST(GifLoader, ReuseOrCreateSizedBitmap) {
  TRef<TSysBitmap> B;
  EXPECT_TRUE(ReuseOrCreateSizedBitmap(B, {AV_PIX_FMT_RGBA, 4, 3}));
  ASSERT_TRUE(B);
  EXPECT_EQ(Dims(B), Dims(4, 3));
  EXPECT_EQ(B->PixelFormat(), PixelFormatA8R8G8B8);
  TSysBitmap* Kept = B.Get();
  EXPECT_TRUE(ReuseOrCreateSizedBitmap(B, {AV_PIX_FMT_YUV420P, 4, 3}));
  EXPECT_EQ(B.Get(), Kept);  // same size: kept whatever the format
  EXPECT_TRUE(ReuseOrCreateSizedBitmap(B, {AV_PIX_FMT_YUV420P, 5, 3}));
  EXPECT_EQ(Dims(B), Dims(5, 3));
  EXPECT_EQ(B->PixelFormat(), PixelFormatR8G8B8);
  for (TSizedBitmapInfo Empty : {TSizedBitmapInfo{AV_PIX_FMT_RGBA, 0, 3}, TSizedBitmapInfo{AV_PIX_FMT_RGBA, 4, -1}}) {
    EXPECT_FALSE(ReuseOrCreateSizedBitmap(B, Empty));
    EXPECT_FALSE(B);
  }
}

// A 29-byte GIF whose 32768 x 4096 frame has two bytes of codes used to cost a 512 MiB frame
// and 128 MiB of indices before a byte was decoded. LZW gives at most 2731 indices per byte,
// so the frame is skipped (with a warning) after its data was read: no store, as a still or
// as an atlas, and the peak memory grows by less than 32 MiB.
TEST(GifLoader, AFrameItsDataCannotFillCostsNothing) {
  TLinesLog* Log = InstallLinesLog();
  const int64_t Before = PeakMiB();
  for (bool Atlas : {false, true}) {
    TRef<TStream> S = GifStream("lzwbomb");
    EXPECT_FALSE(LoadGifImage(S.Get(), u"bomb.gif", false, nullptr, Atlas)) << Atlas;
  }
  EXPECT_LT(PeakMiB() - Before, 32);
  EXPECT_TRUE(Log->Has(u"GIF Warning: a frame of 32768 x 4096 pixels has 2 bytes of data, too few to fill it"));
}

// A later frame wholly outside the 4 x 2 screen is not read for the atlas (it would be a
// 2000 x 2000 bitmap): its cell keeps the first frame; the still is the first frame.
TEST(GifLoader, AtlasFramesAreReadOnlyAsFarAsTheScreen) {
  TRef<TBitmapStore> Still = Load("offscreen", u".gif");
  ASSERT_TRUE(Still);
  EXPECT_EQ(Dims(Level0(*Still)), Dims(4, 2));
  TRef<TBitmapStore> Store = Load("offscreen", u".gif|framesatlas");
  ASSERT_TRUE(Store);
  TBitmap* Atlas = Level0(*Store);
  EXPECT_EQ(Dims(Atlas), Dims(8, 2));
  for (int32_t Cell : {0, 4}) EXPECT_EQ(CompareToPicture(*Atlas, Cell, "0123/4567"), "") << Cell;

  // The reader itself: clipped, the frame outside is one transparent pixel; unclipped, whole.
  for (bool Clip : {true, false}) {
    auto Reader = MakeRef<TFPReaderGif>();
    TRef<TStream> S = GifStream("offscreen");
    TRef<TDirectBitmap> Frame;
    Reader->ReadFirstFrame(S.Get(), Frame);
    Reader->ClipToScreen = Clip;
    Reader->ReadNextFrame(S.Get(), Frame);
    ASSERT_TRUE(Frame) << Clip;
    EXPECT_EQ(Dims(Frame), Clip ? Dims(1, 1) : Dims(2000, 2000));
  }
  // A frame partly on the screen keeps that part: "spill" puts a 4 x 2 frame at x = 2.
  auto Reader = MakeRef<TFPReaderGif>();
  TRef<TStream> S = GifStream("spill");
  TRef<TDirectBitmap> Frame;
  Reader->ReadFirstFrame(S.Get(), Frame);
  S->SetPosition(0);
  Reader->ClipToScreen = true;
  Reader->ReadFirstFrame(S.Get(), Frame);
  ASSERT_TRUE(Frame);
  EXPECT_EQ(Dims(Frame), Dims(2, 2));
  EXPECT_EQ(CompareToPicture(*Frame, 0, "12/56"), "");
}
}  // namespace gif_loader_test
