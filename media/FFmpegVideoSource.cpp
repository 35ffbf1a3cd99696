/*
 * Serves frames by number from one TFFMpegVideo. The constructor opens the file and decodes its
 * first frame, which fills Params. SeekFrame then turns a number into a time and either steps
 * forward or jumps, and the two getters convert whichever frame is current without decoding. Only
 * the count of hardware slots is shared between sources, and it is atomic; a source itself takes
 * no lock.
 */
#include "media/FFmpegVideoSource.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "foundation/Assert.h"
#include "foundation/Locks.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "imaging/SysBitmap.h"

namespace {
namespace ffmpegvideosource_impl {

std::atomic<int32_t> HWDecoders{0};

// Any time: the first frame the decoder gives becomes the output.
constexpr int64_t AnyTime = -2147483647;

}  // namespace ffmpegvideosource_impl
}  // namespace

int (*VideoProcessorCount)() = ProcessorCount;

// Counts first and checks afterwards, so two threads cannot both take the last slot. With 10 held,
// the next caller raises the count to 11, sees it is over and takes its one back; HWDecodersInUse
// can read 11 in between.
bool AcquireHWDecoder() {
  if (++ffmpegvideosource_impl::HWDecoders > MaxHWDecoders) {
    --ffmpegvideosource_impl::HWDecoders;
    return false;
  }
  return true;
}

// Call once for each successful AcquireHWDecoder: nothing stops the count from going below zero.
void ReleaseHWDecoder() { --ffmpegvideosource_impl::HWDecoders; }

int32_t HWDecodersInUse() { return ffmpegvideosource_impl::HWDecoders.load(); }

// A processor count of 4 gives 4, 8 gives 6 and 16 gives 16; a count below 1 is taken as 1.
int32_t VideoThreadCount(bool SupportsThreads, bool AllowThreads) {
  if (!SupportsThreads || !AllowThreads) return 1;
  const int32_t N = std::max(1, VideoProcessorCount());
  return N == 8 ? 6 : N;
}

std::u16string VideoPixelFormatName(int32_t Format) {
  switch (Format) {
    case AV_PIX_FMT_NONE: return u"None";
    case AV_PIX_FMT_YUV420P: return u"YUV420P";
    case AV_PIX_FMT_YUVJ420P: return u"YUVJ420P";
    case AV_PIX_FMT_NV12: return u"NV12";
    case AV_PIX_FMT_YUV420P10LE: return u"YUV420P10LE";
    default: return u"Unknown #" + IntToStr(Format);
  }
}

std::u16string VideoCodecName(int32_t CodecId) {
  switch (CodecId) {
    case AV_CODEC_ID_MPEG2VIDEO: return u"MPEG2";
    case AV_CODEC_ID_MPEG4: return u"MPEG4";
    case AV_CODEC_ID_H264: return u"H264";
    case AV_CODEC_ID_VP9: return u"VP9";
    case AV_CODEC_ID_HEVC: return u"HEVC";
    default: return u"OTHER";
  }
}

TVideoSource2::TVideoSource2(TStream* AStream, bool AOwnsStream, const std::u16string& AFileName, bool,
                             bool AAllowThreads) {
  VYK_ASSERT(AStream, "TVideoSource2.Create without a stream");
  FileName = AFileName;
  Stream = AStream;
  OwnsStream = AOwnsStream;
  AllowThreads = AAllowThreads;
  StartPosition = Stream->GetPosition();
  // No hardware decoder exists on this platform: whatever the caller allows, the source decodes
  // in software and takes no slot.
  UseHW = false;
  // A null Video is the mark of a failed open, which the factory, SeekFrame and the getters test
  // for.
  if (!OpenDecoder()) Video = nullptr;
}

void TVideoSource2::Dispose() {
  FYUVConvertor = FBitmapConvertor = FRGBConvertor = nullptr;
  // Released before the stream, which the decoder reads but does not own.
  Video = nullptr;
  if (OwnsStream && Stream) Stream->Free();
  Stream = nullptr;
  if (UseHW) ReleaseHWDecoder();
  UseHW = false;
  TFrameSource::Dispose();
}

// True only when the first frame was decoded, became the output and has a known pixel format. Once
// the file is open, Params is filled from the stream's information even if that decode fails.
bool TVideoSource2::OpenDecoder() {
  using namespace ffmpegvideosource_impl;
  Video = MakeRef<TFFMpegVideo>();
  // No frame may have more pixels than the file's size allows (probing and decoding alike).
  Video->Input->MaxPixels = FramePixelsAllowedFor(Stream->GetSize() - StartPosition);
  if (!Video->Open(Stream, FileName)) return false;
  // Gives the slot back when the stream's pixel rate does not call for hardware. UseHW is cleared
  // with it so that Dispose does not release the slot a second time.
  if (!Video->WantsHWDecoding() && UseHW) {
    ReleaseHWDecoder();
    UseHW = false;
  }
  // Both requests must be set before DecodeFrame, because the first decode opens the decoder.
  Video->RequestHW = UseHW;
  Video->RequestedThreads = VideoThreadCount(Video->SupportsHWDecoding(), AllowThreads);
  CurrentFrame = -1;
  bool Result = false;
  if (Video->DecodeFrame(AnyTime) && Video->FrameInfoValid) {
    Result = Video->OutputFrame && Video->PixelFormat != -1;
    if (Result) {
      HasFirstFrame = true;
      Params.Interlaced = Video->Interlaced;
      Params.TopFieldFirst = Video->TopFieldFirst;
      // GetFrame writes such frames to the BGRA plane alone.
      Params.RGBFrames = IsRGBFrameFormat(Video->PixelFormat);
      YUVPlaneColors(Video->PixelFormat, Video->ColorSpace, Video->ColorRange, Video->Height, Params.Matrix,
                     Params.FullRange);
      CurrentFrame = 0;
    }
  }
  // After the first frame: an interlaced stream's halved rate shows here.
  const TVideoStreamInfo& I = Video->StreamInfo;
  Params.Rotation = I.Rotation;
  Params.HasAlpha = I.HasAlpha;
  Params.Width = I.Width;
  Params.Height = I.Height;
  const uint8_t Aspect = ClassifyAspect(I.DisplayAspect);
  // Swaps the values 1 and 2 of ClassifyAspect; anything else becomes 0.
  Params.AspectKind = Aspect == 1 ? 2 : Aspect == 2 ? 1 : 0;
  if (I.FrameRate.num != 0 && I.FrameRate.den != 0) {
    Params.FrameRate = RationalToDouble(I.FrameRate);
    // A rate of 30000/1001 gives 1001 * 1000000 / 30000, about 33,366.7 microseconds. The
    // floating-point constant keeps the fraction, which would otherwise add up to an error over
    // many frames.
    FrameDurationUs = I.FrameRate.den * 1000000.0 / I.FrameRate.num;
    FramesPerUs = 1.0 / FrameDurationUs;
  } else {
    Params.FrameRate = 0;
    FrameDurationUs = FramesPerUs = 0;
  }
  Params.FrameRateNum = I.FrameRate.num;
  Params.FrameRateDen = I.FrameRate.den;
  Params.FrameCount = static_cast<int32_t>(std::clamp<int64_t>(Video->FrameCount, 0, INT32_MAX));
  Params.DurationMs = 0;
  Params.CodecName = VideoCodecName(I.CodecId);
  return Result;
}

// At 25 frames a second a frame lasts 40,000 microseconds, so N = 3 gives 140,000: the frame at
// 120,000 is covered and the one at 160,000 is not. The half frame also absorbs small rounding in
// frame times. With an unknown rate every N gives 0.
int64_t TVideoSource2::ShownUntil(int32_t N) const { return static_cast<int64_t>((N + 0.5) * FrameDurationUs); }

// Needs a current frame with a valid time no later than Time, which SeekFrame checks first. With
// the current frame at 1 s and Time at 3 s, a key frame at 2.5 s makes a seek cheaper. If the
// nearest one before is at 0.5 s, a seek would go back and decode the same frames again, so
// decoding on wins, provided the index also knows a later key frame or the step is at most 2 s.
bool TVideoSource2::DecodesOnTo(int64_t Time) const {
  const int64_t Now = Video->FrameTime;
  if (Time - Now <= 100000) return true;
  const TFFMpegVideo::TKeyFrames Keys = Video->KeyFramesAround(Time);
  if (Keys.AtOrBefore == AV_NOPTS_VALUE || Keys.AtOrBefore > Now) return false;
  return Keys.After != AV_NOPTS_VALUE || Time - Now <= MaxBlindStepUs;
}

// Negative numbers become 0, and numbers past a known last frame become that frame. The target is
// the end of the frame's stretch, so asking again for the current number normally steps without
// decoding anything.
bool TVideoSource2::SeekFrame(int32_t Index) {
  if (!Video) return false;
  int32_t I = std::max(Index, 0);
  if (LastFrameLimit > 0 && I > LastFrameLimit) I = LastFrameLimit;
  const int64_t Target = ShownUntil(I);
  bool Ok = false;
  // Back before the current frame, or too far on: a jump.
  bool Jump = CurrentFrame < 0 || !Video->OutputFrame || Video->FrameTime == AV_NOPTS_VALUE ||
              Target < Video->FrameTime || !DecodesOnTo(Target);
  if (!Jump) {
    Ok = Video->StepTo(Target);
    // A step that failed: the jump below gives the frame, or the last one.
    Jump = !Ok;
  }
  if (Jump) {
    HWErrors = 0;
    // A seek past the end reveals the last frame's number. At 25 frames a second, asking for 120
    // when the last frame lies at 3,960,000 microseconds gives 3,960,000 / 40,000 = 99, and later
    // requests beyond that are cut to 99 before any seek.
    Ok = Video->Seek(Target) && Video->OutputFrame && Video->FrameTime != AV_NOPTS_VALUE;
    // Past the end: the last frame is the last there is.
    if (Ok && Video->EndReached && FrameDurationUs > 0)
      LastFrameLimit = std::min(I, static_cast<int32_t>(std::max<int64_t>(
                                       std::llround(static_cast<double>(Video->FrameTime) * FramesPerUs), 0)));
  }
  // Applies a limit found just above, so the request for 120 records 99. After a failure, -1 makes
  // the next call jump instead of stepping from an unknown place.
  CurrentFrame = Ok ? (LastFrameLimit > 0 ? std::min(I, LastFrameLimit) : I) : -1;
  if (!Ok && !Video->IsEndOfStream() && HasFirstFrame && UseHW) {
    ++HWErrors;
    GetLog()->Log(u"ffmpeg. fHWErrors = " + IntToStr(HWErrors));
  }
  return Ok;
}

std::u16string TVideoSource2::GetPixelFormatName() {
  return VideoPixelFormatName(Video ? Video->PixelFormat : -1);
}

// RGB formats go to the BGRA plane and all others to the YUV planes, in line with
// Params.RGBFrames. PlanesFilled is called only after a conversion that succeeded.
bool TVideoSource2::GetFrame(TYUVImage* Image) {
  if (!Video || !Video->OutputFrame) return false;
  const int32_t F = Video->PixelFormat;
  const bool Ok = IsRGBFrameFormat(F) ? FrameToRGBPlane(Image, Video->OutputFrame, F, FRGBConvertor)
                                      : FrameToYUVPlanes(Image, Video->OutputFrame, F, FYUVConvertor);
  if (Ok) Image->PlanesFilled();
  return Ok;
}

bool TVideoSource2::GetFrameBitmap(TBitmap* Bitmap) {
  if (!Video || !Video->OutputFrame) return false;
  TDirectBitmap* D = dynamic_cast<TDirectBitmap*>(Bitmap);
  // A wrapper is accepted through the direct bitmap inside it; any other kind of bitmap gives
  // false.
  if (!D) {
    if (auto* W = dynamic_cast<TSysDirectWrapper*>(Bitmap)) D = W->Bitmap();
  }
  return D && FrameToBitmap24(D, Video->OutputFrame, Video->PixelFormat, FBitmapConvertor);
}

TRef<TFrameSource> CreateFFmpegFrameSource(TStream* Stream, bool OwnsStream, const std::u16string& FileName,
                                           bool AllowHW, bool AllowThreads) {
  if (!Stream) return nullptr;
  // AllowHW has no effect, since the constructor leaves that parameter unnamed.
  auto Source = MakeRef<TVideoSource2>(Stream, OwnsStream, FileName, AllowHW, AllowThreads);
  if (!Source->Video) return nullptr;  // releasing it releases an owned stream
  return Source;
}
