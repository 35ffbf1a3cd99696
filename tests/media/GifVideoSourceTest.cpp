// The GIF frame source: timing and looping, frames composed by their disposals, key frames and
// decode counts, frames that cannot be decoded, and its place in front of the FFmpeg hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "media/GifVideoSource.h"
#include "media/MemoryYUVImage.h"
#include "support/LinesLog.h"
#include "VideoSourceFixtures.h"

namespace gifvideosource_test {

using namespace videosourcetest;

// The colour of palette index I in the GIF fixtures: red I, green 2I, blue 255 - I.
TFColorA Ink(int I) {
  return {static_cast<uint8_t>(255 - I), static_cast<uint8_t>(2 * I), static_cast<uint8_t>(I), 255};
}
constexpr TFColorA Clear{0, 0, 0, 0};

TRef<TGifVideoSource> OpenGif(const std::string& Name, const std::u16string& FileName = u"a.gif") {
  InitializeImaging();
  TRef<TFrameSource> S = CreateGifFrameSource(StreamOf(GifFixture(Name)).Detach(), true, FileName, false, true);
  return TRef<TGifVideoSource>(ShareRef(dynamic_cast<TGifVideoSource*>(S.Get())));
}

// The consumer's frame N as a bitmap.
TRef<TDirectBitmap> FrameOf(TGifVideoSource& S, int32_t N) {
  auto B = MakeRef<TDirectBitmap>(S.Params.Width, S.Params.Height, PixelFormatA8R8G8B8);
  EXPECT_TRUE(S.SeekFrame(N));
  EXPECT_TRUE(S.GetFrameBitmap(B.Get())) << N;
  return B;
}
TFColorA At(const TDirectBitmap& B, int X, int Y) { return B.Rows32()[static_cast<size_t>(Y)][static_cast<size_t>(X)]; }
bool Same(TFColorA A, TFColorA B) { return A.A == 0 && B.A == 0 ? true : A == B; }

// The canvas of frame N of the dot fixtures: dots 0 to N.
void ExpectDots(const TDirectBitmap& B, int32_t N) {
  for (int I = 0; I < 64; ++I) {
    const TFColorA Want = I <= N ? Ink(I + 1) : Clear;
    EXPECT_TRUE(Same(At(B, I % 8, I / 8), Want)) << "frame " << N << " dot " << I;
  }
}

TEST(GifVideoSource, ZeroDelaysCountAsFiftyMillisecondsAndEndlessLoopsWrap) {
  auto S = OpenGif("zerodelay10");
  ASSERT_TRUE(S);
  EXPECT_DOUBLE_EQ(S->Params.FrameRate, 20.0);
  EXPECT_EQ(S->Params.DurationMs, 500);
  EXPECT_EQ(S->Params.FrameCount, 1000000);
  EXPECT_EQ(S->Params.CodecName, u"GIF");
  EXPECT_TRUE(S->Params.HasAlpha);
  EXPECT_TRUE(S->Params.RGBFrames);
  EXPECT_TRUE(S->Params.Looping);
  EXPECT_EQ(S->GetPixelFormatName(), u"PF_BGRA8");
  // Each loop starts again at frame 0: the end of one loop is the start of the next.
  const std::pair<int32_t, int> Cases[] = {{0, 0},  {3, 3},           {9, 9},       {10, 0},      {11, 1},
                                           {20, 0}, {20 * 7 + 3, 3}, {1000000, 0}, {2000000003, 3}};
  for (const auto& [Frame, Shown] : Cases) EXPECT_EQ(At(*FrameOf(*S, Frame), 1, 1), Ink(Shown)) << Frame;
}

TEST(GifVideoSource, DelaysMapTheConsumersFramesAndLoopsRunOut) {
  auto S = OpenGif("delays123");
  ASSERT_TRUE(S);
  EXPECT_DOUBLE_EQ(S->Params.FrameRate, 10.0);
  EXPECT_EQ(S->Params.FrameCount, 6);
  EXPECT_EQ(S->Params.DurationMs, 600);
  // Two loops, then the last frame holds: the frame numbers do not wrap.
  EXPECT_FALSE(S->Params.Looping);
  EXPECT_TRUE(S->Params.RGBFrames);
  // Frame n is at n x 100 ms; GIF frame k shows from the sum of the delays before it.
  // Two loops: frame 6 (600 ms) begins the second with GIF frame 0; from frame 12 the last holds.
  const std::pair<int32_t, int> Cases[] = {{0, 1}, {1, 2}, {2, 2},  {3, 3},  {5, 3},
                                           {6, 1}, {7, 2}, {11, 3}, {12, 3}, {13, 3}, {100, 3}};
  for (const auto& [Frame, Ink_] : Cases) EXPECT_EQ(At(*FrameOf(*S, Frame), 0, 0), Ink(Ink_)) << Frame;
  auto Once = OpenGif("playonce");
  ASSERT_TRUE(Once);
  EXPECT_EQ(Once->LoopCount, 1);
  EXPECT_FALSE(Once->Params.Looping);
  EXPECT_TRUE(Once->Params.RGBFrames);
  EXPECT_EQ(At(*FrameOf(*Once, 1), 0, 0), Ink(2));
  EXPECT_EQ(At(*FrameOf(*Once, 5), 0, 0), Ink(3));  // held after its one play
  EXPECT_EQ(At(*FrameOf(*Once, 31), 0, 0), Ink(3));
}

TEST(GifVideoSource, DisposalTwoLeavesItsRectangleTransparent) {
  auto S = OpenGif("dispose2");
  ASSERT_TRUE(S);
  // Frame 1 (4 x 4 at 1,1, disposal 2) is restored to the background under frame 2 (2 x 2 at 0,0).
  auto B = FrameOf(*S, 2);
  EXPECT_EQ(At(*B, 0, 0), Ink(7));
  EXPECT_EQ(At(*B, 1, 1), Ink(7));
  EXPECT_EQ(At(*B, 3, 3).A, 0);
  EXPECT_EQ(At(*B, 4, 2).A, 0);
  EXPECT_EQ(At(*B, 5, 5), Ink(11));  // frame 0 kept outside the rectangle
  EXPECT_EQ(At(*B, 0, 5), Ink(6));
  // Frame 1 itself: its ring over frame 0, its transparent centre showing frame 0.
  auto F1 = FrameOf(*S, 1);
  EXPECT_EQ(At(*F1, 1, 1), Ink(5));
  EXPECT_EQ(At(*F1, 2, 2), Ink(5));
}

TEST(GifVideoSource, KeyFramesAreBuiltOnTheWayAndSteppingDecodesOneFrame) {
  auto S = OpenGif("frames30");
  ASSERT_TRUE(S);
  ASSERT_EQ(S->Frames.size(), 30u);
  ExpectDots(*FrameOf(*S, 25), 25);
  EXPECT_EQ(S->DecodeCount, 25);  // 1 to 20 building key frames 10 and 20, then 21 to 25
  EXPECT_TRUE(S->Frames[10]->KeyBitmap);
  EXPECT_TRUE(S->Frames[20]->KeyBitmap);
  EXPECT_EQ(S->LastRendered, 25);
  ExpectDots(*FrameOf(*S, 26), 26);
  EXPECT_EQ(S->DecodeCount, 26);
  // Back to a kept key frame: nothing decoded; then 13 from key frame 10.
  ExpectDots(*FrameOf(*S, 20), 20);
  EXPECT_EQ(S->DecodeCount, 26);
  ExpectDots(*FrameOf(*S, 13), 13);
  EXPECT_EQ(S->DecodeCount, 29);
  // Past the end of an endless GIF: frame 30 (3000 ms, the duration) begins the second loop,
  // 35 is its frame 5.
  ExpectDots(*FrameOf(*S, 29), 29);
  ExpectDots(*FrameOf(*S, 30), 0);
  ExpectDots(*FrameOf(*S, 35), 5);
}

TEST(GifVideoSource, KeyFramesBeyondTheMemoryBudgetAreComposedButNotKept) {
  TLinesLog* Log = InstallLinesLog();
  auto S = OpenGif("frames30");
  ASSERT_TRUE(S);
  // Key frames are cut to the dots drawn so far: frame 0 one pixel, frame 10 two rows of 8,
  // frame 20 three rows.
  EXPECT_EQ(S->KeyFrameBytes, 4);
  S->KeyFrameBudget = 4 + 2 * 8 * 4;  // frame 0's cut and frame 10's
  ExpectDots(*FrameOf(*S, 25), 25);
  EXPECT_TRUE(S->Frames[10]->KeyBitmap);
  EXPECT_FALSE(S->Frames[20]->KeyBitmap);
  EXPECT_EQ(S->KeyFrameBytes, 4 + 2 * 8 * 4);
  EXPECT_EQ(Log->Count(u"are not kept (memory)"), 1);
  ExpectDots(*FrameOf(*S, 22), 22);  // from key frame 10 again
  ExpectDots(*FrameOf(*S, 10), 10);  // the cut key frame as a whole canvas
  SetLog(nullptr);
}

TEST(GifVideoSource, KeyFrameBudgetIsSharedByAllSources) {
  TLinesLog* Log = InstallLinesLog();
  const int64_t Before = GifKeyFrameBytesHeld();
  const int64_t SavedBudget = GifKeyFrameBudget;
  GifKeyFrameBudget = Before + 4 + (4 + 2 * 8 * 4);  // two frame 0 cuts and one frame 10 cut
  {
    auto A = OpenGif("frames30"), B = OpenGif("frames30");
    ASSERT_TRUE(A && B);
    ExpectDots(*FrameOf(*A, 12), 12);
    EXPECT_TRUE(A->Frames[10]->KeyBitmap);
    ExpectDots(*FrameOf(*B, 12), 12);
    EXPECT_FALSE(B->Frames[10]->KeyBitmap);  // A holds what was left
    EXPECT_TRUE(Log->Has(u"are not kept (memory)"));
    EXPECT_EQ(GifKeyFrameBytesHeld(), Before + 4 + 4 + 2 * 8 * 4);
  }
  EXPECT_EQ(GifKeyFrameBytesHeld(), Before);  // released with the sources
  GifKeyFrameBudget = SavedBudget;
  SetLog(nullptr);
}

TEST(GifVideoSource, SmallFramesOnAHugeScreenKeepSmallKeyFrames) {
  // 5,792 x 5,792 (134 MB a canvas) with 200 one-pixel frames in a 16 x 13 corner: the kept key
  // frames hold the corner (at most 16 x 13 x 4 bytes each, 21 of them), not 21 canvases (2.8 GB).
  auto S = OpenGif("bigscreen200");
  ASSERT_TRUE(S);
  ASSERT_EQ(S->Frames.size(), 200u);
  auto B = FrameOf(*S, 20);
  EXPECT_EQ(At(*B, 20 % 16, 20 / 16), Ink(21));
  EXPECT_EQ(At(*B, 21 % 16, 21 / 16).A, 0);
  EXPECT_EQ(At(*B, 0, 0), Ink(1));
  EXPECT_EQ(At(*B, 5791, 5791).A, 0);
  EXPECT_TRUE(S->Frames[20]->KeyBitmap);
  EXPECT_LE(S->KeyFrameBytes, 3 * 16 * 13 * 4);
}

TEST(GifVideoSource, UndecodableFrameFailsTheRequestAndKeepsTheCache) {
  TLinesLog* Log = InstallLinesLog();
  auto S = OpenGif("broken12");
  ASSERT_TRUE(S);
  auto B = MakeRef<TDirectBitmap>(8, 8, PixelFormatA8R8G8B8);
  ASSERT_TRUE(S->SeekFrame(15));
  EXPECT_FALSE(S->GetFrameBitmap(B.Get()));  // key frame 10 built, then frame 12 fails
  EXPECT_TRUE(Log->Has(u"ClearCode too large"));
  EXPECT_TRUE(S->Frames[10]->KeyBitmap);
  EXPECT_EQ(S->LastRendered, -1);
  TDirectBitmap* Canvas = S->Canvas.Get();
  ASSERT_TRUE(S->SeekFrame(25));
  EXPECT_FALSE(S->GetFrameBitmap(B.Get()));  // building key frame 20 from 10 fails at 12
  EXPECT_FALSE(S->Frames[20]->KeyBitmap);
  EXPECT_EQ(S->Canvas.Get(), Canvas);
  EXPECT_EQ(S->LastRendered, -1);
  ExpectDots(*FrameOf(*S, 5), 5);
  ExpectDots(*FrameOf(*S, 10), 10);
  // Through the YUV image the failure is a false request too, with the plane unlocked.
  auto Image = MakeRef<TMemoryYUVImage>(8, 8);
  Image->RGBAMode = true;
  ASSERT_TRUE(S->SeekFrame(14));
  EXPECT_FALSE(S->GetFrame(Image.Get()));
  EXPECT_EQ(Image->Calls, (std::vector<std::string>{"Lock 4", "Unlock 4"}));
  SetLog(nullptr);
}

TEST(GifVideoSource, FramesGoToTheBGRAPlane) {
  auto S = OpenGif("frames30");
  ASSERT_TRUE(S);
  auto Image = MakeRef<TMemoryYUVImage>(8, 8);
  Image->RGBAMode = true;
  ASSERT_TRUE(S->SeekFrame(3));
  ASSERT_TRUE(S->GetFrame(Image.Get()));
  EXPECT_EQ(Image->Calls, (std::vector<std::string>{"Lock 4", "Unlock 4"}));
  ExpectDots(Image->Plane(4), 3);
}

TEST(GifVideoSource, StillsAndBrokenFilesGiveNoSource) {
  TLinesLog* Log = InstallLinesLog();
  for (const char* Name : {"single", "noimage", "still87", "hugescreen"}) EXPECT_FALSE(OpenGif(Name)) << Name;
  EXPECT_TRUE(Log->Has(u"a screen of 65535 x 65535 pixels is too large to play"));
  SetLog(nullptr);
  // Not a GIF at all, under a GIF name: no source, the owned stream released.
  InitializeImaging();
  auto Bytes = MakeRef<TMemoryStream>(std::vector<uint8_t>(64, 'x'));
  EXPECT_FALSE(CreateGifFrameSource(ShareRef(Bytes.Get()).Detach(), true, u"x.gif", false, false));
  EXPECT_EQ(Bytes->RefCount(), 1);
}

TEST(GifVideoSource, GifCutShortKeepsTheFramesIndexedSoFar) {
  InitializeImaging();
  std::string Bytes = TTempDir::Read(GifFixture("frames30"));
  Bytes.resize(Bytes.size() - 150);  // inside the last frames
  auto S = CreateGifFrameSource(MakeRef<TMemoryStream>(std::vector<uint8_t>(Bytes.begin(), Bytes.end())).Detach(),
                                true, u"cut.gif", false, false);
  auto* G = dynamic_cast<TGifVideoSource*>(S.Get());
  ASSERT_TRUE(G);
  EXPECT_GT(G->Frames.size(), 10u);
  EXPECT_LT(G->Frames.size(), 30u);
  ExpectDots(*FrameOf(*G, static_cast<int32_t>(G->Frames.size()) - 1), static_cast<int32_t>(G->Frames.size()) - 1);
}

// A frame source that records the names it was asked for.
std::vector<std::u16string> Asked;
TRef<TFrameSource> RecordingHook(TStream* Stream, bool Owns, const std::u16string& Name, bool, bool) {
  Asked.push_back(Name);
  if (Owns) Stream->Free();
  return nullptr;
}
bool OnlyMp4(const std::u16string& Name) { return Name.size() > 4 && Name.substr(Name.size() - 4) == u".mp4"; }

TEST(GifVideoSource, GifNamesInAnyCaseReachTheGifSourceOthersTheHookBefore) {
  InitializeImaging();
  const auto SavedCreate = CreateFrameSourceHook;
  const auto SavedIsVideo = IsVideoFileHook;
  CreateFrameSourceHook = RecordingHook;
  IsVideoFileHook = OnlyMp4;
  InstallGifFrameSource();
  Asked.clear();
  TRef<TFrameSource> G = CreateFrameSource(StreamOf(GifFixture("frames30")).Detach(), true, u"C:\\Shows\\A.GIF", false, true);
  EXPECT_TRUE(dynamic_cast<TGifVideoSource*>(G.Get()));
  CreateFrameSource(StreamOf(GifFixture("frames30")).Detach(), true, u"clip.mp4", false, true);
  CreateFrameSource(StreamOf(GifFixture("frames30")).Detach(), true, u"gif", false, true);
  EXPECT_EQ(Asked, (std::vector<std::u16string>{u"clip.mp4"}));
  EXPECT_TRUE(IsVideoFileHook(u"a.Gif"));
  EXPECT_TRUE(IsVideoFileHook(u"a.mp4"));
  EXPECT_FALSE(IsVideoFileHook(u"a.mov"));
  // Without a predicate before it, every other name passes.
  CreateFrameSourceHook = RecordingHook;
  IsVideoFileHook = nullptr;
  InstallGifFrameSource();
  EXPECT_TRUE(IsVideoFileHook(u"a.mov"));
  CreateFrameSourceHook = SavedCreate;
  IsVideoFileHook = SavedIsVideo;
}

}  // namespace gifvideosource_test
