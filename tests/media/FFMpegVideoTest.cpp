// The FFmpeg video decoder: stream choice, stream information (rotation, interlaced rates, a
// broken time base, the rate frames are numbered by), hardware wishes, seeking and stepping by
// time and the times of frames while draining.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/TextConv.h"
#include "imaging/DirectBitmap.h"
#include "media/FFMpegVideo.h"
#include "support/LinesLog.h"
#include "VideoSourceFixtures.h"

namespace ffmpegvideo_test {

using namespace videosourcetest;
using videotest::TReplaceFn;

// Holds a fixture's stream and the decoder opened on it. Data is declared before Video, so the
// decoder is destroyed first and its stream outlives it. A failed open is only noted, as an ASSERT
// cannot return from a constructor.
struct TOpenVideo {
  TRef<TMemoryStream> Data;
  TRef<TFFMpegVideo> Video = MakeRef<TFFMpegVideo>();
  explicit TOpenVideo(const std::string& Name) {
    Data = StreamOf(SourceFixture(Name));
    EXPECT_TRUE(Video->Open(Data.Get(), FromUtf8(Name))) << Name;
  }
};

// The real avcodec_receive_frame, and what the replacements did.
decltype(ff::avcodec_receive_frame) RealReceive = nullptr;
// Shared by the tests that count frames; each sets it to 0 just before the calls it measures.
int Received = 0;
// Only results of 0 or more count, so calls that ask for more input or report the end of the
// stream leave Received alone.
int CountingReceive(AVCodecContext* C, AVFrame* F) {
  const int R = RealReceive(C, F);
  if (R >= 0) ++Received;
  return R;
}
// Frames without time stamps of their own.
int StrippingReceive(AVCodecContext* C, AVFrame* F) {
  const int R = RealReceive(C, F);
  if (R >= 0) {
    // Both values FFmpeg carries from packet to frame are cleared; with one left, the frame would
    // still bring a time along.
    F->pts = AV_NOPTS_VALUE;
    F->reordered_opaque = AV_NOPTS_VALUE;
  }
  return R;
}

// The attached picture takes stream 0 and counts among the streams but not among the video
// streams, so the video is number 1 both after opening and once a frame is decoded.
TEST(FFMpegVideo, AttachedPictureFirstSelectsTheVideoStream) {
  RequireVideo();
  TOpenVideo O("cover.mp4");
  ASSERT_EQ(O.Video->StreamCount, 2);
  EXPECT_EQ(O.Video->FirstVideoStream, 1);
  EXPECT_EQ(O.Video->VideoStreamCount, 1);
  EXPECT_EQ(O.Video->StreamInfo.CodecId, AV_CODEC_ID_H264);
  ASSERT_TRUE(O.Video->DecodeFrame(0));
  EXPECT_EQ(O.Video->StreamIndex, 1);
  EXPECT_EQ(O.Video->Width, 320);
}

TEST(FFMpegVideo, AudioOnlyFileHasNoVideoStream) {
  RequireVideo();
  // The log goes in before the file is opened, because the message is written during Open, which
  // itself still succeeds.
  TLinesLog* Log = InstallLinesLog();
  TOpenVideo O("audio.m4a");
  EXPECT_TRUE(Log->Has(u"ffmpeg: no video stream."));
  EXPECT_EQ(O.Video->FirstVideoStream, -1);
  EXPECT_EQ(O.Video->StreamInfo.Width, -1);
  EXPECT_FALSE(O.Video->DecodeFrame(0));
  EXPECT_EQ(O.Video->Decoder, nullptr);
  SetLog(nullptr);
}

TEST(FFMpegVideo, InterlacedFieldRateIsHalvedAfterTheFirstFrame) {
  RequireVideo();
  TOpenVideo O("interlaced.mp4");
  // The file declares its field rate. 20 frames at 50 a second last 0.4 s; the first decoded frame
  // shows the interlacing, and 10 frames at 25 keep that length.
  EXPECT_EQ(O.Video->StreamInfo.FrameRate.num, 50);
  EXPECT_EQ(O.Video->StreamInfo.FrameRate.den, 1);
  EXPECT_EQ(O.Video->FrameCount, 20);
  ASSERT_TRUE(O.Video->DecodeFrame(0));
  EXPECT_TRUE(O.Video->Interlaced);
  EXPECT_EQ(O.Video->StreamInfo.FrameRate.num, 25);
  EXPECT_EQ(O.Video->FrameCount, 10);
  // Once a frame rate: later frames leave it.
  ASSERT_TRUE(O.Video->DecodeFrame(0));
  // Halving on every frame would have brought the rate down to 12.5 here.
  EXPECT_EQ(O.Video->StreamInfo.FrameRate.num, 25);
}

// No file is opened: the decision needs only the four StreamInfo fields set by hand. It weighs
// width x height x rounded rate, so VP9 at 1280 x 720 and 60 fps gives 55.3 million, while AV1 is
// turned down even at 498 million.
TEST(FFMpegVideo, WantsHardwareOnlyForHighPixelRates) {
  struct TCase {
    int32_t Codec;
    AVRational Rate;
    int32_t W, H;
    bool Wants;
  };
  const TCase Cases[] = {
      {AV_CODEC_ID_H264, {25, 1}, 1920, 1080, true},         // 51.8 million pixels a second
      {AV_CODEC_ID_H264, {30, 1}, 1280, 720, false},         // 27.6 million
      {AV_CODEC_ID_HEVC, {30000, 1001}, 1280, 720, false},   // 29.97 rounds to 30
      {AV_CODEC_ID_VP9, {60, 1}, 1280, 720, true},
      {AV_CODEC_ID_MPEG2VIDEO, {60, 1}, 1920, 1080, false},  // never
      {AV_CODEC_ID_H264, {0, 1}, 1280, 720, false},          // unknown rate counts as 30
      {AV_CODEC_ID_H264, {0, 0}, 1920, 1080, true},
      {AV_CODEC_ID_AV1, {60, 1}, 3840, 2160, false},         // hardware-capable, but not wanted
  };
  for (const TCase& C : Cases) {
    TRef<TFFMpegVideo> V = MakeRef<TFFMpegVideo>();
    V->StreamInfo.CodecId = C.Codec;
    V->StreamInfo.FrameRate = C.Rate;
    V->StreamInfo.Width = C.W;
    V->StreamInfo.Height = C.H;
    EXPECT_EQ(V->WantsHWDecoding(), C.Wants) << C.Codec << " " << C.W << "x" << C.H;
  }
  EXPECT_TRUE(SupportsHWDecodingFor(AV_CODEC_ID_AV1));
  EXPECT_EQ(AV_CODEC_ID_AV1, 226);
  EXPECT_FALSE(SupportsHWDecodingFor(AV_CODEC_ID_MPEG4));
}

// The base wins only when it is a believable frame rate clearly above the average: 30 against
// 150/7 (21.4) does, 30 against 29.97 does not, and 25 against an average of 50 does not.
TEST(FFMpegVideo, FramesAreNumberedByTheFinestRateDeclared) {
  struct TCase {
    AVRational Average, Base, Rate;
  } Cases[] = {
      {{150, 7}, {30, 1}, {30, 1}},                 // a rate that varies: its base
      {{30000, 1001}, {30, 1}, {30000, 1001}},      // within 1 %: the average
      {{25, 1}, {1000, 1}, {25, 1}},                // a millisecond time base is no frame rate
      {{0, 0}, {25, 1}, {25, 1}},                   // no average
      {{25, 1}, {0, 1}, {25, 1}},
      {{50, 1}, {25, 1}, {50, 1}},
  };
  for (const TCase& C : Cases) {
    const AVRational R = NominalFrameRate(C.Average, C.Base);
    // Numerator and denominator are compared one by one, so an equal but unreduced fraction such
    // as 50/2 for 25/1 would fail.
    EXPECT_TRUE(R.num == C.Rate.num && R.den == C.Rate.den)
        << C.Average.num << "/" << C.Average.den << " " << C.Base.num << "/" << C.Base.den << " gave " << R.num << "/"
        << R.den;
  }
}

TEST(FFMpegVideo, RotationFromTheDisplayMatrix) {
  RequireVideo();
  // rotate=90 is a matrix av_display_rotation_get reads as 90 (counter-clockwise): 270 clockwise.
  EXPECT_EQ(TOpenVideo("rot90.mp4").Video->StreamInfo.Rotation, 270);
  EXPECT_EQ(TOpenVideo("rot270.mp4").Video->StreamInfo.Rotation, 90);
  EXPECT_EQ(TOpenVideo("gop.mp4").Video->StreamInfo.Rotation, 0);
  EXPECT_EQ(RotationFromDisplayAngle(90.0), 270);
  EXPECT_EQ(RotationFromDisplayAngle(-90.0), 90);
  EXPECT_EQ(RotationFromDisplayAngle(180.0), 180);
  // Counter-clockwise -450.7 is 450.7 clockwise; less a full turn that leaves 90.7, which becomes
  // 90. An angle that is not a number counts as no rotation.
  EXPECT_EQ(RotationFromDisplayAngle(-450.7), 90);
  EXPECT_EQ(RotationFromDisplayAngle(std::nan("")), 0);
}

TEST(FFMpegVideo, TimeBaseWithDenominatorZeroIsRepaired) {
  RequireVideo();
  TOpenVideo O("gop.mp4");
  AVStream* S = O.Video->Input->FormatContext->streams[0];
  // The broken base is written straight into the open stream and the information read again. A
  // numerator without a denominator moves down to become it; with both 0 the denominator becomes
  // 1.
  S->time_base = {12800, 0};
  O.Video->GetVideoStreamInfo(-1);
  EXPECT_EQ(S->time_base.den, 12800);
  S->time_base = {0, 0};
  O.Video->GetVideoStreamInfo(-1);
  EXPECT_EQ(S->time_base.den, 1);
}

TEST(FFMpegVideo, SeekToZeroDecodesOneFrame) {
  RequireVideo();
  TOpenVideo O("gop.mp4");
  // The real function must be saved before the replacement goes in; saved afterwards, the wrapper
  // would call itself without end.
  RealReceive = ff::avcodec_receive_frame;
  TReplaceFn R(ff::avcodec_receive_frame, &CountingReceive);
  Received = 0;
  ASSERT_TRUE(O.Video->Seek(0));
  // The frame at 0 matches the time exactly, so no later frame is decoded to find out whether it
  // fits better.
  EXPECT_EQ(Received, 1);
  EXPECT_EQ(O.Video->FrameTime, 0);
  ASSERT_NE(O.Video->OutputFrame, nullptr);
}

TEST(FFMpegVideo, SeekAndStepLandOnTheLastFrameAtOrBeforeTheTime) {
  RequireVideo();
  TOpenVideo O("gop.mp4");
  // 25 fps: a frame every 40 ms; a time before the first frame gives the first.
  const std::pair<int64_t, int64_t> Seeks[] = {
      {1000000, 1000000}, {410000, 400000}, {439999, 400000}, {440000, 440000}, {-5, 0}, {3990000, 3960000}};
  for (const auto& [Time, Frame] : Seeks) {
    ASSERT_TRUE(O.Video->Seek(Time)) << Time;
    EXPECT_EQ(O.Video->FrameTime, Frame) << Time;
  }
  ASSERT_TRUE(O.Video->Seek(0));
  ASSERT_TRUE(O.Video->StepTo(130000));
  EXPECT_EQ(O.Video->FrameTime, 120000);
  // Past the last frame the last one stays.
  ASSERT_TRUE(O.Video->StepTo(60000000));
  EXPECT_EQ(O.Video->FrameTime, 3960000);
  EXPECT_TRUE(O.Video->EndReached);

  // Frames at 1967, 2000 and 2100 ms: the one decoded past the time waits for its turn and is
  // not decoded again.
  auto Data = StreamOf(TimingFixture("vfr.mp4"));
  auto Varying = MakeRef<TFFMpegVideo>();
  ASSERT_TRUE(Varying->Open(Data.Get(), u"vfr.mp4"));
  ASSERT_TRUE(Varying->Seek(2000000));
  EXPECT_EQ(Varying->FrameTime, 2000000);
  RealReceive = ff::avcodec_receive_frame;
  TReplaceFn R(ff::avcodec_receive_frame, &CountingReceive);
  // Counting starts after the seek, so frames decoded on the way to 2000 ms are left out.
  Received = 0;
  for (int64_t Time : {2050000, 2090000}) {
    ASSERT_TRUE(Varying->StepTo(Time));
    EXPECT_EQ(Varying->FrameTime, 2000000) << Time;
  }
  ASSERT_TRUE(Varying->StepTo(2100000));
  EXPECT_EQ(Varying->FrameTime, 2100000);
  // Three steps share one decoded frame. Dropping the frame that came too early would lose 2100 ms
  // or cost another decode.
  EXPECT_EQ(Received, 1);
}

TEST(FFMpegVideo, FramesWithoutTimesWhileDrainingContinueTheSpacing) {
  RequireVideo();
  TOpenVideo O("gop.mp4");
  RealReceive = ff::avcodec_receive_frame;
  TReplaceFn R(ff::avcodec_receive_frame, &StrippingReceive);
  std::vector<int64_t> Times;
  std::vector<bool> Draining;
  // No frame lies before the lowest time there is, so each call simply gives the next frame.
  while (O.Video->DecodeFrame(std::numeric_limits<int64_t>::min())) {
    Times.push_back(O.Video->FrameTime);
    Draining.push_back(O.Video->Input->ReadErrorSeen);
  }
  EXPECT_EQ(Times.size(), 100u);
  int Drained = 0;
  // A drained frame's time is the previous one plus the last spacing: 3880000 and 3920000 give
  // 3960000. That takes two predecessors, hence the start at 2.
  for (size_t I = 2; I < Times.size(); ++I) {
    if (!Draining[I]) continue;
    ++Drained;
    EXPECT_EQ(Times[I], 2 * Times[I - 1] - Times[I - 2]) << I;
  }
  // Without this the loop above could pass with nothing checked.
  EXPECT_GE(Drained, 1);  // B-frames hold frames back until the end
  EXPECT_TRUE(O.Video->EndReached);
}

TEST(FFMpegVideo, DeclaredFrameSizeBeyondTheLimitIsNotDecoded) {
  RequireVideo();
  TLinesLog* Log = InstallLinesLog();
  TOpenVideo O("gop.mp4");
  AVCodecParameters* P = O.Video->Input->FormatContext->streams[0]->codecpar;
  // 60000 x 50000 is 3,000,000,000 pixels, more than a signed 32-bit integer holds. The size is
  // changed after opening and before the first DecodeFrame, which has to refuse it before any
  // decoder exists.
  P->width = 60000;
  P->height = 50000;
  EXPECT_FALSE(O.Video->DecodeFrame(0));
  EXPECT_TRUE(Log->Has(u"ffmpeg: a frame of 60000 x 50000 pixels is too large to decode"));
  EXPECT_EQ(O.Video->Decoder, nullptr);
  SetLog(nullptr);
}

TEST(FFMpegVideo, CopyFrameToNeedsAFrameOfTheBitmapsSize) {
  RequireVideo();
  TOpenVideo O("gop.mp4");
  auto Right = MakeRef<TDirectBitmap>(320, 240, PixelFormatR8G8B8);
  auto Wrong = MakeRef<TDirectBitmap>(320, 239, PixelFormatR8G8B8);
  EXPECT_FALSE(O.Video->CopyFrameTo(Right.Get()));  // nothing decoded yet
  ASSERT_TRUE(O.Video->DecodeFrame(0));
  // One row too few is enough for a refusal, and the decoded frame stays available for the copies
  // that follow.
  EXPECT_FALSE(O.Video->CopyFrameTo(Wrong.Get()));
  EXPECT_TRUE(O.Video->CopyFrameTo(Right.Get()));
  auto Wide = MakeRef<TDirectBitmap>(320, 240, PixelFormatA8R8G8B8);
  ASSERT_TRUE(O.Video->CopyFrameTo(Wide.Get()));
  // The 32-bit bitmap has an alpha byte as well, which the copy sets to opaque.
  EXPECT_EQ(Wide->Rows32()[0][0].A, 255);
}

}  // namespace ffmpegvideo_test
