// The FFmpeg frame source: stepping and seeking by frame number, the limit learnt past the end,
// thread counts, format and codec names, failed opens and the hardware decoder slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "media/FFmpegVideoSource.h"
#include "media/MemoryYUVImage.h"
#include "VideoSourceFixtures.h"

namespace ffmpegvideosource_test {

using namespace videosourcetest;
using videotest::TReplaceFn;

// Opens the file with hardware decoding off and the stream not owned, so when the source is
// missing or of another type, Data still releases the stream on the early return. Ownership moves
// to the source only after the cast has succeeded.
TRef<TVideoSource2> OpenSource(const std::string& Path, bool AllowThreads = true) {
  auto Data = StreamOf(Path);
  TRef<TFrameSource> S = CreateFFmpegFrameSource(Data.Get(), false, FromUtf8(Path), false, AllowThreads);
  auto* V = dynamic_cast<TVideoSource2*>(S.Get());
  EXPECT_TRUE(V) << Path;
  if (!V) return nullptr;
  // The source does not own its stream: keep it alive with the source.
  V->OwnsStream = true;
  // Data gives up its reference without releasing it, because the source now counts that reference
  // as its own; otherwise both would release it.
  Data.Detach();
  // S still holds a reference and drops it on return, so the result needs one of its own.
  return ShareRef(V);
}

// The function that CountingSeek passes each call on to, kept because ff::av_seek_frame itself is
// replaced while a TSeekCounter is at work.
decltype(ff::av_seek_frame) RealSeek = nullptr;
int Seeks = 0;
int CountingSeek(AVFormatContext* F, int Stream, int64_t T, int Flags) {
  ++Seeks;
  return RealSeek(F, Stream, T, Flags);
}
struct TSeekCounter {
  // The comma expression saves the real function before Replace is constructed. Read afterwards,
  // the pointer would already be CountingSeek, which would then call itself without end. The count
  // starts at 0 here, so seeks made while opening a source are left out when the counter is
  // created after it.
  TSeekCounter() : Replace((RealSeek = ff::av_seek_frame, ff::av_seek_frame), &CountingSeek) { Seeks = 0; }
  TReplaceFn<decltype(ff::av_seek_frame)> Replace;
};

// The Y plane of the source's current frame.
std::string LumaOf(TVideoSource2& S) {
  auto Image = MakeRef<TMemoryYUVImage>(S.Params.Width, S.Params.Height);
  EXPECT_TRUE(S.GetFrame(Image.Get()));
  std::string Y;
  // Copied row by row, since rows need not lie next to each other in memory. The result holds
  // exactly Width x Height bytes, 76,800 for 320 x 240.
  for (int32_t R = 0; R < S.Params.Height; ++R)
    Y.append(reinterpret_cast<const char*>(Image->Plane(0).RowAddress(R)), static_cast<size_t>(S.Params.Width));
  return Y;
}

TEST(FFmpegVideoSource, ParamsOfAnOpenedSource) {
  RequireVideo();
  auto S = OpenSource(SourceFixture("gop.mp4"));
  ASSERT_TRUE(S);
  EXPECT_EQ(S->Params.Width, 320);
  EXPECT_EQ(S->Params.Height, 240);
  EXPECT_EQ(S->Params.AspectKind, 1);  // 4:3
  EXPECT_DOUBLE_EQ(S->Params.FrameRate, 25.0);
  EXPECT_EQ(S->Params.FrameRateNum, 25);
  EXPECT_EQ(S->Params.FrameRateDen, 1);
  EXPECT_EQ(S->Params.FrameCount, 100);
  // The duration stays 0 although 100 frames at 25 fps last 4 seconds; the length follows from the
  // frame count and rate.
  EXPECT_EQ(S->Params.DurationMs, 0);
  EXPECT_EQ(S->Params.CodecName, u"H264");
  EXPECT_EQ(S->CurrentFrame, 0);
  EXPECT_TRUE(S->HasFirstFrame);
  EXPECT_FALSE(S->IsHardware());
  // The halved rate of an interlaced stream shows in the parameters.
  auto I = OpenSource(SourceFixture("interlaced.mp4"));
  ASSERT_TRUE(I);
  EXPECT_TRUE(I->Params.Interlaced);
  EXPECT_DOUBLE_EQ(I->Params.FrameRate, 25.0);
  EXPECT_EQ(I->Params.FrameCount, 10);
}

TEST(FFmpegVideoSource, StepsThatPassNoKeyFrameDecodeOnOtherJumpsSeek) {
  RequireVideo();
  // 30 fps, key frames at frames 0 and 300 only.
  auto S = OpenSource(TimingFixture("longgop.mp4"));
  ASSERT_TRUE(S);
  TSeekCounter Counter;
  struct TCase {
    int32_t Frame;
    int Seeks;  // in all, after the request
  } Cases[] = {
      {1, 0}, {2, 0}, {3, 0},
      {150, 0},  // 4.9 s on, inside the key-frame interval
      {150, 0},  // the same frame again: nothing decoded
      {290, 0},
      {310, 1},  // past the key frame at 300
      {200, 2},  // back
  };
  // The rows depend on their order: each request starts from the frame the row before reached, and
  // the seek count adds up over them.
  for (const TCase& C : Cases) {
    ASSERT_TRUE(S->SeekFrame(C.Frame)) << C.Frame;
    EXPECT_EQ(S->CurrentFrame, C.Frame);
    // Frame times are in microseconds, rounded to the nearest: frame 150 is at 5,000,000 and frame
    // 310 at 10,333,333.
    EXPECT_EQ(S->Video->FrameTime, std::llround(C.Frame * 1000000.0 / 30)) << C.Frame;
    EXPECT_EQ(Seeks, C.Seeks) << C.Frame;
    ASSERT_NE(S->Video->OutputFrame, nullptr);
  }
}

TEST(FFmpegVideoSource, FrameReachedBySeekEqualsFrameReachedByStepping) {
  RequireVideo();
  auto Stepped = OpenSource(SourceFixture("gop.mp4"));
  ASSERT_TRUE(Stepped);
  std::vector<std::string> ByStep;
  for (int32_t N = 0; N <= 70; ++N) {
    ASSERT_TRUE(Stepped->SeekFrame(N));
    if (N == 7 || N == 33 || N == 70) ByStep.push_back(LumaOf(*Stepped));
  }
  auto Jumped = OpenSource(SourceFixture("gop.mp4"));
  ASSERT_TRUE(Jumped);
  // This order makes a long jump forward, a jump back and a shorter one forward, so the frames are
  // reached from both directions.
  for (int32_t N : {70, 7, 33}) {
    ASSERT_TRUE(Jumped->SeekFrame(N));
    EXPECT_EQ(Jumped->CurrentFrame, N);
    // ByStep was filled in ascending order: 7 is at index 0, 33 at 1 and 70 at 2.
    const size_t At = N == 7 ? 0 : N == 33 ? 1 : 2;
    EXPECT_TRUE(LumaOf(*Jumped) == ByStep[At]) << N;
  }
}

TEST(FFmpegVideoSource, PastTheEndGivesTheLastFrameAndLearnsTheLimit) {
  RequireVideo();
  auto S = OpenSource(SourceFixture("gop.mp4"));
  ASSERT_TRUE(S);
  ASSERT_TRUE(S->SeekFrame(5000));
  EXPECT_EQ(S->CurrentFrame, 99);
  EXPECT_EQ(S->LastFrameLimit, 99);
  EXPECT_EQ(S->Video->FrameTime, 99 * 40000);
  // Moves away from the end first; from frame 99 the next request would already be at its target
  // and show no seek.
  ASSERT_TRUE(S->SeekFrame(10));
  TSeekCounter Counter;
  ASSERT_TRUE(S->SeekFrame(6000));
  EXPECT_EQ(Seeks, 1);  // straight to the limit
  EXPECT_EQ(S->CurrentFrame, 99);
}

TEST(FFmpegVideoSource, ThreadCountsFollowTheProcessors) {
  RequireVideo();
  auto Saved = VideoProcessorCount;
  struct TCase {
    int Processors;
    int32_t Threads;
  };
  // Being static, it needs no capture in the lambda, and each new value applies to the next source
  // opened.
  static int Processors = 0;
  VideoProcessorCount = [] { return Processors; };
  // Up to 4 processors give a thread each in these cases; 8 give only 6, and 16 give 8.
  for (const TCase& C : {TCase{1, 1}, TCase{4, 4}, TCase{8, 6}, TCase{16, 8}}) {
    Processors = C.Processors;
    auto S = OpenSource(SourceFixture("gop.mp4"));
    ASSERT_TRUE(S);
    EXPECT_EQ(S->Video->ThreadCount, C.Threads) << C.Processors;
  }
  // With 16 processors gop.mp4 would get 8 threads, so a count of 1 below comes from the MPEG-2
  // file or from the refused threads, not from the machine.
  Processors = 16;
  EXPECT_EQ(OpenSource(SourceFixture("mpeg2.mpg"))->Video->ThreadCount, 1);
  EXPECT_EQ(OpenSource(SourceFixture("gop.mp4"), false)->Video->ThreadCount, 1);
  VideoProcessorCount = Saved;
}

TEST(FFmpegVideoSource, PixelFormatAndCodecNames) {
  RequireVideo();
  const std::pair<std::string, std::u16string> Formats[] = {
      {SourceFixture("gop.mp4"), u"YUV420P"},
      {SourceFixture("mjpeg.avi"), u"YUVJ420P"},
      {videotest::VideoFixture("nv12.nut"), u"NV12"},
      {videotest::VideoFixture("yuv420p10le.nut"), u"YUV420P10LE"},
      {videotest::VideoFixture("rgba.nut"), u"Unknown #26"},
  };
  for (const auto& [Path, Name] : Formats) {
    auto S = OpenSource(Path);
    ASSERT_TRUE(S) << Path;
    EXPECT_EQ(S->GetPixelFormatName(), Name) << Path;
  }
  // Unnamed formats are reported by their FFmpeg number, as with 26 for RGBA above, so the
  // numbering of the FFmpeg headers matters; this pins one value of it.
  EXPECT_EQ(AV_PIX_FMT_YUV420P10LE, 62);
  EXPECT_EQ(VideoPixelFormatName(-1), u"None");
  const std::pair<const char*, std::u16string> Codecs[] = {
      {"gop.mp4", u"H264"}, {"hevc.mkv", u"HEVC"}, {"mpeg2.mpg", u"MPEG2"},
      {"mpeg4.avi", u"MPEG4"}, {"vp9.webm", u"VP9"}, {"vp8.webm", u"OTHER"},
  };
  for (const auto& [File, Name] : Codecs) {
    auto S = OpenSource(SourceFixture(File));
    ASSERT_TRUE(S) << File;
    EXPECT_EQ(S->Params.CodecName, Name) << File;
  }
}

TEST(FFmpegVideoSource, GetFrameRoutesRGBFramesToTheBGRAPlaneAndAnnouncesTheFrame) {
  RequireVideo();
  auto Yuv = OpenSource(SourceFixture("gop.mp4"));
  ASSERT_TRUE(Yuv);
  // The frame kind is known from the first frame on: consumers make their textures by it.
  EXPECT_FALSE(Yuv->Params.RGBFrames);
  EXPECT_FALSE(Yuv->Params.Looping);
  auto Planes = MakeRef<TMemoryYUVImage>(320, 240);
  ASSERT_TRUE(Yuv->GetFrame(Planes.Get()));
  // All three planes are locked before the first is unlocked, and the frame is announced only once
  // none is locked.
  EXPECT_EQ(Planes->Calls, (std::vector<std::string>{"Lock 0", "Lock 1", "Lock 2", "Unlock 0", "Unlock 1",
                                                      "Unlock 2", "Filled"}));
  auto Rgba = OpenSource(videotest::VideoFixture("rgba.nut"));
  ASSERT_TRUE(Rgba);
  EXPECT_TRUE(Rgba->Params.RGBFrames);
  auto Bgra = MakeRef<TMemoryYUVImage>(Rgba->Params.Width, Rgba->Params.Height);
  Bgra->RGBAMode = true;
  ASSERT_TRUE(Rgba->GetFrame(Bgra.Get()));
  EXPECT_EQ(Bgra->Calls, (std::vector<std::string>{"Lock 4", "Unlock 4", "Filled"}));
  // A failed copy announces nothing: the image of another size is refused.
  auto Small = MakeRef<TMemoryYUVImage>(16, 16);
  EXPECT_FALSE(Yuv->GetFrame(Small.Get()));
  EXPECT_EQ(std::count(Small->Calls.begin(), Small->Calls.end(), "Filled"), 0);
}

TEST(FFmpegVideoSource, UnopenableFileGivesNoSourceAndReleasesTheStream) {
  RequireVideo();
  for (const char* File : {"notvideo.mp4", "audio.m4a"}) {
    auto Data = StreamOf(SourceFixture(File));
    // The factory gets a second reference to own while Data keeps the first, so a count back at 1
    // shows that the failed open released exactly its own.
    TRef<TFrameSource> S = CreateFFmpegFrameSource(ShareRef(Data.Get()).Detach(), true, FromUtf8(File), true, true);
    EXPECT_FALSE(S) << File;
    EXPECT_EQ(Data->RefCount(), 1) << File;
  }
}

TEST(FFmpegVideoSource, AtMostTenHardwareDecoderSlots) {
  // The slots are counted across all sources, so one still held elsewhere would upset the counts
  // below.
  ASSERT_EQ(HWDecodersInUse(), 0);
  for (int I = 0; I < MaxHWDecoders; ++I) EXPECT_TRUE(AcquireHWDecoder()) << I;
  // A refused request takes no slot and so needs no release: the count stays at 10.
  EXPECT_FALSE(AcquireHWDecoder());
  EXPECT_EQ(HWDecodersInUse(), 10);
  ReleaseHWDecoder();
  EXPECT_TRUE(AcquireHWDecoder());
  // One release and one new acquisition cancel out, leaving ten slots to give back.
  for (int I = 0; I < MaxHWDecoders; ++I) ReleaseHWDecoder();
  EXPECT_EQ(HWDecodersInUse(), 0);
}

TEST(FFmpegVideoSource, HardwareAllowedStillDecodesInSoftware) {
  RequireVideo();
  // Declared before S and therefore destroyed after it, so the stream outlives the source that
  // reads it without owning it.
  auto Data = StreamOf(SourceFixture("gop.mp4"));
  TRef<TFrameSource> S = CreateFFmpegFrameSource(Data.Get(), false, u"gop.mp4", true, true);
  ASSERT_TRUE(S);
  EXPECT_FALSE(S->IsHardware());
  EXPECT_EQ(HWDecodersInUse(), 0);
}

}  // namespace ffmpegvideosource_test
