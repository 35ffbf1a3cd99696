// The frames the extractor hands out for a time, over the FFmpeg source and real files: a video
// whose rate varies shows the frame of its own time, a constant-rate video the frame of its
// number, and a start inside a long key-frame interval catches up by decoding on, without
// seeking or opening the file again. Each frame is known by its luma plane, against a plain
// decode of the whole file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "foundation/TextConv.h"
#include "media/FFMpegVideo.h"
#include "media/FFmpegVideoSource.h"
#include "media/MemoryYUVImage.h"
#include "media/VideoSourceFixtures.h"
#include "objects/VykVideoExtractor.h"

namespace videotiming_test {

using namespace videosourcetest;
using videotest::TReplaceFn;

// W x H bytes of a plane, row after row.
template <class TRowOf>
std::string LumaRows(TRowOf RowOf, int32_t W, int32_t H) {
  std::string Y;
  for (int32_t R = 0; R < H; ++R) Y.append(reinterpret_cast<const char*>(RowOf(R)), static_cast<size_t>(W));
  return Y;
}

// Each frame's luma plane of File, decoded from the start, to its place in decoding order.
std::map<std::string, int32_t> FramesInOrder(const std::string& File) {
  auto Data = StreamOf(File);
  auto V = MakeRef<TFFMpegVideo>();
  std::map<std::string, int32_t> Frames;
  if (!V->Open(Data.Get(), FromUtf8(File))) return Frames;
  int32_t N = 0;
  while (V->DecodeFrame(std::numeric_limits<int64_t>::min()))
    if (const AVFrame* F = V->OutputFrame)
      Frames[LumaRows([F](int32_t R) { return F->data[0] + static_cast<ptrdiff_t>(R) * F->linesize[0]; }, F->width,
                      F->height)] = N++;
  return Frames;
}

// An extractor over the FFmpeg source of File, with two memory images in its pool.
struct TFileExtractor {
  TRef<TFrameSource> Source;
  TRef<TVykVideoExtractor> E;
  std::map<std::string, int32_t> Frames;

  explicit TFileExtractor(const std::string& File) {
    Frames = FramesInOrder(File);
    auto Data = StreamOf(File);
    Source = CreateFFmpegFrameSource(ShareRef(Data.Get()).Detach(), true, FromUtf8(File), false, true);
    if (!Source) return;
    E = TVykVideoExtractor::Create(Source.Get(), false);
    for (int I = 0; I < 2; ++I) E->AddTexture(MakeRef<TMemoryYUVImage>(Source->Params.Width, Source->Params.Height).Get());
  }
  ~TFileExtractor() {
    if (!E) return;
    E->Stop();
    E->WaitWhileRunning();
  }
  // The frame handed out at Time after a waited seek (its place in decoding order, -1 for a
  // picture of no frame), and its number in Number.
  int32_t FrameAt(double Time, int32_t& Number) {
    E->Seek(Time, true);
    TVideoFrameItem Item;
    E->TakeFrame(Item, Time, 60);
    Number = Item.DecodedFrame;
    int32_t Found = -1;
    if (auto* M = dynamic_cast<TMemoryYUVImage*>(Item.Texture.Get())) {
      TDirectBitmap& Y = M->Plane(0);
      auto It = Frames.find(LumaRows([&Y](int32_t R) { return Y.RowAddress(R); }, Y.Width(), Y.Height()));
      if (It != Frames.end()) Found = It->second;
    }
    E->ReturnFrame(Item);
    return Found;
  }
};

// The times of vfr.mp4's frames in microseconds, in order.
std::vector<int64_t> VariableRateTimes() {
  std::ifstream In(TimingFixture("vfr_times.txt"));
  std::vector<int64_t> Times;
  for (int64_t T; In >> T;) Times.push_back(T);
  return Times;
}

TEST(VideoTiming, AVariableRateVideoShowsTheFrameOfItsOwnTime) {
  RequireVideo();
  const std::vector<int64_t> Times = VariableRateTimes();
  ASSERT_EQ(Times.size(), 150u);
  for (const char* File : {"vfr.mp4", "vfr.mkv", "vfr.webm"}) {
    SCOPED_TRACE(File);
    TFileExtractor X(TimingFixture(File));
    ASSERT_TRUE(X.E);
    ASSERT_EQ(X.Frames.size(), 150u);
    // Frames are numbered on the 30-fps grid the video was recorded on; its 7 s are 210 of them.
    EXPECT_DOUBLE_EQ(X.Source->Params.FrameRate, 30.0);
    EXPECT_EQ(X.Source->Params.FrameCount, 210);
    // Played through as a display of 30 frames a second takes it (every other moment 10 ms
    // after a frame of the grid): in the stretch of 10 fps (2 s .. 5 s) a frame stays for
    // three of them.
    int Wrong = 0;
    int64_t Ahead = 0, Behind = 0;  // the most the frame shown was ahead of and behind the right one, ms
    for (int32_t K = 0; K < 210; ++K) {
      const double T = K * 1000.0 / 30 + (K % 2) * 10;
      int32_t Number = -2;
      const int32_t Shown = X.FrameAt(T, Number);
      ASSERT_GE(Shown, 0) << T;
      // The frame with the latest time at or before the moment.
      int32_t Want = 0;
      while (Want + 1 < static_cast<int32_t>(Times.size()) && Times[Want + 1] <= std::llround(T * 1000)) ++Want;
      Ahead = std::max(Ahead, (Times[Shown] - Times[Want]) / 1000);
      Behind = std::max(Behind, (Times[Want] - Times[Shown]) / 1000);
      if (Shown != Want && ++Wrong <= 3)
        ADD_FAILURE() << "at " << T << " ms the frame of " << Times[Shown] / 1000 << " ms is shown, not the one of "
                      << Times[Want] / 1000 << " ms";
      EXPECT_EQ(Number, X.E->FrameAt(T)) << T;
    }
    EXPECT_EQ(Wrong, 0) << "frames up to " << Ahead << " ms ahead and " << Behind << " ms behind";
  }
}

TEST(VideoTiming, AConstantRateVideoShowsTheFrameOfItsNumber) {
  RequireVideo();
  TFileExtractor X(SourceFixture("gop.mp4"));
  ASSERT_TRUE(X.E);
  ASSERT_EQ(X.Frames.size(), 100u);
  // 25 fps: frame N from (N - 0.5) x 40 ms to (N + 0.5) x 40 ms, the last one held after the end.
  const double Moments[] = {0, 19, 21, 40, 1000, 1019.9, 1020.1, 2345, 3500, 3960, 3990, 5000, 70};
  for (double T : Moments) {
    int32_t Number = -2;
    const int32_t Want = std::min(99, static_cast<int32_t>(std::nearbyint(T / 40)));
    EXPECT_EQ(X.FrameAt(T, Number), Want) << T;
    EXPECT_EQ(Number, Want) << T;
  }
}

std::atomic<int> SeekCalls{0}, OpenCalls{0};
decltype(ff::av_seek_frame) RealSeekFrame = nullptr;
decltype(ff::avformat_open_input) RealOpenInput = nullptr;
int CountedSeekFrame(AVFormatContext* F, int Stream, int64_t T, int Flags) {
  ++SeekCalls;
  return RealSeekFrame(F, Stream, T, Flags);
}
int CountedOpenInput(AVFormatContext** F, const char* Url, const AVInputFormat* Format, AVDictionary** Options) {
  ++OpenCalls;
  return RealOpenInput(F, Url, Format, Options);
}

TEST(VideoTiming, AStartInsideALongKeyFrameIntervalCatchesUpByDecodingOn) {
  RequireVideo();
  RealSeekFrame = ff::av_seek_frame;
  RealOpenInput = ff::avformat_open_input;
  TReplaceFn CountSeeks(ff::av_seek_frame, &CountedSeekFrame);
  TReplaceFn CountOpens(ff::avformat_open_input, &CountedOpenInput);
  // Key frames at 0 s and 10 s only: the start at 5 s decodes from 0 s once.
  TFileExtractor X(TimingFixture("longgop.mp4"));
  ASSERT_TRUE(X.E);
  int32_t Number = -2, Last = -1;
  ASSERT_GE(X.FrameAt(5000, Number), 0);
  EXPECT_EQ(Number, 150);
  const int Seeks = SeekCalls.load(), Opens = OpenCalls.load();
  // The clock runs on while the frames come late: each request lies further ahead than the
  // last, and every one lies within the interval.
  double T = 5000;
  for (double Step : {150.0, 300.0, 600.0, 1000.0, 1500.0, 1350.0}) {
    T += Step;
    SCOPED_TRACE(T);
    const int32_t Shown = X.FrameAt(T, Number);
    EXPECT_EQ(Number, X.E->FrameAt(T));
    EXPECT_EQ(Shown, Number);
    EXPECT_GT(Number, Last);
    Last = Number;
  }
  EXPECT_EQ(Last, 297);
  EXPECT_EQ(SeekCalls.load(), Seeks) << "the source sought again while catching up";
  EXPECT_EQ(OpenCalls.load(), Opens) << "the source opened the file again while catching up";
  // Past the next key frame a seek is the shorter way.
  EXPECT_EQ(X.FrameAt(12000, Number), 360);
  EXPECT_GT(SeekCalls.load(), Seeks);
}

}  // namespace videotiming_test
